// One port's folder in the bus directory, named after the port's id: its direction lock, its
// shared state, and the sockets of its readers and of its mode-2 owner.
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
    // Makes the folder of a new port; returns a BMIDI result.
    static int create(const std::string& busDirectory, std::uint64_t id);
    // Nothing when the port's folder is gone.
    static std::unique_ptr<PortFolder> open(const std::string& busDirectory, std::uint64_t id);
    // Tells every process using the port that it is gone, then deletes the folder.
    static void remove(const std::string& busDirectory, std::uint64_t id);

    int fd() const { return directory.get(); }
    const std::string& path() const { return folderPath; }
    PortState& state() const { return *sharedState; }

    // Socket names of the port's current readers.
    std::vector<std::string> readerNames() const;

    static constexpr const char* lockName = "lock";
    static constexpr const char* ownerSocketName = "o";
    static constexpr char readerPrefix = 'r';

private:
    PortFolder(UniqueFd directoryFd, std::string pathName, std::unique_ptr<PortState> state);

    UniqueFd directory;
    std::string folderPath;
    std::unique_ptr<PortState> sharedState;
};

} // namespace bmidi
