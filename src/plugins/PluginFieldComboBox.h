#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The slot menu of a PluginField, covering the whole field. A left press on an occupied slot edits
    the plug-in instead of opening the menu; any other press opens the menu or closes it. */
class PluginFieldComboBox : public juce::ComboBox
{
public:
    PluginFieldComboBox();

    /** Whether the slot holds a plug-in; set by the field. */
    bool occupied = false;

    /** A left press on an occupied slot. */
    std::function<void()> onEditRequest;
    /** The button was released: the field rebuilds the menu. */
    std::function<void()> onRelease;

    /** The field draws the slot; the box only holds the menu. */
    void paint(juce::Graphics&) override {}
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent&) override {}
};
