// The list of ports on the bus: one file of records in creation order, replaced as a whole under
// a bus-wide lock so that every process sees either the old list or the new one.
//
// The registry is shared by every program of the user, so it fails closed: a file that does not
// read back exactly as this library writes it (another version, a damaged line, a repeated id) is
// refused and never rewritten, so no program's ports are lost to another's mistake.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace bmidi
{

struct PortRecord
{
    std::uint64_t id = 0;
    std::string owner;
    std::string name;
    std::string secondName;
};

struct RegistryContents
{
    std::uint64_t nextId = 1;
    std::vector<PortRecord> ports; // creation order

    // The lowest id a new port may take: never one in use, whatever the stored next id says.
    std::uint64_t freshId() const;
};

class Registry
{
public:
    explicit Registry(std::string busDirectory);

    // How long an add or a removal waits for another process holding the registry's lock.
    static constexpr std::chrono::milliseconds lockPatience{3000};

    // A consistent snapshot (empty when the bus has no registry yet). BMIDI_OK, or
    // BMIDI_ERR_DAMAGED with the reason in the last error.
    int read(RegistryContents& contents) const;

    // Runs change on the current contents while holding the bus-wide lock, and publishes the
    // contents when change returns BMIDI_OK. Returns change's result, BMIDI_ERR_DAMAGED when the
    // registry cannot be read (it is left as it is), BMIDI_ERR_BUSY when another process held
    // the lock too long, or BMIDI_ERR_SYSTEM when the write fails.
    int update(const std::function<int(RegistryContents&)>& change) const;

private:
    std::string directory;
};

// UTF-8 without control characters: what owner and port names may hold (the registry separates
// fields with tabs and records with line breaks, and names are printed on terminals).
bool isValidText(std::string_view text);

// The owner's ports in index order.
std::vector<const PortRecord*> portsOf(const RegistryContents& contents, std::string_view owner);

// Every port as applications see the bus: owners in name order, each owner's ports in index order.
std::vector<const PortRecord*> applicationOrder(const RegistryContents& contents);

} // namespace bmidi
