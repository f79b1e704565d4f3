#pragma once

#include <juce_events/juce_events.h>

#include <functional>

/** How long the search keeps every input open after an identity request: as long as
    a keyboard takes to answer, no longer. While an input is open the kernel holds its
    device, and any other program that opens it is told the device is busy. A one-shot
    timer on the message thread; the callback runs when the window closes. */
class AnswerWindow : private juce::Timer
{
public:
    explicit AnswerWindow (std::function<void()> onClose);
    ~AnswerWindow() override;

    /** (Re)opens the window for this long from now. */
    void open (int milliseconds);

    /** Closes it without calling back. */
    void cancel();

private:
    void timerCallback() override;

    std::function<void()> onClose;
};
