#!/usr/bin/env bash
# Benchmark: Show Logged In Users for this computer with 1,000, 10,000 and 50,000 normal accounts
# in the name service: a passwd file of the script's own, bind-mounted over /etc/passwd in a
# mount namespace of its own, so the machine's accounts stay as they are. The message boxes are
# counted, not shown. Prints the median press per size, its time per 1,000 accounts and that
# figure's ratio to the smallest size's (linear growth keeps it near 1); target: 50,000 accounts
# under 1 s. Needs root. Measures only; it never fails a build.
#   sudo bench/user_list_scale.sh [BUILD_DIR] [PRESSES]
set -euo pipefail
build=${1:-build}
presses=${2:-5}
runner="$build/bench/user_list_run"
if [ "$(id -u)" -ne 0 ]; then echo "skipped: needs root for a mount namespace"; exit 0; fi
if [ ! -x "$runner" ]; then echo "skipped: needs $runner (build it)"; exit 0; fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.1f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

printf '%-9s %10s %12s %14s %7s\n' accounts listed press_ms ms_per_1000 ratio
base=
for size in 1000 10000 50000; do
    # uids 5000 on, inside login.defs' default normal range (1000..60000).
    { cat /etc/passwd
      seq 1 "$size" | awk '{ printf "ostbench%d:x:%d:100::/nonexistent:/usr/sbin/nologin\n", $1, 4999 + $1 }'
    } >"$work/passwd"
    unshare --mount --propagation private sh -c \
        'mount --bind "$1" /etc/passwd && exec "$2" --presses "$3"' _ \
        "$work/passwd" "$runner" "$presses" >"$work/out" 2>/dev/null
    listed=$(awk '/^accounts:/ { print $2 }' "$work/out")
    ms=$(awk '/^press_ms:/ { print $2 }' "$work/out" | median)
    per=$(awk -v ms="$ms" -v n="$size" 'BEGIN { printf "%.2f", ms * 1000 / n }')
    [ -n "$base" ] || base=$per
    ratio=$(awk -v per="$per" -v base="$base" 'BEGIN { printf "%.2f", per / base }')
    printf '%-9s %10s %12s %14s %7s\n' "$size" "$listed" "$ms" "$per" "$ratio"
done
