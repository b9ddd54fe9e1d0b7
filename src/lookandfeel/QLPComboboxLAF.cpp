/*
 * Gives a combo box's menu its palette colours and a font of fixed size, which does not follow the
 * box's height.
 */
#include "lookandfeel/QLPComboboxLAF.h"

#include "lookandfeel/OstrelColour.h"

namespace
{
constexpr float popupFontSize = 16.0f;
}

QLPComboboxLAF::QLPComboboxLAF()
{
    auto& palette = *OstrelColour::getInstance();
    setColour(juce::PopupMenu::backgroundColourId, palette.bandBackground());
    setColour(juce::PopupMenu::textColourId, palette.text());
    setColour(juce::PopupMenu::highlightedBackgroundColourId, palette.highlight());
}

juce::Font QLPComboboxLAF::getPopupMenuFont()
{
    return OstrelColour::getInstance()->getFont(popupFontSize);
}
