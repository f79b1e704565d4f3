/*
 * Returns the given status, except in Windows builds under Wine, which flush every C stream and
 * terminate with it.
 */
#include "cli/CommandEnd.h"

#include "device/RunningUnderWine.h"

#include <juce_core/juce_core.h>

#include <cstdio>

#if JUCE_WINDOWS
 #include <windows.h>
#endif

int endCommand (int status)
{
   #if JUCE_WINDOWS
    if (isRunningUnderWine())
    {
        std::fflush (nullptr);
        TerminateProcess (GetCurrentProcess(), (UINT) status);
    }
   #endif

    return status;
}
