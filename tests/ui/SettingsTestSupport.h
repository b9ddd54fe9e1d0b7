/*
 * Helpers shared by the settings tests: one builds mouse events to pass straight to a component's
 * handlers, the other lets posted messages be delivered.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace settingstest
{
/** A mouse event at a point of a component, as the framework delivers it. */
inline juce::MouseEvent mouseAt(juce::Component& component, juce::Point<float> position,
                                juce::ModifierKeys modifiers = {}, int clicks = 1)
{
    return {juce::Desktop::getInstance().getMainMouseSource(),
            position,
            modifiers,
            juce::MouseInputSource::defaultPressure,
            0.0f,
            0.0f,
            0.0f,
            0.0f,
            &component,
            &component,
            juce::Time::getCurrentTime(),
            position,
            juce::Time::getCurrentTime(),
            clicks,
            false};
}

// Needed after triggerClick(), which posts the click instead of running it. The call blocks for
// the given time.
inline void runMessageLoop(int milliseconds = 20)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}
} // namespace settingstest
