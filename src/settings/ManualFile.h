#pragma once

#include <juce_core/juce_core.h>

/** The user manual as a file the desktop can open: the PDF the program carries is written to
    "Manual.pdf" in the program's folder under the user's application-data folder, so that a PDF
    viewer can show it. */
class ManualFile
{
public:
    /** Writes the carried manual unless a file of exactly its size is there already (a manual of
        another version has another size). Failures are not reported: the Help link then opens
        nothing until a later start manages to write it. */
    ManualFile();

    /** Shows the manual with the desktop's opener; nothing when the file is missing or not a
        regular file. */
    void open() const;

    const juce::File& getFile() const { return file; }

private:
    juce::File file;
};
