/*
 * Under Wine only, returns a timer that 60 times a second makes every window peer draw its pending
 * repaints; elsewhere it returns null and nothing runs.
 */
#include "app/WineRepaintPump.h"

#include "device/RunningUnderWine.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
    struct RepaintPump : juce::Timer
    {
        void timerCallback() override
        {
            for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
                if (auto* peer = juce::ComponentPeer::getPeer (i))
                    peer->performAnyPendingRepaintsNow();
        }
    };
}

std::unique_ptr<juce::Timer> startRepaintPumpUnderWine()
{
    if (! isRunningUnderWine())
        return nullptr;

    auto pump = std::make_unique<RepaintPump>();
    pump->startTimerHz (60);
    return pump;
}
