/*
 * Joins the names of inputs that failed to open into one lower-case clause, singular or plural by
 * count, empty when none failed.
 */
#include "device/InputsNotOpened.h"

juce::String describeInputsNotOpened (const juce::StringArray& inputNames)
{
    if (inputNames.isEmpty())
        return {};

    const bool one = inputNames.size() == 1;
    return juce::String (one ? "the input \"" : "the inputs \"") + inputNames.joinIntoString ("\", \"")
           + "\" could not be opened: another program may hold " + (one ? "it" : "them");
}
