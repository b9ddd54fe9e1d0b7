#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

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

    /** An editor came, went or moved. */
    std::function<void()> onEditorChanged;

    /** Where the editors are, in this container's coordinates; empty when none is open. */
    juce::Rectangle<int> getEditorArea() const
    {
        juce::Rectangle<int> area;
        for (auto* child : getChildren())
            if (child->isVisible())
                area = area.isEmpty() ? child->getBounds() : area.getUnion(child->getBounds());
        return area;
    }

    void childrenChanged() override { editorChanged(); }
    void childBoundsChanged(juce::Component*) override { editorChanged(); }

private:
    void editorChanged()
    {
        if (onEditorChanged)
            onEditorChanged();
    }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PluginContainer)
};
