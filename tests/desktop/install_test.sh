#!/bin/bash
# Installs the build into a fresh prefix and checks what the desktop relies on: the program and
# its helpers where the program looks for them, the menu entry, the icons, the metainfo and the
# manual page, the menu entry and metainfo as their validators see them.
#   install_test.sh BUILD_DIR APP_ID VERSION
set -euo pipefail
build=$1
id=$2
version=$3
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null
status=0
expect() {
    if [[ ! -f $prefix/$1 ]]; then
        echo "missing after install: $1" >&2
        status=1
    fi
}
expect bin/ostrelle
# The program looks for its helpers, its windows' program and its JSON writer in
# ../libexec/ostrelle beside it.
expect libexec/ostrelle/ostrelle-probe
expect libexec/ostrelle/ostrelle-netapi
expect libexec/ostrelle/ostrelle-window
expect libexec/ostrelle/ostrelle-json.so
expect share/applications/$id.desktop
expect share/metainfo/$id.metainfo.xml
expect share/icons/hicolor/scalable/apps/$id.svg
expect share/man/man1/ostrelle.1.gz
expect share/doc/ostrelle/copyright
expect share/doc/ostrelle/changelog.gz
for size in 16 22 24 32 48 64 128 256; do
    expect share/icons/hicolor/${size}x${size}/apps/$id.png
done
[[ $status -eq 0 ]] || exit 1

desktop-file-validate "$prefix/share/applications/$id.desktop"
# One main category, or menus list the program under each; the others are additional ones.
main=$(sed -n 's/^Categories=//p' "$prefix/share/applications/$id.desktop" | tr ';' '\n' |
    grep -cxE 'AudioVideo|Audio|Video|Development|Education|Game|Graphics|Network|Office|Science|Settings|System|Utility' ||
    true)
if [[ $main -ne 1 ]]; then
    echo "the menu entry has $main main categories, not one" >&2
    exit 1
fi
appstreamcli validate --no-net --explain "$prefix/share/metainfo/$id.metainfo.xml"
answer=$("$prefix/bin/ostrelle" --version)
if [[ $answer != "Ostrelle $version" ]]; then
    echo "ostrelle --version says \"$answer\", not \"Ostrelle $version\"" >&2
    exit 1
fi
# A trace of the loopback from the command line finds the installed helper and JSON writer (root
# may send ICMP; an ordinary user's installed helper has no capability yet).
if [[ $(id -u) -eq 0 ]]; then
    json=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
        "$prefix/bin/ostrelle" --trace 127.0.0.1 --format json)
    kind=$(python3 -c 'import json, sys; print(json.load(sys.stdin)["end"]["kind"])' <<<"$json")
    if [[ $kind != reached ]]; then
        echo "the installed ostrelle --trace 127.0.0.1 ended \"$kind\": $json" >&2
        exit 1
    fi
fi
