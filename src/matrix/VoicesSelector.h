#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** The eight buttons "1" to "8" that choose how many voices are active: the count is the number
    of leading buttons that are on, so the lit buttons always form a prefix. */
class VoicesSelector : public juce::Component
{
public:
    static constexpr int numButtons = 8;

    VoicesSelector();
    ~VoicesSelector() override;

    /** The index of the first button that is off; 8 when all are on. */
    int getNumVoices() const;

    /** Lights exactly the first n buttons, without button notifications. */
    void showNumVoices(int n);

    juce::ToggleButton& getButton(int index) { return *buttons[index]; }

    /** The count a click asks for, after the selector rule; set by the matrix. */
    std::function<void(int)> onVoicesSelected;

    void paint(juce::Graphics&) override {}
    void resized() override;

private:
    void buttonClicked(int index);

    std::unique_ptr<juce::LookAndFeel> look;
    juce::OwnedArray<juce::ToggleButton> buttons;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VoicesSelector)
};
