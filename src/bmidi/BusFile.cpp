/*
 * Opens an entry relative to a folder descriptor and then checks the open descriptor, not the
 * name, so swapping the entry in between cannot change what was checked.
 */
#include "BusFile.h"

#include "LastError.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace bmidi
{

UniqueFd openBusFile(int dirFd, const std::string& name, int flags, const std::string& path)
{
    UniqueFd file(::openat(dirFd, name.c_str(), flags | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file)
    {
        const int error = errno;
        if (error == ELOOP)
            setLastError(path + " is a symbolic link, not a file of the bus");
        else if (error == ENXIO)
            setLastError(path + " is not a regular file");
        else
            setLastError(path + " cannot be opened (" + std::strerror(error) + ")");
        // Building the message may have changed errno, so callers get the value from openat back.
        errno = error;
        return {};
    }
    struct stat info = {};
    if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode))
    {
        setLastError(path + " is not a regular file");
        errno = EINVAL;
        return {};
    }
    // The umask can narrow the mode given to openat, and an existing file keeps its old one.
    if ((flags & O_CREAT) != 0 && (info.st_mode & 07777) != 0600)
        ::fchmod(file.get(), 0600);
    return file;
}

} // namespace bmidi
