#!/usr/bin/env bash
# Benchmark: the route monitor's window against mtr (`mtr -n -r -c N -i S`, mtr-tiny) over IPv4
# and IPv6, on chains of network namespaces built here, and alone for what has no peer:
#   - CPU: a clean chain of 30 routers at one round a second, ROUNDS rounds (60 unless given):
#     the window and its helper together, and mtr with its mtr-packet, in percent of one core
#     (target: the monitor under 1 %);
#   - pace: a clean chain of 6 routers at 0.1 s, 10 * ROUNDS rounds: the time from one round's
#     first probe to the next's on the client's link, for both (target: within 5 % of 0.1 s);
#   - round trip: the target's average on that chain beside ping's at the same pace, and mtr's
#     (target: within 25 % of ping's, or 0.05 ms);
#   - memory: 24 simulated hours of rounds, one a second, to 30 routers and a target, through
#     the window with a scripted helper, its chart painted every simulated minute (target: under
#     10 MB added).
#   bench/monitor_vs_mtr.sh [BUILD_DIR] [ROUNDS]      (root: it builds namespaces)
# The window runs headless (monitor_run, offscreen) inside the client's namespace; mtr is timed
# as a whole process by peer_run there, which reads its CPU time with its helper's and its
# probes off the wire. It measures, it never fails on a figure.
set -euo pipefail
# shellcheck source=bench/lib.sh
source "$(dirname "$0")/lib.sh"
build=$(build_folder "${1:-}")
rounds=${2:-60}
prefix=ostm$$

needs_root_and monitor_vs_mtr ping python3
have_mtr=1
command -v mtr >/dev/null || { have_mtr=0; echo "monitor_vs_mtr: no mtr (apt install mtr-tiny): the monitor alone" >&2; }

chains=(l a l6 a6)
chains_work
for family in 4 6; do
    suffix="" option=()
    if [ "$family" = 6 ]; then suffix=6 option=(--ipv6); fi
    bash "$chain" up "${prefix}l$suffix" --routers 30 "${option[@]}" --out "$work/long$suffix" >/dev/null
    bash "$chain" up "${prefix}a$suffix" --routers 6 "${option[@]}" --out "$work/short$suffix" >/dev/null
done

# figure FILE NAME: the value of a "NAME: value" line.
figure() { awk -v n="$2:" '$1 == n {print $2}' "$1"; }
target_of() { awk '$1 == "target" {print $2}' "$1"; }
in_client() { local ns=$1; shift; ip netns exec "${prefix}${ns}c" "$@"; }
# mtr's average round trip to its last hop, to the microsecond (its JSON's).
mtr_avg() { python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["report"]["hubs"][-1]["Avg"])' "$1"; }
ratio() { python3 -c 'import sys; a, b = float(sys.argv[1]), float(sys.argv[2]); print(f"{a / b:.2f}" if b else "-")' "$1" "$2"; }

printf '%-6s %-34s %12s %12s %8s  %s\n' family figure monitor mtr ratio target
for family in 4 6; do
    suffix=""
    [ "$family" = 6 ] && suffix=6
    name=IPv$family

    # CPU: 30 routers, a round a second.
    target=$(target_of "$work/long$suffix")
    in_client "l$suffix" env -u DISPLAY QT_QPA_PLATFORM=offscreen \
        "$build/bench/monitor_run" --interval 1 --rounds "$rounds" "$target" \
        >"$work/m.out" 2>"$work/m.err"
    ours=$(figure "$work/m.err" cpu_pct)
    theirs=-
    if ((have_mtr)); then
        in_client "l$suffix" "$build/bench/peer_run" mtr -n -r -c "$rounds" -i 1 "$target" \
            >"$work/p.out" 2>"$work/p.err"
        theirs=$(python3 -c 'import sys; print(f"{100 * float(sys.argv[1]) / float(sys.argv[2]):.3f}")' \
            "$(figure "$work/p.err" cpu_ms)" "$(figure "$work/p.err" wall_ms)")
    fi
    printf '%-6s %-34s %12s %12s %8s  %s\n' "$name" "CPU, 30 routers, 1 s (% of a core)" "$ours" \
        "$theirs" "$(ratio "$ours" "${theirs/-/0}")" "< 1"

    # Pace and round trip: 6 routers, a round every 0.1 s.
    target=$(target_of "$work/short$suffix")
    fast=$((rounds * 10))
    in_client "a$suffix" env -u DISPLAY QT_QPA_PLATFORM=offscreen \
        "$build/bench/monitor_run" --capture east --interval 0.1 --rounds "$fast" "$target" \
        >"$work/m.out" 2>"$work/m.err"
    if ((have_mtr)); then
        in_client "a$suffix" "$build/bench/peer_run" --capture east --rounds-every 100 \
            mtr -n -c "$fast" -i 0.1 --json "$target" >"$work/p.out" 2>"$work/p.err"
    else
        : >"$work/p.err"
    fi
    for f in interval_mean_ms interval_min_ms interval_max_ms interval_within_5pct; do
        ours=$(figure "$work/m.err" $f)
        theirs=$(figure "$work/p.err" $f)
        theirs=${theirs:--}
        target_text=""
        [ "$f" = interval_within_5pct ] && target_text="1.000"
        printf '%-6s %-34s %12s %12s %8s  %s\n' "$name" "6 routers, 0.1 s: $f" "$ours" "$theirs" \
            "$(ratio "$ours" "${theirs/-/0}")" "$target_text"
    done
    ours=$(figure "$work/m.err" target_avg_ms)
    theirs=-
    ((have_mtr)) && theirs=$(mtr_avg "$work/p.out")
    ping_avg=$(in_client "a$suffix" ping -n -q -c "$fast" -i 0.1 "$target" |
        awk -F/ '/^rtt|^round-trip/ {print $5}')
    printf '%-6s %-34s %12s %12s %8s  %s\n' "$name" "target avg ms (ping $ping_avg)" "$ours" \
        "$theirs" "$(ratio "$ours" "$ping_avg")" "0.75..1.25 of ping's, or 0.05 ms"
done

"$build/bench/monitor_run" --simulate 24 --interval 1 --routers 30 >/dev/null 2>"$work/s.err"
printf '%-6s %-34s %12s %12s %8s  %s\n' - "24 simulated hours: KB added" \
    "$(figure "$work/s.err" rss_added_kb)" - - "< 10240"
printf '%-6s %-34s %12s %12s %8s  %s\n' - "24 simulated hours: rounds" \
    "$(figure "$work/s.err" rounds)" - - ""
printf 'load average: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
