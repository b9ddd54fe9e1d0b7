#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

/** An editable text field whose number the engine's threads read: the text's integer and decimal
    values are copied into atomics at every change of the text, typed or set from code, so the
    engine never touches the widget. */
class NumberLabel : public juce::Label
{
public:
    /** The editor accepts only allowedCharacters, at most maxLength of them, and takes editorLook. */
    NumberLabel(juce::String allowedCharacters, int maxLength, juce::LookAndFeel& editorLook);
    ~NumberLabel() override;

    /** The leading whole number with optional sign; 0 when there is none. Any thread. */
    int getIntValue() const noexcept { return intValue.load(std::memory_order_relaxed); }
    /** The text read as a decimal number; 0 when there is none. Any thread. */
    double getDecimalValue() const noexcept { return decimalValue.load(std::memory_order_relaxed); }
    /** Any thread. */
    bool isTextEmpty() const noexcept { return textEmpty.load(std::memory_order_relaxed); }

protected:
    void textWasChanged() override;
    juce::TextEditor* createEditorComponent() override;

private:
    const juce::String allowedCharacters;
    const int maxLength;
    juce::LookAndFeel& editorLook;

    std::atomic<int> intValue{0};
    std::atomic<double> decimalValue{0.0};
    std::atomic<bool> textEmpty{true};
};
