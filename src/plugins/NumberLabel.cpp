#include "plugins/NumberLabel.h"

NumberLabel::NumberLabel(juce::String allowed, int maximumLength, juce::LookAndFeel& look)
    : allowedCharacters(std::move(allowed))
    , maxLength(maximumLength)
    , editorLook(look)
{
    setEditable(true, false, false);
    setJustificationType(juce::Justification::centred);
}

NumberLabel::~NumberLabel()
{
    // The open editor uses a look that its owner may destroy before the framework's Label part.
    hideEditor(true);
}

juce::TextEditor* NumberLabel::createEditorComponent()
{
    auto* textEditor = juce::Label::createEditorComponent();
    // The look first: the editor takes its text colour when the label's text is put in.
    textEditor->setLookAndFeel(&editorLook);
    textEditor->setInputRestrictions(maxLength, allowedCharacters);
    textEditor->setJustification(getJustificationType());
    return textEditor;
}
