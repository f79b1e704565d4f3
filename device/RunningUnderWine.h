#pragma once

/** Whether this program runs under Wine (whose ntdll exports wine_get_version); false on
    a real Windows and on every other system. Wine differs where it matters: see the
    callers. */
bool isRunningUnderWine();
