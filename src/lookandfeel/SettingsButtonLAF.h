#pragma once

#include "lookandfeel/MenuButtonLAF.h"

/** The settings switch: a sliders icon and its caption, highlighted while the page is open. */
class SettingsButtonLAF : public MenuButtonLAF
{
public:
    SettingsButtonLAF();
};
