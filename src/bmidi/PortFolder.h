// One port's folder in the bus directory, named after the port's id: its direction lock, its
// shared state, and the sockets of its readers and of its mode-2 owner. The library marks each
// folder it makes, and deletes only folders that carry its mark, so a bus folder shared with other
// files (BMIDI_BUS_DIR pointed at a home folder) never loses them.
#pragma once

#include "PortState.h"
#include "UniqueFd.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace bmidi
{

class PortFolder
{
public:
    // Makes the folder of a new port; returns a BMIDI result, BMIDI_ERR_EXISTS when something
    // already has the folder's name (a stale folder or someone else's file: that id is skipped).
    static int create(const std::string& busDirectory, std::uint64_t id);
    // Nothing when the port's folder is gone or is not one of ours.
    static std::unique_ptr<PortFolder> open(const std::string& busDirectory, std::uint64_t id);
    // Tells every process using the port that it is gone, then deletes the folder.
    static void remove(const std::string& busDirectory, std::uint64_t id);

    int fd() const { return directory.get(); }
    const std::string& path() const { return folderPath; }
    PortState& state() const { return *sharedState; }

    // Socket names of the port's current readers.
    std::vector<std::string> readerNames() const;

    static constexpr const char* lockName = "lock";
    static constexpr const char* markName = "bmidi-port";
    static constexpr const char* ownerSocketName = "o";
    static constexpr char readerPrefix = 'r';
    static constexpr char temporaryPrefix = 't';

private:
    PortFolder(UniqueFd directoryFd, std::string pathName, std::unique_ptr<PortState> state);

    UniqueFd directory;
    std::string folderPath;
    std::unique_ptr<PortState> sharedState;
};

} // namespace bmidi
