/*
 * Turns environment variables into a folder path and lets a caller have it only after the folder
 * itself has passed a series of checks. locateBus drives the rest: it takes the path from
 * busDirectoryPath, makes the folder if asked, and has unsafeBecause examine what is there. An
 * empty reason means success; a non-empty one becomes the thread's last error.
 */
#include "BusDirectory.h"

#include "LastError.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace bmidi
{
namespace
{

std::string octal(mode_t mode)
{
    // The mask leaves at most four octal digits, so text and terminator take five bytes; mode 0775
    // gives "0775".
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// Empty when the folder may carry the bus, else why not.
std::string unsafeBecause(const std::string& path)
{
    // lstat describes the entry itself; stat would follow a link, and the link test below could
    // not fire.
    struct stat info = {};
    if (::lstat(path.c_str(), &info) != 0)
        return "the bus folder " + path + " cannot be reached (" + std::strerror(errno) + ")";
    if (S_ISLNK(info.st_mode))
        return "the bus folder " + path + " is a symbolic link; the bus is only kept in a real folder";
    if (!S_ISDIR(info.st_mode))
        return "the bus folder " + path + " is not a folder";
    if (info.st_uid != ::getuid())
        return "the bus folder " + path + " belongs to another user (uid " + std::to_string(info.st_uid) +
               "); it is not used";
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return "the bus folder " + path + " can be written by other users (mode " + octal(info.st_mode) +
               "); it is not used";
    if (::access(path.c_str(), W_OK | X_OK) != 0)
        return "the bus folder " + path + " cannot be written (" + std::strerror(errno) + ")";
    return {};
}

bool makeDirectories(const std::string& path)
{
    // Starting at 1 skips the root slash. For /run/user/7/bmidi this makes /run, /run/user and
    // /run/user/7; the last part is left to the stricter mkdir below.
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
    {
        const std::string parent = path.substr(0, slash);
        if (::mkdir(parent.c_str(), 0755) != 0 && errno != EEXIST)
            return false;
    }
    // A folder that already exists keeps its mode; unsafeBecause judges it afterwards.
    if (::mkdir(path.c_str(), 0700) != 0)
        return errno == EEXIST;
    // Only the user's own processes may reach the bus, whatever the umask left of that.
    return ::chmod(path.c_str(), 0700) == 0;
}

const char* nonEmptyEnv(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0' ? value : nullptr;
}

} // namespace

std::string busDirectoryPath()
{
    if (const char* explicitPath = nonEmptyEnv("BMIDI_BUS_DIR"))
        return explicitPath;
    if (const char* runtime = nonEmptyEnv("XDG_RUNTIME_DIR"))
        return std::string(runtime) + "/bmidi";
    return "/tmp/bmidi-" + std::to_string(::getuid());
}

std::optional<std::string> locateBus(bool create)
{
    std::string path = busDirectoryPath();
    // With a trailing slash lstat would follow a link, hiding it from the check. A lone "/" stays.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    struct stat info = {};
    // The result can be ignored, because unsafeBecause reports whatever state the path is left in.
    if (create && ::lstat(path.c_str(), &info) != 0 && errno == ENOENT)
        makeDirectories(path);
    const std::string reason = unsafeBecause(path);
    if (!reason.empty())
    {
        setLastError(reason);
        return std::nullopt;
    }
    return path;
}

} // namespace bmidi
