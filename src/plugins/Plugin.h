#pragma once

#include "engine/ChainPlugin.h"
#include "plugins/CloseButton.h"
#include "plugins/ParamList.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A MIDI plug-in in one of a row's slots: the engine runs processMessage for every message routed
    to the row, and the component itself is the plug-in's editor panel. */
class Plugin : public juce::Component, public ChainPlugin
{
public:
    Plugin(juce::String typeName, int rowIndex);

    /** "Transpose", "Repeater" or "OnLoad": the type stored in presets and the editor's title. */
    const juce::String typeName;
    /** The row whose slot holds the plug-in; given with every message the plug-in sends. */
    const int rowIndex;

    CloseButton closeButton;

    /** Set by the editor host: closes the editor. */
    std::function<void()> onClose;
    /** Set by the slot: sends a message of the plug-in's own straight to the row's port. */
    std::function<void(juce::MidiMessage&, int row)> onSend;
    /** Set by the slot: called after each user edit of a parameter. */
    std::function<void()> onParamsChanged;

    void visibilityChanged() override;
    void paint(juce::Graphics& g) override;
    void resized() override;

    virtual ParamList getParams() = 0;
    /** Takes over a list made by getParams, by position. */
    virtual void setParams(ParamList params) = 0;
    /** The editor's own texts and decorations over the panel background. */
    virtual void paintContent(juce::Graphics& g) = 0;
    virtual void layoutContent() = 0;
    bool processMessage(juce::MidiMessage& message) override = 0;

protected:
    /** Calls onSend when it is set. */
    void send(juce::MidiMessage message);
    void paramsChanged();

private:
    JUCE_DECLARE_NON_COPYABLE(Plugin)
};
