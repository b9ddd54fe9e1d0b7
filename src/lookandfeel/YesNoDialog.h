#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** The content of the program's question windows (quit, a new preset, overwriting a file): the
    question, on one line or more, with a "No" and a "Yes" area. Yes (click or Return) calls onYes;
    either answer closes the dialog window. */
class YesNoDialog : public juce::Component, public juce::KeyListener
{
public:
    YesNoDialog(const juce::String& name, juce::StringArray questionLines);
    ~YesNoDialog() override;

    /** Shows the dialog in a modal window without a resizer, centred over a component, closed by
        Escape; true when the answer was "Yes". */
    static bool ask(std::unique_ptr<YesNoDialog> dialog, const juce::String& title,
                    juce::Component* centreAround);

    const juce::StringArray questionLines;

    std::function<void()> onYes;

    juce::Rectangle<float> yesArea;
    juce::Rectangle<float> noArea;
    bool yesHover = false;
    bool noHover = false;

    using juce::Component::keyPressed;
    bool keyPressed(const juce::KeyPress& key, juce::Component* originatingComponent) override;

    void mouseMove(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    void takeFocusWhenShowing();
    void updateHover(juce::Point<float> position);
    void closeDialogWindow();
    void drawAnswer(juce::Graphics& g, const juce::String& answer, juce::Rectangle<float> area,
                    bool hover) const;

    JUCE_DECLARE_WEAK_REFERENCEABLE(YesNoDialog)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(YesNoDialog)
};
