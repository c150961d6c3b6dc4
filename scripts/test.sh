#!/usr/bin/env bash
# Builds Ostrelle and runs every test. --sanitize builds with ASan and UBSan in build-asan/.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

dir=build
options=()
if [ "${1:-}" = "--sanitize" ]; then
    dir=build-asan
    options=(-DOSTRELLE_SANITIZE=ON)
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan-suppressions.txt"
fi

ensure_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
configure "$dir" "${options[@]}"
build "$dir"
if [ "$(id -u)" -ne 0 ]; then
    echo "note: not root, so the integration tests (namespaces, raw sockets) will be skipped."
fi
export QT_QPA_PLATFORM=offscreen
status=0
ctest --test-dir "$dir" --output-on-failure -j "$(nproc)" || status=$?
# ctest shows nothing of a skipped test: each one's reason, the line after GoogleTest's
# "Skipped" (or a script's own "skipped: ..." line) in ctest's log, goes on a line of its own.
awk '
    /^[0-9]+\/[0-9]+ Test: / { name = $3 }
    reason { print "skipped " name ": " $0; reason = 0 }
    /: Skipped$/ { reason = 1 }
    /^skipped: / { print "skipped " name ": " substr($0, 10) }
' "$dir/Testing/Temporary/LastTest.log" | sort
exit "$status"
