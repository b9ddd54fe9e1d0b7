#pragma once

#include <juce_core/juce_core.h>

/** Whether a listing looks into the folders inside the folder too (not into symlinked ones, which
    could lead round in a circle), at most maxFolderDepth levels down. */
enum class Subfolders
{
    no,
    yes
};
constexpr int maxFolderDepth = 16;

/** The regular files of a folder (symlinks to them followed) whose names end in extension (".xml",
    any case), in no particular order. A name that is not UTF-8 is left out: the framework's own
    listing decodes names blindly (such a name once wrote past a heap buffer), and a File could not
    name it anyway. */
juce::Array<juce::File> filesInFolder(const juce::File& folder, const juce::String& extension,
                                      Subfolders subfolders = Subfolders::no);
