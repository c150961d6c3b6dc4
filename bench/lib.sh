# shellcheck shell=bash disable=SC2154  # prefix and chains come from the sourcing script
# What the benchmarks on chains of network namespaces share; sourced by each after its
# `set -euo pipefail`, with prefix (the chains' name prefix) set before chains_work.

repository=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
chain=$repository/tests/net/chain.sh

# build_folder [DIR]: the build folder a benchmark was given, else the repository's build/, as a
# whole path.
build_folder() { cd "${1:-$repository/build}" && pwd; }

# needs_root_and NAME TOOL...: ends the benchmark NAME unless it runs as root (it builds network
# namespaces) and every TOOL is installed.
needs_root_and() {
    local name=$1 tool
    shift
    if [ "$(id -u)" -ne 0 ]; then
        echo "$name: needs root to build network namespaces" >&2
        exit 1
    fi
    for tool in "$@"; do
        command -v "$tool" >/dev/null || { echo "$name: $tool is not installed" >&2; exit 1; }
    done
}

# chains_work: a fresh folder in work, removed on exit with the chains "$prefix$c" for each c of
# the array chains, whether they were built or not.
chains_work() {
    work=$(mktemp -d)
    trap chains_down EXIT
}
chains_down() {
    local c
    for c in "${chains[@]}"; do bash "$chain" down "$prefix$c"; done
    rm -rf "$work"
}

# The one-minute load average and the processors, as uptime and nproc tell them.
load() { awk -v n="$(nproc)" '{printf "%s on %d processors", $1, n}' /proc/loadavg; }
