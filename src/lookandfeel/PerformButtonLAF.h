#pragma once

#include "lookandfeel/PageButtonLAF.h"

/** The Perform page button: the quick-load page, shown by a few piano keys. */
class PerformButtonLAF : public PageButtonLAF
{
public:
    PerformButtonLAF();
};
