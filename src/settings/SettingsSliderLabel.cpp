/*
 * Shows a setting as text in a rounded box and turns into a text editor on a click. Label drives
 * the sequence: it asks for the editor, reports it shown, reports it about to go, and calls
 * textWasEdited if the text changed. The number then goes to onValueTyped, and the owner answers
 * with showValue.
 */
#include "settings/SettingsSliderLabel.h"

#include "lookandfeel/OstrelColour.h"

#include <cstdio>

namespace
{
constexpr juce::uint32 boxColour = 0xff424449;
constexpr float insetPx = 2.0f;
constexpr float cornerRatio = 0.15f;
constexpr float outlineRatio = 0.05f;
constexpr float textRatio = 0.62f;
} // namespace

SettingsSliderLabel::SettingsSliderLabel(juce::TextEditor::InputFilter& inputFilter, juce::LookAndFeel& look)
    : filter(inputFilter)
    , editorLook(look)
{
    setName("SettingsSliderLabel");
    // Edit on a single click, not on a double click, and keep the typed text when the focus is
    // lost.
    setEditable(true, false, false);
    setJustificationType(juce::Justification::centred);
    setMouseCursor(juce::MouseCursor::IBeamCursor);
}

juce::String SettingsSliderLabel::format(double value)
{
    char text[32];
    // The %g form switches to an exponent from 1000000 up (1e+06); even its longest results fit
    // well within 32 characters.
    std::snprintf(text, sizeof(text), "%g", value);
    return text;
}

void SettingsSliderLabel::showValue(double value)
{
    setText(format(value), juce::dontSendNotification);
}

juce::TextEditor* SettingsSliderLabel::createEditorComponent()
{
    auto* textEditor = juce::Label::createEditorComponent();
    textEditor->setLookAndFeel(&editorLook);
    // The false leaves ownership with the caller: the editor must not delete a filter that other
    // boxes use.
    textEditor->setInputFilter(&filter, false);
    textEditor->setJustification(juce::Justification::centred);
    // The same height as in paint, so the text keeps its size when editing starts.
    textEditor->setFont(OstrelColour::getInstance()->getFont(textRatio * (float)getHeight()));
    textEditor->setIndents(0, 0);
    return textEditor;
}

void SettingsSliderLabel::editorShown(juce::TextEditor* textEditor)
{
    // With everything selected, the first key typed replaces the old value.
    textEditor->selectAll();
    repaint();
}

void SettingsSliderLabel::editorAboutToBeHidden(juce::TextEditor* textEditor)
{
    // The editor goes with the box's look still set on it otherwise.
    textEditor->setLookAndFeel(nullptr);
    repaint();
}

void SettingsSliderLabel::textWasEdited()
{
    // Label has stored the new text by now, so getText returns what was typed.
    if (onValueTyped)
        onValueTyped(getText().getDoubleValue());
}

void SettingsSliderLabel::mouseEnter(const juce::MouseEvent& event)
{
    hovered = true;
    repaint();
    juce::Label::mouseEnter(event);
}

void SettingsSliderLabel::mouseExit(const juce::MouseEvent& event)
{
    hovered = false;
    repaint();
    juce::Label::mouseExit(event);
}

void SettingsSliderLabel::paint(juce::Graphics& g)
{
    auto& palette = *OstrelColour::getInstance();
    const bool editing = isBeingEdited();
    const auto h = (float)getHeight();
    // The inset leaves room for the outline, which is centred on the box's edge: 1.4 px thick at a
    // height of 28.
    const auto box = getLocalBounds().toFloat().reduced(insetPx);
    const float corner = cornerRatio * h;

    g.setColour(editing ? palette.highlight() : juce::Colour(boxColour));
    g.fillRoundedRectangle(box, corner);
    if (hovered || editing)
    {
        g.setColour(palette.highlight());
        g.drawRoundedRectangle(box, corner, outlineRatio * h);
    }
    // The editor, a child component, draws the text while it is open.
    if (editing)
        return;

    g.setColour(juce::Colours::white);
    g.setFont(palette.getFont(textRatio * h));
    g.drawText(getText(), getLocalBounds(), juce::Justification::centred, false);
}
