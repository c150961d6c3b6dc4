#!/usr/bin/env bash
# Benchmark: the window's route trace against traceroute, over IPv4 and over IPv6, on chains of
# network namespaces built here: 6 routers and a target, clean; 30 routers, clean; 6 routers that
# each add 10 ms of round trip; 6 routers that each add 100 ms. Prints one table of medians:
# each figure beside traceroute's and the floor (the sum of the hops' own round trips, measured
# here with single pings), with the ratios and the targets; then the stages of a trace as its
# probes crossed the client's link (press to first probe, answer to next probe, last answer to
# painted), the CPU time of the window and its helper per trace beside traceroute's, on the
# clean chains the trace with View > Hop Names on beside the same trace with it off, and the
# trace with UDP and with TCP SYN probes (View > Probe) beside traceroute -U and -T.
#   bench/trace_vs_peers.sh [BUILD_DIR] [RUNS] [BASE_BUILD_DIR]      (root: it builds namespaces)
# Every program is timed from inside the client's namespace with nothing of ours in the timed
# span: the window's trace by trace_run itself (from the click's release until the last line is
# painted), traceroute by peer_run, which starts it, waits for it and reads its CPU time, as a
# whole process; neither the start of `ip netns exec` nor any other wrapper is counted. Both watch
# the probes on the client's link with a packet socket.
# One run measures every chain of both families once, each with the trace, traceroute and a
# ping of every hop, in an order that turns from run to run; so a change in the machine's load
# falls on all of them alike. Ratios are the medians of each run's own ratio, with the middle
# half of the runs beside them (p25..p75) as the noise. With BASE_BUILD_DIR (another build of a
# commit that has this benchmark's runners) the trace of that build runs too, in the same turns,
# and its rows follow ("before"). It measures, it never fails on a figure.
set -euo pipefail
# shellcheck source=bench/lib.sh
source "$(dirname "$0")/lib.sh"
build=$(build_folder "${1:-}")
runs=${2:-25}
base=""
[ -n "${3:-}" ] && base=$(cd "$3" && pwd)
holder=$build/tests/net/ostrelle-test-hold-queue
routers=6
long_routers=30
hop_delay=10
slow_delay=100
prefix=ostb$$

needs_root_and trace_vs_peers traceroute ping

# Chains: a (clean), l (long), b (delayed), s (slow); the same with 6 behind for IPv6.
chains=(a l b s a6 l6 b6 s6)
chains_work
for family in 4 6; do
    suffix="" option=()
    if [ "$family" = 6 ]; then suffix=6 option=(--ipv6); fi
    bash "$chain" up "${prefix}a$suffix" --routers "$routers" "${option[@]}" \
        --out "$work/clean$suffix" >/dev/null
    bash "$chain" up "${prefix}l$suffix" --routers "$long_routers" "${option[@]}" \
        --out "$work/long$suffix" >/dev/null
    bash "$chain" up "${prefix}b$suffix" --routers "$routers" --hop-delay "$hop_delay" \
        --holder "$holder" "${option[@]}" --out "$work/delayed$suffix" >/dev/null
    bash "$chain" up "${prefix}s$suffix" --routers "$routers" --hop-delay "$slow_delay" \
        --holder "$holder" "${option[@]}" --out "$work/slow$suffix" >/dev/null
done

median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
# The value of "NAME: value" in FILE, or -1.
figure() { awk -v k="$1:" '$1 == k {v = $2} END {print (v == "") ? -1 : v}' "$2"; }

client_of() {
    case $1 in
        clean) echo a ;; long) echo l ;; delayed) echo b ;; slow) echo s ;;
        clean6) echo a6 ;; long6) echo l6 ;; delayed6) echo b6 ;; slow6) echo s6 ;;
    esac
}
target_of() { awk '$1 == "target" {print $2}' "$work/$1"; }
in_client() { local name=$1; shift; ip netns exec "$prefix$(client_of "$name")c" "$@"; }

# trace NAME BUILD TAG: one trace through the window of BUILD, run inside the client namespace;
# appends to $work/NAME.TAG the time until the report holds its last line and until that line
# is painted, the longest event-loop gap, the CPU of window and helper, and the stages on the
# wire; keeps the number of probes it sent.
trace() {
    local name=$1 from=$2 tag=$3 out quiet=()
    # The slow chains give the CPU time of a slow trace, which the runner's gap timer would add to.
    [[ $name == slow* ]] && quiet=(--no-ticker)
    out=$(in_client "$name" "$from/bench/trace_run" --capture east "${quiet[@]}" \
        "$(target_of "$name")" 2>"$work/err")
    printf '%s %s %s %s %s %s %s %s\n' "$(awk '/^elapsed_ms:/ {print $2}' <<<"$out")" \
        "$(figure shown_ms "$work/err")" "$(figure max_event_gap_ms "$work/err")" \
        "$(figure cpu_window_ms "$work/err")" "$(figure cpu_helper_ms "$work/err")" \
        "$(figure first_probe_ms "$work/err")" "$(figure answer_gap_ms "$work/err")" \
        "$(figure last_paint_ms "$work/err")" >>"$work/$name.$tag"
    awk '/^List1:/ {print NF - 1}' <<<"$out" >"$work/$name.probes"
}

# peer NAME: one traceroute run as a whole process, timed by peer_run inside the client
# namespace: its wall and CPU time and its stages on the wire to $work/NAME.peer, the sum of the
# round trips it printed to $work/NAME.rtt; as many hops as the trace may probe, so that it
# reaches the target of the long chain too (its default is 30).
peer() {
    local name=$1 six=()
    [[ $name == *6 ]] && six=(-6)
    in_client "$name" "$build/bench/peer_run" --capture east traceroute "${six[@]}" -I -n -q 1 \
        -N 1 -m 255 "$(target_of "$name")" >"$work/out" 2>"$work/err"
    printf '%s %s %s %s\n' "$(figure wall_ms "$work/err")" "$(figure cpu_ms "$work/err")" \
        "$(figure first_probe_ms "$work/err")" "$(figure answer_gap_ms "$work/err")" \
        >>"$work/$name.peer"
    awk '$NF == "ms" {s += $(NF - 1)} END {printf "%.3f\n", s}' "$work/out" >>"$work/$name.rtt"
}

# method NAME METHOD: one trace through the window with UDP or TCP SYN probes (View > Probe, to
# traceroute's ports for them: 33434, 80) and one traceroute -U or -T of the same probes, each
# as a whole, inside the client namespace; appends "NAME METHOD trace_shown traceroute_wall" to
# $work/methods.
method() {
    local name=$1 method=$2 six=() option shown wall
    [[ $name == *6 ]] && six=(-6)
    option=-U
    [ "$method" = tcp ] && option=-T
    in_client "$name" "$build/bench/trace_run" --method "$method" "$(target_of "$name")" \
        >/dev/null 2>"$work/err"
    shown=$(figure shown_ms "$work/err")
    in_client "$name" "$build/bench/peer_run" traceroute "${six[@]}" "$option" -n -q 1 -N 1 \
        -m 255 "$(target_of "$name")" >/dev/null 2>"$work/err"
    wall=$(figure wall_ms "$work/err")
    echo "$name $method $shown $wall" >>"$work/methods"
}

# hops NAME: one ping of every hop; its round trip goes to $work/NAME.hop.K.
hops() {
    local name=$1 k=0 hop
    for hop in $(awk '$1 == "router" {print $3} $1 == "target" {print $2}' "$work/$name"); do
        k=$((k + 1))
        in_client "$name" ping -c 1 -W 2 "$hop" |
            awk -F'time=' '/time=/ {split($2, t, " "); print t[1]}' >>"$work/$name.hop.$k"
    done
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

names=(clean clean6 long long6 delayed delayed6 slow slow6)
# Warm every path (neighbour discovery) so no tool pays for it.
for name in "${names[@]}"; do
    in_client "$name" ping -c 2 -i 0.2 -q "$(target_of "$name")" >/dev/null
done

load_before=$(load)
for ((i = 0; i < runs; i++)); do
    # The steps of a run, turned by one each run, so none always follows the same one. The slow
    # chains have no floor of their own: they are there for the CPU time a slow trace costs.
    steps=()
    for name in "${names[@]}"; do
        steps+=("trace $name $build ours" "peer $name")
        [[ $name == slow* ]] || steps+=("hops $name")
        [[ $name == clean* ]] && steps+=("method $name udp" "method $name tcp")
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

# One line per run and chain: NAME TAG RUN, the trace's elapsed shown gap cpu_window cpu_helper
# first_probe answer_gap last_paint, traceroute's wall cpu first_probe answer_gap, then floor
# probes rtt: the floor being the sum of the hops' median round trips (0 without pings), rtt
# the sum of those traceroute printed.
for name in "${names[@]}"; do
    floor=0
    if compgen -G "$work/$name.hop.*" >/dev/null; then
        floor=$(for f in "$work/$name".hop.*; do median <"$f"; done | awk '{s += $1} END {print s}')
    fi
    for tag in ours base; do
        [ -f "$work/$name.$tag" ] || continue
        paste -d' ' "$work/$name.$tag" "$work/$name.peer" "$work/$name.rtt" |
            awk -v n="$name" -v t="$tag" -v f="$floor" -v p="$(cat "$work/$name.probes")" \
                '{print n, t, NR, $1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, f, p, $13}'
    done
done >"$work/table"

awk -v runs="$runs" -v routers="$routers" -v long="$long_routers" -v delay="$hop_delay" \
    -v slow="$slow_delay" -v shown="$shown" -v rss="$rss" -v before="$load_before" \
    -v after="$load_after" '
    function sortn(a, n,    i, j, t) {
        for (i = 2; i <= n; i++) { t = a[i]; for (j = i - 1; j >= 1 && a[j] > t; j--) a[j + 1] = a[j]; a[j + 1] = t }
    }
    # The value at quantile q of the n values of a (sorted in place), between the nearest two.
    function at(a, n, q,    x, lo) {
        sortn(a, n); x = 1 + q * (n - 1); lo = int(x)
        return lo >= n ? a[n] : a[lo] + (x - lo) * (a[lo + 1] - a[lo])
    }
    # Keeps one run figure as series KEY; figures a runner could not give (-1) are left out.
    function put(key, v) { if (v + 0 < 0) return; cnt[key]++; val[key, cnt[key]] = v }
    function stat(key, q,    k, tmp) {
        if (!cnt[key]) return -1
        for (k = 1; k <= cnt[key]; k++) tmp[k] = val[key, k]; return at(tmp, cnt[key], q)
    }
    function med(key) { return stat(key, 0.5) }
    function spread(key, fmt) { return cnt[key] ? sprintf(fmt ".." fmt, stat(key, 0.25), stat(key, 0.75)) : "" }
    {
        name = $1; tag = $2; run = $3; f = (name ~ /6$/) ? 6 : 4; kind = name; sub(/6$/, "", kind)
        k = kind SUBSEP f SUBSEP tag
        ours = $4; shownMs = $5; cpu = $7 + $8; pwall = $12; pcpu = $13; fl = $16
        put(k SUBSEP "ours", ours); put(k SUBSEP "shown", shownMs); put(k SUBSEP "peer", pwall)
        put(k SUBSEP "r", ours / pwall); put(k SUBSEP "rs", shownMs / pwall)
        if (fl > 0) {
            put(k SUBSEP "fl", ours / fl); put(k SUBSEP "fs", shownMs / fl); put(k SUBSEP "pf", pwall / fl)
            put(k SUBSEP "over", shownMs - fl); put(k SUBSEP "pover", pwall - fl)
        }
        put(k SUBSEP "first", $9); put(k SUBSEP "pfirst", $14)
        put(k SUBSEP "gap", $10); put(k SUBSEP "pgap", $15); put(k SUBSEP "last", $11)
        put(k SUBSEP "cpuw", $7); put(k SUBSEP "cpuh", $8); put(k SUBSEP "cpu", cpu)
        put(k SUBSEP "pcpu", pcpu); put(k SUBSEP "rcpu", cpu / pcpu)
        put(k SUBSEP "cps", cpu / shownMs * 1000); put(k SUBSEP "pcps", pcpu / pwall * 1000)
        put(k SUBSEP "rcps", (cpu / shownMs) / (pcpu / pwall))
        floor[kind, f] = fl; probes[kind, f] = $17
        if ($6 > gap) gap = $6
        oursAt[kind, f, tag, run] = ours; peerAt[kind, f, tag, run] = pwall; rtt[kind, f, tag, run] = $18
        have[tag] = 1
    }
    # A row of the trace against traceroute: OURS and PEER the two series, RATIO the series of
    # their ratios, FLOOR (optional) the series of ours over the floor.
    function row(label, k, ours, peer, ratio, floorRatio, target,    fmt) {
        fmt = "%-40s %9.3f %11.3f %7.3f %13s %9s %9s %13s %9s  %s\n"
        printf fmt, label, med(k SUBSEP ours), med(k SUBSEP peer), med(k SUBSEP ratio),
            spread(k SUBSEP ratio, "%.3f"), floorRatio ? sprintf("%.3f", floor[kind, f]) : "",
            floorRatio ? sprintf("%.3f", med(k SUBSEP floorRatio)) : "",
            floorRatio ? spread(k SUBSEP floorRatio, "%.3f") : "",
            floorRatio ? sprintf("%.3f", med(k SUBSEP "pf")) : "", target
    }
    # A row of two figures side by side, with the spread of the first.
    function pair(label, k, ours, peer, target, fmt) {
        fmt = "%-40s %9.3f %11s %7s %13s %9s %9s %13s %9s  %s\n"
        printf fmt, label, med(k SUBSEP ours), peer == "" ? "" : sprintf("%.3f", med(k SUBSEP peer)),
            "", spread(k SUBSEP ours, "%.3f"), "", "", "", "", target
    }
    function single(label, fmt, v, target) {
        printf "%-40s " fmt " %11s %7s %13s %9s %9s %13s %9s  %s\n", label, v, "", "", "", "", "", "", "", target
    }
    END {
        printf "route trace vs traceroute -I -n -q 1 -N 1 -m 255 (-6 for IPv6), each timed as a whole, inside the client namespace: "
        printf "%d runs, each chain once a run in a turning order\n", runs
        printf "load average (1 min) %s before, %s after\n", before, after
        printf "%-40s %9s %11s %7s %13s %9s %9s %13s %9s  %s\n", "", "trace", "traceroute", "ratio", "p25..p75",
            "floor", "trace/flr", "p25..p75", "peer/flr", "target"
        for (t = 1; t <= 2; t++) {
            tag = (t == 1) ? "ours" : "base"
            if (!have[tag]) continue
            for (f = 4; f <= 6; f += 2) {
                printf "IPv%d%s\n", f, (tag == "base") ? ", before" : ""
                kind = "clean"; k = kind SUBSEP f SUBSEP tag
                row(sprintf("  %d routers, clean: report complete, ms", routers), k, "ours", "peer", "r", "fl", "")
                row("    the last line painted, ms", k, "shown", "peer", "rs", "fs", "ratio <= 1.0")
                pair("    painted minus the floor, ms", k, "over", "pover", "trace <= 2")
                kind = "long"; k = kind SUBSEP f SUBSEP tag
                row(sprintf("  %d routers, clean: last line painted, ms", long), k, "shown", "peer", "rs", "fs", "ratio <= 1.0")
                kind = "delayed"; k = kind SUBSEP f SUBSEP tag
                row(sprintf("  %d ms per router: last line painted, ms", delay), k, "shown", "peer", "rs", "fs", "ratio <= 1.01, trace/flr <= 1.03")
                kind = "slow"; k = kind SUBSEP f SUBSEP tag
                row(sprintf("  %d ms per router: last line painted, ms", slow), k, "shown", "peer", "rs", "", "")

                printf "  stages on the client link, ms (traceroute: from its start)\n"
                kind = "clean"; k = kind SUBSEP f SUBSEP tag
                pair(sprintf("    press -> first probe, %d routers", routers), k, "first", "pfirst", "")
                pair(sprintf("    answer -> next probe, %d routers", routers), k, "gap", "pgap", "trace <= 0.04")
                kind = "long"; k = kind SUBSEP f SUBSEP tag
                pair(sprintf("    answer -> next probe, %d routers", long), k, "gap", "pgap", "trace <= 0.04")
                # Per run: the long chain against the clean one of the same run, beyond the round
                # trips of probes sent one after the other as traceroute printed them in that run.
                n = probes["long", f] - probes["clean", f]
                delete po; delete pp
                for (r = 1; r <= runs; r++) {
                    d = rtt["long", f, tag, r] - rtt["clean", f, tag, r]
                    po[r] = ((oursAt["long", f, tag, r] - oursAt["clean", f, tag, r]) - d) / n
                    pp[r] = ((peerAt["long", f, tag, r] - peerAt["clean", f, tag, r]) - d) / n
                }
                printf "%-40s %9.3f %11.3f %7s %13s %9s %9s %13s %9s  %s\n", "    one more probe, beyond its rtt",
                    at(po, runs, 0.5), at(pp, runs, 0.5), "", sprintf("%.3f..%.3f", at(po, runs, 0.25), at(po, runs, 0.75)),
                    "", "", "", "", "trace <= 0.04"
                kind = "clean"; k = kind SUBSEP f SUBSEP tag
                pair(sprintf("    last answer -> painted, %d hop lines", probes["clean", f]), k, "last", "", "trace <= 0.5")
                kind = "long"; k = kind SUBSEP f SUBSEP tag
                pair(sprintf("    last answer -> painted, %d hop lines", probes["long", f]), k, "last", "", "trace <= 0.5")

                printf "  CPU time, window and helper (traceroute: its process)\n"
                kind = "clean"; k = kind SUBSEP f SUBSEP tag
                row(sprintf("    per trace, %d routers, ms", routers), k, "cpu", "pcpu", "rcpu", "", "ratio <= 1.5")
                pair("      of it the window, the helper, ms", k, "cpuw", "cpuh", "")
                kind = "long"; k = kind SUBSEP f SUBSEP tag
                row(sprintf("    per trace, %d routers, ms", long), k, "cpu", "pcpu", "rcpu", "", "")
                kind = "slow"; k = kind SUBSEP f SUBSEP tag
                row(sprintf("    per second, %d ms per router, ms/s", slow), k, "cps", "pcps", "rcps", "", "ratio <= 2")
                pair("      per trace: the window, the helper, ms", k, "cpuw", "cpuh", "")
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

awk -v runs="$runs" -v routers="$routers" '
    function sortn(a, n,    i, j, t) {
        for (i = 2; i <= n; i++) { t = a[i]; for (j = i - 1; j >= 1 && a[j] > t; j--) a[j + 1] = a[j]; a[j + 1] = t }
    }
    function at(a, n, q,    x, lo) {
        sortn(a, n); x = 1 + q * (n - 1); lo = int(x)
        return lo >= n ? a[n] : a[lo] + (x - lo) * (a[lo + 1] - a[lo])
    }
    $3 >= 0 && $4 > 0 {
        k = $1 SUBSEP $2; n[k]++
        ours[k, n[k]] = $3; peer[k, n[k]] = $4; ratio[k, n[k]] = $3 / $4
    }
    END {
        printf "\nUDP and TCP SYN probes (View > Probe) on the clean chains, %d routers, against traceroute -U and -T, each timed as a whole: medians of %d runs\n", routers, runs
        printf "%-40s %9s %11s %7s %13s  %s\n", "", "trace", "traceroute", "ratio", "p25..p75", "target"
        for (f = 4; f <= 6; f += 2) {
            printf "IPv%d\n", f
            for (m = 1; m <= 2; m++) {
                method = (m == 1) ? "udp" : "tcp"
                k = ((f == 6) ? "clean6" : "clean") SUBSEP method
                if (!n[k]) continue
                for (i = 1; i <= n[k]; i++) { o[i] = ours[k, i]; p[i] = peer[k, i]; r[i] = ratio[k, i] }
                printf "%-40s %9.3f %11.3f %7.3f %13s  %s\n",
                    sprintf("  %s: the last line painted, ms", (m == 1) ? "UDP, port 33434" : "TCP SYN, port 80"),
                    at(o, n[k], 0.5), at(p, n[k], 0.5), at(r, n[k], 0.5),
                    sprintf("%.3f..%.3f", at(r, n[k], 0.25), at(r, n[k], 0.75)), "ratio <= 1.0"
            }
        }
    }' "$work/methods"
