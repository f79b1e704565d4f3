#pragma once

/** The command's exit status, handed back to main once JUCE has shut down. Under Wine the
    process ends here instead, its output flushed: Wine's ALSA MIDI driver crashes as a
    process that used MIDI unloads it, and the status scripts depend on would read 139
    (a segmentation fault) whatever the command did. Everywhere else it only returns. */
int endCommand (int status);
