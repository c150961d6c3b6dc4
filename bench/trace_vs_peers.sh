#!/usr/bin/env bash
# Benchmark: the window's route trace against traceroute, over IPv4 and over IPv6, on chains of
# network namespaces of 6 routers and a target, one clean and one with 10 ms of round trip added
# by every router, and the window's start time and memory. Prints one table of medians: each
# figure beside the peer's and the floor (the sum of the hops' own round trips, measured here
# with single probes), with the ratios and the targets. A third, clean chain of 30 routers of
# each family gives what one more probe costs beyond its round trip, apart from what every trace
# costs once. Then, on each clean chain, the painted trace with View > Hop Names on beside the
# same trace with it off, and when the names were all shown, the client namespace's hosts file
# naming every hop (a resolver that answers at once).
#   bench/trace_vs_peers.sh [BUILD_DIR] [RUNS]      (root: it builds namespaces)
# Runs of the trace and of traceroute alternate, and so do the families. It measures, it never
# fails on a figure.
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

# Chains: a (clean), b (delayed), l (long); the same with 6 behind for IPv6.
chains=(a b l a6 b6 l6)
work=$(mktemp -d)
trap 'for c in "${chains[@]}"; do bash "$chain" down "$prefix$c"; done; rm -rf "$work"' EXIT
for family in 4 6; do
    suffix="" option=()
    if [ "$family" = 6 ]; then suffix=6 option=(--ipv6); fi
    bash "$chain" up "${prefix}a$suffix" --routers "$routers" "${option[@]}" \
        --out "$work/clean$suffix" >/dev/null
    bash "$chain" up "${prefix}l$suffix" --routers "$long_routers" "${option[@]}" \
        --out "$work/long$suffix" >/dev/null
    bash "$chain" up "${prefix}b$suffix" --routers "$routers" --hop-delay "$hop_delay" \
        --holder "$holder" "${option[@]}" --out "$work/delayed$suffix" >/dev/null
done

median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
# Wall time of a command, read from the shell's own clock so no timing process is counted.
wall_ms() {
    local start=$EPOCHREALTIME
    "$@" >/dev/null 2>&1
    local end=$EPOCHREALTIME
    awk -v a="$start" -v b="$end" 'BEGIN {printf "%.3f\n", (b - a) * 1000}'
}

# measure NAME PREFIX [traceroute option]: medians of the trace (until the report holds its last
# line, and until that line is painted) and of traceroute, the floor, probes per trace and the
# longest event-loop gap, into $work/NAME.result.
measure() {
    local name=$1 client=$2c addresses=$work/$1 target
    shift 2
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
        peer+=("$(wall_ms ip netns exec "$client" traceroute "$@" -I -n -q 1 -N 1 "$target")")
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

# measure_names NAME PREFIX: medians of the painted trace with the hop names off and on, the
# whole runner inside the client namespace, runs alternating, and of each pair's ratio (the load
# of the machine drifts less within a pair); when the names were all painted, after the trace's
# last line was painted and after it was written; the named hop lines of the last run, and the
# hop lines; into $work/NAME.names.
measure_names() {
    local name=$1 client=$2c addresses=$work/$1 target out off on i
    target=$(awk '$1 == "target" {print $2}' "$addresses")
    mkdir -p "/etc/netns/$client"
    awk 'BEGIN {print "127.0.0.1 localhost"}
        $1 == "router" {print $3, "r" $2 ".bench.test"}
        $1 == "target" {print $2, "target.bench.test"}' "$addresses" >"/etc/netns/$client/hosts"
    ip netns exec "$client" ping -c 2 -i 0.2 -q "$target" >/dev/null

    local offs=() ons=() ratios=() afterPaint=() afterEnd=()
    for ((i = 0; i < runs; i++)); do
        ip netns exec "$client" "$build/bench/trace_run" "$target" >/dev/null 2>"$work/err"
        off=$(awk '/^shown_ms:/ {print $2}' "$work/err")
        out=$(ip netns exec "$client" "$build/bench/trace_run" --names "$target" 2>"$work/err")
        on=$(awk '/^shown_ms:/ {print $2}' "$work/err")
        offs+=("$off") ons+=("$on")
        ratios+=("$(awk -v a="$on" -v b="$off" 'BEGIN {print a / b}')")
        afterPaint+=("$(awk '/^shown_ms:/ {s = $2} /^names_ms:/ {print $2 - s}' "$work/err")")
        afterEnd+=("$(awk -v e="$(awk '/^elapsed_ms:/ {print $2}' <<<"$out")" \
            '/^names_ms:/ {print $2 - e}' "$work/err")")
    done
    printf '%s %s %s %s %s %s %s\n' "$(printf '%s\n' "${ons[@]}" | median)" \
        "$(printf '%s\n' "${offs[@]}" | median)" "$(printf '%s\n' "${ratios[@]}" | median)" \
        "$(printf '%s\n' "${afterPaint[@]}" | median)" \
        "$(printf '%s\n' "${afterEnd[@]}" | median)" \
        "$(grep -c '^Hop #.*bench\.test)$' <<<"$out")" "$(grep -c '^Hop #' <<<"$out")" \
        >"$work/$name.names"
}

measure clean "${prefix}a"
measure clean6 "${prefix}a6" -6
measure delayed "${prefix}b"
measure delayed6 "${prefix}b6" -6
measure long "${prefix}l"
measure long6 "${prefix}l6" -6
measure_names clean "${prefix}a"
measure_names clean6 "${prefix}a6"
read -r shown rss < <("$build/bench/window_start" 2>/dev/null | awk '{v[NR] = $2} END {print v[1], v[2]}')

awk -v runs="$runs" -v routers="$routers" -v delay="$hop_delay" -v shown="$shown" -v rss="$rss" '
    FNR == 1 {
        n = FILENAME; sub(/.*\//, "", n); sub(/\.result$/, "", n)
        f = (n ~ /6$/) ? 6 : 4; sub(/6$/, "", n)
        o[n, f] = $1; p[n, f] = $2; fl[n, f] = $3; c[n, f] = $4; g[n, f] = $5; s[n, f] = $6
        if ($5 > gap) gap = $5
    }
    function row(label, a, b, floor, target) {
        printf "%-40s %9.2f %11.2f %7.3f %9.2f %10.3f  %s\n", label, a, b, a / b, floor, a / floor, target
    }
    function perProbe(label, a, b, target) {
        printf "%-40s %9.3f %11.3f %7.3f %9s %10s  %s\n", label, a, b, (b != 0 ? a / b : 0), "", "", target
    }
    END {
        printf "route trace vs traceroute -I -n -q 1 -N 1 (-6 for IPv6; whole process): %d routers and a target, ", routers
        printf "medians of %d alternating runs, %d probes a trace\n", runs, c["clean", 4]
        printf "%-40s %9s %11s %7s %9s %10s  %s\n", "", "trace", "traceroute", "ratio", "floor", "trace/floor", "target"
        for (f = 4; f <= 6; f += 2) {
            printf "IPv%d\n", f
            row("  clean chain, ms", o["clean", f], p["clean", f], fl["clean", f], "")
            row("    the last line painted, ms", s["clean", f], p["clean", f], fl["clean", f], "ratio <= 0.9")
            row(sprintf("  %d ms per router added, ms", delay), o["delayed", f], p["delayed", f], fl["delayed", f], "")
            row("    the last line painted, ms", s["delayed", f], p["delayed", f], fl["delayed", f], "ratio <= 1.01, trace/floor <= 1.03")
            n = c["long", f] - c["clean", f]
            mo = ((o["long", f] - fl["long", f]) - (o["clean", f] - fl["clean", f])) / n
            mp = ((p["long", f] - fl["long", f]) - (p["clean", f] - fl["clean", f])) / n
            perProbe("  one more probe, beyond its round trip", mo, mp, "trace < 0.1")
            perProbe("    with what a trace costs once, clean", (o["clean", f] - fl["clean", f]) / c["clean", f], (p["clean", f] - fl["clean", f]) / c["clean", f], "")
            perProbe("    the same, delayed chain", (o["delayed", f] - fl["delayed", f]) / c["delayed", f], (p["delayed", f] - fl["delayed", f]) / c["delayed", f], "")
        }
        printf "%-40s %9d %11s %7s %9s %10s  %s\n", "longest event-loop gap in a trace, ms", gap, "", "", "", "", "< 20"
        printf "%-40s %9.1f %11s %7s %9s %10s  %s\n", "main window shown after start, ms", shown, "", "", "", "", "< 100"
        printf "%-40s %9.1f %11s %7s %9s %10s  %s\n", "resident at start, warm helper too, MB", rss / 1024, "", "", "", "", "< 50"
    }' "$work"/*.result

awk -v runs="$runs" '
    FNR == 1 {
        f = (FILENAME ~ /6\.names$/) ? 6 : 4
        on[f] = $1; off[f] = $2; ratio[f] = $3; paint[f] = $4; end[f] = $5; named[f] = $6; hops[f] = $7
    }
    END {
        printf "\nhop names (View > Hop Names) on the clean chains, the hosts file naming every hop: medians of %d alternating runs\n", runs
        printf "%-40s %9s %11s %7s  %s\n", "", "names on", "names off", "ratio", "target"
        for (f = 4; f <= 6; f += 2) {
            printf "IPv%d, %d of %d hop lines named\n", f, named[f], hops[f]
            printf "%-40s %9.2f %11.2f %7.3f  %s\n", "  the last line painted, ms", on[f], off[f], ratio[f], "ratio (of each pair) <= 1.02"
            printf "%-40s %9.2f %11s %7s  %s\n", "  names all painted after that, ms", paint[f], "", "", "< 5"
            printf "%-40s %9.2f %11s %7s  %s\n", "    after the last line was written, ms", end[f], "", "", ""
        }
    }' "$work"/*.names
