#!/bin/bash
# Builds and removes a chain of network namespaces: client - r1 .. rN - target.
#
#   chain.sh up PREFIX [--routers N] [--silent K] [--unreachable K] [--delay MS]
#                      [--duplicate K] [--responder PATH] [--hop-delay MS] [--holder PATH]
#                      [--quiet-target] [--out FILE]
#   chain.sh down PREFIX
#
# Namespaces are PREFIXc, PREFIXr1..PREFIXrN and PREFIXt. Link i (0..N) joins hop i to hop i+1
# on 10.0.i.0/24, .1 on the client's side and .2 on the target's; in every namespace the
# interface towards the client is "west" and the one towards the target "east". Each chain
# has namespaces of its own, so chains built in parallel use the same addresses.
#
#   --routers N      routers between client and target (default 4, at least 1)
#   --silent K       router K sends no ICMP time exceeded
#   --unreachable K  router K has an unreachable route to the target (answers type 3)
#   --duplicate K    router K sends each of its ICMP errors twice, as networks sometimes do
#   --delay MS       everything the target sends is late by MS milliseconds (netem; where the
#                    kernel has no netem, the echo responder given by --responder answers late
#                    in place of the target's kernel)
#   --hop-delay MS   every router holds what it forwards towards the target for MS ms, so hop K
#                    answers (K - 1) * MS ms late (netem; where the kernel has none, each router
#                    queues those packets to the holding program given by --holder)
#   --quiet-target   the target ignores echo requests
#   --out FILE       where to write the addresses instead of standard output
#
# up writes "client A", "router K A" (the address facing the client, the source of the
# router's ICMP errors) and "target A", one per line. down removes everything up made; it
# is idempotent, and up removes what it made when a step fails.
set -euo pipefail

usage() {
    sed -n '4,7p' "$0" | sed 's/^# *//' >&2
    exit 2
}

state_dir() { echo "${TMPDIR:-/tmp}/${prefix}.chain"; }

chain_namespaces() {
    ip netns list | awk '{print $1}' | grep -E "^${prefix}(c|t|r[0-9]+)$" || true
}

# Ends a process this script started and recorded in FILE, if its command line still names
# PROGRAM: the PID may have been reused since.
end_started() {
    local file=$1 program=$2 pid
    [[ -f $file ]] || return 0
    pid=$(<"$file")
    if [[ -r /proc/$pid/cmdline ]] && tr '\0' ' ' <"/proc/$pid/cmdline" | grep -q "$program"; then
        kill "$pid" 2>/dev/null || true
    fi
}

down() {
    local dir file
    dir=$(state_dir)
    end_started "$dir/responder.pid" late-echo
    for file in "$dir"/holder*.pid; do end_started "$file" hold-queue; done
    local ns
    for ns in $(chain_namespaces); do
        ip netns del "$ns" 2>/dev/null || true
    done
    rm -rf "$dir"
}

in_ns() {
    local ns=$1
    shift
    ip netns exec "$ns" "$@"
}

silence_time_exceeded() {
    local ns=$1
    if command -v nft >/dev/null; then
        in_ns "$ns" nft -f - <<'NFT'
table ip chain_test {
    chain output {
        type filter hook output priority 0; policy accept;
        icmp type time-exceeded drop
    }
}
NFT
    elif command -v iptables >/dev/null; then
        in_ns "$ns" iptables -A OUTPUT -p icmp --icmp-type time-exceeded -j DROP
    else
        echo "chain.sh: --silent needs nft or iptables" >&2
        return 1
    fi
}

duplicate_errors() {
    local ns=$1 neighbour=$2 type
    if command -v nft >/dev/null; then
        in_ns "$ns" nft -f - <<NFT
table ip chain_dup {
    chain output {
        type filter hook output priority 0; policy accept;
        icmp type { time-exceeded, destination-unreachable } dup to $neighbour device "west"
    }
}
NFT
    elif command -v iptables >/dev/null; then
        for type in time-exceeded destination-unreachable; do
            in_ns "$ns" iptables -t mangle -A OUTPUT -p icmp --icmp-type "$type" \
                -j TEE --gateway "$neighbour"
        done
    else
        echo "chain.sh: --duplicate needs nft or iptables" >&2
        return 1
    fi
}

delay_target() {
    local ns=$1 ms=$2
    if tc -n "$ns" qdisc add dev west root netem delay "${ms}ms" 2>/dev/null; then
        return 0
    fi
    if [[ -z $responder ]]; then
        echo "chain.sh: this kernel has no netem; --delay needs --responder" >&2
        return 1
    fi
    in_ns "$ns" sysctl -qw net.ipv4.icmp_echo_ignore_all=1
    ip netns exec "$ns" "$responder" "$ms" </dev/null >/dev/null 2>&1 &
    local pid=$!
    echo "$pid" >"$(state_dir)/responder.pid"
    # Answering starts once its socket is open.
    local _ fd
    for _ in $(seq 100); do
        for fd in "/proc/$pid/fd/"*; do
            [[ $(readlink "$fd" 2>/dev/null) == socket:* ]] && return 0
        done
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.02
    done
    echo "chain.sh: the echo responder did not start" >&2
    return 1
}

# Holds what each router forwards towards the target for MS ms.
delay_hops() {
    local routers=$1 ms=$2 k ns
    for ((k = 1; k <= routers; k++)); do
        ns=${prefix}r$k
        tc -n "$ns" qdisc add dev east root netem delay "${ms}ms" 2>/dev/null && continue
        if [[ -z $holder ]]; then
            echo "chain.sh: this kernel has no netem; --hop-delay needs --holder" >&2
            return 1
        fi
        ip netns exec "$ns" "$holder" 0 "$ms" </dev/null >/dev/null 2>&1 &
        echo "$!" >"$(state_dir)/holder$k.pid"
        # Queued packets are dropped while no program has bound the queue.
        local _ bound=0
        for _ in $(seq 100); do
            if in_ns "$ns" awk '$1 == 0 {found = 1} END {exit !found}' \
                /proc/net/netfilter/nfnetlink_queue 2>/dev/null; then
                bound=1
                break
            fi
            sleep 0.02
        done
        if ((!bound)); then
            echo "chain.sh: the holding program did not bind its queue in router $k" >&2
            return 1
        fi
        in_ns "$ns" iptables -A FORWARD -i west -o east -j NFQUEUE --queue-num 0
    done
}

up() {
    local routers=4 silent=0 unreachable=0 duplicate=0 delay=0 hop_delay=0 quiet=0 out=""
    responder=""
    holder=""
    while [[ $# -gt 0 ]]; do
        case $1 in
            --routers) routers=$2; shift 2 ;;
            --silent) silent=$2; shift 2 ;;
            --unreachable) unreachable=$2; shift 2 ;;
            --duplicate) duplicate=$2; shift 2 ;;
            --delay) delay=$2; shift 2 ;;
            --responder) responder=$2; shift 2 ;;
            --hop-delay) hop_delay=$2; shift 2 ;;
            --holder) holder=$2; shift 2 ;;
            --quiet-target) quiet=1; shift ;;
            --out) out=$2; shift 2 ;;
            *) usage ;;
        esac
    done
    [[ $routers =~ ^[0-9]+$ && $routers -ge 1 && $routers -le 60 ]] || usage
    if [[ -n $(chain_namespaces) ]]; then
        echo "chain.sh: a chain named $prefix exists already" >&2
        exit 1
    fi
    # Whatever way up fails, also inside a function or by a signal, it leaves nothing behind.
    built=0
    trap '[[ $built == 1 ]] || down' EXIT
    trap 'exit 1' INT TERM
    mkdir -p "$(state_dir)"

    local names=("${prefix}c") k i j
    for ((k = 1; k <= routers; k++)); do names+=("${prefix}r$k"); done
    names+=("${prefix}t")
    local ns
    for ns in "${names[@]}"; do
        ip netns add "$ns"
        ip -n "$ns" link set lo up
        in_ns "$ns" sysctl -qw net.ipv6.conf.all.disable_ipv6=1 2>/dev/null || true
    done
    for ((i = 0; i <= routers; i++)); do
        local left=${names[i]} right=${names[i + 1]}
        ip -n "$left" link add east type veth peer name west netns "$right"
        ip -n "$left" addr add "10.0.$i.1/24" dev east
        ip -n "$right" addr add "10.0.$i.2/24" dev west
        ip -n "$left" link set east up
        ip -n "$right" link set west up
    done
    ip -n "${prefix}c" route add default via 10.0.0.2
    ip -n "${prefix}t" route add default via "10.0.$routers.1"
    # Its answers to back-to-back runs must not be rate-limited.
    in_ns "${prefix}t" sysctl -qw net.ipv4.icmp_ratelimit=0
    for ((k = 1; k <= routers; k++)); do
        ns=${prefix}r$k
        in_ns "$ns" sysctl -qw net.ipv4.ip_forward=1
        # Tests probe the same router many times in a row; rate limits would eat answers.
        in_ns "$ns" sysctl -qw net.ipv4.icmp_ratelimit=0
        in_ns "$ns" sysctl -qw net.ipv4.icmp_errors_use_inbound_ifaddr=1
        for ((j = 0; j < k - 1; j++)); do
            ip -n "$ns" route add "10.0.$j.0/24" via "10.0.$((k - 1)).1"
        done
        for ((j = k + 1; j <= routers; j++)); do
            ip -n "$ns" route add "10.0.$j.0/24" via "10.0.$k.2"
        done
    done
    local target=10.0.$routers.2
    if ((silent >= 1 && silent <= routers)); then silence_time_exceeded "${prefix}r$silent"; fi
    if ((unreachable >= 1 && unreachable <= routers)); then
        ip -n "${prefix}r$unreachable" route replace unreachable "$target/32"
    fi
    if ((duplicate >= 1 && duplicate <= routers)); then
        duplicate_errors "${prefix}r$duplicate" "10.0.$((duplicate - 1)).1"
    fi
    if ((quiet)); then in_ns "${prefix}t" sysctl -qw net.ipv4.icmp_echo_ignore_all=1; fi
    if ((delay > 0)); then delay_target "${prefix}t" "$delay"; fi
    if ((hop_delay > 0)); then delay_hops "$routers" "$hop_delay"; fi
    built=1

    if [[ -n $out ]]; then
        addresses "$routers" >"$out"
    else
        addresses "$routers"
    fi
}

addresses() {
    local routers=$1 k
    echo "client 10.0.0.1"
    for ((k = 1; k <= routers; k++)); do echo "router $k 10.0.$((k - 1)).2"; done
    echo "target 10.0.$routers.2"
}

[[ $# -ge 2 ]] || usage
command=$1
prefix=$2
shift 2
[[ $prefix =~ ^[a-z][a-z0-9]{0,15}$ ]] || { echo "chain.sh: PREFIX must be [a-z][a-z0-9]{0,15}" >&2; exit 2; }
case $command in
    up) up "$@" ;;
    down) [[ $# -eq 0 ]] || usage; down ;;
    *) usage ;;
esac
