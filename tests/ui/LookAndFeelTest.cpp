/*
 * Checks the button looks and fonts by drawing off screen and reading the result, so no window or
 * mouse is needed. The font test compares typefaces handed out by the palette with those the look
 * picks. The colour test gives a button a look, takes a snapshot and reads one pixel. The dimming
 * test calls a look's drawing method directly and reduces the picture to one number through the
 * brightness helper, so states can be compared without knowing what each look draws.
 */
#include "lookandfeel/BypassButtonLAF.h"
#include "lookandfeel/MarvolantoLookAndFeel.h"
#include "lookandfeel/OrchestrateButtonLAF.h"
#include "lookandfeel/OstrelColour.h"
#include "lookandfeel/PerformButtonLAF.h"
#include "lookandfeel/PowerButtonLAF.h"
#include "lookandfeel/RowEnableButtonLAF.h"
#include "lookandfeel/SettingsButtonLAF.h"
#include "lookandfeel/SwitchButtonLAF.h"
#include "lookandfeel/TextButtonLAF.h"
#include "lookandfeel/ToggleButtonLAF.h"
#include "lookandfeel/VoicesSelectorLAF.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
TEST(LookAndFeelTest, DefaultSansSerifFontsUseTheEmbeddedTypefaces)
{
    auto& palette = *OstrelColour::getInstance();
    // These two must stop the test on failure, since the next lines dereference both pointers.
    ASSERT_NE(palette.getRegularTypeface(), nullptr);
    ASSERT_NE(palette.getBoldTypeface(), nullptr);
    EXPECT_EQ(palette.getRegularTypeface()->getName(), "Lato");
    EXPECT_EQ(palette.getBoldTypeface()->getStyle(), "Bold");
    // Typefaces are compared by pointer, so another typeface of the same name and style would not
    // pass.
    EXPECT_EQ(palette.getFont(20.0f, true).getTypefacePtr(), palette.getBoldTypeface());

    MarvolantoLookAndFeel look;
    const auto sans = juce::Font::getDefaultSansSerifFontName();
    EXPECT_EQ(look.getTypefaceForFont(juce::Font(sans, 14.0f, juce::Font::plain)),
              palette.getRegularTypeface());
    EXPECT_EQ(look.getTypefaceForFont(juce::Font(sans, 14.0f, juce::Font::bold)), palette.getBoldTypeface());
    // The replacement applies to the default sans-serif name alone: a font that asks for another
    // family must not get the embedded one.
    EXPECT_NE(look.getTypefaceForFont(juce::Font(juce::Font::getDefaultMonospacedFontName(), 14.0f, 0)),
              palette.getRegularTypeface());
}

TEST(LookAndFeelTest, SwitchesShowTheirOwnColourOnlyWhileOn)
{
    auto& palette = *OstrelColour::getInstance();
    TextButtonLAF splitLook;
    VoicesSelectorLAF voicesLook;
    // The look is borrowed from the locals above, and the colour is the exact one expected at the
    // sampled pixel.
    struct Case
    {
        juce::LookAndFeel* look;
        const char* caption;
        bool on;
        juce::Colour expected;
    };
    for (const auto& c :
         {Case{&splitLook, "Low", true, palette.low()}, Case{&splitLook, "Mel", true, palette.mel()},
          Case{&splitLook, "Low", false, palette.splitOff()},
          Case{&splitLook, "Mel", false, palette.splitOff()},
          Case{&voicesLook, "3", true, palette.activeVoice()}, Case{&voicesLook, "4", false, palette.slot()}})
    {
        SCOPED_TRACE(testing::Message() << c.caption << (c.on ? " on" : " off"));
        juce::ToggleButton button(c.caption);
        button.setLookAndFeel(c.look);
        // The size fixes where the sample below lands: x = 5 is near the left edge of the 48 px,
        // and y = 20 is half of the 40 px height.
        button.setBounds(0, 0, 48, 40);
        button.setToggleState(c.on, juce::dontSendNotification);
        const auto image = button.createComponentSnapshot(button.getLocalBounds());
        // Inside the box, clear of its corners, its outline and the centred caption.
        EXPECT_EQ(image.getPixelAt(5, 20), c.expected);
        button.setLookAndFeel(nullptr);
    }
}

/** The sum of every pixel's red, green and blue over a button as its look draws it. */
int brightness(juce::LookAndFeel& look, juce::ToggleButton& button, bool highlighted, bool down)
{
    // Cleared to transparent, so that pixels the look leaves untouched add nothing to the sum.
    juce::Image image(juce::Image::ARGB, button.getWidth(), button.getHeight(), true);
    {
        juce::Graphics g(image);
        look.drawToggleButton(g, button, highlighted, down);
    }
    int sum = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto c = image.getPixelAt(x, y);
            // Weighted by alpha, so an opaque white pixel adds 765 and a fully transparent one 0,
            // whatever its colour. A button dimmed through transparency therefore sums lower too.
            // The largest sum for the 120 x 32 button below is 3840 x 765 = 2,937,600, well within
            // an int.
            sum += (int)(c.getFloatAlpha() * (float)(c.getRed() + c.getGreen() + c.getBlue()));
        }
    return sum;
}

TEST(LookAndFeelTest, EveryButtonLookDrawsADisabledButtonDimmedAndWithoutHover)
{
    PowerButtonLAF power;
    BypassButtonLAF bypass;
    OrchestrateButtonLAF orchestrate;
    PerformButtonLAF perform;
    SettingsButtonLAF settings;
    TextButtonLAF text;
    VoicesSelectorLAF voices;
    ToggleButtonLAF toggle;
    RowEnableButtonLAF rowEnable;
    SwitchButtonLAF switches;
    // A new button look has to be added to this table to be covered; the name serves only the
    // failure trace.
    const std::pair<const char*, juce::LookAndFeel*> looks[] = {
        {"power", &power},     {"bypass", &bypass},     {"orchestrate", &orchestrate},
        {"perform", &perform}, {"settings", &settings}, {"text", &text},
        {"voices", &voices},   {"toggle", &toggle},     {"row enable", &rowEnable},
        {"switch", &switches}};
    for (const auto& [name, look] : looks)
        for (const bool on : {false, true})
        {
            SCOPED_TRACE(testing::Message() << name << (on ? " on" : " off"));
            juce::ToggleButton button("Perform");
            button.setBounds(0, 0, 120, 32);
            button.setToggleState(on, juce::dontSendNotification);
            // Measured before the button is disabled, as the reference for this look and toggle
            // state.
            const int enabled = brightness(*look, button, false, false);
            button.setEnabled(false);
            const int disabled = brightness(*look, button, false, false);
            // Strictly less than 70 % of the enabled sum. A look that draws nothing fails as well,
            // because 0 is not less than 0.
            EXPECT_LT(disabled, 0.7 * enabled);
            // Hover and press are passed in as flags although the button is disabled, so it is the
            // look itself that has to ignore them.
            EXPECT_EQ(brightness(*look, button, true, false), disabled) << "hover";
            EXPECT_EQ(brightness(*look, button, true, true), disabled) << "press";
        }
}
} // namespace
