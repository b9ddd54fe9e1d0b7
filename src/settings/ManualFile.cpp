#include "settings/ManualFile.h"

#include "BinaryData.h"
#include "presets/DesktopOpener.h"
#include "presets/PresetFolders.h"
#include "presets/SafeFileWriter.h"

ManualFile::ManualFile()
    : file(PresetFolders::applicationFolder().getChildFile("Manual.pdf"))
{
    const auto size = (juce::int64)BinaryData::Manual_pdfSize;
    if (file.existsAsFile() && file.getSize() == size)
        return;
    // On a first start the program's folder may not exist yet; the manual goes there all the
    // same (the replacing writer creates it), so the Help link works from the first start.
    replaceFileContents(file, BinaryData::Manual_pdf, (size_t)BinaryData::Manual_pdfSize);
}

void ManualFile::open() const
{
    if (file.existsAsFile())
        openWithDesktop(file);
}
