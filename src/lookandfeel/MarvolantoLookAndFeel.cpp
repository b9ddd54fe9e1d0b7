/*
 * Maps the palette onto JUCE's standard colour scheme, and answers requests for the default
 * sans-serif face with the embedded typefaces. Fonts that name another face go on to the base
 * class.
 */
#include "lookandfeel/MarvolantoLookAndFeel.h"

#include "lookandfeel/OstrelColour.h"

namespace
{
juce::LookAndFeel_V4::ColourScheme makeScheme(const OstrelColour& palette)
{
    // The scheme takes its colours by position: window, widget and menu background, outline,
    // default text, default fill, highlighted text, highlighted fill, menu text.
    return {palette.background(), palette.pluginPanel(), palette.menuBar(),
            palette.pagePill(),   palette.text(),        palette.pagePill(),
            palette.text(),       palette.highlight(),   palette.text()};
}
} // namespace

MarvolantoLookAndFeel::MarvolantoLookAndFeel()
    : juce::LookAndFeel_V4(makeScheme(*OstrelColour::getInstance()))
{
    // Also drops any system face the font cache already picked for the default name.
    setDefaultSansSerifTypeface(OstrelColour::getInstance()->getRegularTypeface());
}

juce::Typeface::Ptr MarvolantoLookAndFeel::getTypefaceForFont(const juce::Font& font)
{
    if (font.getTypefaceName() == juce::Font::getDefaultSansSerifFontName())
    {
        auto& palette = *OstrelColour::getInstance();
        // The base class would return the single default typeface set in the constructor for bold
        // fonts too, so the weight is chosen here.
        return font.isBold() ? palette.getBoldTypeface() : palette.getRegularTypeface();
    }
    return juce::LookAndFeel_V4::getTypefaceForFont(font);
}
