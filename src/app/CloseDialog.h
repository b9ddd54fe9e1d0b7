#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The content of the "Quit Marvolanto?" dialog window: the question with a "No" and a "Yes"
    area. Yes (click or Return) calls onYes; either answer closes the dialog window. */
class CloseDialog : public juce::Component, public juce::KeyListener
{
public:
    CloseDialog();
    ~CloseDialog() override;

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

    JUCE_DECLARE_WEAK_REFERENCEABLE(CloseDialog)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CloseDialog)
};
