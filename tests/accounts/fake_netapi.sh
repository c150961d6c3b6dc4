#!/bin/sh
# A stand-in for ostrelle-netapi: behaves by the computer named, and notes where the secret went.
#   ostrelle-netapi OPERATION COMPUTER, user and password on standard input.
read -r user
read -r password
log=${FAKE_NETAPI_LOG:-/dev/null}
echo "args: $*" >>"$log"
env | grep -c "right" >>"$log"
logon() {
    if [ "$password" != "right" ]; then
        echo "refused 1003"
    elif [ "$1" = time ]; then
        echo "time 1 2 3 10 0 0 0 14 3 2002 4 300"
        echo "end 0"
    else
        echo "user anna"
        echo "user b\\x5Cert"
        echo "end 0"
    fi
}
case "$2" in
    logon) logon "$1" ;;
    slowlogon)
        sleep 0.3
        logon "$1" ;;
    late)
        echo "user anna"
        echo "end 59" ;;
    long)
        echo "user anna"
        printf 'user %05000d\n' 0
        echo "user carl"
        echo "end 0" ;;
    garbled) echo "end zero" ;;
    clock)
        echo "time 1 2 3 10 0 0 0 14 3 2002 4 300"
        echo "end 0" ;;
    slow)
        sleep 0.3
        echo "time 1 2 3 10 0 0 0 14 3 2002 4 300"
        echo "end 0" ;;
    noname) echo "absent name" ;;
    nodns) echo "absent lookup" ;;
    closed) echo "absent closed" ;;
    silent) echo "absent silent" ;;
    notsmb) echo "end 1003" ;;
    noservice) echo "end 50" ;;
    notime) echo "end 0" ;;
    crash) exit 1 ;;
    broken) echo "error Samba's client library needs /etc/samba/smb.conf" ;;
    hang) exec sleep 30 ;;
esac
