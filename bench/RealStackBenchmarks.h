#pragma once

/** The paced transfers over the operating system's MIDI ports, against the keyboard
    program on the far side of a USB cable (inside the real-stack virtual machine, where
    KONSOLION_KEYBOARD_COMMANDS names its command pipe), each with its floor, and the
    same transfers against the simulated keyboard on in-process ports in the same run. */
void benchmarkRealStack (int runs);
