#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** An editable text field for a number, edited with a single click: its editor accepts only the
    allowed characters, up to a maximum length, and takes the editor look it is given. */
class NumberLabel : public juce::Label
{
public:
    /** The editor accepts only allowedCharacters, at most maxLength of them, and takes editorLook. */
    NumberLabel(juce::String allowedCharacters, int maxLength, juce::LookAndFeel& editorLook);
    ~NumberLabel() override;

protected:
    juce::TextEditor* createEditorComponent() override;

private:
    const juce::String allowedCharacters;
    const int maxLength;
    juce::LookAndFeel& editorLook;
};
