#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The value box beside a settings slider: shows the value in the general number form (0.35, 25,
    1000, 1.21) and opens an editor on a single click. What the player typed is reported when the
    editor closes; the owner then shows what the setting made of it. */
class SettingsSliderLabel : public juce::Label
{
public:
    /** The filter and the look are shared by every box and must outlive it. */
    SettingsSliderLabel(juce::TextEditor::InputFilter& inputFilter, juce::LookAndFeel& editorLook);

    /** The typed text read as a decimal number (a text that is not one reads as 0). */
    std::function<void(double)> onValueTyped;

    void showValue(double value);
    /** Up to 6 significant digits, without trailing zeros. */
    static juce::String format(double value);

    void paint(juce::Graphics& g) override;
    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;

protected:
    juce::TextEditor* createEditorComponent() override;
    void editorShown(juce::TextEditor* editor) override;
    void editorAboutToBeHidden(juce::TextEditor* editor) override;
    void textWasEdited() override;

private:
    juce::TextEditor::InputFilter& filter;
    juce::LookAndFeel& editorLook;
    bool hovered = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SettingsSliderLabel)
};
