#!/bin/sh
# Gives the ICMP helper the one capability it needs (cap_net_raw), through sudo unless root.
set -eu

if [ $# -ne 1 ]; then
    echo "usage: $0 <path of ostrelle-probe>" >&2
    exit 2
fi
helper=$(readlink -f -- "$1")
if [ ! -f "$helper" ]; then
    echo "$0: no helper at $1" >&2
    exit 1
fi
# Ordinary users often lack /usr/sbin on their PATH.
setcap=$(command -v setcap || echo /usr/sbin/setcap)
getcap=$(command -v getcap || echo /usr/sbin/getcap)
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo=sudo; fi

$sudo "$setcap" cap_net_raw+ep "$helper"
"$getcap" "$helper"
# The kernel ignores file capabilities on nosuid mounts.
if command -v findmnt >/dev/null && findmnt -no OPTIONS -T "$helper" | grep -qw nosuid; then
    echo "$0: warning: $helper lies on a nosuid mount, where its capability has no effect" >&2
fi
