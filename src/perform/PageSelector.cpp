/*
 * Draws the row of page dots and holds the selected page. Clicks and outside callers meet in
 * setPage, which reports a change through onPageSelected and then sets the state of every dot.
 */
#include "perform/PageSelector.h"

namespace
{
constexpr float dotInsetRatio = 0.2f;
constexpr float buttonMarginRatio = 0.15f;
} // namespace

PageSelectButton::PageSelectButton(int page)
    : juce::ToggleButton(juce::String(page))
{
    setName("PageSelectButton");
    setWantsKeyboardFocus(false);
}

void PageSelectButton::paintButton(juce::Graphics& g, bool, bool)
{
    // The dot is a centred circle: a 20 by 20 button insets it by 4 on each side, which leaves a
    // diameter of 12.
    const auto bounds = getLocalBounds().toFloat();
    const auto dot = bounds
                         .withSizeKeepingCentre(juce::jmin(bounds.getWidth(), bounds.getHeight()),
                                                juce::jmin(bounds.getWidth(), bounds.getHeight()))
                         .reduced(dotInsetRatio * bounds.getWidth());
    g.setColour(juce::Colours::white.withAlpha(0.8f));
    if (getToggleState())
        g.fillEllipse(dot);
    else
        g.drawEllipse(dot.reduced(0.5f), 1.0f);
}

PageSelector::PageSelector()
{
    setName("PageSelector");
    for (int page = 0; page < numPages; ++page)
    {
        auto* button = buttons.add(new PageSelectButton(page));
        // A click on the dot already lit must leave it lit, so the state is left to setPage.
        button->setClickingTogglesState(false);
        button->onClick = [this, page] { setPage(page); };
        addAndMakeVisible(button);
    }
}

void PageSelector::setPage(int page)
{
    if (page < 0 || page >= numPages)
        return;
    // currentPage starts at -1, so the first valid call is reported even for page 0.
    if (page != currentPage)
    {
        currentPage = page;
        if (onPageSelected)
            onPageSelected(page);
    }
    for (int i = 0; i < numPages; ++i)
        buttons[i]->setToggleState(i == page, juce::dontSendNotification);
}

void PageSelector::resized()
{
    // A 100 by 20 row gives cells of 20 by 20 and, after a margin of 3, buttons of 14 by 14.
    const float width = (float)getWidth() / numPages;
    const float margin = buttonMarginRatio * (float)getHeight();
    for (int i = 0; i < numPages; ++i)
        buttons[i]->setBounds(juce::Rectangle<float>(i * width, 0.0f, width, (float)getHeight())
                                  .reduced(margin)
                                  .toNearestInt());
}
