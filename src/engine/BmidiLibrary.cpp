/*
 * Finds a shared library by file name, looks up its calls with dlsym and keeps the answers for the
 * whole process. isPresent opens the library just long enough to see that it loads and has its
 * version call; get asks that first and then binds the full set of calls. Both remember failures
 * as well as successes, so a library that turns up later in the process is still reported missing.
 */
#include "engine/BmidiLibrary.h"

#include <dlfcn.h>
#include <map>
#include <memory>
#include <mutex>
#include <unistd.h>

namespace
{
// Both maps are read and filled under lock, which stays held while a library is loaded, so a
// second thread asking for the same name waits for the first one's answer.
struct Registry
{
    std::mutex lock;
    std::map<std::string, bool> presence;
    std::map<std::string, std::unique_ptr<BmidiLibrary>> bound;
};

Registry& registry()
{
    static Registry r;
    return r;
}

template<typename Function>
bool bind(void* handle, const char* name, Function& target)
{
    target = reinterpret_cast<Function>(dlsym(handle, name));
    return target != nullptr;
}

bool probe(const std::string& fileName)
{
    void* handle = dlopen(BmidiLibrary::resolve(fileName).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        return false;

    decltype(&BMIDI_GetVersion) getVersion = nullptr;
    const bool usable = bind(handle, "BMIDI_GetVersion", getVersion);
    if (usable)
        getVersion();
    dlclose(handle);
    return usable;
}

std::unique_ptr<BmidiLibrary> load(const std::string& fileName)
{
    // Kept open for the life of the process: connections made through it outlive any caller.
    void* handle = dlopen(BmidiLibrary::resolve(fileName).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        return nullptr;

    auto lib = std::make_unique<BmidiLibrary>();
    // The chain stops at the first name dlsym cannot find, and one missing call rejects the whole
    // library, so a caller of get need not test single pointers.
    const bool complete =
        bind(handle, "BMIDI_IsBusInstalled", lib->isBusInstalled) &&
        bind(handle, "BMIDI_GetPortIndexByName", lib->getPortIndexByName) &&
        bind(handle, "BMIDI_AddPort", lib->addPort) && bind(handle, "BMIDI_Connect", lib->connect) &&
        bind(handle, "BMIDI_Send", lib->send) && bind(handle, "BMIDI_Disconnect", lib->disconnect) &&
        bind(handle, "BMIDI_RemovePort", lib->removePort) &&
        bind(handle, "BMIDI_GetPortCount", lib->getPortCount) &&
        bind(handle, "BMIDI_GetPortInfo", lib->getPortInfo) &&
        bind(handle, "BMIDI_GetVersion", lib->getVersion) &&
        bind(handle, "BMIDI_AppListPorts", lib->appListPorts) &&
        bind(handle, "BMIDI_AppOpenReader", lib->appOpenReader) &&
        bind(handle, "BMIDI_AppOpenWriter", lib->appOpenWriter) &&
        bind(handle, "BMIDI_AppWrite", lib->appWrite) && bind(handle, "BMIDI_AppClose", lib->appClose) &&
        bind(handle, "BMIDI_GetLostCount", lib->getLostCount) &&
        bind(handle, "BMIDI_GetLastError", lib->getLastError);
    if (!complete)
        return nullptr;
    return lib;
}
} // namespace

std::string BmidiLibrary::resolve(const std::string& fileName)
{
    if (fileName.find('/') != std::string::npos)
        return fileName;
    char executable[4096] = {};
    // readlink adds no terminator, so the string below is built from the length. A program at
    // /opt/x/bin/app looks in /opt/x/bin/../lib/.
    const auto length = readlink("/proc/self/exe", executable, sizeof(executable) - 1);
    if (length <= 0)
        return fileName;
    std::string folder(executable, (size_t)length);
    folder.erase(folder.rfind('/'));
    const auto besideProgram = folder + "/../lib/" + fileName;
    return access(besideProgram.c_str(), R_OK) == 0 ? besideProgram : fileName;
}

bool BmidiLibrary::isPresent(const std::string& fileName)
{
    auto& r = registry();
    const std::lock_guard<std::mutex> guard(r.lock);
    auto found = r.presence.find(fileName);
    if (found == r.presence.end())
        found = r.presence.emplace(fileName, probe(fileName)).first;
    return found->second;
}

const BmidiLibrary* BmidiLibrary::get(const std::string& fileName)
{
    // Asked before taking the lock below: isPresent locks the same mutex, which is not re-entrant.
    if (!isPresent(fileName))
        return nullptr;

    auto& r = registry();
    const std::lock_guard<std::mutex> guard(r.lock);
    auto found = r.bound.find(fileName);
    if (found == r.bound.end())
        found = r.bound.emplace(fileName, load(fileName)).first;
    return found->second.get();
}
