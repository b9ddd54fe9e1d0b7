#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Holds the open plug-in editor above everything else in the main window; only the editor
    itself takes the mouse. */
class PluginContainer : public juce::Component
{
public:
    PluginContainer()
    {
        setComponentID("PluginMovementContainer");
        setInterceptsMouseClicks(false, true);
    }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PluginContainer)
};
