#include "PortFolder.h"

#include "bmidilib2.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace bmidi
{
namespace
{

constexpr char livePrefix = 'p';
// A removed port's folder is first renamed, so that nobody finds it by id while it is emptied.
constexpr char removedPrefix = 'x';

std::string folderName(char prefix, std::uint64_t id)
{
    return prefix + std::to_string(id);
}

std::vector<std::string> entriesOf(int dirFd)
{
    std::vector<std::string> names;
    const int listingFd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listingFd < 0)
        return names;
    DIR* listing = ::fdopendir(listingFd);
    if (listing == nullptr)
    {
        ::close(listingFd);
        return names;
    }
    while (const dirent* entry = ::readdir(listing))
    {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(listing);
    return names;
}

// Best effort: a reader binding its socket at this moment can leave an entry behind, which the
// next removal sweeps up.
void deleteFolder(int busFd, const std::string& name)
{
    UniqueFd folder(::openat(busFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder)
        return;
    for (const auto& entry : entriesOf(folder.get()))
        ::unlinkat(folder.get(), entry.c_str(), 0);
    ::unlinkat(busFd, name.c_str(), AT_REMOVEDIR);
}

} // namespace

PortFolder::PortFolder(UniqueFd directoryFd, std::string pathName, std::unique_ptr<PortState> state)
    : directory(std::move(directoryFd))
    , folderPath(std::move(pathName))
    , sharedState(std::move(state))
{
}

int PortFolder::create(const std::string& busDirectory, std::uint64_t id)
{
    const std::string path = busDirectory + "/" + folderName(livePrefix, id);
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return BMIDI_ERR_SYSTEM;
    UniqueFd folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder)
        return BMIDI_ERR_SYSTEM;
    UniqueFd lock(::openat(folder.get(), lockName, O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (!lock || PortState::map(folder.get(), true) == nullptr)
        return BMIDI_ERR_SYSTEM;
    return BMIDI_OK;
}

std::unique_ptr<PortFolder> PortFolder::open(const std::string& busDirectory, std::uint64_t id)
{
    std::string path = busDirectory + "/" + folderName(livePrefix, id);
    UniqueFd folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder)
        return nullptr;
    auto state = PortState::map(folder.get(), false);
    if (state == nullptr || state->removed())
        return nullptr;
    return std::unique_ptr<PortFolder>(new PortFolder(std::move(folder), std::move(path), std::move(state)));
}

void PortFolder::remove(const std::string& busDirectory, std::uint64_t id)
{
    UniqueFd bus(::open(busDirectory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!bus)
        return;
    const std::string live = folderName(livePrefix, id);
    const std::string removed = folderName(removedPrefix, id);
    if (auto folder = open(busDirectory, id))
        folder->state().markRemoved();
    if (::renameat(bus.get(), live.c_str(), bus.get(), removed.c_str()) != 0)
        return;
    for (const auto& entry : entriesOf(bus.get()))
        if (!entry.empty() && entry[0] == removedPrefix)
            deleteFolder(bus.get(), entry);
}

std::vector<std::string> PortFolder::readerNames() const
{
    std::vector<std::string> names;
    for (auto& entry : entriesOf(directory.get()))
        if (entry[0] == readerPrefix)
            names.push_back(std::move(entry));
    return names;
}

} // namespace bmidi
