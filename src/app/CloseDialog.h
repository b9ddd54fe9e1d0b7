#pragma once

#include "lookandfeel/YesNoDialog.h"

/** The content of the "Quit Marvolanto?" dialog window. */
class CloseDialog : public YesNoDialog
{
public:
    CloseDialog()
        : YesNoDialog("CloseDialog", {"Do you really want to quit Marvolanto?"})
    {
    }
};
