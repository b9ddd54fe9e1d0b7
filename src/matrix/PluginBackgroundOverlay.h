#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** Dims everything behind an open plug-in editor; releasing a mouse button on it closes the
    editor. */
class PluginBackgroundOverlay : public juce::Component
{
public:
    PluginBackgroundOverlay() = default;

    std::function<void()> onRelease;

    void mouseUp(const juce::MouseEvent&) override
    {
        if (onRelease)
            onRelease();
    }

    void paint(juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PluginBackgroundOverlay)
};
