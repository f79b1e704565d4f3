#pragma once

/** The command's exit status, handed back to main, which then shuts JUCE down. Under Wine
    the process ends here instead, its output flushed and its files closed by then: Wine's
    ALSA MIDI driver crashes as a process that used MIDI shuts its MIDI down, and the status
    scripts depend on would read 139 (a segmentation fault) whatever the command did.
    Everywhere else it only returns. */
int endCommand (int status);
