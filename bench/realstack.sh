#!/bin/bash
# The paced transfers over the real MIDI stack, measured inside the virtual machine:
#   scripts/realstack/run bench/realstack.sh [runs, default 5]
#   scripts/realstack/run --windows bench/realstack.sh [runs]     (konsolion-bench.exe under Wine)
# konsolion-bench's read, send-all, verified send and a 64 KiB firmware transfer, to the
# keyboard program over ALSA and the USB cable and to the simulated keyboard on in-process
# ports, in the same guest: the guest is emulated, so only the ratios count. Under Wine a
# program never sees a device plugged in after it started, so there is no firmware transfer.
set -uo pipefail
. "$(dirname "$0")/../tests/realstack/lib.sh"

if [ -n "${KONSOLION_WINDOWS_BUILD:-}" ]; then
    bench=(wine "$KONSOLION_WINDOWS_BUILD/konsolion-bench.exe")
    export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    last="real stack / in-process: verified"
else
    bench=("$release/konsolion-bench_artefacts/Release/konsolion-bench")
    last="real stack / in-process: firmware"
fi
[ -e "${bench[-1]}" ] || { echo "no ${bench[-1]}: build the tree first"; exit 125; }

start_keyboard || exit 1
status=0
KONSOLION_KEYBOARD_COMMANDS="$commands" "$(dirname "$0")/../scripts/with-display" \
    "${bench[@]}" "${1:-5}" realstack | tr -d '\r' | tee "$out/realstack-bench.txt" || status=$?
stop_keyboard
expect "the benchmark ran to its end" grep -q "$last" "$out/realstack-bench.txt"
# konsolion-bench.exe, after its last line, often ends in the crash of Wine's ALSA driver (139).
[ "$status" = 0 ] || { [ -n "${KONSOLION_WINDOWS_BUILD:-}" ] && [ "$status" = 139 ]; } || fail "konsolion-bench exited $status"
finish
