/*
 * Writes the new contents to a temporary file in the target's folder, sets its permissions,
 * flushes and closes it, and only then renames it over the target. A failure at any of those steps
 * removes the temporary file and returns the reason as a failed result. Missing folders are made
 * first, from the topmost down, and the target's folder is synced last.
 */
#include "presets/SafeFileWriter.h"

#include "engine/ExternalText.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr mode_t privateFileMode = S_IRUSR | S_IWUSR;
constexpr mode_t privateFolderMode = S_IRWXU;
// Permission bits only: a set-user-id, set-group-id or sticky bit is never carried over.
constexpr mode_t permissionBits = 0777;

// Only for steps up to the rename: the message promises an unchanged file, which would be untrue
// once the rename has succeeded.
juce::Result failure(const juce::File& target, const juce::String& reason)
{
    return juce::Result::fail("Could not save \"" + target.getFullPathName() + "\": " + reason +
                              ". The file on disk is unchanged.");
}

juce::Result failure(const juce::File& target, int error)
{
    return failure(target, ExternalText::decodeForDisplay(std::strerror(error)));
}

bool writeAll(int fd, const char* data, size_t size)
{
    // A write may take fewer bytes than asked: of 10 bytes with 4 taken, the next round offers the
    // last 6. An interrupted call is repeated.
    while (size > 0)
    {
        const auto written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
        {
            if (written == 0)
                errno = ENOSPC;
            return false;
        }
        data += written;
        size -= (size_t)written;
    }
    return true;
}

// The rename itself reaches the disk only with its folder.
void syncFolder(const juce::File& folder)
{
    const int fd = ::open(folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0)
    {
        ::fsync(fd);
        ::close(fd);
    }
}
} // namespace

juce::Result replaceFileContents(const juce::File& target, const void* data, size_t size)
{
    const auto folder = target.getParentDirectory();
    if (const auto made = createPrivateFolder(folder); made.failed())
        return failure(target, made.getErrorMessage());

    // Hidden and beside the target: the rename stays on one file system and is atomic there.
    auto pattern =
        folder.getChildFile("." + target.getFileName() + ".XXXXXX").getFullPathName().toStdString();
    // Fills in the X's inside pattern itself, so from here on pattern holds the real name that the
    // rename and the unlink need.
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        return failure(target, errno);

    // A file that is there keeps the permissions its user gave it; a symlink is replaced, and its
    // target (anybody's file) lends the new one nothing.
    struct stat existing = {};
    const mode_t mode =
        ::lstat(target.getFullPathName().toRawUTF8(), &existing) == 0 && S_ISREG(existing.st_mode)
            ? (existing.st_mode & permissionBits)
            : privateFileMode;

    const bool written =
        ::fchmod(fd, mode) == 0 && writeAll(fd, static_cast<const char*>(data), size) && ::fsync(fd) == 0;
    // Kept at once, because close may overwrite errno; the first step that failed is the one
    // reported.
    const int writeError = errno;
    const bool closed = ::close(fd) == 0;
    const int closeError = errno;

    if (!written || !closed || ::rename(pattern.c_str(), target.getFullPathName().toRawUTF8()) != 0)
    {
        const int error = !written ? writeError : !closed ? closeError : errno;
        ::unlink(pattern.c_str());
        return failure(target, error);
    }

    syncFolder(folder);
    return juce::Result::ok();
}

juce::Result createPrivateFolder(const juce::File& folder)
{
    if (folder.isDirectory())
        return juce::Result::ok();
    const auto parent = folder.getParentDirectory();
    // The root folder is its own parent, which ends the recursion.
    if (parent != folder)
        if (const auto made = createPrivateFolder(parent); made.failed())
            return made;
    // EEXIST is no failure yet: another program may have made the folder since the check above.
    // The test below tells such a folder from a file of that name.
    if (::mkdir(folder.getFullPathName().toRawUTF8(), privateFolderMode) != 0 && errno != EEXIST)
        return juce::Result::fail("the folder \"" + folder.getFullPathName() + "\" cannot be made: " +
                                  ExternalText::decodeForDisplay(std::strerror(errno)));
    if (!folder.isDirectory())
        return juce::Result::fail("the folder \"" + folder.getFullPathName() +
                                  "\" cannot be made: a file of that name is in the way");
    return juce::Result::ok();
}
