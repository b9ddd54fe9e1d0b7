#include "plugins/OnLoadRow.h"

#include "lookandfeel/OstrelColour.h"

namespace
{
// Widths as proportions of the row's width, left to right; the name field takes the rest.
constexpr float captionW = 0.245f;
constexpr float noteW = 0.085f;
constexpr float ccW = 0.065f;
constexpr float noteBoxW = 0.115f;
constexpr float velocityCaptionW = 0.105f;
constexpr float velocityBoxW = 0.095f;
constexpr float gapW = 0.011f;
constexpr float captionFontRatio = 0.5f;
} // namespace

OnLoadRow::OnLoadRow(int rowIndex, RowEnableButtonLAF& enableLook, SwitchButtonLAF& switchLook,
                     GeneralComboboxLAF& boxLook)
    : index(rowIndex)
{
    setName(juce::String(index) + "_OnLoadRow");

    enableButton.setName(juce::String(index) + "_EnableButton");
    enableButton.setLookAndFeel(&enableLook);
    enableButton.onClick = [this] { enableClicked(); };
    addAndMakeVisible(enableButton);

    noteButton.setLookAndFeel(&switchLook);
    ccButton.setLookAndFeel(&switchLook);
    noteButton.setToggleState(true, juce::dontSendNotification);
    noteButton.onClick = [this] { setControllerMode(false); };
    ccButton.onClick = [this] { setControllerMode(true); };
    addAndMakeVisible(noteButton);
    addAndMakeVisible(ccButton);

    noteBox.setName("NoteBox");
    noteBox.setLookAndFeel(&boxLook);
    noteBox.showNotes();
    noteBox.onChange = [this]
    {
        if (noteBox.getSelectedItemIndex() >= 0)
            storedNoteIndex = noteBox.getSelectedItemIndex();
    };
    velocityBox.setName("VelocityBox");
    velocityBox.setLookAndFeel(&boxLook);
    velocityBox.showNumbers();
    addAndMakeVisible(noteBox);
    addAndMakeVisible(velocityBox);

    addAndMakeVisible(nameField);
    enableClicked();
}

void OnLoadRow::enableClicked()
{
    const bool on = enableButton.getToggleState();
    for (juce::Component* child :
         std::initializer_list<juce::Component*>{&noteButton, &ccButton, &noteBox, &velocityBox, &nameField})
        child->setEnabled(on);
    repaint();
}

void OnLoadRow::setControllerMode(bool controllerMode)
{
    noteButton.setToggleState(!controllerMode, juce::dontSendNotification);
    ccButton.setToggleState(controllerMode, juce::dontSendNotification);

    // The position stays, not the value: "C3" becomes controller 49.
    const int position = noteBox.getSelectedItemIndex();
    if (controllerMode)
        noteBox.showNumbers();
    else
        noteBox.showNotes();
    noteBox.setSelectedItemIndex(position, juce::sendNotificationAsync);

    resized();
    repaint();
}

int OnLoadRow::getNotePosition() const
{
    const int selected = noteBox.getSelectedItemIndex();
    return selected >= 0 ? selected : storedNoteIndex;
}

void OnLoadRow::appendParams(ParamList& params) const
{
    const auto prefix = "Row_" + juce::String(index) + "_";
    params.add(prefix + "State", enableButton.getToggleState() ? "1" : "0");
    params.add(prefix + "NameCcBoxSel", ccButton.getToggleState() ? "1" : "0");
    params.add(prefix + "NoteBoxSel", juce::String(getNotePosition()));
    params.add(prefix + "VeloBoxSel", juce::String(velocityBox.getSelectedItemIndex()));
    params.add(prefix + "Name", nameField.getText());
}

void OnLoadRow::takeParams(ParamList& params)
{
    // Switching with a click notification runs the same rules as the user's click.
    enableButton.setToggleState(params.take().value.getIntValue() != 0, juce::sendNotificationSync);
    (params.take().value.getIntValue() != 0 ? ccButton : noteButton)
        .setToggleState(true, juce::sendNotificationSync);

    storedNoteIndex = params.take().value.getIntValue();
    noteBox.setSelectedItemIndex(storedNoteIndex, juce::sendNotificationAsync);
    velocityBox.setSelectedItemIndex(params.take().value.getIntValue(), juce::sendNotificationAsync);
    nameField.setText(params.take().value, juce::dontSendNotification);
}

std::optional<juce::MidiMessage> OnLoadRow::getTriggerMessage() const
{
    if (!enableButton.getToggleState())
        return std::nullopt;

    const int p = getNotePosition();
    const int q = velocityBox.getSelectedItemIndex();
    if (p < 0 || q < 0)
        return std::nullopt;

    if (ccButton.getToggleState())
        return juce::MidiMessage::controllerEvent(1, (p + 1) & 0x7f, (q + 1) & 0x7f);
    return juce::MidiMessage::noteOn(1, (p + NoteNameBox::lowestNote) & 0x7f, (juce::uint8)(q + 1));
}

void OnLoadRow::resized()
{
    const auto w = (float)getWidth();
    auto row = getLocalBounds();
    auto take = [&row, w](float proportion) { return row.removeFromLeft(juce::roundToInt(proportion * w)); };
    auto gap = [&] { take(gapW); };

    enableButton.setBounds(row.removeFromLeft(row.getHeight()));
    gap();
    captionArea = take(captionW);
    gap();
    noteButton.setBounds(take(noteW));
    ccButton.setBounds(take(ccW));
    gap();
    noteBox.setBounds(take(noteBoxW));
    velocityCaptionArea = take(velocityCaptionW).withTrimmedRight(juce::roundToInt(0.5f * gapW * w));
    gap();
    velocityBox.setBounds(take(velocityBoxW));
    gap();
    nameField.setBounds(row);
}

void OnLoadRow::paint(juce::Graphics& g)
{
    auto& palette = *OstrelColour::getInstance();
    const bool on = enableButton.getToggleState();
    const auto font = palette.getFont(captionFontRatio * (float)getHeight());

    g.setFont(font);
    g.setColour(juce::Colours::white.withAlpha(on ? 1.0f : 0.5f));
    g.drawFittedText("Trigger on preset load", captionArea, juce::Justification::centredLeft, 1, 0.8f);

    g.setColour(on ? palette.text() : palette.textDim().withMultipliedAlpha(0.6f));
    g.drawFittedText(ccButton.getToggleState() ? "Value" : "Velocity", velocityCaptionArea,
                     juce::Justification::centredRight, 1, 0.8f);
}
