#!/usr/bin/env bash
# Resident memory and CPU time of the helper while it holds both fans of the
# simulated two-fan laptop, with a signed client calling status every 2 s as the
# application does, and the round trips to the machine's SMC and HID services
# per tick (each request the helper sends on those sockets, counted by strace).
# Measures; asserts nothing.
#
#   benchmarks/helper_resources.sh [BUILD_DIR] [SECONDS]    (defaults: build/default, 60)
#
# Runs as root (the helper refuses anything else). Uses a private machine root.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/default}" && pwd)
seconds="${2:-60}"

helper="$build/Morvane Fan Control.app/Contents/MacOS/vek-helper"
simmac="$build/simmac/simmac"
client="$build/tests/e2e/helper/helper_test_client"
for program in "$helper" "$simmac" "$client"; do
    [ -x "$program" ] || { echo "helper_resources: missing $program (build first)" >&2; exit 1; }
done
[ "$(id -u)" -eq 0 ] || { echo "helper_resources: must run as root" >&2; exit 1; }

machine=$(mktemp -d "${TMPDIR:-/tmp}/morvane-bench-XXXXXX")
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf -- "$machine"
}
trap cleanup EXIT
export SIMMAC_ROOT="$machine"

"$simmac" serve --root "$machine" --machine two-fan-laptop 2>"$machine/simmac.log" &
pids+=($!)
for _ in $(seq 200); do [ -S "$machine/var/run/simmac/smc.sock" ] && break; sleep 0.05; done

"$helper" 2>"$machine/helper.log" &
helper_pid=$!
pids+=("$helper_pid")
for _ in $(seq 200); do [ -S "$machine/var/run/xpc/dev.morvane.fancontrol.helper.sock" ] && break; sleep 0.05; done

# CPU time of a process in clock ticks (user + system), from /proc/<pid>/stat.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
memory() { awk -v key="$2" '$1 == key ":" { print $2 }' "/proc/$1/status"; }

# CPU time over the first SECONDS; then, for 20 s more of the same, every
# request on the machine's sockets with the socket's path (strace -yy), so that
# the tracing does not count in the CPU time.
traced=20
{
    echo 'apply [{"fan":0,"rpm":2400},{"fan":1,"rpm":2600}]'
    for _ in $(seq $(((seconds + traced) / 2))); do sleep 2; echo status; done
} | "$client" >"$machine/client.out" &
pids+=($!)
client_pid=$!
start_ticks=$(cpu_ticks "$helper_pid")
sleep "$seconds"
end_ticks=$(cpu_ticks "$helper_pid")
memory_now=$(memory "$helper_pid" VmRSS)
memory_peak=$(memory "$helper_pid" VmHWM)
timeout -s INT "$traced" strace -f -qq -yy -e trace=sendto,sendmsg,write -o "$machine/trace" -p "$helper_pid" \
    2>/dev/null || true
# Which machine socket each traced request went to: strace names the peer's
# socket inode, ss the path that socket belongs to.
ss -xa >"$machine/sockets"
wait "$client_pid"

hz=$(getconf CLK_TCK)
cpu_ms=$(( (end_ticks - start_ticks) * 1000 / hz ))
applied=$(head -1 "$machine/client.out")
calls=$(grep -c '^status {' "$machine/client.out" || true)
printf 'helper_resources: %s s holding 2 fans (%s; %s status calls in all)\n' "$seconds" "$applied" "$calls"
printf '  resident memory: %s kB now, %s kB peak\n' "$memory_now" "$memory_peak"
printf '  CPU time: %s ms (user + system), %s%% of one core, %s ms per minute\n' "$cpu_ms" \
    "$(awk -v ms="$cpu_ms" -v s="$seconds" 'BEGIN { printf "%.3f", ms / (s * 10) }')" \
    "$(awk -v ms="$cpu_ms" -v s="$seconds" 'BEGIN { printf "%.0f", ms * 60 / s }')"
requests_to() {
    awk -v name="$1" 'NR == FNR { if ($5 ~ name) path[$6] = 1; next }
        match($0, /->[0-9]+\]/) { if (substr($0, RSTART + 2, RLENGTH - 3) in path) n++ }
        END { print n + 0 }' "$machine/sockets" "$machine/trace"
}
smc=$(requests_to '/smc\.sock$')
hid=$(requests_to '/hid\.sock$')
ticks=$((traced / 2))
printf '  per tick (%s ticks traced): %s SMC and %s HID round trips\n' "$ticks" \
    "$(awk -v n="$smc" -v t="$ticks" 'BEGIN { printf "%.1f", n / t }')" \
    "$(awk -v n="$hid" -v t="$ticks" 'BEGIN { printf "%.1f", n / t }')"
