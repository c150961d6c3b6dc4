# Shared steps of the set-up commands: packages, build, ICMP permission.
# Sourced by run.sh and test.sh from the repository root.

# librsvg2-bin renders the icon sizes from the artwork, groff-base the manual page's text that F1
# shows; qt6-charts-dev the route monitor's chart, which needs libqt6opengl6-dev's CMake files
# (Debian 12's qt6-charts-dev does not depend on it).
BUILD_PACKAGES=(cmake make g++ pkg-config qt6-base-dev qt6-charts-dev libqt6opengl6-dev
                libgtest-dev libgmock-dev librsvg2-bin groff-base samba-dev)
# The windows' design font (Liberation Sans; without it they fall back to the desktop's font);
# Samba's client library for named computers (samba-common makes /etc/samba/smb.conf).
RUN_PACKAGES=(libcap2-bin fonts-liberation2 samba-libs samba-common)
# What the Debian package's build uses: dpkg-shlibdeps and Debian's build flags; file, which
# CPack runs to find the binaries.
PACKAGE_PACKAGES=(dpkg-dev file)
# Peers and servers the tests drive: namespaces, the route tracers to compare with, DNS
# servers (dnsmasq, and nsd as an authoritative one over IPv6) and dig, packet filtering and
# delay for the silent, lossy and late hops (nftables drops half of a router's answers at
# random, and is the firewall and the DNAT of the UDP and TCP probes' chains); the fonts the window tests measure captions in; the validators of the installed
# menu entry and metainfo; a Samba server for the named-computer tools; Python, whose csv module
# reads the report's CSV back.
TEST_PACKAGES=(iproute2 iptables nftables traceroute iputils-ping dnsmasq-base nsd
               bind9-dnsutils libcap2-bin procps fonts-dejavu-core fonts-liberation2
               desktop-file-utils appstream samba python3)

# Runs a command as root: itself when root, else through sudo, else through su, which asks for
# root's password (a Debian installed with a root password has no sudo).
as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    elif command -v sudo >/dev/null 2>&1; then
        sudo "$@"
    else
        echo "No sudo here: su asks for root's password to run: $*" >&2
        # shellcheck disable=SC2016  # expanded by root's shell
        su root -c 'exec "$0" "$@"' -- "$@"
    fi
}

# A command as it is typed here to run it as root.
root_text() {
    if [ "$(id -u)" -eq 0 ]; then
        echo "$*"
    elif command -v sudo >/dev/null 2>&1; then
        echo "sudo $*"
    else
        echo "su -c \"$*\""
    fi
}

# The locks of the package manager: another package run (a desktop's automatic updates just
# after boot) holds them while it works.
PACKAGE_LOCKS=(/var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock
               /var/cache/apt/archives/lock)
# How long to wait for them, in seconds.
PACKAGE_LOCK_WAIT=${PACKAGE_LOCK_WAIT:-600}

# The process that holds one of the package manager's locks, if any. Only root sees the holder
# of a root's lock; without sudo, su would ask for the password at every look, so the look is
# made as the user, and apt-get waits for the lock itself.
package_lock_holder() {
    local look=(lslocks --noheadings --raw --output PID,PATH)
    if [ "$(id -u)" -eq 0 ] || command -v sudo >/dev/null 2>&1; then look=(as_root "${look[@]}"); fi
    { "${look[@]}" 2>/dev/null || true; } |
        awk -v locks="${PACKAGE_LOCKS[*]}" '
            BEGIN { n = split(locks, l, " "); for (i = 1; i <= n; i++) held[l[i]] = 1 }
            $2 in held { print $1; exit }'
}

# Waits while another package run holds the package manager's lock, saying so on stderr (apt's
# own output is often hidden), for at most PACKAGE_LOCK_WAIT seconds; apt-get then says what
# still holds it.
wait_for_package_lock() {
    local holder waited=0
    holder=$(package_lock_holder)
    [ -z "$holder" ] && return 0
    echo "Waiting for the package manager: another package run holds its lock" \
        "(process $holder, $(cat "/proc/$holder/comm" 2>/dev/null))..." >&2
    while [ -n "$holder" ] && [ "$waited" -lt "$PACKAGE_LOCK_WAIT" ]; do
        sleep 1
        waited=$((waited + 1))
        holder=$(package_lock_holder)
    done
    [ -z "$holder" ] && echo "The package manager is free again." >&2
    return 0
}

# apt-get as root once the package manager is free; it waits out a lock taken in between too.
apt_get() {
    wait_for_package_lock
    as_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout="$PACKAGE_LOCK_WAIT" \
        "$@"
}

# Installs whichever of the given Debian packages are missing, saying which.
ensure_packages() {
    local missing=()
    local p
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
            missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing Debian packages: ${missing[*]}"
    if [ -z "${OSTRELLE_APT_UPDATED:-}" ]; then
        apt_get update -qq
        export OSTRELLE_APT_UPDATED=1
    fi
    apt_get install -y -qq --no-install-recommends "${missing[@]}"
}

# configure DIR [cmake options...]. OSTRELLE_WERROR=ON (as CI sets it) makes every warning in
# our own code an error.
configure() {
    local dir=$1
    shift
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DOSTRELLE_WERROR="${OSTRELLE_WERROR:-OFF}" "$@" >/dev/null
}

# build DIR [targets...]: everything unless targets are named.
build() {
    local dir=$1
    shift
    local targets=()
    [ $# -gt 0 ] && targets=(--target "$@")
    cmake --build "$dir" -j "$(nproc)" "${targets[@]}"
}

# Lets the ICMP helper open its socket (cap_net_raw), unless root or already done; a refusal
# is no failure: the trace then explains how to permit ICMP.
grant_icmp() {
    local helper=$1
    [ "$(id -u)" -eq 0 ] && return 0
    /usr/sbin/getcap "$helper" 2>/dev/null | grep -q cap_net_raw && return 0
    echo "Allowing the ICMP helper to send probes: $(root_text setcap cap_net_raw+ep "$helper")"
    as_root sh trace/probe/grant_icmp.sh "$helper" ||
        echo "warning: could not set the capability; the route trace will explain how." >&2
}
