// The calls a port's owner uses: registering ports and connecting to their owner side.

#include "ApiCall.h"
#include "BusDirectory.h"
#include "OwnerReceiver.h"
#include "OwnerSender.h"
#include "PortFolder.h"
#include "PortSockets.h"
#include "Registry.h"
#include "bmidilib2.h"

#include <cstdio>
#include <optional>

using namespace bmidi;

namespace
{

constexpr int versionMajor = 2;
constexpr int versionMinor = 1;
constexpr int versionPatch = 0;

// Ids tried past a stale folder (or someone else's file) in the way of a new port's.
constexpr int idsTriedPerAdd = 1000;

// Sets result on each path, so a caller can return it as it stands when no record comes back. The
// index is a position among this owner's ports, not an id.
std::optional<PortRecord> findPort(const std::string& bus, const char* owner, int portIndex, int& result)
{
    RegistryContents contents;
    result = Registry(bus).read(contents);
    if (result != BMIDI_OK)
        return std::nullopt;
    const auto ports = portsOf(contents, owner);
    if (portIndex < 0 || static_cast<std::size_t>(portIndex) >= ports.size())
    {
        result = BMIDI_ERR_NO_PORT;
        return std::nullopt;
    }
    // Copied out, because contents ends with this function.
    return *ports[static_cast<std::size_t>(portIndex)];
}

// Runs inside Registry::update and changes contents only once the folder has been made, so the
// error returns leave the records as they were.
int addRecord(const std::string& bus, const char* owner, const char* portName, const char* secondName,
              RegistryContents& contents, int& index)
{
    const auto ports = portsOf(contents, owner);
    for (const auto* port : ports)
        if (port->name == portName)
            return BMIDI_ERR_EXISTS;
    // The folder exists before the record is published, so a listed port can be opened.
    std::uint64_t id = contents.freshId();
    // Starting with BMIDI_ERR_EXISTS lets the loop run its first round. If id 12 is taken, 13 is
    // tried; success or a different error ends the search.
    int made = BMIDI_ERR_EXISTS;
    for (int attempt = 0; attempt < idsTriedPerAdd && made == BMIDI_ERR_EXISTS; ++attempt)
    {
        made = PortFolder::create(bus, id);
        if (made == BMIDI_ERR_EXISTS)
            ++id;
    }
    // BMIDI_ERR_EXISTS is not passed on here, since to the caller it means a duplicate port name.
    if (made != BMIDI_OK)
    {
        setLastError("no folder for a new port can be made in the bus folder " + bus);
        return BMIDI_ERR_SYSTEM;
    }
    // Moves past the ids that were skipped: when 12 is taken and 13 is made, the next is 14.
    contents.nextId = id + 1;
    contents.ports.push_back({id, owner, portName, secondName});
    // ports was listed before the push_back, so its size is the new position: two earlier ports
    // give index 2. Only the size may be used now, as the push_back can move the records its
    // pointers refer to.
    index = static_cast<int>(ports.size());
    return BMIDI_OK;
}

} // namespace

extern "C"
{

    int BMIDI_IsBusInstalled(void)
    {
        enterCall("BMIDI_IsBusInstalled");
        // Asking has a side effect: a missing folder is created, and 1 means that it also passed
        // the checks.
        return locateBus(true) ? 1 : 0;
    }

    // -1 covers null arguments, an unusable bus, an unreadable registry and a name that is not
    // found. Names are compared exactly, case included.
    int BMIDI_GetPortIndexByName(const char* owner, const char* portName)
    {
        enterCall("BMIDI_GetPortIndexByName", owner, portName);
        const auto bus = locateBus(false);
        if (owner == nullptr || portName == nullptr || !bus)
            return -1;
        RegistryContents contents;
        if (Registry(*bus).read(contents) != BMIDI_OK)
            return -1;
        const auto ports = portsOf(contents, owner);
        for (std::size_t i = 0; i < ports.size(); ++i)
            if (ports[i]->name == portName)
                return static_cast<int>(i);
        return -1;
    }

    int BMIDI_AddPort(const char* owner, const char* portName, const char* secondName, int* newIndex)
    {
        enterCall("BMIDI_AddPort", owner, portName, secondName);
        if (newIndex != nullptr)
            *newIndex = -1;
        if (secondName == nullptr)
            secondName = "";
        // The null tests must come first, because the later ones read the strings.
        if (owner == nullptr || portName == nullptr || owner[0] == '\0' || portName[0] == '\0' ||
            !isValidText(owner) || !isValidText(portName) || !isValidText(secondName))
        {
            setLastError("owner and port names must be non-empty UTF-8 without control characters");
            return BMIDI_ERR_ARGUMENT;
        }
        const auto bus = locateBus(true);
        if (!bus)
            return BMIDI_ERR_NO_BUS;

        int index = -1;
        // addRecord fills index through the capture, but the caller sees it only if the update as
        // a whole succeeds.
        const int result =
            Registry(*bus).update([&](RegistryContents& contents)
                                  { return addRecord(*bus, owner, portName, secondName, contents, index); });
        if (result == BMIDI_OK && newIndex != nullptr)
            *newIndex = index;
        return result;
    }

    int BMIDI_Connect(const char* owner, int portIndex, int mode, BMIDI_ReceiveCallback callback, void* user,
                      void** handleCell)
    {
        enterCall("BMIDI_Connect", owner, portIndex, mode, user);
        if (handleCell == nullptr || owner == nullptr)
            return BMIDI_ERR_ARGUMENT;
        *handleCell = nullptr;
        // Only receiving needs a callback; when sending, callback and user are ignored.
        if ((mode != BMIDI_MODE_SEND && mode != BMIDI_MODE_RECEIVE) ||
            (mode == BMIDI_MODE_RECEIVE && callback == nullptr))
            return BMIDI_ERR_ARGUMENT;
        const auto bus = locateBus(false);
        if (!bus)
            return BMIDI_ERR_NO_BUS;
        int result = BMIDI_OK;
        const auto port = findPort(*bus, owner, portIndex, result);
        if (!port)
            return result;

        // Owns the connection until release() passes it to the caller, who gives it back through
        // BMIDI_Disconnect. A receiver's loop starts inside open, so a callback may run before
        // *handleCell is written; it gets the handle as an argument.
        std::unique_ptr<OwnerConnection> connection;
        result = mode == BMIDI_MODE_SEND ? OwnerSender::open(*bus, port->id, connection)
                                         : OwnerReceiver::open(*bus, port->id, callback, user, connection);
        if (result == BMIDI_OK)
            *handleCell = connection.release()->handle();
        return result;
    }

    int BMIDI_Send(void* handle, const unsigned char* bytes, int count)
    {
        enterCall("BMIDI_Send", handle, trace::Bytes{bytes, count});
        if (handle == nullptr || !isCarriableMessage(bytes, count))
            return BMIDI_ERR_ARGUMENT;
        // The virtual call decides by direction: a receiving connection answers
        // BMIDI_ERR_ARGUMENT.
        return OwnerConnection::fromHandle(handle)->send(bytes, count);
    }

    int64_t BMIDI_GetLostCount(void* handle)
    {
        // A receiving connection reports 0 through the base class, the same as a null handle.
        return handle == nullptr ? 0 : OwnerConnection::fromHandle(handle)->lostCount();
    }

    // Deleting the connection stops its work and releases its direction lock. A null handle does
    // nothing; any other must not be used again or be in use on another thread.
    void BMIDI_Disconnect(void* handle, int mode)
    {
        enterCall("BMIDI_Disconnect", handle, mode);
        // The connection knows its own direction; the mode is accepted for the interface's sake.
        delete OwnerConnection::fromHandle(handle);
    }

    int BMIDI_RemovePort(const char* owner, int portIndex)
    {
        enterCall("BMIDI_RemovePort", owner, portIndex);
        if (owner == nullptr)
            return BMIDI_ERR_ARGUMENT;
        const auto bus = locateBus(false);
        if (!bus)
            return BMIDI_ERR_NO_BUS;
        std::uint64_t removedId = 0;
        const int result = Registry(*bus).update(
            [&](RegistryContents& contents) -> int
            {
                // By position among the owner's own records: nothing of another owner is touched.
                int seen = 0;
                // With owners a, b, a and index 1 for a, the first record counts as 0, b is passed
                // over and the third is removed.
                for (auto it = contents.ports.begin(); it != contents.ports.end(); ++it)
                {
                    // seen goes up only when the owner matches, because || stops at the first true
                    // test. A negative index matches nothing and ends in BMIDI_ERR_NO_PORT.
                    if (it->owner != owner || seen++ != portIndex)
                        continue;
                    // Taken before erase, which invalidates the iterator.
                    removedId = it->id;
                    contents.ports.erase(it);
                    return BMIDI_OK;
                }
                return BMIDI_ERR_NO_PORT;
            });
        // The reverse of adding: the record goes first, then the folder, so a listed port is not
        // left without its folder. What happens to the folder does not alter the result.
        if (result == BMIDI_OK)
            PortFolder::remove(*bus, removedId);
        return result;
    }

    // 0 stands for failure as well as for an owner without ports.
    int BMIDI_GetPortCount(const char* owner)
    {
        enterCall("BMIDI_GetPortCount", owner);
        const auto bus = locateBus(false);
        if (owner == nullptr || !bus)
            return 0;
        RegistryContents contents;
        if (Registry(*bus).read(contents) != BMIDI_OK)
            return 0;
        return static_cast<int>(portsOf(contents, owner).size());
    }

    // buffer must hold BMIDI_PORT_INFO_SIZE bytes; a longer line is cut to fit and still
    // terminated. An unusable bus is reported as BMIDI_ERR_NO_PORT.
    int BMIDI_GetPortInfo(const char* owner, int portIndex, char* buffer)
    {
        enterCall("BMIDI_GetPortInfo", owner, portIndex);
        if (buffer == nullptr)
            return BMIDI_ERR_ARGUMENT;
        buffer[0] = '\0';
        const auto bus = locateBus(false);
        if (owner == nullptr || !bus)
            return BMIDI_ERR_NO_PORT;
        int result = BMIDI_OK;
        const auto port = findPort(*bus, owner, portIndex, result);
        if (!port)
            return result;
        // Tabs separate the fields, and the last may be empty: owner synth, index 0, port Out and
        // no second name end in a tab.
        std::snprintf(buffer, BMIDI_PORT_INFO_SIZE, "%s\t%d\t%s\t%s", port->owner.c_str(), portIndex,
                      port->name.c_str(), port->secondName.c_str());
        return BMIDI_OK;
    }

    int BMIDI_GetVersion(void)
    {
        enterCall("BMIDI_GetVersion");
        // 2.1.0 gives 20100. Minor and patch must stay below 100, or they would spill into the
        // next part.
        return versionMajor * 10000 + versionMinor * 100 + versionPatch;
    }

    const char* BMIDI_GetLastError(void)
    {
        // The text belongs to the calling thread, so ask on the thread whose call failed.
        return lastError();
    }

} // extern "C"
