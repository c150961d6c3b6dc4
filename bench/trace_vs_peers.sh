#!/usr/bin/env bash
# Benchmark: the window's route trace against traceroute and tracepath on a clean 5-hop chain
# of network namespaces (4 routers and the target), plus the window's start time and memory.
#   bench/trace_vs_peers.sh [BUILD_DIR] [RUNS]      (root: it builds namespaces)
# Reports medians and ratios; it measures, it never fails on a figure.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
runs=${2:-15}
chain=$here/../tests/net/chain.sh
prefix=ostb$$

if [ "$(id -u)" -ne 0 ]; then
    echo "trace_vs_peers: needs root to build network namespaces" >&2
    exit 1
fi
for tool in traceroute tracepath ping; do
    command -v "$tool" >/dev/null || { echo "trace_vs_peers: $tool is not installed" >&2; exit 1; }
done

addresses=$(mktemp)
trap 'bash "$chain" down "$prefix"; rm -f "$addresses"' EXIT
bash "$chain" up "$prefix" --routers 4 --out "$addresses"
target=$(awk '$1 == "target" {print $2}' "$addresses")
client=${prefix}c

median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
# Wall time of a command, read from the shell's own clock so no timing process is counted.
wall_ms() {
    local start=$EPOCHREALTIME
    "$@" >/dev/null 2>&1
    local end=$EPOCHREALTIME
    awk -v a="$start" -v b="$end" 'BEGIN {printf "%.3f\n", (b - a) * 1000}'
}

# Warm the path (neighbour discovery) so no tool pays for it.
ip netns exec "$client" ping -c 2 -i 0.2 -q "$target" >/dev/null

ours=() gaps=() traceroute_ms=() tracepath_ms=()
for ((i = 0; i < runs; i++)); do
    out=$("$build/bench/trace_run" --netns "$client" "$target" 2>"$addresses.err")
    ours+=("$(awk '/^elapsed_ms:/ {print $2}' <<<"$out")")
    gaps+=("$(awk '/^max_event_gap_ms:/ {print $2}' "$addresses.err")")
    probes=$(awk '/^List1:/ {print NF - 1}' <<<"$out")
    traceroute_ms+=("$(wall_ms ip netns exec "$client" traceroute -I -n -q 1 -N 1 "$target")")
    tracepath_ms+=("$(wall_ms ip netns exec "$client" tracepath -n "$target")")
done
rm -f "$addresses.err"

# The hops' own round-trip times, to separate the network from our overhead.
rtt_sum=0
for k in 1 2 3 4; do
    hop=$(awk -v k="$k" '$1 == "router" && $2 == k {print $3}' "$addresses")
    rtt=$(ip netns exec "$client" ping -c 5 -i 0.2 -q "$hop" | awk -F/ '/^rtt/ {print $5}')
    rtt_sum=$(awk -v a="$rtt_sum" -v b="$rtt" 'BEGIN {print a + b}')
done
rtt=$(ip netns exec "$client" ping -c 5 -i 0.2 -q "$target" | awk -F/ '/^rtt/ {print $5}')
rtt_sum=$(awk -v a="$rtt_sum" -v b="$rtt" 'BEGIN {print a + b}')

m_ours=$(printf '%s\n' "${ours[@]}" | median)
m_traceroute=$(printf '%s\n' "${traceroute_ms[@]}" | median)
m_tracepath=$(printf '%s\n' "${tracepath_ms[@]}" | median)
max_gap=$(printf '%s\n' "${gaps[@]}" | sort -g | tail -1)
read -r shown rss < <("$build/bench/window_start" 2>/dev/null | awk '{v[NR] = $2} END {print v[1], v[2]}')

echo "runs: $runs, hops: 5, probes per trace: $probes"
echo "trace_run elapsed_ms (median):              $m_ours"
echo "traceroute -I -n -q 1 -N 1 wall ms (median): $m_traceroute"
echo "tracepath -n wall ms (median):              $m_tracepath"
awk -v o="$m_ours" -v t="$m_traceroute" -v p="$m_tracepath" \
    'BEGIN {printf "ratio to traceroute: %.2f\nratio to tracepath:  %.2f\n", o / t, o / p}'
awk -v o="$m_ours" -v r="$rtt_sum" -v n="$probes" \
    'BEGIN {printf "hops round-trip sum ms: %.3f\nper-probe overhead ms: %.3f\n", r, (o - r) / n}'
echo "longest event-loop gap during a trace ms: $max_gap"
echo "main window shown after start ms: $shown"
echo "resident set at start kB: $rss"
