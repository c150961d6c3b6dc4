#!/usr/bin/env bash
# Takes the README's screenshots again, one per window, into docs/screenshots/ (or DIR): on a
# virtual display with a window manager, inside the client of a chain of network namespaces,
# after a real route trace through the chain and a real lookup against a DNS server on the
# client's loopback. The account windows see accounts of our own and a computer named
# "workstation", so nothing of this machine's own accounts or name shows. Needs root
# (namespaces).
#   scripts/screenshots.sh [DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh
out=${1:-docs/screenshots}

if [ "$(id -u)" -ne 0 ]; then
    echo "screenshots: needs root, to build the network namespaces of the trace" >&2
    exit 1
fi
# A virtual display, a window manager to frame the windows, and xprop to see it running.
ensure_packages "${BUILD_PACKAGES[@]}" "${RUN_PACKAGES[@]}" iproute2 iptables dnsmasq-base xvfb \
    xauth metacity x11-utils
configure build
build build window_shots ostrelle-probe ostrelle-test-late-echo

prefix=osts$$
client=${prefix}c
work=$(mktemp -d)
server_pid=
cleanup() {
    if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
    bash tests/net/chain.sh down "$prefix"
    rm -rf "$work"
}
trap cleanup EXIT

# Four routers, the third silent, and a target 30 ms away.
bash tests/net/chain.sh up "$prefix" --routers 4 --silent 3 --delay 30 \
    --responder build/tests/net/ostrelle-test-late-echo --out "$work/addresses"
target=$(awk '$1 == "target" {print $2}' "$work/addresses")

domain=example.test
records=(--mx-host=$domain,mail.$domain,10 --mx-host=$domain,mail2.$domain,10
         --mx-host=$domain,backup.$domain,20)
ip netns exec "$client" dnsmasq --keep-in-foreground --conf-file=/dev/null --port=53 \
    --listen-address=127.0.0.1 --bind-interfaces --no-resolv --no-hosts --pid-file= \
    --log-facility=- --local=/test/ "${records[@]}" 2>/dev/null &
server_pid=$!
sleep 0.2
kill -0 "$server_pid" 2>/dev/null || { echo "screenshots: dnsmasq did not start" >&2; exit 1; }
printf 'nameserver 127.0.0.1\nsearch %s\n' "$domain" >"$work/resolv.conf"

# The accounts the account windows list and validate, laid over the system's /etc in a mount
# namespace of the screenshots' own. Over the whole of /etc, not file by file: a file bound over
# /etc/passwd leaves that namespace when anything replaces the system's file meanwhile (useradd
# and userdel in a test running beside this one do), and the windows would show its accounts.
mkdir "$work/etc" "$work/etc-work"
cat >"$work/etc/passwd" <<'PASSWD'
root:x:0:0:root:/root:/bin/bash
alex:x:1000:1000:Alex:/home/alex:/bin/bash
sam:x:1001:1001:Sam:/home/sam:/bin/bash
robin:x:1002:1002:Robin:/home/robin:/bin/bash
nobody:x:65534:65534:nobody:/nonexistent:/usr/sbin/nologin
PASSWD
cat >"$work/etc/group" <<'GROUP'
root:x:0:
alex:x:1000:
sam:x:1001:
robin:x:1002:
nogroup:x:65534:
GROUP

# The window manager draws the buttons that each window asks for, as a classic desktop does.
mkdir -p "$work/config/glib-2.0/settings"
cat >"$work/config/glib-2.0/settings/keyfile" <<'SETTINGS'
[org/gnome/desktop/wm/preferences]
button-layout='menu:minimize,maximize,close'
SETTINGS

mkdir -p "$out"
# No proxy from this shell's environment in the connection status: the client has none.
# shellcheck disable=SC2016  # expanded by the inner shells
ip netns exec "$client" env -u http_proxy -u https_proxy -u all_proxy -u HTTP_PROXY \
    -u HTTPS_PROXY -u ALL_PROXY GSETTINGS_BACKEND=keyfile XDG_CONFIG_HOME="$work/config" \
    unshare --mount --uts bash -c '
        mount -t overlay overlay -o "lowerdir=/etc,upperdir=$1,workdir=$2" /etc
        hostname workstation
        shift 2
        exec "$@"' bash "$work/etc" "$work/etc-work" \
    xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96 -nolisten tcp" bash -c '
        metacity & wm=$!
        for _ in $(seq 50); do
            xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
            sleep 0.1
        done
        status=0
        "$@" || status=$?
        kill "$wm"
        exit "$status"' bash \
    build/bench/window_shots --out "$out" --resolv-conf "$work/resolv.conf" \
    "$target" "$domain" sam
