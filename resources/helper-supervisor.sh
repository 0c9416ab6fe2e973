#!/bin/sh
# Stands in for launchd's KeepAlive on this platform (the job description asks
# for the helper to be started again when it did not exit successfully). Runs
# the fan helper and starts it again whenever it ends unsuccessfully (a crash,
# SIGKILL, an exit status other than 0), at most once every 10 s, as launchd
# throttles a job. The new helper's start gives every fan back to macOS.
#
#   <supervisor> HELPER LOG PIDFILE
#
# A clean exit of the helper (status 0, which it gives only after a termination
# signal gave the fans back) ends the supervisor too. SIGTERM, SIGINT or SIGHUP
# to the supervisor stop the helper first. The helper's process id is kept in
# PIDFILE, its standard error appended to LOG. install-helper.sh starts the
# supervisor as root from its root-owned installed copy.
set -u
[ "$#" -eq 3 ] || { printf 'helper-supervisor: usage: HELPER LOG PIDFILE\n' >&2; exit 2; }
helper=$1
log=$2
pidfile=$3
throttle=1000 # centiseconds between two starts, at least

child=
stopping=0
stop() {
    stopping=1
    [ -z "$child" ] || kill -TERM "$child" 2>/dev/null || true
}
trap stop TERM INT HUP

# Centiseconds since boot: a clock that setting the date does not move.
uptime_cs() {
    read -r up _ </proc/uptime
    echo $((${up%.*} * 100 + 1${up#*.} - 100))
}

while [ "$stopping" = 0 ]; do
    started=$(uptime_cs)
    "$helper" </dev/null >/dev/null 2>>"$log" &
    child=$!
    if record=$(mktemp -- "$pidfile.XXXXXX"); then
        printf '%s\n' "$child" >"$record" && mv -f -- "$record" "$pidfile"
    fi
    wait "$child"
    status=$?
    # A signal to the supervisor interrupts the wait: wait for the helper to end
    # (status 127 once it has been reaped).
    while [ "$stopping" = 1 ] && [ "$status" -gt 128 ]; do
        wait "$child"
        status=$?
    done
    child=
    [ "$stopping" = 0 ] || break
    [ "$status" -ne 0 ] || break

    elapsed=$(($(uptime_cs) - started))
    if [ "$elapsed" -lt "$throttle" ]; then
        left=$((throttle - elapsed))
        sleep "$((left / 100)).$((left % 100 / 10))$((left % 10))" &
        wait "$!" || true
        kill "$!" 2>/dev/null || true
    fi
done
rm -f -- "$pidfile"
