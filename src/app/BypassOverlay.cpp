#include "app/BypassOverlay.h"

#include "BinaryData.h"
#include "lookandfeel/OstrelColour.h"

namespace
{
// Sizes as parts of the shorter side, bounded so the sign stays a sign on large windows.
constexpr float iconRatio = 0.16f;
constexpr float maxIconSize = 96.0f;
constexpr float captionRatio = 0.4f;
constexpr float frameThickness = 2.0f;
} // namespace

BypassOverlay::BypassOverlay()
    : icon(BinaryData::Bypass_svg, BinaryData::Bypass_svgSize)
{
    setName("BypassOverlay");
}

void BypassOverlay::paint(juce::Graphics& g)
{
    auto& palette = *OstrelColour::getInstance();
    const auto bounds = getLocalBounds().toFloat();
    g.fillAll(palette.overlay());

    const auto accent = isMouseOver() ? palette.bypassOn().brighter(0.2f) : palette.bypassOn();
    g.setColour(accent.withAlpha(0.6f));
    g.drawRect(bounds, frameThickness);

    const float iconSize =
        juce::jmin(maxIconSize, iconRatio * juce::jmin(bounds.getWidth(), bounds.getHeight()));
    const float captionHeight = captionRatio * iconSize;
    const float top = bounds.getCentreY() - 0.5f * (iconSize + captionHeight);
    icon.draw(g, {bounds.getCentreX() - 0.5f * iconSize, top, iconSize, iconSize}, accent);

    g.setColour(accent);
    g.setFont(palette.getFont(captionHeight, true));
    g.drawText("BYPASS",
               juce::Rectangle<float>(bounds.getX(), top + iconSize, bounds.getWidth(), captionHeight),
               juce::Justification::centred, false);
}
