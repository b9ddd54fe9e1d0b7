/*
 * Replaces the label's usual painting with a rounded field and gives its text editor matching
 * colours. While the editor is open, only the field is painted here and the editor shows the text.
 * Both take the font size and the left indent from the component's height, so the two views of the
 * text correspond.
 */
#include "plugins/CustomNameLabel.h"

#include "lookandfeel/OstrelColour.h"

namespace
{
constexpr float fontRatio = 0.55f;
} // namespace

CustomNameLabel::CustomNameLabel()
{
    // The last flag makes a loss of focus keep the typed text instead of discarding it.
    setEditable(true, false, false);
    setText("(Name)", juce::dontSendNotification);
    setJustificationType(juce::Justification::centredLeft);
    setMinimumHorizontalScale(0.8f);
}

void CustomNameLabel::paint(juce::Graphics& g)
{
    auto& palette = *OstrelColour::getInstance();
    const auto box = getLocalBounds().toFloat().reduced(1.0f);
    const bool enabled = isEnabled();
    g.setColour(palette.rowBackground().withMultipliedAlpha(enabled ? 1.0f : 0.5f));
    g.fillRoundedRectangle(box, 0.2f * box.getHeight());

    if (isBeingEdited())
        return;

    g.setColour(enabled ? palette.text() : palette.textDim().withMultipliedAlpha(0.6f));
    g.setFont(palette.getFont(fontRatio * (float)getHeight()));
    // At a height of 20 the text is 11 pixels high and has 5 pixels free on each side.
    g.drawFittedText(getText(), getLocalBounds().reduced(juce::roundToInt(0.25f * (float)getHeight()), 0),
                     juce::Justification::centredLeft, 1, 0.8f);
}

juce::TextEditor* CustomNameLabel::createEditorComponent()
{
    auto& palette = *OstrelColour::getInstance();
    auto* textEditor = juce::Label::createEditorComponent();
    // The label puts its text in after this method returns, so the colours and font set here apply
    // to it.
    textEditor->setColour(juce::TextEditor::backgroundColourId, palette.rowBackground());
    textEditor->setColour(juce::TextEditor::textColourId, palette.text());
    textEditor->setColour(juce::TextEditor::highlightColourId, palette.highlight().withAlpha(0.5f));
    textEditor->setColour(juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    textEditor->setColour(juce::TextEditor::focusedOutlineColourId, palette.highlight());
    textEditor->setColour(juce::CaretComponent::caretColourId, palette.text());
    textEditor->setFont(palette.getFont(fontRatio * (float)getHeight()));
    textEditor->setIndents(juce::roundToInt(0.25f * (float)getHeight()), 0);
    return textEditor;
}
