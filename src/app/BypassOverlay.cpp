/*
 * Dims its area and draws a bypass icon with a caption in the middle of the largest free space.
 * The owner passes in the open editor's area, which decides whether clicks are taken and where the
 * sign goes. Painting asks for the sign area afresh, so a changed editor area needs only a
 * repaint.
 */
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

void BypassOverlay::setEditorArea(juce::Rectangle<int> area)
{
    // The owner may report the same area at every layout. The default area is empty, so a first
    // empty report leaves the base class's click blocking as it was.
    if (area == editorArea)
        return;
    editorArea = area;
    setInterceptsMouseClicks(editorArea.isEmpty(), false);
    repaint();
}

juce::Rectangle<float> BypassOverlay::getSignArea() const
{
    const auto bounds = getLocalBounds().toFloat();
    const auto editor = editorArea.toFloat().getIntersection(bounds);
    if (editor.isEmpty())
        return bounds;

    // The free strip beside the editor in which the sign can be largest.
    const juce::Rectangle<float> strips[] = {
        bounds.withBottom(editor.getY()), bounds.withTop(editor.getBottom()), bounds.withRight(editor.getX()),
        bounds.withLeft(editor.getRight())};
    // Strips are compared by their shorter side, and a tie keeps the earlier one. In 960 x 400
    // with an editor at (300, 100) sized 200 x 200, the shorter sides are 100, 100, 300 and 400,
    // so the right strip wins.
    auto best = strips[0];
    for (const auto& strip : strips)
        if (juce::jmin(strip.getWidth(), strip.getHeight()) > juce::jmin(best.getWidth(), best.getHeight()))
            best = strip;
    return best;
}

void BypassOverlay::paint(juce::Graphics& g)
{
    auto& palette = *OstrelColour::getInstance();
    const auto bounds = getLocalBounds().toFloat();
    g.fillAll(palette.overlay());

    const auto accent = isMouseOver() ? palette.bypassOn().brighter(0.2f) : palette.bypassOn();
    g.setColour(accent.withAlpha(0.6f));
    g.drawRect(bounds, frameThickness);

    const auto sign = getSignArea();
    // The cap takes over once the shorter side passes 600. The caption is then 38.4 high, and icon
    // and caption are centred as one block.
    const float iconSize = juce::jmin(maxIconSize, iconRatio * juce::jmin(sign.getWidth(), sign.getHeight()));
    const float captionHeight = captionRatio * iconSize;
    const float top = sign.getCentreY() - 0.5f * (iconSize + captionHeight);
    icon.draw(g, {sign.getCentreX() - 0.5f * iconSize, top, iconSize, iconSize}, accent);

    g.setColour(accent);
    g.setFont(palette.getFont(captionHeight, true));
    g.drawText("BYPASS", juce::Rectangle<float>(sign.getX(), top + iconSize, sign.getWidth(), captionHeight),
               juce::Justification::centred, false);
}
