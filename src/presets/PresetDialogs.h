#pragma once

#include "lookandfeel/YesNoDialog.h"

/** "Create new?": the question before the matrix is emptied. */
class NewPresetDialog : public YesNoDialog
{
public:
    NewPresetDialog()
        : YesNoDialog("NewPresetDialog", {"Create a new, empty preset?", "Unsaved changes will be lost!"})
    {
    }
};

/** "Overwrite File?": the question before "Save" writes over the current preset file. */
class SaveOverwriteDialog : public YesNoDialog
{
public:
    explicit SaveOverwriteDialog(const juce::File& file)
        : YesNoDialog("SaveOverwriteDialog", {"Do you really want to overwrite", file.getFileName() + " ?"})
    {
    }
};
