#pragma once

#include "app/ClickOverlay.h"
#include "lookandfeel/Icon.h"

/** Veils the matrix while bypass is on, showing "BYPASS"; a click on it ends the bypass. An open
    plug-in editor lies above it: the sign then moves beside the editor, and clicks pass through
    to the editor's own background, which closes the editor. */
class BypassOverlay : public ClickOverlay
{
public:
    BypassOverlay();

    /** The open editor's area in this overlay's coordinates; empty when no editor is open. */
    void setEditorArea(juce::Rectangle<int> area);
    /** Where the sign is drawn. */
    juce::Rectangle<float> getSignArea() const;

    void paint(juce::Graphics& g) override;

private:
    Icon icon;
    juce::Rectangle<int> editorArea;
};
