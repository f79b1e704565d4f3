// konsolion-bench: wall-clock medians of the device link's paced transfers against
// their floors, all measured in one run on the simulated keyboard.
//     konsolion-bench [runs] [live]      (live: only the touch and live-edit measurements)
//     konsolion-bench [runs] realstack   (over the system's MIDI ports, in the real-stack guest)

#include "bench/BenchSupport.h"
#include "bench/DeviceBenchmarks.h"
#include "bench/HotPlugBenchmarks.h"
#include "bench/KeyboardCheckBenchmarks.h"
#include "bench/LiveBenchmarks.h"
#include "bench/RealStackBenchmarks.h"
#include "cli/CommandEnd.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>

void printResult (const juce::String& name, int runs, double medianMs, double floorMs, const juce::String& floorText)
{
    std::printf ("%-34s runs %2d  median %10.1f ms  floor %10.1f ms (%s)  ratio %.3f\n", name.toRawUTF8(), runs,
                 medianMs, floorMs, floorText.toRawUTF8(), floorMs > 0 ? medianMs / floorMs : 0.0);
    std::fflush (stdout);
}

namespace
{
    void runBenchmarks (int argc, char** argv)
    {
        const int runs = argc > 1 ? std::max (1, std::atoi (argv[1])) : 7;

        if (argc > 2 && juce::String (argv[2]) == "live")
        {
            benchmarkTouchToPick (runs);
            benchmarkLiveEdit (runs);
            return;
        }

        if (argc > 2 && juce::String (argv[2]) == "realstack")
        {
            benchmarkRealStack (runs);
            return;
        }

        benchmarkPause (runs);
        benchmarkSendAll (runs);
        benchmarkConfigurationRead (runs);
        benchmarkFirmwareTransfer (std::max (1, runs / 2));
        benchmarkPortPoll (runs);
        benchmarkPlugInToReadPanel (runs);
        benchmarkBackupAndRestore (runs);
        benchmarkVerifiedSend (runs);
        benchmarkFlashFlow (std::max (1, runs / 2));
        benchmarkTouchToPick (runs);
        benchmarkLiveEdit (runs);
    }
}

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    runBenchmarks (argc, argv);
    return endCommand (0);   // under Wine, its ALSA driver's crash at exit would be the status
}
