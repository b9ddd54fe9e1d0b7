#include "matrix/VoicesSelector.h"

#include "lookandfeel/VoicesSelectorLAF.h"

namespace
{
constexpr float widthPerHeight = 1.29f;
}

VoicesSelector::VoicesSelector()
    : look(std::make_unique<VoicesSelectorLAF>())
{
    for (int i = 0; i < numButtons; ++i)
    {
        auto* button = buttons.add(new juce::ToggleButton(juce::String(i + 1)));
        button->setClickingTogglesState(true);
        button->setWantsKeyboardFocus(false);
        button->setLookAndFeel(look.get());
        button->onClick = [this, i] { buttonClicked(i); };
        addAndMakeVisible(button);
    }
    buttons[0]->setToggleState(true, juce::dontSendNotification);
}

VoicesSelector::~VoicesSelector()
{
    for (auto* button : buttons)
        button->setLookAndFeel(nullptr);
}

int VoicesSelector::getNumVoices() const
{
    for (int i = 0; i < numButtons; ++i)
        if (!buttons[i]->getToggleState())
            return i;
    return numButtons;
}

void VoicesSelector::showNumVoices(int n)
{
    for (int i = 0; i < numButtons; ++i)
        buttons[i]->setToggleState(i < n, juce::dontSendNotification);
}

void VoicesSelector::buttonClicked(int index)
{
    // The framework has already toggled the button. Clicking a lit button below the highest
    // cuts the count down to it; clicking the highest removes it; an unlit one lights all up to
    // it; "1" always gives one voice (no click leaves the matrix without voices).
    int n = index + 1;
    const bool nowOff = !buttons[index]->getToggleState();
    if (n > 1 && nowOff && index + 1 < numButtons && buttons[index + 1]->getToggleState())
        buttons[index]->setToggleState(true, juce::dontSendNotification);
    else if (nowOff && n > 1)
        --n;

    if (onVoicesSelected)
        onVoicesSelected(n);
}

void VoicesSelector::resized()
{
    const float slot = (float)getWidth() / (float)numButtons;
    const float height = juce::jmin((float)getHeight(), slot / widthPerHeight);
    const float width = widthPerHeight * height;
    for (int i = 0; i < numButtons; ++i)
    {
        // "1" is the rightmost, under voice 1.
        const float centreX = ((float)(numButtons - 1 - i) + 0.5f) * slot;
        buttons[i]->setBounds(juce::Rectangle<float>(width, height)
                                  .withCentre({centreX, 0.5f * (float)getHeight()})
                                  .getSmallestIntegerContainer());
    }
}
