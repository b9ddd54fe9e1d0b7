#include "PortFolder.h"

#include "BusFile.h"
#include "bmidilib2.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bmidi
{
namespace
{

constexpr char livePrefix = 'p';
// A removed port's folder is first renamed, so that nobody finds it by id while it is emptied.
constexpr char removedPrefix = 'x';
constexpr char markText[] = "bmidi port folder 1\n";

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

// A folder of the bus named prefix + digits, opened without following a link.
UniqueFd openFolder(int busFd, const std::string& name)
{
    return UniqueFd(::openat(busFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

bool isOurs(int folderFd)
{
    UniqueFd mark = openBusFile(folderFd, PortFolder::markName, O_RDONLY, PortFolder::markName);
    if (!mark)
        return false;
    char text[sizeof markText] = {};
    const ssize_t got = ::read(mark.get(), text, sizeof text);
    return got == static_cast<ssize_t>(sizeof markText - 1) &&
           std::memcmp(text, markText, sizeof markText - 1) == 0;
}

bool isRemovedFolderName(const std::string& name)
{
    return name.size() > 1 && name[0] == removedPrefix &&
           name.find_first_not_of("0123456789", 1) == std::string::npos;
}

// Only what the library puts in a port folder: its files and sockets.
bool isLibraryEntry(const std::string& name)
{
    return name == PortFolder::lockName || name == PortFolder::markName || name == "state" ||
           name == PortFolder::ownerSocketName || name[0] == PortFolder::readerPrefix ||
           name[0] == PortFolder::temporaryPrefix;
}

// Best effort: a reader binding its socket at this moment can leave an entry behind, which the
// next removal sweeps up. Anything the library did not put there keeps the folder in place.
void deleteFolder(int busFd, const std::string& name)
{
    UniqueFd folder = openFolder(busFd, name);
    if (!folder || !isOurs(folder.get()))
        return;
    std::string mark;
    for (const auto& entry : entriesOf(folder.get()))
    {
        if (entry == PortFolder::markName)
            mark = entry;
        else if (isLibraryEntry(entry))
            ::unlinkat(folder.get(), entry.c_str(), 0);
    }
    // The mark goes last, so a folder that could not be emptied is still known as ours.
    if (entriesOf(folder.get()).size() == 1)
        ::unlinkat(folder.get(), mark.c_str(), 0);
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
    if (::mkdir(path.c_str(), 0700) != 0)
        return errno == EEXIST ? BMIDI_ERR_EXISTS : BMIDI_ERR_SYSTEM;
    UniqueFd folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder || ::fchmod(folder.get(), 0700) != 0)
        return BMIDI_ERR_SYSTEM;
    UniqueFd mark = openBusFile(folder.get(), markName, O_WRONLY | O_CREAT | O_EXCL, path + "/" + markName);
    if (!mark ||
        ::write(mark.get(), markText, sizeof markText - 1) != static_cast<ssize_t>(sizeof markText - 1))
        return BMIDI_ERR_SYSTEM;
    UniqueFd lock = openBusFile(folder.get(), lockName, O_RDWR | O_CREAT, path + "/" + lockName);
    if (!lock || PortState::map(folder.get(), true) == nullptr)
        return BMIDI_ERR_SYSTEM;
    return BMIDI_OK;
}

std::unique_ptr<PortFolder> PortFolder::open(const std::string& busDirectory, std::uint64_t id)
{
    std::string path = busDirectory + "/" + folderName(livePrefix, id);
    UniqueFd folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder || !isOurs(folder.get()))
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
    auto folder = open(busDirectory, id);
    if (folder == nullptr)
        return;
    folder->state().markRemoved();
    folder.reset();
    // Never over something else of that name (a rename would replace an empty folder): then the
    // folder, already marked removed, is emptied where it is.
    if (::renameat2(bus.get(), live.c_str(), bus.get(), removed.c_str(), RENAME_NOREPLACE) != 0)
        deleteFolder(bus.get(), live);
    for (const auto& entry : entriesOf(bus.get()))
        if (isRemovedFolderName(entry))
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
