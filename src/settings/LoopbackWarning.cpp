/*
 * Lays out and paints the loopback warning at a fixed size. The constructor sets the size, which
 * runs resized and fills okArea, and paint then draws the button there and fits the message into
 * the space above it. okArea and okHover are inherited from OkDialog, so the drawn button follows
 * the state kept there. Measures are mostly fractions of the height, but the gaps around the
 * headings are fixed pixels.
 */
#include "settings/LoopbackWarning.h"

#include "lookandfeel/OstrelColour.h"

namespace
{
constexpr int dialogWidth = 380;
constexpr int dialogHeight = 180;
// The OK button sits in the bottom third, half as wide as the dialog, shrunk on every side.
constexpr float buttonInsetRatio = 0.3f;
constexpr float cornerRatio = 0.15f;
constexpr float outlineRatio = 0.008f;
constexpr float okTextRatio = 0.7f;
constexpr float headingRatio = 0.12f;
constexpr float messageRatio = 0.08f;
constexpr float headingTop = 15.0f;
constexpr float headingGap = 4.0f;
constexpr float messageGap = 30.0f;
constexpr float messageLeftRatio = 0.05f;
constexpr float messageWidthRatio = 0.9f;
constexpr int maxMessageLines = 6;
const char* const message =
    "By activating the Loopback port it is possible to create MIDI feedback loops with Marvolanto. This "
    "can cause problems and even cause Marvolanto to crash. Only use this feature if you know what you "
    "are doing.";
} // namespace

LoopbackWarning::LoopbackWarning()
    : OkDialog("LoopbackWarning")
{
    // This calls resized at once, so okArea is set before the first paint.
    setSize(dialogWidth, dialogHeight);
}

void LoopbackWarning::launch(juce::Component& centreAround)
{
    // The content is created on the heap and handed on; no pointer to it is kept here.
    OkDialog::launch(new LoopbackWarning(), "Loopback Warning", juce::Colour(background), centreAround);
}

void LoopbackWarning::resized()
{
    const auto w = (float)getWidth();
    const auto h = (float)getHeight();
    // At 380 by 180 the band is 60 high and 190 wide and the inset is 18, which leaves a button of
    // 154 by 24 centred at 190, 150, its top at 138.
    const float bandHeight = juce::jmin(h, h / 3.0f);
    const float bandWidth = juce::jmin(w, w / 2.0f);
    const float inset = buttonInsetRatio * bandHeight;
    const float centreY = h - 0.5f * bandHeight;
    okArea = juce::Rectangle<float>(bandWidth - 2.0f * inset, bandHeight - 2.0f * inset)
                 .withCentre({0.5f * w, centreY});
}

void LoopbackWarning::paint(juce::Graphics& g)
{
    auto& palette = *OstrelColour::getInstance();
    const auto w = (float)getWidth();
    const auto h = (float)getHeight();
    g.fillAll(juce::Colour(background));

    const float corner = cornerRatio * okArea.getHeight();
    g.setColour(palette.highlight());
    g.fillRoundedRectangle(okArea, corner);
    // Only the outline tells hovering from resting here; the fill stays the same.
    if (okHover)
    {
        g.setColour(juce::Colours::white);
        g.drawRoundedRectangle(okArea, corner, outlineRatio * h);
    }
    g.setColour(juce::Colours::white);
    g.setFont(palette.getFont(okTextRatio * okArea.getHeight()));
    g.drawText("OK", okArea, juce::Justification::centred, false);

    const float headingHeight = headingRatio * h;
    g.setFont(palette.getFont(headingHeight));
    // y runs down the text blocks: the headings start at 15 and 40.6, each 21.6 high, and the
    // message at 92.2. That leaves it 45.8 pixels down to the top of the button, so larger gaps or
    // headings take space from the message.
    float y = headingTop;
    g.drawText("Loopback feature activated", juce::Rectangle<float>(0.0f, y, w, headingHeight),
               juce::Justification::centred, false);
    y += headingHeight + headingGap;
    g.drawText("Caution!", juce::Rectangle<float>(0.0f, y, w, headingHeight), juce::Justification::centred,
               false);
    y += headingHeight + messageGap;

    const float messageHeight = messageRatio * h;
    g.setFont(palette.getFont(messageHeight));
    // The last argument, a horizontal scale of 1, keeps the letters from being squeezed to fit.
    g.drawFittedText(message,
                     juce::Rectangle<float>(messageLeftRatio * w, y, messageWidthRatio * w, okArea.getY() - y)
                         .toNearestInt(),
                     juce::Justification::topLeft, maxMessageLines, 1.0f);
}
