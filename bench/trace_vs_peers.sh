#!/usr/bin/env bash
# Benchmark: the window's route trace against traceroute, over IPv4 and over IPv6, on chains of
# network namespaces of 6 routers and a target, one clean and one with 10 ms of round trip added
# by every router, and the window's start time and memory. Prints one table of medians: each
# figure beside the peer's and the floor (the sum of the hops' own round trips, measured here
# with single probes), with the ratios and the targets. A third, clean chain of 30 routers of
# each family gives what one more probe costs beyond its round trip (as traceroute measures it
# for probes sent one after the other), apart from what every trace costs once. Then, on each
# clean chain, the painted trace with View > Hop Names on beside the same trace with it off, and
# when the names were all shown, the client namespace's hosts file naming every hop (a resolver
# that answers at once).
#   bench/trace_vs_peers.sh [BUILD_DIR] [RUNS] [BASE_BUILD_DIR]      (root: it builds namespaces)
# One run measures every chain of both families once, each with the trace, traceroute and a
# ping of every hop, in an order that turns from run to run; so a change in the machine's load
# falls on all of them alike. Ratios are the medians of each run's own ratio, with the middle
# half of the runs beside them (p25..p75) as the noise. With BASE_BUILD_DIR the trace of that
# build runs too, in the same turns, and its rows follow ("before"). It measures, it never fails
# on a figure.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
runs=${2:-25}
base=""
[ -n "${3:-}" ] && base=$(cd "$3" && pwd)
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

# The one-minute load average and the processors, as uptime and nproc tell them.
load() { awk -v n="$(nproc)" '{printf "%s on %d processors", $1, n}' /proc/loadavg; }
median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
# Wall time of a command, read from the shell's own clock so no timing process is counted; its
# output goes to $work/out.
wall_ms() {
    local start=$EPOCHREALTIME
    "$@" >"$work/out" 2>&1
    local end=$EPOCHREALTIME
    awk -v a="$start" -v b="$end" 'BEGIN {printf "%.3f\n", (b - a) * 1000}'
}

# trace NAME BUILD TAG: one trace through the window of BUILD; appends the time until the report
# holds its last line, until that line is painted, and the longest event-loop gap to
# $work/NAME.TAG, and keeps the probes it sent.
trace() {
    local name=$1 from=$2 tag=$3 out
    out=$("$from/bench/trace_run" --netns "$prefix$(client_of "$name")c" "$(target_of "$name")" \
        2>"$work/err")
    printf '%s %s %s\n' "$(awk '/^elapsed_ms:/ {print $2}' <<<"$out")" \
        "$(awk '/^shown_ms:/ {print $2}' "$work/err")" \
        "$(awk '/^max_event_gap_ms:/ {print $2}' "$work/err")" >>"$work/$name.$tag"
    awk '/^List1:/ {print NF - 1}' <<<"$out" >"$work/$name.probes"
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

# peer NAME: one traceroute run as a whole process, appended to $work/NAME.peer, and the sum of
# the round trips it printed to $work/NAME.rtt; as many hops as the trace may probe, so that it
# reaches the target of the long chain too (its default is 30).
peer() {
    local name=$1 six=()
    [[ $name == *6 ]] && six=(-6)
    wall_ms ip netns exec "$prefix$(client_of "$name")c" traceroute "${six[@]}" -I -n -q 1 -N 1 -m 255 \
        "$(target_of "$name")" >>"$work/$name.peer"
    awk '$NF == "ms" {s += $(NF - 1)} END {printf "%.3f\n", s}' "$work/out" >>"$work/$name.rtt"
}

# hops NAME: one ping of every hop; its round trip goes to $work/NAME.hop.K.
hops() {
    local name=$1 k=0 hop
    for hop in $(awk '$1 == "router" {print $3} $1 == "target" {print $2}' "$work/$name"); do
        k=$((k + 1))
        ip netns exec "$prefix$(client_of "$name")c" ping -c 1 -W 2 "$hop" |
            awk -F'time=' '/time=/ {split($2, t, " "); print t[1]}' >>"$work/$name.hop.$k"
    done
}

client_of() {
    case $1 in
        clean) echo a ;; delayed) echo b ;; long) echo l ;;
        clean6) echo a6 ;; delayed6) echo b6 ;; long6) echo l6 ;;
    esac
}
target_of() { awk '$1 == "target" {print $2}' "$work/$1"; }

names=(clean clean6 delayed delayed6 long long6)
# Warm every path (neighbour discovery) so no tool pays for it.
for name in "${names[@]}"; do
    ip netns exec "$prefix$(client_of "$name")c" ping -c 2 -i 0.2 -q "$(target_of "$name")" \
        >/dev/null
done

load_before=$(load)
for ((i = 0; i < runs; i++)); do
    # The steps of a run, turned by one each run, so none always follows the same one.
    steps=()
    for name in "${names[@]}"; do
        steps+=("trace $name $build ours" "peer $name" "hops $name")
        [ -n "$base" ] && steps+=("trace $name $base base")
    done
    n=${#steps[@]}
    for ((s = 0; s < n; s++)); do
        ${steps[$(((s + i * 7) % n))]}
    done
done
load_after=$(load)
measure_names clean "${prefix}a"
measure_names clean6 "${prefix}a6"
read -r shown rss < <("$build/bench/window_start" 2>/dev/null | awk '{v[NR] = $2} END {print v[1], v[2]}')

# One line per run and chain: NAME TAG RUN elapsed shown gap peer floor probes rtt, the floor
# being the sum of the hops' median round trips, rtt the sum of those traceroute printed.
for name in "${names[@]}"; do
    floor=$(for f in "$work/$name".hop.*; do
        sort -g "$f" | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'
    done | awk '{s += $1} END {print s}')
    for tag in ours base; do
        [ -f "$work/$name.$tag" ] || continue
        paste -d' ' "$work/$name.$tag" "$work/$name.peer" "$work/$name.rtt" |
            awk -v n="$name" -v t="$tag" -v f="$floor" -v p="$(cat "$work/$name.probes")" \
                '{print n, t, NR, $1, $2, $3, $4, f, p, $5}'
    done
done >"$work/table"

awk -v runs="$runs" -v routers="$routers" -v delay="$hop_delay" -v shown="$shown" -v rss="$rss" \
    -v before="$load_before" -v after="$load_after" '
    function sortn(a, n,    i, j, t) {
        for (i = 2; i <= n; i++) { t = a[i]; for (j = i - 1; j >= 1 && a[j] > t; j--) a[j + 1] = a[j]; a[j + 1] = t }
    }
    # The value at quantile q of the n values of a (sorted in place), between the nearest two.
    function at(a, n, q,    x, lo) {
        sortn(a, n); x = 1 + q * (n - 1); lo = int(x)
        return lo >= n ? a[n] : a[lo] + (x - lo) * (a[lo + 1] - a[lo])
    }
    # Keeps one run figure as series KEY.
    function put(key, v) { cnt[key]++; val[key, cnt[key]] = v }
    function stat(key, q,    k, tmp) { for (k = 1; k <= cnt[key]; k++) tmp[k] = val[key, k]; return at(tmp, cnt[key], q) }
    function med(key) { return stat(key, 0.5) }
    function spread(key, fmt) { return sprintf(fmt ".." fmt, stat(key, 0.25), stat(key, 0.75)) }
    {
        name = $1; tag = $2; run = $3; f = (name ~ /6$/) ? 6 : 4; kind = name; sub(/6$/, "", kind)
        k = kind SUBSEP f SUBSEP tag
        put(k SUBSEP "ours", $4); put(k SUBSEP "shown", $5); put(k SUBSEP "peer", $7)
        put(k SUBSEP "r", $4 / $7); put(k SUBSEP "rs", $5 / $7)
        put(k SUBSEP "fl", $4 / $8); put(k SUBSEP "fs", $5 / $8); put(k SUBSEP "pf", $7 / $8)
        floor[kind, f] = $8; probes[kind, f] = $9
        if ($6 > gap) gap = $6
        ours[kind, f, tag, run] = $4; peer[kind, f, tag, run] = $7; rtt[kind, f, tag, run] = $10
        have[tag] = 1
    }
    function row(label, k, what, target,    r, fl) {
        r = (what == "ours") ? "r" : "rs"; fl = (what == "ours") ? "fl" : "fs"
        printf "%-34s %9.2f %11.2f %7.3f %13s %9.2f %9.3f %13s %9.3f  %s\n", label, med(k SUBSEP what),
            med(k SUBSEP "peer"), med(k SUBSEP r), spread(k SUBSEP r, "%.3f"), floor[kind, f],
            med(k SUBSEP fl), spread(k SUBSEP fl, "%.3f"), med(k SUBSEP "pf"), target
    }
    function perProbe(label, a, b, spreadText, target) {
        printf "%-34s %9.3f %11.3f %7s %13s %9s %9s %13s %9s  %s\n", label, a, b, "", spreadText, "", "", "", "", target
    }
    function single(label, fmt, v, target) {
        printf "%-34s " fmt " %11s %7s %13s %9s %9s %13s %9s  %s\n", label, v, "", "", "", "", "", "", "", target
    }
    END {
        printf "route trace vs traceroute -I -n -q 1 -N 1 -m 255 (-6 for IPv6; whole process): %d routers and a target, ", routers
        printf "%d runs, each chain once a run in a turning order, %d probes a trace\n", runs, probes["clean", 4]
        printf "load average (1 min) %s before, %s after\n", before, after
        printf "%-34s %9s %11s %7s %13s %9s %9s %13s %9s  %s\n", "", "trace", "traceroute", "ratio", "p25..p75",
            "floor", "trace/flr", "p25..p75", "peer/flr", "target"
        for (t = 1; t <= 2; t++) {
            tag = (t == 1) ? "ours" : "base"
            if (!have[tag]) continue
            for (f = 4; f <= 6; f += 2) {
                printf "IPv%d%s\n", f, (tag == "base") ? ", before" : ""
                kind = "clean"; k = kind SUBSEP f SUBSEP tag
                row("  clean chain, ms", k, "ours", "")
                row("    the last line painted, ms", k, "shown", "ratio <= 0.9")
                kind = "delayed"; k = kind SUBSEP f SUBSEP tag
                row(sprintf("  %d ms per router added, ms", delay), k, "ours", "")
                row("    the last line painted, ms", k, "shown", "ratio <= 1.01, trace/flr <= 1.03")
                # Per run: the long chain against the clean one of the same run, beyond the round
                # trips of probes sent one after the other as traceroute printed them in that run.
                # A single ping of each hop (the floor) takes longer on these chains than probes in
                # a row do, some 0.1 ms a hop more, which would hide that much of what each probe costs.
                n = probes["long", f] - probes["clean", f]
                delete po; delete pp
                for (r = 1; r <= runs; r++) {
                    d = rtt["long", f, tag, r] - rtt["clean", f, tag, r]
                    po[r] = ((ours["long", f, tag, r] - ours["clean", f, tag, r]) - d) / n
                    pp[r] = ((peer["long", f, tag, r] - peer["clean", f, tag, r]) - d) / n
                }
                mo = at(po, runs, 0.5); mp = at(pp, runs, 0.5)
                perProbe("  one more probe, beyond its rtt", mo, mp, sprintf("%.3f..%.3f", at(po, runs, 0.25), at(po, runs, 0.75)), "trace < 0.1")
                kind = "clean"; k = kind SUBSEP f SUBSEP tag
                perProbe("    with what a trace costs once", (med(k SUBSEP "ours") - floor["clean", f]) / probes["clean", f],
                    (med(k SUBSEP "peer") - floor["clean", f]) / probes["clean", f], "", "")
                kind = "delayed"; k = kind SUBSEP f SUBSEP tag
                perProbe("    the same, delayed chain", (med(k SUBSEP "ours") - floor["delayed", f]) / probes["delayed", f],
                    (med(k SUBSEP "peer") - floor["delayed", f]) / probes["delayed", f], "", "")
            }
        }
        single("longest event-loop gap, ms", "%9d", gap, "< 20")
        single("main window shown after start, ms", "%9.1f", shown, "< 100")
        single("resident at start, with helper, MB", "%9.1f", rss / 1024, "< 50")
    }' "$work/table"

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
