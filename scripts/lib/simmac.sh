# The one way the scripts start the simulated machine (sourced, not run).
#
#   simmac_start SIMMAC LOG ROOT MACHINE [PREFIX...]
#
# Starts `SIMMAC serve --root ROOT --machine MACHINE` in the background, in a
# session of its own (so that the terminal's Ctrl-C does not reach it: whoever
# started it stops it, in its turn), with its standard error in LOG, behind
# PREFIX (for example sudo). Sets simmac_pid and returns once the machine is
# ready: `serve` writes ROOT/var/run/simmac/machine.json when every socket
# answers. Fails with a line on standard error when the process ended first or
# the machine was not ready within SIMMAC_START_SECONDS (30 by default).
simmac_start() {
    local program=$1 log=$2 root=$3 machine=$4
    shift 4
    setsid "$@" "$program" serve --root "$root" --machine "$machine" </dev/null >/dev/null 2>>"$log" &
    simmac_pid=$!
    local limit=${SIMMAC_START_SECONDS:-30} waited=0
    while [ ! -e "$root/var/run/simmac/machine.json" ]; do
        if ! running "$simmac_pid"; then
            echo "simmac did not start (it ended; its log: $log)" >&2
            tail -n 5 "$log" >&2 2>/dev/null || true
            return 1
        fi
        if [ "$waited" -ge $((limit * 20)) ]; then
            echo "simmac was not ready within ${limit} s (no $root/var/run/simmac/machine.json; its log: $log)" >&2
            return 1
        fi
        sleep 0.05
        waited=$((waited + 1))
    done
}

# Whether a process runs (also one of another user, which kill -0 may not
# reach; a zombie does not count).
running() {
    local state
    state=$(ps -o stat= -p "$1" 2>/dev/null) || return 1
    [ -n "$state" ] && [ "${state#Z}" = "$state" ]
}

# Sends SIGTERM to a process (through PREFIX, for example sudo) and waits at
# most SECONDS for it to end, then SIGKILL.
#   stop_process PID SECONDS [PREFIX...]
stop_process() {
    local pid=$1 seconds=$2
    shift 2
    [ -n "$pid" ] || return 0
    "$@" kill -TERM "$pid" 2>/dev/null || true
    local waited=0
    while running "$pid" && [ "$waited" -lt $((seconds * 20)) ]; do
        sleep 0.05
        waited=$((waited + 1))
    done
    if running "$pid"; then
        echo "process $pid did not end within $seconds s of SIGTERM; killing it" >&2
        "$@" kill -KILL "$pid" 2>/dev/null || true
    fi
    wait "$pid" 2>/dev/null || true
}
