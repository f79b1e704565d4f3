#pragma once

#include <juce_core/juce_core.h>

/** Names the MIDI inputs a search could not open, as the user reads it: a port held by
    another program (WinMM opens a port for one program at a time, and the kernel holds a
    USB device's raw MIDI port for whoever opened it) is why a keyboard that is there never
    answered. Empty when every input opened. Starts in lower case, for the middle of a
    sentence: "the input "Vantor 49" could not be opened: another program may hold it". */
juce::String describeInputsNotOpened (const juce::StringArray& inputNames);
