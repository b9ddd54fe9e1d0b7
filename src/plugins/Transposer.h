/*
 * Declares a panel that keeps no transposition of its own: it refers to a processor, which must
 * outlive it, and its widgets show and change the text held there.
 */
#pragma once

#include "engine/TransposerProcessor.h"
#include "lookandfeel/PluginLabelEditorLAF.h"
#include "lookandfeel/PluginLabelLAF.h"
#include "plugins/NumberLabel.h"
#include "plugins/Plugin.h"
#include "plugins/PlusMinusButton.h"

/** The Transposer's editor: the transposition as an editable number with +1, -1, +12 and -12
    around it. */
class Transposer : public Plugin
{
public:
    explicit Transposer(TransposerProcessor& processor);

    void paintContent(juce::Graphics& g) override;
    void layoutContent() override;

private:
    void showParameters() override;
    void addToTransposition(int delta);
    juce::Rectangle<int> getGroupBounds() const;

    TransposerProcessor& transposer;

    /* Members are destroyed in reverse order, so both looks stand before valueField, which still
       refers to them until it is gone. */
    PluginLabelLAF labelLook;
    PluginLabelEditorLAF editorLook;
    NumberLabel valueField;
    PlusMinusButton plusButton{0};
    PlusMinusButton minusButton{1};
    PlusMinusButton plusTwelveButton{2};
    PlusMinusButton minusTwelveButton{3};
};
