#!/usr/bin/env bash
# Builds Ostrelle and starts it, with the arguments given (--trace HOST traces on the command line).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

ensure_packages "${BUILD_PACKAGES[@]}" "${RUN_PACKAGES[@]}"
configure build
build build ostrelle ostrelle-probe ostrelle-netapi
grant_icmp build/ostrelle-probe

# A trace on the command line (--trace HOST ...) needs no display.
trace=no
for arg in "$@"; do [[ $arg == --trace || $arg == --trace=* ]] && trace=yes; done
if [ "$trace" = no ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] &&
    [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "Ostrelle is built, but there is no graphical display to show it on." >&2
    echo "Run it from a desktop session, or under a virtual display:" >&2
    echo "  $(root_text apt-get install xvfb) && xvfb-run -a build/ostrelle" >&2
    exit 1
fi
exec build/ostrelle "$@"
