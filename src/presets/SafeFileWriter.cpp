/*
 * Writes the bytes to a uniquely named temporary file in the target's folder, creating that folder
 * first if need be, then renames the file onto the target. The order is fixed: permissions, data,
 * fsync, close, rename, and last a sync of the folder. A failure up to and including the rename
 * comes back as a message built from the errno of the step that failed.
 */
#include "presets/SafeFileWriter.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
juce::Result failure(const juce::File& target, const juce::String& reason)
{
    return juce::Result::fail("Could not save \"" + target.getFullPathName() + "\": " + reason +
                              ". The file on disk is unchanged.");
}

juce::Result failure(const juce::File& target, int error)
{
    return failure(target, juce::String::fromUTF8(std::strerror(error)));
}

bool writeAll(int fd, const char* data, size_t size)
{
    while (size > 0)
    {
        const auto written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
        {
            // A write of nothing sets no errno, and the caller reports whatever errno holds.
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
    if (!folder.isDirectory())
        if (const auto made = folder.createDirectory(); made.failed())
            return failure(target, made.getErrorMessage());

    // Hidden and beside the target: the rename stays on one file system and is atomic there.
    auto pattern =
        folder.getChildFile("." + target.getFileName() + ".XXXXXX").getFullPathName().toStdString();
    // mkstemp fills in the X's inside pattern, so the later rename and unlink use the real name.
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        return failure(target, errno);

    // mkstemp creates the file for its owner only, so the target's mode is copied, or 0644 used
    // for a new target.
    struct stat existing = {};
    const mode_t mode = ::stat(target.getFullPathName().toRawUTF8(), &existing) == 0
                            ? (existing.st_mode & 07777)
                            : (S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH);

    const bool written =
        ::fchmod(fd, mode) == 0 && writeAll(fd, static_cast<const char*>(data), size) && ::fsync(fd) == 0;
    // Saved at once, because close may overwrite errno.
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
