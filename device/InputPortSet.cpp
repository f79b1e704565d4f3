/*
 * Holds the open MIDI inputs behind one lock, so message-thread code and MIDI deliveries can both
 * close them. A close made from a delivery only stops an input and parks it in the retired list.
 * That list is deleted by the next close on the message thread, or by deleteAll. Closing the last
 * input records a restart time that both open calls wait for.
 */
#include "device/InputPortSet.h"

#include <algorithm>
#include <thread>

namespace
{
    bool isOnMessageThread()
    {
        // Without a MessageManager this is false, so closes made then are retired rather than
        // deleted.
        auto* mm = juce::MessageManager::getInstanceWithoutCreating();
        return mm != nullptr && mm->isThisTheMessageThread();
    }
}

void InputPortSet::deleteAll()
{
    // Both lists are taken out under the lock and deleted outside it, because deleting waits for a
    // delivery that may itself take the lock.
    InputList closing;
    {
        const juce::ScopedLock sl (lock);
        closing.swap (open);
        std::move (retired.begin(), retired.end(), std::back_inserter (closing));
        retired.clear();
    }
    stopAndDelete (std::move (closing));
}

juce::StringArray InputPortSet::openAll (MidiPortSystem& ports, MidiPortReceiver& receiver)
{
    waitForInputThreadToSettle();
    const auto devices = ports.getInputDevices();
    juce::StringArray notOpened;

    for (int i = 0; i < devices.size(); ++i)
    {
        // Inputs start as they open, so an early one can already deliver while later ones are
        // opening.
        auto input = ports.openInput (devices[i].identifier, receiver);

        if (input != nullptr)
            input->start();
        else
            notOpened.addIfNotAlreadyThere (devices[i].name);

        const juce::ScopedLock sl (lock);
        // Each input, or null for one that failed, goes in at its device's index, or at the end of
        // a shorter list.
        const auto position = std::min ((size_t) i, open.size());
        open.insert (open.begin() + (std::ptrdiff_t) position, std::move (input));
    }

    return notOpened;
}

bool InputPortSet::openOne (MidiPortSystem& ports, const juce::String& identifier, MidiPortReceiver& receiver)
{
    waitForInputThreadToSettle();
    auto input = ports.openInput (identifier, receiver);

    if (input == nullptr)
        return false;

    input->start();
    const juce::ScopedLock sl (lock);
    open.push_back (std::move (input));
    return true;
}

void InputPortSet::waitForInputThreadToSettle()
{
    std::chrono::steady_clock::time_point settled;
    {
        const juce::ScopedLock sl (lock);
        settled = mayStartAgainAt;
    }

    // JUCE's input thread, stopped when the last input closed, must really have ended
    // before an input starts again, or it is not restarted and every input stays silent.
    if (std::chrono::steady_clock::now() < settled)
        std::this_thread::sleep_until (settled);
}

void InputPortSet::closeAllExcept (const juce::String& keptInputName)
{
    InputList closing;
    bool noneLeft = false;
    {
        const juce::ScopedLock sl (lock);

        // An empty name closes every input. Moved-out slots stay in open as nulls until none is
        // left, and then the list is emptied.
        for (auto& input : open)
            if (input != nullptr && (keptInputName.isEmpty() || input->getName() != keptInputName))
                closing.push_back (std::move (input));

        noneLeft = std::none_of (open.begin(), open.end(), [] (const auto& in) { return in != nullptr; });

        if (noneLeft)
            open.clear();
    }

    // Only the call that closed the last input sets the restart time; a call that finds nothing
    // open leaves it alone.
    const bool stoppedTheLast = noneLeft && ! closing.empty();
    retireOrDelete (std::move (closing));

    // Counted from when the last input has really stopped (deleting waits for a delivery in flight).
    if (stoppedTheLast)
    {
        const juce::ScopedLock sl (lock);
        mayStartAgainAt = std::chrono::steady_clock::now()
                          + std::chrono::milliseconds (MidiPortSystem::inputThreadStopMs + 50);
    }
}

void InputPortSet::retireOrDelete (InputList closing)
{
    if (isOnMessageThread())
    {
        InputList retiredEarlier;
        {
            const juce::ScopedLock sl (lock);
            retiredEarlier.swap (retired);
        }
        // Inputs retired by earlier deliveries are deleted first, now that this thread can delete
        // them.
        stopAndDelete (std::move (retiredEarlier));
        stopAndDelete (std::move (closing));
        return;
    }

    // Called from inside a delivery: an input cannot be deleted from its own callback,
    // so it is stopped now and deleted later on the message thread.
    for (auto& input : closing)
        input->stop();

    const juce::ScopedLock sl (lock);

    for (auto& input : closing)
        retired.push_back (std::move (input));
}

bool InputPortSet::hasDeadInput (const juce::String& name) const
{
    const juce::ScopedLock sl (lock);
    return std::any_of (open.begin(), open.end(), [&name] (const auto& input) {
        // True only for an input of that name that is still open while its device has gone.
        return input != nullptr && input->getName() == name && ! input->isStillConnected();
    });
}

int InputPortSet::countOpen() const
{
    const juce::ScopedLock sl (lock);
    return (int) std::count_if (open.begin(), open.end(), [] (const auto& in) { return in != nullptr; });
}

void InputPortSet::stopAndDelete (InputList inputs)
{
    // Every input is stopped before any of them is deleted.
    for (auto& input : inputs)
        if (input != nullptr)
            input->stop();

    inputs.clear();   // deleting waits for a delivery still running
}
