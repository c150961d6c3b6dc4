#!/bin/bash
# Checks the installed Debian package as an ordinary user meets it: the menu entry and metainfo
# valid, the helper's capability, --version, the menu entry's command showing the main window
# on a virtual display, and one route trace of each IP family through the installed helper inside
# a chain of network namespaces, from the window and from the command line. The user is made for the check and removed after it.
#   package_check.sh TRACE_RUN      (root, after apt-get install ./build-deb/ostrelle_*.deb)
set -euo pipefail
if [[ $(id -u) -ne 0 ]]; then
    echo "package_check: needs root (network namespaces, a throwaway user)" >&2
    exit 1
fi
trace_run=$(readlink -f "$1")
chain=$(dirname "$(readlink -f "$0")")/../net/chain.sh
id=org.ostrelle.Ostrelle
entry=/usr/share/applications/$id.desktop
probe=/usr/libexec/ostrelle/ostrelle-probe
version=$(dpkg-query -W -f='${Version}' ostrelle)
user=ostrelle-check-$$
prefix=ostpk$$
work=$(mktemp -d)
# Ends what still runs as the throwaway user (the virtual display may still be going down),
# by PID, and waits until it is gone: userdel refuses a user who has processes.
end_user_processes() {
    local pids signal
    for signal in TERM KILL; do
        pids=$(pgrep -u "$user" || true)
        [[ -z $pids ]] && return 0
        # shellcheck disable=SC2086  # one PID a word
        kill -s "$signal" $pids 2>/dev/null || true
        for _ in $(seq 50); do
            [[ -z $(pgrep -u "$user" || true) ]] && return 0
            sleep 0.1
        done
    done
    echo "package_check: processes of $user outlived SIGKILL: $(pgrep -u "$user" | xargs)" >&2
}
cleanup() {
    local status=$?
    bash "$chain" down "$prefix"
    bash "$chain" down "${prefix}v"
    if id "$user" >/dev/null 2>&1; then
        end_user_processes
        if ! userdel "$user"; then
            echo "package_check: could not remove the user $user" >&2
            status=1
        fi
    fi
    rm -rf "$work"
    exit "$status"
}
trap cleanup EXIT
fail() {
    echo "package_check: $*" >&2
    exit 1
}

echo "-- menu entry and metainfo"
desktop-file-validate "$entry"
appstreamcli validate --no-net "/usr/share/metainfo/$id.metainfo.xml"
/usr/sbin/getcap "$probe" | grep -q 'cap_net_raw=ep' || fail "$probe lacks cap_net_raw"

echo "-- every shared library the program and its helpers link is installed"
for binary in /usr/bin/ostrelle /usr/libexec/ostrelle/*; do
    # A static helper has none: ldd says so and fails.
    if missing=$(ldd "$binary" 2>/dev/null | grep 'not found'); then
        fail "$binary: $missing"
    fi
done

useradd --no-create-home --shell /usr/sbin/nologin --user-group "$user"
# A home and runtime directory of its own, removed with the rest.
chmod 755 "$work"
install -d -o "$user" -g "$user" -m 700 "$work/home"
as_user=(runuser -u "$user" -- env HOME="$work/home" XDG_RUNTIME_DIR="$work/home")

echo "-- ostrelle --version as $user"
answer=$("${as_user[@]}" ostrelle --version)
[[ $answer == "Ostrelle $version" ]] || fail "--version says \"$answer\", not \"Ostrelle $version\""

echo "-- the menu entry's command on a virtual display"
command=$(sed -n 's/^Exec=//p' "$entry")
# The window is up once the display server lists it by its caption; the program stays live.
# shellcheck disable=SC2016  # expanded by the inner shell
"${as_user[@]}" xvfb-run -a sh -c '
    $1 & pid=$!
    for _ in $(seq 100); do
        if xwininfo -root -tree | grep -q "Ostrelle c/o Kestrin"; then
            kill "$pid"
            exit 0
        fi
        kill -0 "$pid" 2>/dev/null || exit 1
        sleep 0.1
    done
    kill "$pid"
    exit 1' sh "$command" || fail "\"$command\" showed no main window within 10 s"

# check_trace PREFIX [CHAIN OPTION]: a trace as the user through the installed helper.
check_trace() {
    local prefix=$1 report target hop
    shift
    bash "$chain" up "$prefix" --routers 2 --out "$work/addresses" "$@"
    target=$(awk '$1 == "target" {print $2}' "$work/addresses")
    report=$(ip netns exec "${prefix}c" "${as_user[@]}" "$work/trace_run" --probe "$probe" "$target")
    echo "$report"
    for hop in $(awk '$1 == "router" {print $3}' "$work/addresses") "$target"; do
        grep -q "$hop" <<<"$report" || fail "the trace did not list $hop"
    done
    grep -q "Trace Route Complete" <<<"$report" || fail "the trace did not complete"
    # The same from the command line, with no display, as CSV: a row per hop.
    report=$(ip netns exec "${prefix}c" "${as_user[@]}" env -u DISPLAY -u WAYLAND_DISPLAY \
        ostrelle --trace "$target" --format csv)
    echo "$report"
    for hop in $(awk '$1 == "router" {print $3}' "$work/addresses") "$target"; do
        grep -q "^[0-9]*,$hop," <<<"$report" || fail "ostrelle --trace did not list $hop"
    done
}

# The runner comes from the build tree, which the user may not be able to read.
install -m 755 "$trace_run" "$work/trace_run"
echo "-- one route trace as $user through $probe"
check_trace "$prefix"
echo "-- one route trace over IPv6 as $user through $probe"
check_trace "${prefix}v" --ipv6
echo "package_check: all good"
