#!/usr/bin/env bash
# What a new connection costs the helper before its first answer: the peer
# check verifies the code of the connecting process, here a client that is the
# main executable of a copy of the application's bundle (all its files signed,
# as the application is). Prints the wall time from the client's start to its
# first answer for the first connection and for the ones after it, and the
# helper's CPU time per connection (its own and that of the child that checks
# each peer). Measures; asserts nothing.
#
#   benchmarks/helper_connection.sh [BUILD_DIR] [CONNECTIONS]    (defaults: build/default, 10)
#
# Runs as root (the helper refuses anything else). Uses a private machine root.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/default}" && pwd)
connections="${2:-10}"
# shellcheck source=lib/helper_bench.sh
. "$root/benchmarks/lib/helper_bench.sh"

bundle="$build/Morvane Fan Control.app"
helper="$bundle/Contents/MacOS/vek-helper"
simmac="$build/simmac/simmac"
client="$build/tests/e2e/helper/helper_test_client_unsigned"
codesign="$build/tools/codesign/morvane-codesign"
helper_bench_begin helper_connection "$helper" "$simmac" "$client" "$codesign"

# The client as the main executable of the bundle, beside the application's
# own, signed as the application.
copy="$machine/Client.app"
cp -a "$bundle" "$copy"
main="$copy/Contents/MacOS/Client"
cp "$client" "$main"
"$codesign" sign --identifier dev.morvane.fancontrol --identity "$build/signing" --main "$main" "$copy" >/dev/null
files=$(find "$copy" -type f | wc -l)
megabytes=$(du -sm "$copy" | cut -f1)

helper_bench_start_machine "$simmac" "$helper"
# Files changed within the last moments are hashed again on every check.
sleep 3

# CPU time of the helper and of its children that ended, in clock ticks.
cpu_ticks() { awk '{ print $14 + $15 + $16 + $17 }' "/proc/$1/stat"; }
now_us() { echo $(( $(date +%s%N) / 1000 )); }

times=()
ticks=("$(cpu_ticks "$helper_pid")")
for _ in $(seq "$connections"); do
    began=$(now_us)
    answer=$(echo status | "$main" | head -1)
    ended=$(now_us)
    case "$answer" in status\ \{*) ;; *) echo "helper_connection: no answer: $answer" >&2; exit 1 ;; esac
    times+=($(( ended - began )))
    ticks+=("$(cpu_ticks "$helper_pid")")
done

hz=$(getconf CLK_TCK)
later=$(printf '%s\n' "${times[@]:1}" | sort -n | awk '{ v[NR] = $1 } END { print (NR ? v[int((NR + 1) / 2)] : 0) }')
printf 'helper_connection: %s połączeń klienta z podpisanego pakietu (%s plików, %s MB)\n' "$connections" \
    "$files" "$megabytes"
printf '  do pierwszej odpowiedzi: %.1f ms przy pierwszym połączeniu, %.1f ms (mediana) przy kolejnych\n' \
    "$(awk -v us="${times[0]}" 'BEGIN { print us / 1000 }')" "$(awk -v us="$later" 'BEGIN { print us / 1000 }')"
later_ticks=$(( ticks[connections] - ticks[1] ))
printf '  czas CPU helpera (własny i procesów sprawdzających): %.0f ms przy pierwszym, %.1f ms na każde kolejne\n' \
    "$(awk -v t="$(( ticks[1] - ticks[0] ))" -v hz="$hz" 'BEGIN { print t * 1000 / hz }')" \
    "$(awk -v t="$later_ticks" -v hz="$hz" -v n="$((connections - 1))" 'BEGIN { print n ? t * 1000 / hz / n : 0 }')"
