# What the helper benchmarks share (sourced, not run): their programs, a
# private simulated machine, and the helper started on it.
#
#   helper_bench_begin NAME PROGRAM...
#       fails unless every PROGRAM is built and this runs as root (the helper
#       refuses anything else); makes the private machine root `machine`,
#       exported as SIMMAC_ROOT, removed with every process in `pids` at exit.
#   helper_bench_start_machine SIMMAC HELPER
#       starts the two-fan laptop and the helper on it; sets helper_pid and
#       returns once the helper listens.
# shellcheck source=../../scripts/lib/simmac.sh
. "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/simmac.sh"

helper_bench_begin() {
    local name=$1 program
    shift
    for program in "$@"; do
        [ -x "$program" ] || { echo "$name: missing $program (build first)" >&2; exit 1; }
    done
    [ "$(id -u)" -eq 0 ] || { echo "$name: must run as root" >&2; exit 1; }
    machine=$(mktemp -d "${TMPDIR:-/tmp}/morvane-bench-XXXXXX")
    pids=()
    trap helper_bench_end EXIT
    export SIMMAC_ROOT="$machine"
}

helper_bench_end() {
    local pid
    for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf -- "$machine"
}

helper_bench_start_machine() {
    local simmac=$1 helper=$2
    simmac_start "$simmac" "$machine/simmac.log" "$machine" two-fan-laptop
    pids+=("$simmac_pid")
    "$helper" 2>"$machine/helper.log" &
    helper_pid=$!
    pids+=("$helper_pid")
    for _ in $(seq 200); do [ -S "$machine/var/run/xpc/dev.morvane.fancontrol.helper.sock" ] && break; sleep 0.05; done
}
