#pragma once

#include "engine/PluginProcessor.h"
#include "plugins/CloseButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** A plug-in's editor panel: shows its processor's parameters and changes them. It is a view: it
    holds nothing the processor lacks, follows every change of the processor's parameters, and
    lives only while the editor is open (message thread). */
class Plugin : public juce::Component, private PluginProcessor::Listener
{
public:
    explicit Plugin(PluginProcessor& processor);
    ~Plugin() override;

    /** An editor for the processor's type; null for a type without one. */
    static std::unique_ptr<Plugin> createFor(PluginProcessor& processor);

    PluginProcessor& getProcessor() noexcept { return processor; }

    /** "Transpose", "Repeater" or "OnLoad": the processor's type, drawn as the editor's title. */
    const juce::String typeName;
    /** The row whose slot holds the plug-in. */
    const int rowIndex;

    CloseButton closeButton;

    /** Set by the editor host: closes the editor. */
    std::function<void()> onClose;
    /** Set by the editor host: called after each user edit of a parameter. */
    std::function<void()> onParamsChanged;

    void visibilityChanged() override;
    void paint(juce::Graphics& g) override;
    void resized() override;

    /** The editor's own texts and decorations over the panel background. */
    virtual void paintContent(juce::Graphics& g) = 0;
    virtual void layoutContent() = 0;

protected:
    /** Brings the controls in line with the processor's parameters, without notifications. */
    virtual void showParameters() = 0;
    /** A preset selector's place: the top left corner, level with the close button. */
    void placePresetSelector(juce::Component& selector);
    /** Calls onParamsChanged when it is set. */
    void paramsChanged();

private:
    void parametersChanged(PluginProcessor&) override { showParameters(); }

    PluginProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE(Plugin)
};
