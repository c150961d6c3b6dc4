#!/bin/bash
# Builds and removes a chain of network namespaces: client - r1 .. rN - target.
#
#   chain.sh up PREFIX [--routers N] [--silent K] [--unreachable K] [--delay MS]
#                      [--duplicate K] [--responder PATH] [--hop-delay MS] [--holder PATH]
#                      [--quiet-target] [--lossy K] [--lossy-target] [--alternate K]
#                      [--drop-echo] [--drop-udp K] [--dnat] [--ipv6] [--out FILE]
#   chain.sh detour PREFIX
#   chain.sh down PREFIX
#
# Namespaces are PREFIXc, PREFIXr1..PREFIXrN and PREFIXt. Link i (0..N) joins hop i to hop i+1
# on 10.0.i.0/24, .1 on the client's side and .2 on the target's; in every namespace the
# interface towards the client is "west" and the one towards the target "east". Each chain
# has namespaces of its own, so chains built in parallel use the same addresses.
# With --ipv6 the chain speaks IPv6 alone: link i is 2001:db8:<i+1>::/64, ::1 on the client's
# side and ::2 on the target's, with the link-local addresses fe80::1 and fe80::2 beside them.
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
#   --lossy K        router K drops half of its ICMP time exceeded, at random (nftables
#                    `numgen random mod 2`, else iptables' statistic match)
#   --lossy-target   the target drops half of the echo requests, at random
#   --alternate K    a router PREFIXa beside router K (2 <= K < N), linked to routers K-1 and
#                    K+1 on 10.1.0.0/24 and 10.1.1.0/24 (2001:db8:100::/64, 2001:db8:101::/64),
#                    .2 on its side towards the client; the path takes it after `detour`
#   --drop-echo      the target's firewall (nftables) drops echo requests, as many a network's
#                    edge does, while UDP and TCP pass
#   --drop-udp K     router K's firewall drops the UDP it would forward
#   --dnat           the last router forwards what comes to an address of its own on the
#                    target's link (.100, ::100) to the target (nftables DNAT)
#   --ipv6           IPv6 addresses and routes only, ICMPv6 in place of ICMP above
#   --out FILE       where to write the addresses instead of standard output
#
# up writes "client A", "router K A" (the address facing the client, the source of the
# router's ICMP errors), "alternate A" with --alternate, "target A", and "dnat A" with --dnat,
# one per line, IPv6 ones in their RFC 5952 form. detour swaps router K-1's routes towards the target to go
# through the alternate router instead of router K. down removes everything up made; it is
# idempotent, and up removes what it made when a step fails.
set -euo pipefail

usage() {
    sed -n '4,9p' "$0" | sed 's/^# *//' >&2
    exit 2
}

state_dir() { echo "${TMPDIR:-/tmp}/${prefix}.chain"; }

chain_namespaces() {
    ip netns list | awk '{print $1}' | grep -E "^${prefix}(c|t|a|r[0-9]+)$" || true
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
    # What a test gave its namespaces in place of files of /etc (a hosts file).
    rm -rf /etc/netns/"${prefix}"c /etc/netns/"${prefix}"t /etc/netns/"${prefix}"r[0-9]*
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
        in_ns "$ns" nft -f - <<NFT
table $nft_family chain_test {
    chain output {
        type filter hook output priority 0; policy accept;
        $icmp type time-exceeded drop
    }
}
NFT
    elif command -v "$iptables" >/dev/null; then
        in_ns "$ns" "$iptables" -A OUTPUT -p "$icmp" "--$icmp-type" time-exceeded -j DROP
    else
        echo "chain.sh: --silent needs nft or $iptables" >&2
        return 1
    fi
}

# drop_half NS HOOK MATCH: in NS, drops half of the ICMP packets of type MATCH that pass HOOK
# (output or input), at random.
drop_half() {
    local ns=$1 hook=$2 type=$3 chain
    chain=$(tr '[:lower:]' '[:upper:]' <<<"$hook")
    if command -v nft >/dev/null; then
        in_ns "$ns" nft -f - <<NFT
table $nft_family chain_lossy {
    chain $hook {
        type filter hook $hook priority 0; policy accept;
        $icmp type $type numgen random mod 2 == 0 drop
    }
}
NFT
    elif command -v "$iptables" >/dev/null; then
        in_ns "$ns" "$iptables" -A "$chain" -p "$icmp" "--$icmp-type" "$type" \
            -m statistic --mode random --probability 0.5 -j DROP
    else
        echo "chain.sh: --lossy and --lossy-target need nft or $iptables" >&2
        return 1
    fi
}

# nft_in NS RULES: an nftables table of this script's in namespace NS; nft is needed.
nft_in() {
    local ns=$1 rules=$2
    if ! command -v nft >/dev/null; then
        echo "chain.sh: this option needs nft (Debian's nftables)" >&2
        return 1
    fi
    in_ns "$ns" nft -f - <<<"$rules"
}

drop_echo() {
    nft_in "$1" "table $nft_family chain_echo {
    chain input {
        type filter hook input priority 0; policy accept;
        $icmp type echo-request drop
    }
}"
}

drop_udp() {
    nft_in "$1" "table $nft_family chain_udp {
    chain forward {
        type filter hook forward priority 0; policy accept;
        meta l4proto udp drop
    }
}"
}

# dnat NS PUBLIC TARGET: NS forwards what comes to PUBLIC on to TARGET.
dnat() {
    nft_in "$1" "table $nft_family chain_nat {
    chain prerouting {
        type nat hook prerouting priority -100; policy accept;
        $nft_family daddr $2 dnat to $3
    }
}"
}

# alternate_address SIDE_LINK SIDE: side 1 or 2 of the alternate router's link 0 (towards the
# client) or 1.
alternate_address() {
    if ((family == 6)); then
        echo "2001:db8:$((100 + $1))::$2"
    else
        echo "10.1.$1.$2"
    fi
}

# A router PREFIXa beside router K, between routers K-1 and K+1, that no route uses yet.
add_alternate() {
    local k=$1 routers=$2 alt=${prefix}a left=${prefix}r$(($1 - 1)) right=${prefix}r$(($1 + 1)) j
    local bits=$((family == 6 ? 64 : 24))
    ip netns add "$alt"
    ip -n "$alt" link set lo up
    if ((family == 6)); then
        in_ns "$alt" sysctl -qw net.ipv6.conf.default.accept_dad=0
        in_ns "$alt" sysctl -qw net.ipv6.conf.all.forwarding=1
    else
        in_ns "$alt" sysctl -qw net.ipv6.conf.all.disable_ipv6=1 2>/dev/null || true
        in_ns "$alt" sysctl -qw net.ipv4.ip_forward=1
    fi
    in_ns "$alt" sysctl -qw "$ratelimit=0"
    in_ns "$alt" sysctl -qw net.ipv4.icmp_errors_use_inbound_ifaddr=1
    ip -n "$left" link add alt type veth peer name west netns "$alt"
    ip -n "$alt" link add east type veth peer name altw netns "$right"
    local nodad=()
    ((family == 6)) && nodad=(nodad)
    ip -n "$left" addr add "$(alternate_address 0 1)/$bits" dev alt "${nodad[@]}"
    ip -n "$alt" addr add "$(alternate_address 0 2)/$bits" dev west "${nodad[@]}"
    ip -n "$alt" addr add "$(alternate_address 1 1)/$bits" dev east "${nodad[@]}"
    ip -n "$right" addr add "$(alternate_address 1 2)/$bits" dev altw "${nodad[@]}"
    ip -n "$left" link set alt up
    ip -n "$alt" link set west up
    ip -n "$alt" link set east up
    ip -n "$right" link set altw up
    if ((family == 6)); then
        know_neighbour "$left" alt "$(alternate_address 0 2)" "$alt" west
        know_neighbour "$alt" west "$(alternate_address 0 1)" "$left" alt
        know_neighbour "$alt" east "$(alternate_address 1 2)" "$right" altw
        know_neighbour "$right" altw "$(alternate_address 1 1)" "$alt" east
    fi
    for ((j = 0; j < k; j++)); do
        ip -n "$alt" route add "$(link_prefix "$j")" via "$(alternate_address 0 1)"
    done
    for ((j = k; j <= routers; j++)); do
        ip -n "$alt" route add "$(link_prefix "$j")" via "$(alternate_address 1 2)"
    done
    echo "$k $routers $family" >"$(state_dir)/alternate"
}

# know_neighbour NS IF ADDRESS PEER_NS PEER_IF: NS knows ADDRESS on IF by PEER_IF's MAC, for good.
know_neighbour() {
    local mac
    mac=$(ip -n "$4" -br link show "$5" | awk '{print $3}')
    ip -n "$1" neigh replace "$3" lladdr "$mac" dev "$2" nud permanent
}

detour() {
    local file k routers j
    file=$(state_dir)/alternate
    [[ -f $file ]] || { echo "chain.sh: chain $prefix has no alternate router" >&2; exit 1; }
    read -r k routers family <"$file"
    for ((j = k; j <= routers; j++)); do
        ip -n "${prefix}r$((k - 1))" route replace "$(link_prefix "$j")" via "$(alternate_address 0 2)"
    done
}

duplicate_errors() {
    local ns=$1 neighbour=$2 type
    if command -v nft >/dev/null; then
        in_ns "$ns" nft -f - <<NFT
table $nft_family chain_dup {
    chain output {
        type filter hook output priority 0; policy accept;
        $icmp type { time-exceeded, destination-unreachable } dup to $neighbour device "west"
    }
}
NFT
    elif command -v "$iptables" >/dev/null; then
        for type in time-exceeded destination-unreachable; do
            in_ns "$ns" "$iptables" -t mangle -A OUTPUT -p "$icmp" "--$icmp-type" "$type" \
                -j TEE --gateway "$neighbour"
        done
    else
        echo "chain.sh: --duplicate needs nft or $iptables" >&2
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
    in_ns "$ns" sysctl -qw "$echo_ignore_all=1"
    local said
    said="$(state_dir)/responder.out"
    # There before the background job opens it, however late that is.
    : >"$said"
    ip netns exec "$ns" "$responder" "$ms" "$family" </dev/null >"$said" 2>&1 &
    local pid=$!
    echo "$pid" >"$(state_dir)/responder.pid"
    # Answering starts once it says so: a socket among its descriptors may still be ip's own,
    # before it has become the responder. The bound is of time, however loaded the machine.
    local deadline=$((SECONDS + 10))
    while ((SECONDS < deadline)) && kill -0 "$pid" 2>/dev/null; do
        [[ $(<"$said") == ready* ]] && return 0
        sleep 0.02
    done
    echo "chain.sh: the echo responder did not start" >&2
    return 1
}

# know_neighbours LEFT RIGHT I: the neighbour entries of both ends of IPv6 link I, for good.
know_neighbours() {
    local left=$1 right=$2 i=$3 left_mac right_mac
    left_mac=$(ip -n "$left" -br link show east | awk '{print $3}')
    right_mac=$(ip -n "$right" -br link show west | awk '{print $3}')
    ip -n "$left" neigh replace "$(link_address "$i" 2)" lladdr "$right_mac" dev east nud permanent
    ip -n "$left" neigh replace fe80::2 lladdr "$right_mac" dev east nud permanent
    ip -n "$right" neigh replace "$(link_address "$i" 1)" lladdr "$left_mac" dev west nud permanent
    ip -n "$right" neigh replace fe80::1 lladdr "$left_mac" dev west nud permanent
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
        in_ns "$ns" "$iptables" -A FORWARD -i west -o east -j NFQUEUE --queue-num 0
    done
}

up() {
    local routers=4 silent=0 unreachable=0 duplicate=0 delay=0 hop_delay=0 quiet=0 out=""
    local lossy=0 lossy_target=0 alternate=0 drop_echo=0 drop_udp=0 dnat=0
    responder=""
    holder=""
    family=4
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
            --lossy) lossy=$2; shift 2 ;;
            --lossy-target) lossy_target=1; shift ;;
            --alternate) alternate=$2; shift 2 ;;
            --drop-echo) drop_echo=1; shift ;;
            --drop-udp) drop_udp=$2; shift 2 ;;
            --dnat) dnat=1; shift ;;
            --ipv6) family=6; shift ;;
            --out) out=$2; shift 2 ;;
            *) usage ;;
        esac
    done
    [[ $routers =~ ^[0-9]+$ && $routers -ge 1 && $routers -le 60 ]] || usage
    [[ $alternate == 0 ]] || ((alternate >= 2 && alternate < routers)) || usage
    if [[ -n $(chain_namespaces) ]]; then
        echo "chain.sh: a chain named $prefix exists already" >&2
        exit 1
    fi
    # Whatever way up fails, also inside a function or by a signal, it leaves nothing behind.
    built=0
    trap '[[ $built == 1 ]] || down' EXIT
    trap 'exit 1' INT TERM
    mkdir -p "$(state_dir)"

    # What the options above use, for the chain's family.
    if ((family == 6)); then
        nft_family=ip6 icmp=icmpv6 iptables=ip6tables
        echo_ignore_all=net.ipv6.icmp.echo_ignore_all ratelimit=net.ipv6.icmp.ratelimit
    else
        nft_family=ip icmp=icmp iptables=iptables
        echo_ignore_all=net.ipv4.icmp_echo_ignore_all ratelimit=net.ipv4.icmp_ratelimit
    fi

    local names=("${prefix}c") k i j
    for ((k = 1; k <= routers; k++)); do names+=("${prefix}r$k"); done
    names+=("${prefix}t")
    local ns
    for ns in "${names[@]}"; do
        ip netns add "$ns"
        ip -n "$ns" link set lo up
        if ((family == 6)); then
            # Addresses usable at once: no duplicate address detection on the links to come.
            in_ns "$ns" sysctl -qw net.ipv6.conf.default.accept_dad=0
        else
            in_ns "$ns" sysctl -qw net.ipv6.conf.all.disable_ipv6=1 2>/dev/null || true
        fi
    done
    for ((i = 0; i <= routers; i++)); do
        local left=${names[i]} right=${names[i + 1]}
        ip -n "$left" link add east type veth peer name west netns "$right"
        if ((family == 6)); then
            ip -n "$left" addr add "$(link_address "$i" 1)/64" dev east nodad
            ip -n "$right" addr add "$(link_address "$i" 2)/64" dev west nodad
            ip -n "$left" addr add fe80::1/64 dev east nodad
            ip -n "$right" addr add fe80::2/64 dev west nodad
        else
            ip -n "$left" addr add "$(link_address "$i" 1)/24" dev east
            ip -n "$right" addr add "$(link_address "$i" 2)/24" dev west
        fi
        ip -n "$left" link set east up
        ip -n "$right" link set west up
        # A link's first neighbour solicitation in its first half second or so goes unanswered,
        # which would cost the first probe across it a second: each side knows the other's.
        if ((family == 6)); then know_neighbours "$left" "$right" "$i"; fi
    done
    ip -n "${prefix}c" route add default via "$(link_address 0 2)"
    ip -n "${prefix}t" route add default via "$(link_address "$routers" 1)"
    # Its answers to back-to-back runs must not be rate-limited.
    in_ns "${prefix}t" sysctl -qw "$ratelimit=0"
    for ((k = 1; k <= routers; k++)); do
        ns=${prefix}r$k
        if ((family == 6)); then
            in_ns "$ns" sysctl -qw net.ipv6.conf.all.forwarding=1
        else
            in_ns "$ns" sysctl -qw net.ipv4.ip_forward=1
        fi
        # Tests probe the same router many times in a row; rate limits would eat answers.
        in_ns "$ns" sysctl -qw "$ratelimit=0"
        in_ns "$ns" sysctl -qw net.ipv4.icmp_errors_use_inbound_ifaddr=1
        for ((j = 0; j < k - 1; j++)); do
            ip -n "$ns" route add "$(link_prefix "$j")" via "$(link_address $((k - 1)) 1)"
        done
        for ((j = k + 1; j <= routers; j++)); do
            ip -n "$ns" route add "$(link_prefix "$j")" via "$(link_address "$k" 2)"
        done
    done
    local target
    target=$(link_address "$routers" 2)
    if ((silent >= 1 && silent <= routers)); then silence_time_exceeded "${prefix}r$silent"; fi
    if ((unreachable >= 1 && unreachable <= routers)); then
        ip -n "${prefix}r$unreachable" route replace unreachable "$target/$((family == 6 ? 128 : 32))"
    fi
    if ((duplicate >= 1 && duplicate <= routers)); then
        duplicate_errors "${prefix}r$duplicate" "$(link_address $((duplicate - 1)) 1)"
    fi
    if ((quiet)); then in_ns "${prefix}t" sysctl -qw "$echo_ignore_all=1"; fi
    if ((lossy >= 1 && lossy <= routers)); then drop_half "${prefix}r$lossy" output time-exceeded; fi
    if ((lossy_target)); then drop_half "${prefix}t" input echo-request; fi
    if ((alternate)); then add_alternate "$alternate" "$routers"; fi
    if ((drop_echo)); then drop_echo "${prefix}t"; fi
    if ((drop_udp >= 1 && drop_udp <= routers)); then drop_udp "${prefix}r$drop_udp"; fi
    if ((dnat)); then dnat "${prefix}r$routers" "$(link_address "$routers" 100)" "$target"; fi
    if ((delay > 0)); then delay_target "${prefix}t" "$delay"; fi
    if ((hop_delay > 0)); then delay_hops "$routers" "$hop_delay"; fi
    built=1

    if [[ -n $out ]]; then
        addresses "$routers" "$alternate" "$dnat" >"$out"
    else
        addresses "$routers" "$alternate" "$dnat"
    fi
}

# link_address I SIDE: the address of side 1 (towards the client) or 2 of link I.
link_address() {
    if ((family == 6)); then
        echo "2001:db8:$(($1 + 1))::$2"
    else
        echo "10.0.$1.$2"
    fi
}

link_prefix() {
    if ((family == 6)); then
        echo "2001:db8:$(($1 + 1))::/64"
    else
        echo "10.0.$1.0/24"
    fi
}

addresses() {
    local routers=$1 alternate=$2 dnat=$3 k
    echo "client $(link_address 0 1)"
    for ((k = 1; k <= routers; k++)); do echo "router $k $(link_address $((k - 1)) 2)"; done
    if ((alternate)); then echo "alternate $(alternate_address 0 2)"; fi
    echo "target $(link_address "$routers" 2)"
    if ((dnat)); then echo "dnat $(link_address "$routers" 100)"; fi
}

[[ $# -ge 2 ]] || usage
command=$1
prefix=$2
shift 2
[[ $prefix =~ ^[a-z][a-z0-9]{0,15}$ ]] || { echo "chain.sh: PREFIX must be [a-z][a-z0-9]{0,15}" >&2; exit 2; }
case $command in
    up) up "$@" ;;
    detour) [[ $# -eq 0 ]] || usage; detour ;;
    down) [[ $# -eq 0 ]] || usage; down ;;
    *) usage ;;
esac
