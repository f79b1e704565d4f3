#!/bin/bash
# The paced transfers over the real MIDI stack, measured inside the virtual machine:
#   scripts/realstack/run bench/realstack.sh [runs, default 5]
# konsolion-bench's read, send-all, verified send and a 64 KiB firmware transfer, to the
# keyboard program over ALSA and the USB cable and to the simulated keyboard on in-process
# ports, in the same guest: the guest is emulated, so only the ratios count.
set -uo pipefail
. "$(dirname "$0")/../tests/realstack/lib.sh"

bench=$release/konsolion-bench_artefacts/Release/konsolion-bench
[ -x "$bench" ] || { echo "no $bench: build the tree first"; exit 125; }

start_keyboard || exit 1
status=0
KONSOLION_KEYBOARD_COMMANDS="$commands" "$(dirname "$0")/../scripts/with-display" \
    "$bench" "${1:-5}" realstack | tee "$out/realstack-bench.txt" || status=$?
stop_keyboard
expect "the benchmark ran to its end" grep -q "real stack / in-process: firmware" "$out/realstack-bench.txt"
[ "$status" = 0 ] || fail "konsolion-bench exited $status"
finish
