#!/usr/bin/env bash
# Resident memory and CPU time of the helper while it holds both fans of the
# simulated two-fan laptop, with a signed client calling status every 2 s as the
# application does, and the round trips to the machine's SMC and HID services
# per tick (the requests the machine served the helper's process, from
# `simmac ctl calls`, so nothing traces the helper). Measures; asserts nothing.
#
#   benchmarks/helper_resources.sh [BUILD_DIR] [SECONDS]    (defaults: build/default, 60)
#
# Runs as root (the helper refuses anything else). Uses a private machine root.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/default}" && pwd)
seconds="${2:-60}"
# shellcheck source=lib/helper_bench.sh
. "$root/benchmarks/lib/helper_bench.sh"

helper="$build/Morvane Fan Control.app/Contents/MacOS/vek-helper"
simmac="$build/simmac/simmac"
client="$build/tests/e2e/helper/helper_test_client"
helper_bench_begin helper_resources "$helper" "$simmac" "$client"

helper_bench_start_machine "$simmac" "$helper"

# CPU time of a process in clock ticks (user + system), from /proc/<pid>/stat.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
memory() { awk -v key="$2" '$1 == key ":" { print $2 }' "/proc/$1/status"; }

# The requests the machine served the helper so far, "SMC HID", from its entry
# in `simmac ctl calls` (a list of {"hid": N, "pid": P, "smc": N}).
count() { grep -o "\"$1\":[0-9]*" <<<"$2" | cut -d: -f2 || echo 0; }
served() {
    local entry
    entry=$("$simmac" ctl --root "$machine" calls | tr -d ' \n' | tr '}' '\n' | grep -E "\"pid\":$helper_pid(,|\$)" || true)
    echo "$(count smc "$entry") $(count hid "$entry")"
}

{
    echo 'apply [{"fan":0,"rpm":2400},{"fan":1,"rpm":2600}]'
    for _ in $(seq $((seconds / 2))); do sleep 2; echo status; done
} | "$client" >"$machine/client.out" &
pids+=($!)
client_pid=$!
read -r smc_start hid_start <<<"$(served)"
start_ticks=$(cpu_ticks "$helper_pid")
sleep "$seconds"
end_ticks=$(cpu_ticks "$helper_pid")
read -r smc_end hid_end <<<"$(served)"
memory_now=$(memory "$helper_pid" VmRSS)
memory_peak=$(memory "$helper_pid" VmHWM)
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
ticks=$((seconds / 2))
printf '  per tick (%s ticks): %s SMC and %s HID round trips\n' "$ticks" \
    "$(awk -v n="$((smc_end - smc_start))" -v t="$ticks" 'BEGIN { printf "%.1f", n / t }')" \
    "$(awk -v n="$((hid_end - hid_start))" -v t="$ticks" 'BEGIN { printf "%.1f", n / t }')"
