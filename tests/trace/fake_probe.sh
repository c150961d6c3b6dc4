#!/bin/sh
# Stands in for ostrelle-probe: fake_probe.sh LOG FIRST [ANSWER...]
# Prints FIRST at start and one ANSWER per request line, logging each request (and "eof") to LOG.
# @exit ends it without a word, @hang makes it stop answering (as one process, so a kill ends it).
log=$1
first=$2
shift 2
case $first in
    @exit) exit 1 ;;
    @hang) exec sleep 30 ;;
esac
printf '%s\n' "$first"
case $first in error*) exit 1 ;; esac
while IFS= read -r request; do
    printf '%s\n' "$request" >>"$log"
    [ $# -gt 0 ] || { echo none; continue; }
    answer=$1
    shift
    case $answer in
        @exit) exit 3 ;;
        @hang) exec sleep 30 ;;
        *) printf '%s\n' "$answer" ;;
    esac
done
echo eof >>"$log"
exit 0
