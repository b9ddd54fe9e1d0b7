#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A toggle button whose state is handed to a model at every change, with or without the
    framework's notifications, so the engine's copy never lags behind the widget. */
class ModelToggleButton : public juce::ToggleButton
{
public:
    using juce::ToggleButton::ToggleButton;

    /** Called with the new toggle state whenever it changes. */
    std::function<void(bool)> onToggleStateWritten;

protected:
    void buttonStateChanged() override
    {
        juce::ToggleButton::buttonStateChanged();
        const bool state = getToggleState();
        if (state != written)
        {
            written = state;
            if (onToggleStateWritten)
                onToggleStateWritten(state);
        }
    }

private:
    bool written = false;
};
