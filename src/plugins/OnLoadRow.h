#pragma once

#include "lookandfeel/GeneralComboboxLAF.h"
#include "lookandfeel/RowEnableButtonLAF.h"
#include "lookandfeel/SwitchButtonLAF.h"
#include "plugins/CustomNameLabel.h"
#include "plugins/NoteNameBox.h"
#include "plugins/ParamList.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

/** One of a Trigger's eight rows: when enabled, a note (with its velocity) or a controller (with
    its value) sent each time a preset with the Trigger loads. */
class OnLoadRow : public juce::Component
{
public:
    /** The looks belong to the Trigger and outlive the row. */
    OnLoadRow(int index, RowEnableButtonLAF& enableLook, SwitchButtonLAF& switchLook,
              GeneralComboboxLAF& boxLook);

    const int index;

    /** Appends the row's five pairs. */
    void appendParams(ParamList& params) const;
    /** Takes the row's five pairs. */
    void takeParams(ParamList& params);

    /** The note-on or controller message the row sends, or none when it is off or incomplete. */
    std::optional<juce::MidiMessage> getTriggerMessage() const;

    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    void enableClicked();
    void setControllerMode(bool controllerMode);
    int getNotePosition() const;

    juce::ToggleButton enableButton;
    juce::ToggleButton noteButton{"Note"};
    juce::ToggleButton ccButton{"CC"};
    NoteNameBox noteBox;
    NoteNameBox velocityBox;
    CustomNameLabel nameField;
    /** The last position chosen in the note or controller box; -1 before any. */
    int storedNoteIndex = -1;

    juce::Rectangle<int> captionArea;
    juce::Rectangle<int> velocityCaptionArea;
};
