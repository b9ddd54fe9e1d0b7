#pragma once

#include "engine/OnLoadProcessor.h"
#include "lookandfeel/GeneralComboboxLAF.h"
#include "lookandfeel/RowEnableButtonLAF.h"
#include "lookandfeel/SwitchButtonLAF.h"
#include "plugins/CustomNameLabel.h"
#include "plugins/NoteNameBox.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** One of a Trigger's eight rows in its editor: the enable switch, "Note" or "CC", the note or
    controller, its velocity or value, and the user's name for the row. */
class OnLoadRow : public juce::Component
{
public:
    /** The looks belong to the Trigger's editor and outlive the row. */
    OnLoadRow(OnLoadProcessor& processor, int index, RowEnableButtonLAF& enableLook,
              SwitchButtonLAF& switchLook, GeneralComboboxLAF& boxLook);

    const int index;

    /** Brings the controls in line with the processor's row, without notifications. */
    void showRow();

    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    OnLoadProcessor& processor;

    juce::ToggleButton enableButton;
    juce::ToggleButton noteButton{"Note"};
    juce::ToggleButton ccButton{"CC"};
    NoteNameBox noteBox;
    NoteNameBox velocityBox;
    CustomNameLabel nameField;

    juce::Rectangle<int> captionArea;
    juce::Rectangle<int> velocityCaptionArea;
};
