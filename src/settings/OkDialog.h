#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** What the loopback warning and the input error have in common: a message with one OK button
    that lights under the mouse; OK (click or Return) closes the dialog window. The content takes
    the keyboard focus as soon as it is on screen. */
class OkDialog : public juce::Component, public juce::KeyListener
{
public:
    /** The subclass sets the size, so that its own layout runs. */
    explicit OkDialog(const juce::String& name);
    ~OkDialog() override;

    /** Shows the content in a modal dialog window without a resizer, centred around a component,
        closed by Escape; the window deletes itself and the content when it closes. */
    static void launch(OkDialog* content, const juce::String& title, juce::Colour background,
                       juce::Component& centreAround);

    juce::Rectangle<float> okArea;
    bool okHover = false;

    using juce::Component::keyPressed;
    bool keyPressed(const juce::KeyPress& key, juce::Component* originatingComponent) override;
    void mouseMove(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;

protected:
    void closeDialogWindow();

private:
    void takeFocusWhenShowing();

    JUCE_DECLARE_WEAK_REFERENCEABLE(OkDialog)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(OkDialog)
};
