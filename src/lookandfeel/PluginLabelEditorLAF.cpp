/*
 * Paints a text editor as a rounded box with colours from the shared palette. The constructor
 * stores them in this look's colour table, the fill reads its colour back through the editor, and
 * the outline takes the highlight colour straight from the palette.
 */
#include "lookandfeel/PluginLabelEditorLAF.h"

#include "lookandfeel/OstrelColour.h"

PluginLabelEditorLAF::PluginLabelEditorLAF()
{
    auto& palette = *OstrelColour::getInstance();
    setColour(juce::TextEditor::textColourId, palette.text());
    setColour(juce::TextEditor::backgroundColourId, palette.rowBackground());
    setColour(juce::TextEditor::highlightColourId, palette.highlight().withAlpha(0.5f));
    setColour(juce::TextEditor::highlightedTextColourId, palette.text());
    setColour(juce::CaretComponent::caretColourId, palette.text());
}

void PluginLabelEditorLAF::fillTextEditorBackground(juce::Graphics& g, int width, int height,
                                                    juce::TextEditor& editor)
{
    // The one-pixel inset leaves room for the outline's outer half: a 60 by 22 editor gives a 58
    // by 20 box with corner radius 4.
    const auto box = juce::Rectangle<float>((float)width, (float)height).reduced(1.0f);
    g.setColour(editor.findColour(juce::TextEditor::backgroundColourId));
    g.fillRoundedRectangle(box, 0.2f * box.getHeight());
}

void PluginLabelEditorLAF::drawTextEditorOutline(juce::Graphics& g, int width, int height,
                                                 juce::TextEditor& editor)
{
    // Passing true also counts focus held by a child of the editor.
    if (!editor.hasKeyboardFocus(true))
        return;
    const auto box = juce::Rectangle<float>((float)width, (float)height).reduced(1.0f);
    g.setColour(OstrelColour::getInstance()->highlight());
    g.drawRoundedRectangle(box, 0.2f * box.getHeight(), 1.5f);
}
