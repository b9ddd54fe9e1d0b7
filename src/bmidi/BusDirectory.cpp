#include "BusDirectory.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace bmidi
{
namespace
{

bool isUsableDirectory(const std::string& path, bool mustBeOwnedByUs)
{
    // In the world-writable /tmp another user could have planted the folder, or a link to theirs,
    // to read our traffic.
    struct stat info = {};
    const int found = mustBeOwnedByUs ? ::lstat(path.c_str(), &info) : ::stat(path.c_str(), &info);
    if (found != 0 || !S_ISDIR(info.st_mode))
        return false;
    if (mustBeOwnedByUs && info.st_uid != ::getuid())
        return false;
    return ::access(path.c_str(), W_OK | X_OK) == 0;
}

bool makeDirectories(const std::string& path)
{
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
    {
        const std::string parent = path.substr(0, slash);
        if (::mkdir(parent.c_str(), 0755) != 0 && errno != EEXIST)
            return false;
    }
    // Only the user's own processes may reach the bus.
    return ::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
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
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const bool sharedTmp =
        nonEmptyEnv("BMIDI_BUS_DIR") == nullptr && nonEmptyEnv("XDG_RUNTIME_DIR") == nullptr;
    if (create && !isUsableDirectory(path, sharedTmp))
        makeDirectories(path);
    if (!isUsableDirectory(path, sharedTmp))
        return std::nullopt;
    return path;
}

} // namespace bmidi
