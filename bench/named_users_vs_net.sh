#!/usr/bin/env bash
# Benchmark: Show Logged In Users for a named Samba computer with 500 accounts (bench/user_list_run,
# which times the press) against `net rpc user` (whole runs), both logging on as the same user
# to the same smbd in a network namespace of the script's own. The accounts live in a passwd
# file and a Samba user database of the script's own, so the machine's accounts stay as they
# are. Prints both medians and their ratio (target: at most 1.5). Needs root. Measures only.
#   sudo bench/named_users_vs_net.sh [BUILD_DIR] [RUNS] [ACCOUNTS]
set -euo pipefail
build=${1:-build}
runs=${2:-9}
accounts=${3:-500}
runner=$(realpath "$build/bench/user_list_run" 2>/dev/null || true)
if [ "$(id -u)" -ne 0 ]; then echo "skipped: needs root for a network namespace"; exit 0; fi
for tool in "$runner" /usr/sbin/smbd /usr/bin/pdbedit /usr/bin/net; do
    if [ -z "$tool" ] || [ ! -x "$tool" ]; then
        echo "skipped: needs $build/bench/user_list_run (build it), smbd, pdbedit and net (Debian samba)"
        exit 0
    fi
done

ns=ostbench$$
work=$(mktemp -d)
smbd_pid=
# smbd's children and the samba-dcerpcd it starts, by their PIDs, then smbd itself.
stop_server() {
    [ -n "$smbd_pid" ] || return 0
    local dcerpcd pids=()
    dcerpcd=$(cat "$work/pid/samba-dcerpcd.pid" 2>/dev/null || true)
    [ -n "$dcerpcd" ] && pids+=($(pgrep -P "$dcerpcd" || true) "$dcerpcd")
    pids+=($(pgrep -P "$smbd_pid" || true) "$smbd_pid")
    kill "${pids[@]}" 2>/dev/null || true
    wait "$smbd_pid" 2>/dev/null || true
    smbd_pid=
}
cleanup() {
    stop_server
    ip netns del "$ns" 2>/dev/null || true
    rm -rf "/etc/netns/$ns" "$work"
}
trap cleanup EXIT

ip netns add "$ns"
ip -n "$ns" link set lo up
in_ns() { ip netns exec "$ns" "$@"; }

mkdir -p "$work"/{private,lock,state,cache,pid,ncalrpc,log} "/etc/netns/$ns/samba"
cat >"$work/smb.conf" <<CONF
[global]
workgroup = OSTBENCH
netbios name = OSTBENCHSRV
server role = standalone server
interfaces = lo
bind interfaces only = yes
smb ports = 445
disable netbios = yes
restrict anonymous = 2
load printers = no
printcap name = /dev/null
disable spoolss = yes
private dir = $work/private
lock directory = $work/lock
state directory = $work/state
cache directory = $work/cache
pid directory = $work/pid
ncalrpc dir = $work/ncalrpc
log file = $work/log/%m.log
passdb backend = tdbsam:$work/private/passdb.tdb
CONF
# ip netns exec puts these over /etc/samba and /etc/passwd for everything run in the namespace.
printf '[global]\nworkgroup = OSTBENCH\n' >"/etc/netns/$ns/samba/smb.conf"
{ cat /etc/passwd
  seq 1 "$accounts" | awk '{ printf "ostnb%d:x:%d:100::/nonexistent:/usr/sbin/nologin\n", $1, 200000 + $1 }'
} >"/etc/netns/$ns/passwd"

# A session of its own: smbd ends its helpers with a signal to its whole process group.
setsid ip netns exec "$ns" /usr/sbin/smbd --foreground --no-process-group \
    --configfile="$work/smb.conf" >"$work/smbd.out" 2>&1 &
smbd_pid=$!
for _ in $(seq 1 100); do
    in_ns bash -c 'exec 3<>/dev/tcp/127.0.0.1/445' 2>/dev/null && break
    sleep 0.1
done

# One user made by pdbedit gives the password hash; the rest are imported with it at once.
password=Bench1pass
printf '%s\n%s\n' "$password" "$password" |
    in_ns pdbedit --configfile="$work/smb.conf" -a -t -u ostnb1 >/dev/null
line=$(in_ns pdbedit --configfile="$work/smb.conf" -L -w | grep '^ostnb1:')
seq 2 "$accounts" | awk -v line="$line" -F: 'BEGIN { split(line, f, ":") }
    { f[1] = "ostnb" $1; f[2] = 200000 + $1; out = f[1]; for (i = 2; i <= 7; i++) out = out ":" f[i]; print out }' \
    >"$work/smbpasswd"
in_ns pdbedit --configfile="$work/smb.conf" -i "smbpasswd:$work/smbpasswd" \
    -e "tdbsam:$work/private/passdb.tdb" >/dev/null 2>&1
served=$(in_ns pdbedit --configfile="$work/smb.conf" -L | wc -l)

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.1f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

net_listed=$(in_ns net rpc user -S 127.0.0.1 -U "ostnb1%$password" | wc -l)
in_ns bash -c 'for _ in $(seq 1 "$1"); do
        s=$(date +%s%N); net rpc user -S 127.0.0.1 -U "ostnb1%$2" >/dev/null; e=$(date +%s%N)
        echo "$(( (e - s) / 1000 ))" | awk "{ printf \"%.1f\n\", \$1 / 1000 }"
    done' _ "$runs" "$password" >"$work/net"
# The window asks once per press at most; give it the answer for each.
for _ in $(seq 1 "$runs"); do printf 'ostnb1\n%s\n' "$password"; done |
    in_ns env QT_QPA_PLATFORM=offscreen "$runner" --presses "$runs" 127.0.0.1 >"$work/window" 2>/dev/null
window_listed=$(awk '/^accounts:/ { print $2 }' "$work/window")

net_ms=$(median <"$work/net")
window_ms=$(awk '/^press_ms:/ { print $2 }' "$work/window" | median)
printf 'accounts on the server: %s (net rpc user listed %s, the window %s)\n' \
    "$served" "$net_listed" "$window_listed"
printf '%-28s %10s\n' "" median_ms
printf '%-28s %10s\n' "net rpc user" "$net_ms" "Show Logged In Users" "$window_ms"
awk -v w="$window_ms" -v n="$net_ms" 'BEGIN { printf "ratio window / net rpc user: %.2f (target <= 1.5)\n", w / n }'
