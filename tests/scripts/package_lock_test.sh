#!/bin/bash
# The set-up commands' package step while another package run holds the package manager's
# lock: it says so, waits, and goes on once the lock is free, or once its bound has passed.
#   package_lock_test.sh SOURCE_DIR
set -euo pipefail
if [[ $(id -u) -ne 0 ]]; then
    echo "skipped: needs root to see which process holds a lock"
    exit 77
fi
cd "$1"
source scripts/lib.sh
work=$(mktemp -d)
holder=
cleanup() {
    if [[ -n $holder ]]; then
        kill -- "-$holder" 2>/dev/null || true
        wait "$holder" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
PACKAGE_LOCKS=("$work/lock-frontend")

# hold SECONDS: another package run holding the lock for that long.
hold() {
    # In a process group of its own, the holder's PID, so that ending the group frees the lock.
    setsid flock --close "$work/lock-frontend" sleep "$1" &
    holder=$!
    for _ in $(seq 50); do
        [[ -n $(package_lock_holder) ]] && return 0
        sleep 0.1
    done
    echo "package_lock_test: the lock was never taken" >&2
    exit 1
}

# expect WHAT STATUS SAID SINCE MIN MAX: the wait said SAID and took MIN..MAX seconds.
expect() {
    local took=$(($(date +%s) - $4))
    if [[ $2 -ne 0 || $3 != *"Waiting for the package manager"* || $took -lt $5 || $took -gt $6 ]]; then
        echo "package_lock_test: $1: status $2 after $took s (expected $5..$6 s), said: $3" >&2
        exit 1
    fi
}

[[ -z $(wait_for_package_lock 2>&1) ]] || { echo "package_lock_test: a free lock was waited for" >&2; exit 1; }

hold 3
start=$(date +%s)
status=0
said=$(PACKAGE_LOCK_WAIT=60 wait_for_package_lock 2>&1) || status=$?
expect "released after 3 s" "$status" "$said" "$start" 2 5
[[ $said == *"free again"* ]] || { echo "package_lock_test: said nothing of the end: $said" >&2; exit 1; }
wait "$holder" || true
holder=

hold 30
start=$(date +%s)
status=0
said=$(PACKAGE_LOCK_WAIT=2 wait_for_package_lock 2>&1) || status=$?
expect "held past the bound" "$status" "$said" "$start" 1 4
echo "package_lock_test: all good"
