/*
 * Ties one row of the processor to its controls in both directions. A change by the user goes from
 * the control's callback straight to the processor; showRow() carries the row's state back without
 * notifications, so it cannot set those callbacks off. The row's mode decides which list the first
 * box holds and how the second is captioned. The two captions are painted, not child components,
 * so resized() stores their areas for paint().
 */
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

OnLoadRow::OnLoadRow(OnLoadProcessor& p, int rowIndex, RowEnableButtonLAF& enableLook,
                     SwitchButtonLAF& switchLook, GeneralComboboxLAF& boxLook)
    : index(rowIndex)
    , processor(p)
{
    setName(juce::String(index) + "_OnLoadRow");

    enableButton.setName(juce::String(index) + "_EnableButton");
    enableButton.setLookAndFeel(&enableLook);
    enableButton.onClick = [this] { processor.setRowEnabled(index, enableButton.getToggleState()); };
    addAndMakeVisible(enableButton);

    // A click on the lit switch leaves it lit: the switches always show the row's mode.
    noteButton.setLookAndFeel(&switchLook);
    ccButton.setLookAndFeel(&switchLook);
    noteButton.onClick = [this]
    {
        processor.setRowControllerMode(index, false);
        showRow();
    };
    ccButton.onClick = [this]
    {
        processor.setRowControllerMode(index, true);
        showRow();
    };
    addAndMakeVisible(noteButton);
    addAndMakeVisible(ccButton);

    noteBox.setName("NoteBox");
    noteBox.setLookAndFeel(&boxLook);
    // The position in the list is passed on, not the item's id, so one call serves both notes and
    // controllers.
    noteBox.onChange = [this] { processor.selectRowNote(index, noteBox.getSelectedItemIndex()); };
    velocityBox.setName("VelocityBox");
    velocityBox.setLookAndFeel(&boxLook);
    // This list is the same in both modes, so it is filled once here and showRow() only selects in
    // it.
    velocityBox.showNumbers();
    velocityBox.onChange = [this] { processor.selectRowVelocity(index, velocityBox.getSelectedItemIndex()); };
    addAndMakeVisible(noteBox);
    addAndMakeVisible(velocityBox);

    nameField.onTextChange = [this] { processor.setRowName(index, nameField.getText()); };
    addAndMakeVisible(nameField);

    showRow();
}

void OnLoadRow::showRow()
{
    const auto& row = processor.getRow(index);
    enableButton.setToggleState(row.enabled, juce::dontSendNotification);
    noteButton.setToggleState(!row.controllerMode, juce::dontSendNotification);
    ccButton.setToggleState(row.controllerMode, juce::dontSendNotification);

    const int listSize = OnLoadProcessor::listSize(row.controllerMode);
    // The item count tells which list is in the box: 97 notes or 127 numbers. A new box has none
    // and is filled by the first call; later refreshes rebuild the list only when the mode has
    // changed.
    if (noteBox.getNumItems() != listSize)
    {
        if (row.controllerMode)
            noteBox.showNumbers();
        else
            noteBox.showNotes();
    }
    // Must follow the refill, which drops the selection and decides what a position means.
    noteBox.setSelectedItemIndex(row.notePosition, juce::dontSendNotification);
    velocityBox.setSelectedItemIndex(row.velocityPosition, juce::dontSendNotification);
    nameField.setText(row.name, juce::dontSendNotification);

    // The enable switch is left out, so that a disabled row can be switched on again.
    for (juce::Component* child :
         std::initializer_list<juce::Component*>{&noteButton, &ccButton, &noteBox, &velocityBox, &nameField})
        child->setEnabled(row.enabled);
    resized();
    repaint();
}

void OnLoadRow::resized()
{
    const auto w = (float)getWidth();
    auto row = getLocalBounds();
    // Shares are of the full width, not of what remains, and each call cuts its piece off the
    // left, so the order of calls is the order on screen.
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
    // The extra half gap keeps the right-aligned caption off the box that follows.
    velocityCaptionArea = take(velocityCaptionW).withTrimmedRight(juce::roundToInt(0.5f * gapW * w));
    gap();
    velocityBox.setBounds(take(velocityBoxW));
    gap();
    // For a row of 800 × 40 the switch takes 40, the five gaps 45 and the other parts 568, which
    // leaves 147 for the name.
    nameField.setBounds(row);
}

void OnLoadRow::paint(juce::Graphics& g)
{
    auto& palette = *OstrelColour::getInstance();
    const auto& row = processor.getRow(index);
    const bool on = row.enabled;
    const auto font = palette.getFont(captionFontRatio * (float)getHeight());

    g.setFont(font);
    // Disabling the child controls does not reach the painted captions, so they are dimmed here.
    g.setColour(juce::Colours::white.withAlpha(on ? 1.0f : 0.5f));
    g.drawFittedText("Trigger on preset load", captionArea, juce::Justification::centredLeft, 1, 0.8f);

    g.setColour(on ? palette.text() : palette.textDim().withMultipliedAlpha(0.6f));
    g.drawFittedText(row.controllerMode ? "Value" : "Velocity", velocityCaptionArea,
                     juce::Justification::centredRight, 1, 0.8f);
}
