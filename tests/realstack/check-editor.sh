#!/bin/bash
# The editor over the real MIDI stack, inside scripts/realstack/run:
#   scripts/realstack/run tests/realstack/check-editor.sh
# First its panel (konsolion_realstack_tests):
# found and read over JUCE's ALSA backend, an edit sent with "Send to Keyboard" and checked,
# then sent live and checked, "Compare..." finding nothing; the cable pulled and plugged in
# again (the keyboard found and read again, its input delivering); the panel following the keyboard program as it plays a bank-2
# knob, a pad and the pitch wheel; nothing moves with Follow Keyboard off.
# Then Konsolion itself, driven with xdotool (check_shipped_editor.py): found and read, what it
# shows saved and compared, "Send to Keyboard" frame for frame and checked, the cable pulled
# and plugged in again, the firmware updated through the bootloader's re-enumeration and the
# configuration sent back.
set -uo pipefail
. "$(dirname "$0")/lib.sh"

tests=$release/konsolion_realstack_tests
[ -x "$tests" ] || { echo "no $tests: build the tree first"; exit 125; }

start_keyboard || exit 1

echo "--- the editor sends and checks, and follows the keyboard as it is played"
started=$(date +%s.%N)
status=0
KONSOLION_KEYBOARD_COMMANDS="$commands" "$(dirname "$0")/../../scripts/with-display" \
    "$tests" > "$work/editor.out" 2>&1 || status=$?
printf '%-28s %6.2f s  (status %s)\n' "editor: send, follow" "$(echo "$(date +%s.%N) - $started" | bc)" "$status" >> "$out/timings.txt"
grep -E "^\[ +(OK|FAILED|SKIPPED) +\]|Failure|Expected|Which is|Value of" "$work/editor.out" | sed 's/^/     | /'
expect "the editor found, read, sent to and checked the keyboard over ALSA, and picked each control played" [ "$status" = 0 ]
expect "every test ran" [ "$(grep -c "^\[       OK \] RealStackEditor" "$work/editor.out")" = 3 ]
cp "$work/editor.out" "$out/editor.log"

echo "--- Konsolion itself, as a user drives it"
konsolion=$release/Konsolion_artefacts/Release/Konsolion
"$cli" backup "$work/held.vr49" > /dev/null 2>&1
sed -e 's/<Item ID="1" \(.*\) Num="[0-9]*"/<Item ID="1" \1 Num="22"/' \
    -e 's/<Item ID="2" \(.*\) MaxMSB="[0-9]*"/<Item ID="2" \1 MaxMSB="90"/' "$work/held.vr49" > "$work/changed.vr49"
"$cli" restore "$work/changed.vr49" > /dev/null 2>&1
expect "the keyboard holds a configuration of its own before Konsolion starts" "$cli" verify "$work/changed.vr49"
started=$(date +%s.%N)
status=0
"$(dirname "$0")/../../scripts/with-display" python3 "$(dirname "$0")/check_shipped_editor.py" \
    "$konsolion" "$cli" "$keyboard_program" "$frames" "$commands" "$work" "$work/changed.vr49" \
    > "$work/shipped.out" 2>&1 || status=$?
printf '%-28s %6.2f s  (status %s)\n' "Konsolion: find, send, update" "$(echo "$(date +%s.%N) - $started" | bc)" "$status" >> "$out/timings.txt"
sed 's/^/     | /' "$work/shipped.out"
expect "Konsolion found, read, sent, checked, followed the cable and updated the firmware" [ "$status" = 0 ]

stop_keyboard
expect "the bootloader put together the very image Konsolion sent" cmp -s "$work/Vantor49_editor.bin" "$work/keyboard-firmware.bin"
finish
