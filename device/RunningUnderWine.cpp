/*
 * Reports whether ntdll exports wine_get_version, which Wine's ntdll exports and a real Windows
 * ntdll lacks; other systems answer false.
 */
#include "device/RunningUnderWine.h"

#include <juce_core/juce_core.h>

#if JUCE_WINDOWS
 #include <windows.h>
#endif

bool isRunningUnderWine()
{
   #if JUCE_WINDOWS
    const auto ntdll = GetModuleHandleW (L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress (ntdll, "wine_get_version") != nullptr;
   #else
    return false;
   #endif
}
