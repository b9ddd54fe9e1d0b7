#include "plugins/PendingSend.h"

#include <cmath>

PendingSend::PendingSend(const juce::MidiMessage& messageToSend, int delayMs, SendFunction sendFunction)
    : message(messageToSend)
    , send(std::move(sendFunction))
    , due(juce::Time::getMillisecondCounterHiRes() + delayMs)
{
    startTimer(delayMs);
}

void PendingSend::sendNow()
{
    stopTimer();
    if (!pending)
        return;
    pending = false;
    send(message);
}

void PendingSend::timerCallback()
{
    // The framework's timers can fire early (the first countdown after an idle spell is
    // shortened by the idle time): wait out what is left.
    const double left = due - juce::Time::getMillisecondCounterHiRes();
    if (left > 0.0)
    {
        startTimer(juce::jmax(1, (int)std::ceil(left)));
        return;
    }
    sendNow();
}
