/*
 * Binds the inherited menu button look to the settings icon and two palette colours.
 */
#include "lookandfeel/SettingsButtonLAF.h"

#include "BinaryData.h"
#include "lookandfeel/OstrelColour.h"

SettingsButtonLAF::SettingsButtonLAF()
    : MenuButtonLAF(BinaryData::Settings_svg, BinaryData::Settings_svgSize,
                    OstrelColour::getInstance()->highlight(), OstrelColour::getInstance()->text())
{
}
