/*
 * A restartable one-shot: open restarts the timer, and the first tick stops it before calling
 * back, so the callback may reopen it.
 */
#include "device/AnswerWindow.h"

AnswerWindow::AnswerWindow (std::function<void()> callback) : onClose (std::move (callback)) {}

AnswerWindow::~AnswerWindow()
{
    stopTimer();
}

void AnswerWindow::open (int milliseconds)
{
    startTimer (milliseconds);
}

void AnswerWindow::cancel()
{
    stopTimer();
}

void AnswerWindow::timerCallback()
{
    stopTimer();
    onClose();
}
