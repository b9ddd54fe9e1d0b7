// The list of ports on the bus: one file of records in creation order, replaced as a whole under
// a bus-wide lock so that every process sees either the old list or the new one.
#pragma once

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
};

class Registry
{
public:
    explicit Registry(std::string busDirectory);

    // A consistent snapshot; empty when the bus has no registry yet.
    RegistryContents read() const;

    // Runs change on the current contents while holding the bus-wide lock, and publishes the
    // contents when change returns BMIDI_OK. Returns change's result, or BMIDI_ERR_SYSTEM when
    // the lock or the write fails.
    int update(const std::function<int(RegistryContents&)>& change) const;

private:
    std::string directory;
};

// Texts a record can hold: its fields are separated by tabs and records by newlines.
bool isStorableText(std::string_view text);

// The owner's ports in index order.
std::vector<const PortRecord*> portsOf(const RegistryContents& contents, std::string_view owner);

// Every port as applications see the bus: owners in name order, each owner's ports in index order.
std::vector<const PortRecord*> applicationOrder(const RegistryContents& contents);

} // namespace bmidi
