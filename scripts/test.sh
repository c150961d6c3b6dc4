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
fi

ensure_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
configure "$dir" "${options[@]}"
build "$dir"
if [ "$(id -u)" -ne 0 ]; then
    echo "note: not root, so the integration tests (namespaces, raw sockets) will be skipped."
fi
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$dir" --output-on-failure -j "$(nproc)"
