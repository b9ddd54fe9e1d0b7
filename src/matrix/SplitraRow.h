#pragma once

#include "matrix/SplitraButton.h"

/** One output row's voice buttons: voice 1 on the right, voice 8 on the left. */
class SplitraRow : public juce::Component
{
public:
    static constexpr int numVoiceButtons = 8;

    explicit SplitraRow(int rowIndex);

    const int rowIndex;

    /** The button of a voice index 0 to 7. */
    SplitraButton& getButton(int voiceIndex) { return *buttons[voiceIndex]; }
    const SplitraButton& getButton(int voiceIndex) const { return *buttons[voiceIndex]; }

    /** Set by the matrix; every button of the row reports through them. */
    std::function<void(SplitraButton&)> onButtonClicked;
    std::function<void(int)> onButtonDragged;
    std::function<void()> onButtonDragReleased;
    std::function<void()> onButtonClickReleased;

    void paint(juce::Graphics&) override {}
    void resized() override;

private:
    juce::OwnedArray<SplitraButton> buttons;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SplitraRow)
};
