#!/usr/bin/env bash
# Benchmark: the window's MX lookup (bench/mx_run) against dig, both asking the same dnsmasq
# on loopback. Reports median elapsed times, their ratio (target: mx_run <= 1.0 x dig) and the
# server's round-trip time as dig reports it. Measures only; it never fails a build.
#   bench/mx_vs_dig.sh [BUILD_DIR] [RUNS]
set -euo pipefail
build=${1:-build}
runs=${2:-21}
mx_run="$build/bench/mx_run"
dnsmasq=$(command -v dnsmasq || echo /usr/sbin/dnsmasq)
for tool in "$mx_run" "$dnsmasq" "$(command -v dig || true)"; do
    if [ -z "$tool" ] || [ ! -x "$tool" ]; then
        echo "skipped: needs $mx_run (build it), dnsmasq (dnsmasq-base) and dig (bind9-dnsutils)"
        exit 0
    fi
done

work=$(mktemp -d)
server_pid=
cleanup() {
    if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT

records=(--mx-host=three.test,mx1.three.test,10 --mx-host=three.test,mx2.three.test,20
         --mx-host=three.test,mx3.three.test,10)
for i in $(seq 1 40); do
    records+=("--mx-host=big.test,exchanger-number-$i.mail.big.test,$((100 + i % 7))")
done

# A free port: try a few until dnsmasq stays up on one.
for attempt in 1 2 3 4 5; do
    port=$(( (RANDOM % 20000) + 30000 ))
    "$dnsmasq" --keep-in-foreground --conf-file=/dev/null --port="$port" \
        --listen-address=127.0.0.1 --bind-interfaces --no-resolv --no-hosts --pid-file= \
        --log-facility=- --local=/test/ "${records[@]}" 2>/dev/null &
    server_pid=$!
    sleep 0.2
    if kill -0 "$server_pid" 2>/dev/null &&
        dig +short +tries=1 +time=1 @127.0.0.1 -p "$port" MX three.test >/dev/null; then
        break
    fi
    server_pid=
done
[ -n "$server_pid" ] || { echo "skipped: dnsmasq did not start"; exit 0; }
printf 'nameserver 127.0.0.1\nsearch three.test\n' >"$work/resolv.conf"

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.3f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

measure() {
    local domain=$1
    : >"$work/mx" ; : >"$work/dig" ; : >"$work/rtt"
    for _ in $(seq 1 "$runs"); do
        "$mx_run" --resolv-conf "$work/resolv.conf" --port "$port" "$domain" 2>/dev/null |
            awk '/^elapsed_ms:/ { print $2 }' >>"$work/mx"
        local start end
        start=$(date +%s%N)
        dig +tries=1 -u @127.0.0.1 -p "$port" MX "$domain" >"$work/dig.out"
        end=$(date +%s%N)
        awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f\n", (e - s) / 1e6 }' >>"$work/dig"
        # -u: dig gives its query time (the server's round trip) in microseconds.
        awk '/Query time:/ { printf "%.3f\n", $4 / 1000 }' "$work/dig.out" >>"$work/rtt"
    done
    local mx dig rtt records
    mx=$(median <"$work/mx")
    dig=$(median <"$work/dig")
    rtt=$(median <"$work/rtt")
    records=$("$mx_run" --resolv-conf "$work/resolv.conf" --port "$port" "$domain" 2>/dev/null |
        grep -c "Mail Server" || true)
    awk -v d="$domain" -v n="$records" -v m="$mx" -v g="$dig" -v r="$rtt" 'BEGIN {
        printf "%-11s records %2d  mx_run median %8.3f ms  dig median %8.3f ms  ratio %.2f x dig  server rtt (dig) %s ms\n",
               d, n, m, g, (g > 0 ? m / g : 0), r }'
}

echo "MX lookup, $runs runs each, dnsmasq on 127.0.0.1:$port"
measure three.test
measure big.test  # truncated over UDP: the lookup asks again over TCP
