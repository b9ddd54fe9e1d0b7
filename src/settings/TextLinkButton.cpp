/*
 * Paints a button as a single line of underlined text, with no background or frame. Height drives
 * the look: it sets the font size, and the underline sits on the bottom edge.
 */
#include "settings/TextLinkButton.h"

#include "lookandfeel/DimmedWhenDisabled.h"
#include "lookandfeel/OstrelColour.h"

namespace
{
constexpr float restingAlpha = 0.6f;
constexpr float underlinePx = 0.7f;
// A long text keeps its height and is narrowed a little rather than cut.
constexpr float narrowestScale = 0.7f;
} // namespace

TextLinkButton::TextLinkButton(const juce::String& caption)
    : juce::Button(caption)
{
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
    setWantsKeyboardFocus(false);
}

void TextLinkButton::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    // Stays in scope until the method returns, so it spans all the drawing below.
    const DimmedWhenDisabled dimmed(g, *this, highlighted, down);
    const auto colour =
        (highlighted || down) ? juce::Colours::white : juce::Colours::white.withAlpha(restingAlpha);
    const auto h = (float)getHeight();
    g.setColour(colour);
    g.setFont(OstrelColour::getInstance()->getFont(h));
    g.drawFittedText(getButtonText(), getLocalBounds(), juce::Justification::centred, 1, narrowestScale);
    // Runs across the full button width, however short the caption is.
    g.fillRect(juce::Rectangle<float>(0.0f, h - underlinePx, (float)getWidth(), underlinePx));
}
