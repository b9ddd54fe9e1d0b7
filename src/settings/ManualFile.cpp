#include "settings/ManualFile.h"

#include "BinaryData.h"
#include "presets/DesktopOpener.h"
#include "presets/PresetFolders.h"
#include "presets/RegularFile.h"
#include "presets/SafeFileWriter.h"

ManualFile::ManualFile()
    : file(PresetFolders::applicationFolder().getChildFile("Manual.pdf"))
{
    const auto size = (juce::int64)BinaryData::Manual_pdfSize;
    if (RegularFile::sizeOf(file) == size)
        return;
    // On a first start the program's folder may not exist yet; the manual goes there all the
    // same (the replacing writer creates it), so the Help link works from the first start.
    replaceFileContents(file, BinaryData::Manual_pdf, (size_t)BinaryData::Manual_pdfSize);
}

void ManualFile::open() const
{
    // A viewer handed a FIFO would wait for a writer.
    if (RegularFile::sizeOf(file))
        openWithDesktop(file);
}
