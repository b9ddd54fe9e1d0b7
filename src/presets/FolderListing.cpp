/*
 * Walks a folder with the POSIX directory calls, the levels of the recursion adding to one shared
 * array, and passes over what it cannot open, decode or examine without an error, so an empty
 * result does not prove an empty folder.
 */
#include "presets/FolderListing.h"

#include "engine/ExternalText.h"

#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>

namespace
{
void list(const juce::File& folder, const juce::String& extension, int depthLeft,
          juce::Array<juce::File>& found)
{
    DIR* listing = ::opendir(folder.getFullPathName().toRawUTF8());
    if (listing == nullptr)
        return;
    while (const auto* entry = ::readdir(listing))
    {
        const std::string_view bytes(entry->d_name);
        if (bytes == "." || bytes == "..")
            continue;
        const auto name = ExternalText::decode(bytes);
        if (!name)
            continue;
        struct stat status = {};
        if (::fstatat(::dirfd(listing), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(status.st_mode))
        {
            if (depthLeft > 0)
                list(folder.getChildFile(*name), extension, depthLeft - 1, found);
            continue;
        }
        // Until here status describes the link itself; this call replaces it with the target's. A
        // dangling link fails and is skipped.
        if (S_ISLNK(status.st_mode) && ::fstatat(::dirfd(listing), entry->d_name, &status, 0) != 0)
            continue;
        if (S_ISREG(status.st_mode) && name->endsWithIgnoreCase(extension))
            found.add(folder.getChildFile(*name));
    }
    ::closedir(listing);
}
} // namespace

juce::Array<juce::File> filesInFolder(const juce::File& folder, const juce::String& extension,
                                      Subfolders subfolders)
{
    juce::Array<juce::File> found;
    // At 16, a file sixteen folders down is still found; at 0, only the folder's own files are.
    list(folder, extension, subfolders == Subfolders::yes ? maxFolderDepth : 0, found);
    return found;
}
