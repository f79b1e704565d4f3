# Shared by the checks that run inside the virtual machine (scripts/realstack/run).
# Sourced; expects KONSOLION_BUILD, KONSOLION_REALSTACK_OUT, KONSOLION_GADGET and
# KONSOLION_GADGET_RAWMIDI from the machine's init.

release=$KONSOLION_BUILD
cli=$release/konsolion-cli_artefacts/Release/konsolion-cli
keyboard_program=$release/konsolion-keyboard_artefacts/Release/konsolion-keyboard
out=${KONSOLION_REALSTACK_OUT:?run this inside scripts/realstack/run}
frames=$out/keyboard-frames.log
sent=$out/keyboard-sent.log   # every message the keyboard sent to the host
commands=/tmp/keyboard-commands
work=$(mktemp -d)
failures=0
keyboard_pid=

for program in "$cli" "$keyboard_program"; do
    [ -x "$program" ] || { echo "no $program: build the tree first"; exit 125; }
done

pass() { echo "ok   $*"; }
fail() { echo "FAIL $*"; failures=$((failures + 1)); show_last_command_on_the_wire; }

# What the keyboard received and sent while the last command ran: a failed check then
# tells whether a request or its answer went missing, and on which side of the cable.
last_command=
show_last_command_on_the_wire() {
    [ -n "$last_command" ] || return 0
    local received answered
    received=$(tail -n +"$last_received_from" "$frames" 2>/dev/null | wc -l)
    answered=$(tail -n +"$last_sent_from" "$sent" 2>/dev/null | wc -l)
    echo "     while '$last_command' ran the keyboard received $received line(s) and sent $answered; the first of each:"
    tail -n +"$last_received_from" "$frames" 2>/dev/null | head -n 8 | sed 's/^/     | in   /'
    tail -n +"$last_sent_from" "$sent" 2>/dev/null | head -n 8 | sed 's/^/     | out  /'
}
expect() { # expect DESCRIPTION COMMAND...: passes when the command succeeds
    local what=$1; shift
    if "$@"; then pass "$what"; else fail "$what"; fi
}

# Waits (up to $2 tenths of a second) for a command to succeed.
wait_for() {
    local tries=$1; shift
    for _ in $(seq "$tries"); do "$@" && return 0; sleep 0.1; done
    return 1
}

host_has_port() { aconnect -l 2>/dev/null | grep -q "'$1 *'"; }   # aconnect pads names to 16 characters
host_lacks_port() { ! host_has_port "$1"; }
log_says() { grep -q "^# $1\$" "$frames"; }

# Starts the keyboard on the far side of the cable, with any extra options, and waits
# until the host has its port.
start_keyboard() {
    "$keyboard_program" --gadget "$KONSOLION_GADGET" --device "$KONSOLION_GADGET_RAWMIDI" \
        --log "$frames" --sent-log "$sent" --commands "$commands" --state-file "$work/keyboard-state.vr49" \
        --firmware-out "$work/keyboard-firmware.bin" "$@" \
        2> "$out/keyboard-program.log" &
    keyboard_pid=$!
    wait_for 50 log_says "plugged in as Vantor 49" || { echo "the keyboard program did not start"; return 1; }
    wait_for 50 host_has_port "Vantor 49 MIDI 1" || { echo "the host has no 'Vantor 49 MIDI 1'"; return 1; }
}

stop_keyboard() {
    [ -n "$keyboard_pid" ] || return 0
    kill -TERM "$keyboard_pid" 2>/dev/null
    wait "$keyboard_pid" 2>/dev/null
    keyboard_pid=
}
trap stop_keyboard EXIT

tell_keyboard() { echo "$*" > "$commands"; }

# The frames the keyboard received from line $1 of its log on (comments left out).
frames_from() { tail -n +"$1" "$frames" | grep -v '^#' || true; }
log_length() { wc -l < "$frames"; }

# run_timed NAME COMMAND...: runs it, keeps its output in $work/NAME.out (and
# .err), its status in $status and its wall time in $out/timings.txt.
run_timed() {
    local name=$1; shift
    local started ended
    last_command=$name
    last_received_from=$(($(log_length) + 1))
    last_sent_from=$(($(wc -l < "$sent" 2>/dev/null || echo 0) + 1))
    started=$(date +%s.%N)
    status=0
    "$@" > "$work/$name.out" 2> "$work/$name.err" || status=$?
    ended=$(date +%s.%N)
    printf '%-28s %6.2f s  (status %s)\n' "$name" "$(echo "$ended - $started" | bc)" "$status" >> "$out/timings.txt"
    return 0
}

show() { sed 's/^/     | /' "$work/$1"; }

finish() {
    echo "--- timings in the guest (emulated: compare ratios, not seconds)"
    cat "$out/timings.txt"
    if [ "$failures" -gt 0 ]; then
        echo "$failures check(s) failed"
        exit 1
    fi
    echo "all checks passed"
}
