/*
 * Loads the two embedded typefaces when the singleton is created and builds fonts of any height
 * from them.
 */
#include "lookandfeel/OstrelColour.h"

#include "BinaryData.h"

JUCE_IMPLEMENT_SINGLETON(OstrelColour)

OstrelColour::OstrelColour()
    : regular(juce::Typeface::createSystemTypefaceFor(BinaryData::LatoRegular_ttf,
                                                      (size_t)BinaryData::LatoRegular_ttfSize))
    , bold(juce::Typeface::createSystemTypefaceFor(BinaryData::LatoBold_ttf,
                                                   (size_t)BinaryData::LatoBold_ttfSize))
{
}

OstrelColour::~OstrelColour()
{
    // Resets the singleton's static pointer, which would otherwise still point to the deleted
    // object.
    clearSingletonInstance();
}

juce::Font OstrelColour::getFont(float height, bool useBold) const
{
    // Bold is a typeface of its own here, not a style applied to the regular one.
    return juce::Font(useBold ? bold : regular).withHeight(height);
}
