#!/usr/bin/env bash
# Benchmark: `ostrelle --trace` as a whole process against traceroute's on a clean chain of
# network namespaces of each family built here (6 routers and a target), in each of its formats
# (as root, which opens its own ICMP sockets) and as the installed program runs for a user who may
# not (nobody: through the helper, which holds cap_net_raw); then what starting a process costs
# with what it loads: a bare C++ program, ostrelle ending at a usage error (its own load), the
# ICMP helper alone (start, open its sockets, end at its input's end), and programs that load Qt
# Core, Qt Widgets and a QApplication.
#   bench/command_vs_traceroute.sh [BUILD_DIR] [RUNS]      (root: it builds namespaces)
# Every process is started and timed by peer_run inside the client's namespace, so the start of
# `ip netns exec` is not counted. One run times each command once, in an order that turns from
# run to run; ratios are the medians of each run's own ratio, with the middle half of the runs
# (p25..p75) as the noise. It measures, it never fails on a figure.
set -euo pipefail
# shellcheck source=bench/lib.sh
source "$(dirname "$0")/lib.sh"
build=$(build_folder "${1:-}")
runs=${2:-25}
prefix=ostc$$

needs_root_and command_vs_traceroute traceroute
setcap=$(command -v setcap || echo /usr/sbin/setcap)
chains=(a b)
chains_work
# Copies that nobody may run, the helper's with its capability.
public=$work/public
mkdir -m 755 "$public"
chmod 755 "$work"
cp "$build/ostrelle" "$build/ostrelle-probe" "$build/bench/peer_run" "$public/"
"$setcap" cap_net_raw+ep "$public/ostrelle-probe"
bash "$chain" up "${prefix}a" --routers 6 --out "$work/4" >/dev/null
bash "$chain" up "${prefix}b" --routers 6 --ipv6 --out "$work/6" >/dev/null
target4=$(awk '$1 == "target" {print $2}' "$work/4")
target6=$(awk '$1 == "target" {print $2}' "$work/6")
for f in 4 6; do
    ns=${prefix}a
    [ "$f" = 6 ] && ns=${prefix}b
    target=$target4
    [ "$f" = 6 ] && target=$target6
    # Warm the path (neighbour discovery) so that no command pays for it.
    ip netns exec "${ns}c" ping -c 2 -i 0.2 -q "$target" >/dev/null
done

# The commands, "NAME|FAMILY|COMMAND": FAMILY picks the namespace.
commands=()
for f in 4 6; do
    target=$target4
    six=""
    [ "$f" = 6 ] && target=$target6 six="-6"
    commands+=("traceroute|$f|traceroute $six -I -n -q 1 -N 1 -m 255 $target")
    commands+=("text|$f|$build/ostrelle --trace $target")
    commands+=("csv|$f|$build/ostrelle --trace $target --format csv")
    commands+=("json|$f|$build/ostrelle --trace $target --format json")
    commands+=("helper-text|$f|$public/ostrelle --trace $target")
done
commands+=("bare|4|$build/bench/start_bare")
commands+=("usage|4|$build/ostrelle --trace x --max-ttl 0")
commands+=("helper|4|$build/ostrelle-probe")
commands+=("core|4|$build/bench/start_core")
commands+=("widgets|4|$build/bench/start_widgets")
commands+=("app|4|$build/bench/start_app")

load_before=$(load)
n=${#commands[@]}
for ((i = 0; i < runs; i++)); do
    for ((s = 0; s < n; s++)); do
        IFS='|' read -r name family command <<<"${commands[$(((s + i * 5) % n))]}"
        ns=${prefix}a
        [ "$family" = 6 ] && ns=${prefix}b
        runner=("$build/bench/peer_run")
        [ "$name" = helper-text ] &&
            runner=(setpriv --reuid=65534 --regid=65534 --clear-groups "$public/peer_run")
        # Its exit status is its own (the usage error's is 2). shellcheck disable=SC2086: words
        # shellcheck disable=SC2086
        ms=$( (ip netns exec "${ns}c" "${runner[@]}" $command </dev/null 2>&1 >/dev/null ||
            true) | awk '/^wall_ms:/ {print $2}')
        echo "$i $name $family $ms"
    done
done >"$work/times"
load_after=$(load)

awk -v runs="$runs" -v before="$load_before" -v after="$load_after" '
    function sortn(a, n,    i, j, t) {
        for (i = 2; i <= n; i++) { t = a[i]; for (j = i - 1; j >= 1 && a[j] > t; j--) a[j + 1] = a[j]; a[j + 1] = t }
    }
    function at(a, n, q,    x, lo) {
        sortn(a, n); x = 1 + q * (n - 1); lo = int(x)
        return lo >= n ? a[n] : a[lo] + (x - lo) * (a[lo + 1] - a[lo])
    }
    function stat(key, q,    k, tmp) { for (k = 1; k <= cnt[key]; k++) tmp[k] = val[key, k]; return at(tmp, cnt[key], q) }
    function put(key, v) { cnt[key]++; val[key, cnt[key]] = v }
    { ms[$1, $2, $3] = $4; put($2 SUBSEP $3, $4) }
    END {
        split("text csv json helper-text", formats, " ")
        rows["text"] = "  --format text, ms"
        rows["csv"] = "  --format csv, ms"
        rows["json"] = "  --format json, ms"
        rows["helper-text"] = "  text as nobody (the helper), ms"
        for (r = 0; r < runs; r++)
            for (f = 4; f <= 6; f += 2)
                for (k = 1; k <= 4; k++) {
                    name = formats[k]
                    put("ratio" SUBSEP name SUBSEP f, ms[r, name, f] / ms[r, "traceroute", f])
                }
        printf "ostrelle --trace vs traceroute -I -n -q 1 -N 1 -m 255 (-6 for IPv6), whole processes: 6 routers and a target, clean, %d runs\n", runs
        printf "load average (1 min) %s before, %s after\n", before, after
        printf "%-36s %9s %11s %7s %13s  %s\n", "", "ostrelle", "traceroute", "ratio", "p25..p75", "target"
        for (f = 4; f <= 6; f += 2) {
            printf "IPv%d\n", f
            for (k = 1; k <= 4; k++) {
                name = formats[k]
                key = "ratio" SUBSEP name SUBSEP f
                printf "%-36s %9.3f %11.3f %7.3f %6.3f..%-6.3f  %s\n", rows[name], stat(name SUBSEP f, 0.5),
                    stat("traceroute" SUBSEP f, 0.5), stat(key, 0.5), stat(key, 0.25), stat(key, 0.75), "ratio <= 1.2"
            }
        }
        printf "\nwhat a whole process costs with what it loads, ms (median, p25..p75)\n"
        split("bare usage helper core widgets app", names, " ")
        label["bare"] = "a bare C++ program"
        label["usage"] = "ostrelle ending at a usage error"
        label["helper"] = "the ICMP helper: start, open, end"
        label["core"] = "Qt Core and a QCoreApplication"
        label["widgets"] = "Qt Widgets linked, QCoreApplication"
        label["app"] = "a QApplication (offscreen)"
        for (k = 1; k <= 6; k++) {
            key = names[k] SUBSEP 4
            printf "  %-34s %9.3f %6.3f..%-6.3f\n", label[names[k]], stat(key, 0.5), stat(key, 0.25), stat(key, 0.75)
        }
    }' "$work/times"
