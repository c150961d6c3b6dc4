#!/usr/bin/env bash
# Benchmark: the window's route trace against traceroute on chains of network namespaces of
# 6 routers and a target, one clean and one with 10 ms of round trip added by every router, and
# the window's start time and memory. Prints one table of medians: each figure beside the
# peer's and the floor (the sum of the hops' own round trips, measured here with single
# probes), with the ratios and the targets. A third, clean chain of 30 routers gives what one
# more probe costs beyond its round trip, apart from what every trace costs once.
#   bench/trace_vs_peers.sh [BUILD_DIR] [RUNS]      (root: it builds namespaces)
# Runs of the trace and of traceroute alternate. It measures, it never fails on a figure.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
runs=${2:-15}
chain=$here/../tests/net/chain.sh
holder=$build/tests/net/ostrelle-test-hold-queue
routers=6
long_routers=30
hop_delay=10
prefix=ostb$$

if [ "$(id -u)" -ne 0 ]; then
    echo "trace_vs_peers: needs root to build network namespaces" >&2
    exit 1
fi
for tool in traceroute ping; do
    command -v "$tool" >/dev/null || { echo "trace_vs_peers: $tool is not installed" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'for c in a b l; do bash "$chain" down "$prefix$c"; done; rm -rf "$work"' EXIT
bash "$chain" up "${prefix}a" --routers "$routers" --out "$work/clean" >/dev/null
bash "$chain" up "${prefix}l" --routers "$long_routers" --out "$work/long" >/dev/null
bash "$chain" up "${prefix}b" --routers "$routers" --hop-delay "$hop_delay" --holder "$holder" \
    --out "$work/delayed" >/dev/null

median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
# Wall time of a command, read from the shell's own clock so no timing process is counted.
wall_ms() {
    local start=$EPOCHREALTIME
    "$@" >/dev/null 2>&1
    local end=$EPOCHREALTIME
    awk -v a="$start" -v b="$end" 'BEGIN {printf "%.3f\n", (b - a) * 1000}'
}

# measure NAME PREFIX: medians of the trace (until the report holds its last line, and until
# that line is painted) and of traceroute, the floor, probes per trace and the longest
# event-loop gap, into $work/NAME.result.
measure() {
    local name=$1 client=$2c addresses=$work/$1 target
    target=$(awk '$1 == "target" {print $2}' "$addresses")
    # Warm the path (neighbour discovery) so no tool pays for it.
    ip netns exec "$client" ping -c 2 -i 0.2 -q "$target" >/dev/null

    local ours=() shown=() peer=() gaps=() out probes=0 i
    for ((i = 0; i < runs; i++)); do
        out=$("$build/bench/trace_run" --netns "$client" "$target" 2>"$work/err")
        ours+=("$(awk '/^elapsed_ms:/ {print $2}' <<<"$out")")
        gaps+=("$(awk '/^max_event_gap_ms:/ {print $2}' "$work/err")")
        shown+=("$(awk '/^shown_ms:/ {print $2}' "$work/err")")
        probes=$(awk '/^List1:/ {print NF - 1}' <<<"$out")
        peer+=("$(wall_ms ip netns exec "$client" traceroute -I -n -q 1 -N 1 "$target")")
    done

    # The floor: each hop's median round trip over single probes, summed.
    local floor=0 hop rtts rtt
    for hop in $(awk '$1 == "router" {print $3} $1 == "target" {print $2}' "$addresses"); do
        rtts=()
        for ((i = 0; i < runs; i++)); do
            rtts+=("$(ip netns exec "$client" ping -c 1 -W 2 "$hop" |
                awk -F'time=' '/time=/ {split($2, t, " "); print t[1]}')")
        done
        rtt=$(printf '%s\n' "${rtts[@]}" | median)
        floor=$(awk -v a="$floor" -v b="$rtt" 'BEGIN {print a + b}')
    done
    printf '%s %s %s %s %s %s\n' "$(printf '%s\n' "${ours[@]}" | median)" \
        "$(printf '%s\n' "${peer[@]}" | median)" "$floor" "$probes" \
        "$(printf '%s\n' "${gaps[@]}" | sort -g | tail -1)" \
        "$(printf '%s\n' "${shown[@]}" | median)" >"$work/$name.result"
}

measure clean "${prefix}a"
measure delayed "${prefix}b"
measure long "${prefix}l"
read -r shown rss < <("$build/bench/window_start" 2>/dev/null | awk '{v[NR] = $2} END {print v[1], v[2]}')

awk -v runs="$runs" -v routers="$routers" -v delay="$hop_delay" -v shown="$shown" -v rss="$rss" '
    FNR == 1 && FILENAME ~ /clean/ {co = $1; cp = $2; cf = $3; cn = $4; cg = $5; cs = $6}
    FNR == 1 && FILENAME ~ /delayed/ {dd = $1; dp = $2; df = $3; dn = $4; dg = $5; ds = $6}
    FNR == 1 && FILENAME ~ /long/ {lo = $1; lp = $2; lf = $3; ln = $4; lg = $5}
    END {
        printf "route trace vs traceroute -I -n -q 1 -N 1 (whole process): %d routers and a target, ", routers
        printf "medians of %d alternating runs, %d probes a trace\n", runs, cn
        printf "%-38s %9s %11s %7s %9s %10s  %s\n", "", "trace", "traceroute", "ratio", "floor", "trace/floor", "target"
        printf "%-38s %9.2f %11.2f %7.3f %9.2f %10.3f  %s\n", "clean chain, ms", co, cp, co / cp, cf, co / cf, "ratio <= 1.0"
        printf "%-38s %9.2f %11.2f %7.3f %9.2f %10.3f  %s\n", "  the last line painted, ms", cs, cp, cs / cp, cf, cs / cf, ""
        printf "%-38s %9.2f %11.2f %7.3f %9.2f %10.3f  %s\n", sprintf("%d ms per router added, ms", delay), dd, dp, dd / dp, df, dd / df, "ratio <= 1.01, trace/floor <= 1.03"
        printf "%-38s %9.2f %11.2f %7.3f %9.2f %10.3f  %s\n", "  the last line painted, ms", ds, dp, ds / dp, df, ds / df, ""
        mo = ((lo - lf) - (co - cf)) / (ln - cn); mp = ((lp - lf) - (cp - cf)) / (ln - cn)
        printf "%-38s %9.3f %11.3f %7.3f %9s %10s  %s\n", "one more probe, beyond its round trip", mo, mp, mo / mp, "", "", "trace < 0.2"
        printf "%-38s %9.3f %11.3f %7.3f %9s %10s  %s\n", "  with what a trace costs once, clean", (co - cf) / cn, (cp - cf) / cn, (co - cf) / (cp - cf), "", "", ""
        printf "%-38s %9.3f %11.3f %7.3f %9s %10s  %s\n", "  the same, delayed chain", (dd - df) / dn, (dp - df) / dn, ((dp - df) > 0 ? (dd - df) / (dp - df) : 0), "", "", ""
        gap = cg > dg ? cg : dg; gap = gap > lg ? gap : lg
        printf "%-38s %9d %11s %7s %9s %10s  %s\n", "longest event-loop gap in a trace, ms", gap, "", "", "", "", "< 20"
        printf "%-38s %9.1f %11s %7s %9s %10s  %s\n", "main window shown after start, ms", shown, "", "", "", "", "< 100"
        printf "%-38s %9.1f %11s %7s %9s %10s  %s\n", "resident at start, warm helper too, MB", rss / 1024, "", "", "", "", "< 50"
    }' "$work/clean.result" "$work/delayed.result" "$work/long.result"
