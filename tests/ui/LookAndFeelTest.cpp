#include "lookandfeel/MarvolantoLookAndFeel.h"
#include "lookandfeel/OstrelColour.h"
#include "lookandfeel/TextButtonLAF.h"
#include "lookandfeel/VoicesSelectorLAF.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
TEST(LookAndFeelTest, DefaultSansSerifFontsUseTheEmbeddedTypefaces)
{
    auto& palette = *OstrelColour::getInstance();
    ASSERT_NE(palette.getRegularTypeface(), nullptr);
    ASSERT_NE(palette.getBoldTypeface(), nullptr);
    EXPECT_EQ(palette.getRegularTypeface()->getName(), "Lato");
    EXPECT_EQ(palette.getBoldTypeface()->getStyle(), "Bold");
    EXPECT_EQ(palette.getFont(20.0f, true).getTypefacePtr(), palette.getBoldTypeface());

    MarvolantoLookAndFeel look;
    const auto sans = juce::Font::getDefaultSansSerifFontName();
    EXPECT_EQ(look.getTypefaceForFont(juce::Font(sans, 14.0f, juce::Font::plain)),
              palette.getRegularTypeface());
    EXPECT_EQ(look.getTypefaceForFont(juce::Font(sans, 14.0f, juce::Font::bold)), palette.getBoldTypeface());
    EXPECT_NE(look.getTypefaceForFont(juce::Font(juce::Font::getDefaultMonospacedFontName(), 14.0f, 0)),
              palette.getRegularTypeface());
}

TEST(LookAndFeelTest, SwitchesShowTheirOwnColourOnlyWhileOn)
{
    auto& palette = *OstrelColour::getInstance();
    TextButtonLAF splitLook;
    VoicesSelectorLAF voicesLook;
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
        button.setBounds(0, 0, 48, 40);
        button.setToggleState(c.on, juce::dontSendNotification);
        const auto image = button.createComponentSnapshot(button.getLocalBounds());
        // Inside the box, clear of its corners, its outline and the centred caption.
        EXPECT_EQ(image.getPixelAt(5, 20), c.expected);
        button.setLookAndFeel(nullptr);
    }
}
} // namespace
