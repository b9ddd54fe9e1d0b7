#pragma once

#include "lookandfeel/MenuButtonLAF.h"

/** The bypass switch: the bypass icon and its caption, amber while the matrix is bypassed. */
class BypassButtonLAF : public MenuButtonLAF
{
public:
    BypassButtonLAF();
};
