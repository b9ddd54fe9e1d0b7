/*
 * Draws a page button as a segment set in from its bounds, reusing the icon, the layout and the on
 * colours of MenuButtonLAF. Unlike the base look it draws no outline while off, so only the ink
 * shows until the mouse arrives.
 */
#include "lookandfeel/PageButtonLAF.h"

#include "lookandfeel/DimmedWhenDisabled.h"
#include "lookandfeel/OstrelColour.h"

namespace
{
// Proportions of the button's height: the segment sits inside the pill with this margin, and
// its corner follows the pill's.
constexpr float insetRatio = 0.09f;
constexpr float cornerRatio = 0.28f;
} // namespace

PageButtonLAF::PageButtonLAF(const char* svgData, int svgSize)
    : MenuButtonLAF(svgData, svgSize, OstrelColour::getInstance()->highlight(),
                    OstrelColour::getInstance()->text())
{
}

void PageButtonLAF::drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool highlighted,
                                     bool down)
{
    // Has to precede the reads of highlighted and down, which it clears for a disabled button.
    const DimmedWhenDisabled dimmed(g, button, highlighted, down);
    auto& palette = *OstrelColour::getInstance();
    const auto bounds = button.getLocalBounds().toFloat();
    // The margin is the same on all four sides: a button 50 high gets 4.5, which leaves a segment
    // 41 high with a corner of about 11.5.
    const auto segment = bounds.reduced(insetRatio * bounds.getHeight());
    const float corner = cornerRatio * segment.getHeight();

    juce::Colour ink;
    if (button.getToggleState())
    {
        // Hover and press are ignored while the button is on.
        g.setColour(onFill);
        g.fillRoundedRectangle(segment, corner);
        ink = onInk;
    }
    else
    {
        if (highlighted || down)
        {
            // The translucent dark fill lets what lies behind show through, and a press covers
            // more of it than a hover.
            g.setColour(palette.background().withAlpha(down ? 0.6f : 0.35f));
            g.fillRoundedRectangle(segment, corner);
        }
        ink = highlighted ? palette.text() : palette.text().withAlpha(0.6f);
    }

    drawIconAndCaption(g, button, segment, ink, true);
}
