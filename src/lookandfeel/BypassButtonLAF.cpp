/*
 * Gives the menu button look the bypass icon, its fill while on and the dark ink drawn on that
 * fill.
 */
#include "lookandfeel/BypassButtonLAF.h"

#include "BinaryData.h"
#include "lookandfeel/OstrelColour.h"

BypassButtonLAF::BypassButtonLAF()
    : MenuButtonLAF(BinaryData::Bypass_svg, BinaryData::Bypass_svgSize,
                    OstrelColour::getInstance()->bypassOn(), OstrelColour::getInstance()->background())
{
}
