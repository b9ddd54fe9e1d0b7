/*
 * Draws a toggle button as a rounded box with an icon and caption centred in it. drawToggleButton
 * chooses the fill, outline and ink from the button's state, then passes the ink to
 * drawIconAndCaption, which does the layout. Subclasses can call that second step with a shape and
 * colours of their own.
 */
#include "lookandfeel/MenuButtonLAF.h"

#include "lookandfeel/DimmedWhenDisabled.h"
#include "lookandfeel/OstrelColour.h"

namespace
{
// Proportions of the button's height.
constexpr float cornerRatio = 0.3f;
constexpr float iconRatio = 0.56f;
constexpr float captionRatio = 0.42f;
constexpr float gapRatio = 0.22f;
} // namespace

MenuButtonLAF::MenuButtonLAF(const char* svgData, int svgSize, juce::Colour onFillColour,
                             juce::Colour onInkColour)
    : icon(svgData, svgSize)
    , onFill(onFillColour)
    , onInk(onInkColour)
{
}

void MenuButtonLAF::drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool highlighted,
                                     bool down)
{
    // Clears highlighted and down for a disabled button, so it must come before either is read.
    const DimmedWhenDisabled dimmed(g, button, highlighted, down);
    auto& palette = *OstrelColour::getInstance();
    const auto box = button.getLocalBounds().toFloat().reduced(1.0f);
    const float corner = cornerRatio * box.getHeight();

    juce::Colour ink;
    if (button.getToggleState())
    {
        // A pressed button is usually also under the mouse, so the press is tested first.
        g.setColour(down ? onFill.darker(0.2f) : highlighted ? onFill.brighter(0.1f) : onFill);
        g.fillRoundedRectangle(box, corner);
        ink = onInk;
    }
    else
    {
        if (highlighted || down)
        {
            g.setColour(palette.pagePill().withAlpha(down ? 0.9f : 0.55f));
            g.fillRoundedRectangle(box, corner);
        }
        g.setColour(palette.pagePill());
        // The stroke is centred on its path and reaches 0.25 pixels beyond the box, which stays
        // within the one-pixel margin left around it.
        g.drawRoundedRectangle(box.reduced(0.5f), corner, 1.5f);
        ink = highlighted ? palette.text() : palette.textDim();
    }

    drawIconAndCaption(g, button, box, ink, true);
}

void MenuButtonLAF::drawIconAndCaption(juce::Graphics& g, const juce::Button& button,
                                       juce::Rectangle<float> area, juce::Colour ink, bool withCaption) const
{
    const float height = area.getHeight();
    const float iconSize = iconRatio * height;
    if (!withCaption)
    {
        // The icon is sized from the height alone, so it stays square in a wide area.
        icon.draw(g, area.withSizeKeepingCentre(iconSize, iconSize), ink);
        return;
    }

    const auto font = OstrelColour::getInstance()->getFont(captionRatio * height, true);
    const auto caption = button.getButtonText();
    const float gap = gapRatio * height;
    // Measured with the same font that draws the caption below; another font would put the pair
    // off centre.
    const float captionWidth = font.getStringWidthFloat(caption);
    // In an area 50 high the icon takes 28 and the gap 11. A caption 61 wide makes the row 100, so
    // it starts 50 left of the centre and the caption 39 after that.
    const float left = area.getCentreX() - 0.5f * (iconSize + gap + captionWidth);

    icon.draw(g, {left, area.getCentreY() - 0.5f * iconSize, iconSize, iconSize}, ink);
    g.setColour(ink);
    g.setFont(font);
    // The two extra pixels keep rounding from cutting into the last letter.
    g.drawText(caption,
               juce::Rectangle<float>(left + iconSize + gap, area.getY(), captionWidth + 2.0f, height),
               juce::Justification::centredLeft, false);
}
