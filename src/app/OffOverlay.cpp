#include "app/OffOverlay.h"

#include "BinaryData.h"
#include "lookandfeel/OstrelColour.h"

namespace
{
// Sizes as parts of the shorter side, bounded so the sign stays a sign on large windows.
constexpr float ringRatio = 0.22f;
constexpr float maxRingSize = 140.0f;
constexpr float iconInRing = 0.55f;
constexpr float ringThicknessRatio = 0.035f;
} // namespace

OffOverlay::OffOverlay()
    : icon(BinaryData::Power_svg, BinaryData::Power_svgSize)
{
    setName("OffOverlay");
}

void OffOverlay::paint(juce::Graphics& g)
{
    auto& palette = *OstrelColour::getInstance();
    const auto bounds = getLocalBounds().toFloat();
    g.fillAll(palette.overlay());

    // Lights up under the pointer in the power-on colour: the click it invites switches on.
    const auto ink = isMouseOver() ? palette.powerOn() : palette.textDim();
    const float ringSize =
        juce::jmin(maxRingSize, ringRatio * juce::jmin(bounds.getWidth(), bounds.getHeight()));
    const auto ring = bounds.withSizeKeepingCentre(ringSize, ringSize);
    const float thickness = ringThicknessRatio * ringSize;

    g.setColour(palette.menuBar().withAlpha(0.8f));
    g.fillEllipse(ring);
    g.setColour(ink);
    g.drawEllipse(ring.reduced(0.5f * thickness), thickness);
    icon.draw(g, ring.withSizeKeepingCentre(iconInRing * ringSize, iconInRing * ringSize), ink);
}
