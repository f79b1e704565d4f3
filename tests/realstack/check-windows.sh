#!/bin/bash
# The Windows build under Wine over the real MIDI stack, inside
#   scripts/realstack/run --windows tests/realstack/check-windows.sh
# konsolion-cli.exe through Wine's WinMM (winealsa), the sequencer and the USB cable: the
# keyboard found under Wine's port name "Vantor 49 - Vantor 49 MIDI 1", backed up, verified,
# restored frame for frame, diffed, and flashed through the bootloader's own USB device
# ("USB A - USB A MIDI 1" under Wine), then found and read again by the next command: Wine
# reads ALSA's port list once, when a program starts, so the flash itself never sees the
# keyboard come back (on Windows itself WinMM's list follows the cable). Then Konsolion.exe, driven
# with xdotool: found and read, what it read sent with "Send to Keyboard" frame for frame, checked.
set -uo pipefail
. "$(dirname "$0")/lib.sh"

windows=${KONSOLION_WINDOWS_BUILD:?run this with scripts/realstack/run --windows}
cli_exe=$windows/konsolion-cli.exe
[ -f "$cli_exe" ] || { echo "no $cli_exe: run scripts/build-windows first"; exit 125; }
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

# Wine wants an X display even for a program without a window: one for the whole check.
if [ -z "${DISPLAY:-}" ]; then
    exec "$(dirname "$0")/../../scripts/with-display" "$0" "$@"
fi
wineserver -p 600 2>/dev/null &   # one wineserver for every command, kept until the end
trap 'stop_keyboard; wineserver -k 2>/dev/null' EXIT
cli=(wine "$cli_exe")
keyboard_port="Vantor 49 - Vantor 49 MIDI 1"

# Wine's console ends its lines with CR LF.
run_exe() { run_timed "$@"; local f; for f in "$work/$1.out" "$work/$1.err"; do sed -i 's/\r$//' "$f"; done; }
not_of_the_read() { grep -v -x "F0 7E 7F 06 01 F7" | awk '$7 != "01" && ! ($7 == "02" && $9 == "00")' || true; }

start_keyboard || exit 1

echo "--- ports, under Wine's names"
run_exe "ports.exe" "${cli[@]}" ports
show "ports.exe.err" | tail -n 3
show ports.exe.out
expect "ports exits 0" [ "$status" = 0 ]
expect "the keyboard's input and output are found under Wine's name" \
    [ "$(grep -c -x "  $keyboard_port   <- the keyboard, firmware 1.05" "$work/ports.exe.out")" = 2 ]

echo "--- backup, verify, restore, diff"
run_exe "backup.exe" "${cli[@]}" backup "$work/first.vr49"
show "backup.exe.err" | tail -n 3
show backup.exe.out
expect "backup exits 0 and writes a settings file" bash -c "[ $status = 0 ] && grep -q '<Settings>' '$work/first.vr49'"
sed -e 's/<Item ID="1" \(.*\) Num="[0-9]*"/<Item ID="1" \1 Num="23"/' "$work/first.vr49" > "$work/changed.vr49"
run_exe "verify.exe (differs)" "${cli[@]}" verify "$work/changed.vr49"
show "verify.exe (differs).err" | tail -n 3
show "verify.exe (differs).out"
expect "verify of a file the keyboard does not hold exits 1" [ "$status" = 1 ]
"$keyboard_program" --print-send-plan "$work/changed.vr49" > "$work/planned.frames"
before=$(($(log_length) + 1))
run_exe "restore.exe" "${cli[@]}" restore "$work/changed.vr49"
show "restore.exe.err" | tail -n 3
show restore.exe.out
expect "restore exits 0 and says the keyboard holds what was sent" \
    bash -c "[ $status = 0 ] && grep -q '^restored: the keyboard holds what was sent' '$work/restore.exe.out'"
frames_from "$before" | not_of_the_read > "$work/restore.frames"
expect "the keyboard received exactly the $(wc -l < "$work/planned.frames") frames planned, in order" \
    cmp -s "$work/planned.frames" "$work/restore.frames"
run_exe "verify.exe (holds)" "${cli[@]}" verify "$work/changed.vr49"
show "verify.exe (holds).err" | tail -n 3
expect "verify of what the keyboard holds exits 0" [ "$status" = 0 ]
run_exe "backup.exe (again)" "${cli[@]}" backup "$work/second.vr49"
show "backup.exe (again).err" | tail -n 3
run_exe "diff.exe" "${cli[@]}" diff "$work/first.vr49" "$work/second.vr49"
show "diff.exe.err" | tail -n 3
show diff.exe.out
expect "diff of the backups before and after exits 1 and names the new number" \
    bash -c "[ $status = 1 ] && grep -q 'Cutoff: CC number .* 23 - Undefined in second.vr49' '$work/diff.exe.out'"

echo "--- flash, through the bootloader's own USB device"
head -c 4096 /dev/urandom > "$work/Vantor49_win.bin"
tell_keyboard update-mode
expect "the bootloader comes back" wait_for 100 host_has_port "USB A MIDI 1"
run_exe "flash.exe (4 KiB)" "${cli[@]}" --yes --wait 5 flash "$work/Vantor49_win.bin"
show "flash.exe (4 KiB).err" | tail -n 3
show "flash.exe (4 KiB).out"
expect "flash says the bootloader took the whole image" grep -q '^flashed Vantor49_win.bin: the bootloader took the whole image' "$work/flash.exe (4 KiB).out"
# Its own wait for the keyboard ends unanswered (status 3); or Wine's ALSA driver crashes as the
# process ends (139), having had the bootloader's ports open when that device left the bus.
expect "and, under Wine, that the keyboard did not come back to it (status 3, or Wine's 139 at exit)" \
    bash -c "grep -q 'the keyboard did not come back in normal mode within 5 s' '$work/flash.exe (4 KiB).err' && [ $status = 3 -o $status = 139 ]"
expect "the keyboard comes back as 'Vantor 49 MIDI 1'" wait_for 100 host_has_port "Vantor 49 MIDI 1"
run_exe "backup.exe (after the flash)" "${cli[@]}" backup "$work/third.vr49"
show "backup.exe (after the flash).err" | tail -n 3
expect "the keyboard is found and read again after the flash" [ "$status" = 0 ]

echo "--- Konsolion.exe, as a user drives it under Wine"
run_exe "restore.exe (before the editor)" "${cli[@]}" restore "$work/changed.vr49"   # the update brought the factory's
expect "the keyboard holds a configuration of its own again" [ "$status" = 0 ]
run_exe "Konsolion.exe" python3 "$(dirname "$0")/check_shipped_editor.py" --wine "$windows/Konsolion.exe" "$cli_exe" \
    "$keyboard_program" "$frames" "$commands" "$work" "$work/changed.vr49"
show Konsolion.exe.out; show Konsolion.exe.err | tail -n 5
expect "Konsolion.exe found and read the keyboard, sent what it read frame for frame and checked it" [ "$status" = 0 ]

stop_keyboard
expect "the bootloader put together the very image sent" cmp -s "$work/Vantor49_win.bin" "$work/keyboard-firmware.bin"
finish
