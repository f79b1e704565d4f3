"""Konsolion itself, the program users run, over the real MIDI stack inside the virtual
machine, driven with xdotool as a user would drive it and judged by what crossed the USB
cable (the keyboard program's log of every frame it received) and by the files it saves:
    check_shipped_editor.py [--wine] KONSOLION CLI KEYBOARD_PROGRAM FRAMES_LOG COMMANDS_FIFO WORK CHANGED.vr49
The keyboard holds CHANGED.vr49 when it starts. The editor finds and reads it, saves what it
shows (the same configuration), sends it ("Send to Keyboard", frame for frame as planned)
and reads it back to check; the cable is pulled and plugged in again (found and read again);
the firmware is updated through the bootloader's own USB device, and the configuration the
editor kept is sent back.

With --wine, KONSOLION is Konsolion.exe and CLI konsolion-cli.exe, run under Wine: found, read,
and what it read sent ("Send to Keyboard": the frames planned for CHANGED.vr49, so the editor
held what the keyboard holds) and checked. Wine reads the port list once, when a program
starts, so the cable is not pulled there and no firmware is updated; nothing is saved either,
as Windows' own file dialog did not take xdotool's typing under Wine."""

import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from simdriver import EditorWindow, FIRMWARE_BUTTON, SEND_TO_KEYBOARD   # noqa: E402

IDENTITY_REQUEST = "F0 7E 7F 06 01 F7"
REQUESTS_OF_A_READ = 12   # the read's requests of the items' parameters (command byte 01)

under_wine = sys.argv[1] == "--wine"
konsolion, cli, keyboard_program, frames_log, commands, work, changed = sys.argv[2:9] if under_wine else sys.argv[1:8]
launcher = ["wine"] if under_wine else []
failures = 0
GUEST = 60   # seconds: the guest is emulated, several times slower than the host


def check(condition, what):
    global failures
    print(("ok   " if condition else "FAIL ") + what, flush=True)
    failures += 0 if condition else 1


def log_lines():
    with open(frames_log, encoding="utf-8") as f:
        return f.read().splitlines()


def frames_since(start):
    return [line for line in log_lines()[start:] if not line.startswith("#")]


def is_request(frame):
    fields = frame.split()
    return len(fields) > 6 and fields[6] == "01"


def of_the_read(frame):
    """The read's own frames: the identity request, requests, and the resets of hidden values."""
    fields = frame.split()
    return frame == IDENTITY_REQUEST or is_request(frame) or (len(fields) > 8 and fields[6] == "02" and fields[8] == "00")


def read_since(start):
    """The keyboard was asked who it is and then for its configuration."""
    frames = frames_since(start)
    if IDENTITY_REQUEST not in frames:
        return False
    after = frames[frames.index(IDENTITY_REQUEST):]
    return sum(1 for frame in after if is_request(frame)) >= REQUESTS_OF_A_READ


def quiet(seconds=1.5):
    """The cable has carried nothing for a while: the editor's read or send is over."""
    length, since = len(log_lines()), time.monotonic()
    while time.monotonic() - since < seconds:
        time.sleep(0.2)
        if len(log_lines()) != length:
            length, since = len(log_lines()), time.monotonic()
    return True


def tell_keyboard(line):
    with open(commands, "w") as fifo:
        fifo.write(line + "\n")


def mark_index(text, start=0):
    lines = log_lines()
    for i in range(start, len(lines)):
        if lines[i] == "# " + text:
            return i
    return None


def planned_frames(settings_file):
    result = subprocess.run([keyboard_program, "--print-send-plan", settings_file],
                            capture_output=True, text=True, check=True)
    return result.stdout.splitlines()


def cli_status(*args):
    return subprocess.run([*launcher, cli, *args], capture_output=True, text=True).returncode


def close_and_verify(editor):
    editor.key("alt+F4")
    editor.wait_for(lambda: editor.process.poll() is not None, GUEST, "Konsolion to quit")
    status = editor.process.returncode
    # Under Wine a program that used ALSA MIDI may end in the crash of Wine's driver (SIGSEGV):
    # said so, not passed off as a clean exit.
    if under_wine and status in (-11, 139):
        print(f"note Konsolion ended with exit code {status}: Wine's crash at exit, not judged under Wine", flush=True)
    else:
        check(status == 0, f"Konsolion quits (exit code {status})")
    check(cli_status("verify", changed) == 0, "the keyboard holds the user's configuration")


def main():
    home = os.path.join(work, "editor-home")
    os.makedirs(home, exist_ok=True)
    env = dict(os.environ, HOME=home)   # a user's first start: no settings of an earlier one

    start = len(log_lines())
    if under_wine:
        env.pop("HOME")   # the Wine prefix's own user folder keeps the editor's settings
    editor = EditorWindow([*launcher, konsolion], work, env=env, start_timeout=GUEST)
    try:
        editor.wait_for(lambda: read_since(start), GUEST, "the keyboard to be asked for its configuration")
        check(True, "Konsolion found the keyboard over ALSA and read its configuration")
        quiet()

        shown = changed
        if not under_wine:
            shown = os.path.join(work, "shown.vr49")
            editor.key("ctrl+s")
            editor.choose_file("Please select the settings file where to save...", shown, timeout=GUEST)
            editor.wait_for(lambda: os.path.exists(shown), GUEST, "the saved file")
            check(cli_status("diff", changed, shown) == 0, "what the editor shows (saved) is what the keyboard holds")

        before = len(log_lines())
        plan = planned_frames(shown)
        editor.click(SEND_TO_KEYBOARD)
        sent = lambda: [f for f in frames_since(before) if not of_the_read(f)]
        editor.wait_for(lambda: len(sent()) >= len(plan), GUEST, f"the {len(plan)} frames of the send")
        check(sent() == plan, f"'Send to Keyboard' sent exactly the {len(plan)} frames planned, in order")
        editor.wait_for(lambda: sum(1 for f in frames_since(before) if is_request(f)) >= REQUESTS_OF_A_READ,
                        GUEST, "the read that checks the send")
        check(True, "and read the keyboard back to check it")
        quiet()

        if under_wine:
            close_and_verify(editor)
            return 1 if failures else 0

        before = len(log_lines())
        tell_keyboard("unplug")
        editor.wait_for(lambda: mark_index("pulled out", before) is not None, 10, "the cable pulled")
        time.sleep(4)   # longer than the editor's poll of the ports
        tell_keyboard("plug")
        editor.wait_for(lambda: mark_index("plugged in as Vantor 49", before) is not None, 10, "the cable back")
        replugged = mark_index("plugged in as Vantor 49", before)
        editor.wait_for(lambda: read_since(replugged), GUEST, "the keyboard to be read again")
        check(True, "plugged in again, the keyboard was found and read again")
        quiet()

        image = os.path.join(work, "Vantor49_editor.bin")
        with open(image, "wb") as f:
            f.write(bytes((i * 11) & 0xFF for i in range(4096)))
        before = len(log_lines())
        editor.click(FIRMWARE_BUTTON)
        editor.wait_window("Enter Firmware Upgrade Mode", timeout=GUEST)   # once the configuration is kept
        # What the box asks: the keyboard plugged in again with its keys held, as its bootloader.
        tell_keyboard("update-mode")
        editor.wait_for(lambda: mark_index("plugged in as USB A", before) is not None, 20, "the bootloader on the bus")
        editor.answer_box("Enter Firmware Upgrade Mode")   # "OK"
        editor.choose_file("Please select the firmware file to burn...", image, timeout=GUEST)
        editor.answer_box("Firmware Update Result", timeout=GUEST)
        editor.wait_window("Configuration After the Update", timeout=GUEST)
        back = mark_index("plugged in as Vantor 49", before)
        check(back is not None, "the keyboard went out and in as its bootloader and came back")
        editor.answer_box("Configuration After the Update", key="Return")   # "Restore My Configuration"
        restored = lambda: [f for f in frames_since(back) if not of_the_read(f)]
        editor.wait_for(lambda: len(restored()) >= len(plan), GUEST, "the kept configuration sent back")
        check(restored() == plan, "after the update the configuration the editor kept was sent back, frame for frame")
        quiet()

        close_and_verify(editor)
    except BaseException as problem:
        check(False, f"Konsolion over the real stack: {problem}")
        editor.report_stderr()
        editor.screenshot_screen(os.path.join(os.environ.get("KONSOLION_REALSTACK_OUT", work), "shipped-editor-failure.png"))
    finally:
        editor.stop()
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
