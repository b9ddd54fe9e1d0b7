/*
 * Lays out and paints the dialog for an input that could not be opened. The size set in the
 * constructor runs resized, which puts the button's rectangle into the inherited okArea; paint
 * takes the button's corner and both font sizes from that rectangle's height. Changing the
 * button's inset therefore changes the size of the message text too.
 */
#include "settings/MidiDeviceErrorDialog.h"

#include "lookandfeel/OstrelColour.h"

namespace
{
constexpr int dialogWidth = 350;
constexpr int dialogHeight = 150;
constexpr float insetRatio = 0.2118543f;
constexpr float buttonCentreRatio = 0.8f;
constexpr float cornerRatio = 0.15f;
constexpr float outlineRatio = 0.008f;
constexpr float okTextRatio = 0.7f;
// Colours are written alpha first: this one is opaque, while the resting text (0xb3) is about 70 %
// and the message (0xcc) 80 % white.
constexpr juce::uint32 restingButton = 0xff484a4e;
constexpr juce::uint32 restingText = 0xb3ffffff;
constexpr juce::uint32 messageColour = 0xccffffff;
constexpr float messageFontRatio = 0.45f;
constexpr float messageLeftRatio = 0.05f;
constexpr float messageTopRatio = 0.075f;
constexpr float messageWidthRatio = 0.9f;
constexpr float messageLiftRatio = 0.1f;
constexpr int maxMessageLines = 4;
const char* const message =
    "This device is already in use by another application and does not support being used across "
    "multiple applications.\n\nDeactivate the device in the other application to use it in Marvolanto.";
} // namespace

MidiDeviceErrorDialog::MidiDeviceErrorDialog()
    : OkDialog("MidiDeviceErrorDialog")
{
    setSize(dialogWidth, dialogHeight);
}

void MidiDeviceErrorDialog::launch(juce::Component& centreAround)
{
    OkDialog::launch(new MidiDeviceErrorDialog(), "Unable to activate Input", juce::Colour(background),
                     centreAround);
}

void MidiDeviceErrorDialog::resized()
{
    const auto w = (float)getWidth();
    const auto h = (float)getHeight();
    // At 350 by 150 the band is 50 and the inset about 10.6, so the button is about 153.8 by 28.8,
    // centred at 175, 120.
    const float b = juce::jmin(h, h / 3.0f);
    const float d = insetRatio * b;
    // The lower limit of 0 keeps the rectangle from getting a negative size when the component is
    // very small.
    okArea = juce::Rectangle<float>(juce::jmax(0.0f, juce::jmin(w, w / 2.0f) - 2.0f * d),
                                    juce::jmax(0.0f, b - 2.0f * d))
                 .withCentre({0.5f * w, buttonCentreRatio * h});
}

void MidiDeviceErrorDialog::paint(juce::Graphics& g)
{
    auto& palette = *OstrelColour::getInstance();
    const auto w = (float)getWidth();
    const auto h = (float)getHeight();
    g.fillAll(juce::Colour(background));

    const float corner = cornerRatio * okArea.getHeight();
    // Hovering changes both the fill and the text colour; the white outline is drawn in either
    // state.
    g.setColour(okHover ? palette.highlight() : juce::Colour(restingButton));
    g.fillRoundedRectangle(okArea, corner);
    g.setColour(juce::Colours::white);
    g.drawRoundedRectangle(okArea, corner, outlineRatio * h);
    g.setColour(okHover ? juce::Colours::white : juce::Colour(restingText));
    g.setFont(palette.getFont(okTextRatio * okArea.getHeight()));
    g.drawText("OK", okArea, juce::Justification::centred, false);

    g.setColour(juce::Colour(messageColour));
    // About 13 pixels at the fixed size, 0.45 of the button's height of 28.8.
    g.setFont(palette.getFont(messageFontRatio * okArea.getHeight()));
    const float top = messageTopRatio * h;
    // The area starts as the height below the top margin less one button height, about 110 pixels,
    // and is then moved up by 15. As the text is centred in it, the move places the middle of the
    // message at about y 51, above the button.
    const auto area =
        juce::Rectangle<float>(messageLeftRatio * w, top, messageWidthRatio * w, h - top - okArea.getHeight())
            .translated(0.0f, -messageLiftRatio * h);
    g.drawFittedText(message, area.toNearestInt(), juce::Justification::centred, maxMessageLines);
}
