/*
 * Strips a text editor down to white text, selection and caret. The colour table makes the
 * background and outlines transparent, and the two paint overrides draw nothing.
 */
#include "lookandfeel/TextEditorLAF.h"

TextEditorLAF::TextEditorLAF()
{
    setColour(juce::TextEditor::textColourId, juce::Colours::white);
    setColour(juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    setColour(juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    setColour(juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    setColour(juce::TextEditor::highlightColourId, juce::Colours::white.withAlpha(0.35f));
    setColour(juce::TextEditor::highlightedTextColourId, juce::Colours::white);
    setColour(juce::CaretComponent::caretColourId, juce::Colours::white);
}

// Left empty on purpose: the inherited version would paint a background over whatever lies beneath
// the editor.
void TextEditorLAF::fillTextEditorBackground(juce::Graphics&, int, int, juce::TextEditor&) {}

void TextEditorLAF::drawTextEditorOutline(juce::Graphics&, int, int, juce::TextEditor&) {}
