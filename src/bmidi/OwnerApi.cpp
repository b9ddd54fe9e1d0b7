// The calls a port's owner uses: registering ports and connecting to their owner side.

#include "BusDirectory.h"
#include "OwnerReceiver.h"
#include "OwnerSender.h"
#include "PortFolder.h"
#include "PortSockets.h"
#include "Registry.h"
#include "Trace.h"
#include "bmidilib2.h"

#include <cstdio>
#include <optional>

using namespace bmidi;

namespace
{

constexpr int versionMajor = 2;
constexpr int versionMinor = 0;
constexpr int versionPatch = 0;

std::optional<PortRecord> findPort(const std::string& bus, const char* owner, int portIndex)
{
    const RegistryContents contents = Registry(bus).read();
    const auto ports = portsOf(contents, owner);
    if (portIndex < 0 || static_cast<std::size_t>(portIndex) >= ports.size())
        return std::nullopt;
    return *ports[static_cast<std::size_t>(portIndex)];
}

} // namespace

extern "C"
{

    int BMIDI_IsBusInstalled(void)
    {
        trace::call("BMIDI_IsBusInstalled");
        return locateBus(true) ? 1 : 0;
    }

    int BMIDI_GetPortIndexByName(const char* owner, const char* portName)
    {
        trace::call("BMIDI_GetPortIndexByName", owner, portName);
        const auto bus = locateBus(false);
        if (owner == nullptr || portName == nullptr || !bus)
            return -1;
        const RegistryContents contents = Registry(*bus).read();
        const auto ports = portsOf(contents, owner);
        for (std::size_t i = 0; i < ports.size(); ++i)
            if (ports[i]->name == portName)
                return static_cast<int>(i);
        return -1;
    }

    int BMIDI_AddPort(const char* owner, const char* portName, const char* secondName, int* newIndex)
    {
        trace::call("BMIDI_AddPort", owner, portName, secondName);
        if (newIndex != nullptr)
            *newIndex = -1;
        if (secondName == nullptr)
            secondName = "";
        if (owner == nullptr || portName == nullptr || owner[0] == '\0' || portName[0] == '\0' ||
            !isStorableText(owner) || !isStorableText(portName) || !isStorableText(secondName))
            return BMIDI_ERR_ARGUMENT;
        const auto bus = locateBus(true);
        if (!bus)
            return BMIDI_ERR_NO_BUS;

        int index = -1;
        const int result = Registry(*bus).update(
            [&](RegistryContents& contents) -> int
            {
                const auto ports = portsOf(contents, owner);
                for (const auto* port : ports)
                    if (port->name == portName)
                        return BMIDI_ERR_EXISTS;
                // The folder exists before the record is published, so a listed port can be opened.
                const std::uint64_t id = contents.nextId++;
                if (const int made = PortFolder::create(*bus, id); made != BMIDI_OK)
                    return made;
                contents.ports.push_back({id, owner, portName, secondName});
                index = static_cast<int>(ports.size());
                return BMIDI_OK;
            });
        if (result == BMIDI_OK && newIndex != nullptr)
            *newIndex = index;
        return result;
    }

    int BMIDI_Connect(const char* owner, int portIndex, int mode, BMIDI_ReceiveCallback callback, void* user,
                      void** handleCell)
    {
        trace::call("BMIDI_Connect", owner, portIndex, mode, user);
        if (handleCell == nullptr || owner == nullptr)
            return BMIDI_ERR_ARGUMENT;
        *handleCell = nullptr;
        if ((mode != BMIDI_MODE_SEND && mode != BMIDI_MODE_RECEIVE) ||
            (mode == BMIDI_MODE_RECEIVE && callback == nullptr))
            return BMIDI_ERR_ARGUMENT;
        const auto bus = locateBus(false);
        if (!bus)
            return BMIDI_ERR_NO_BUS;
        const auto port = findPort(*bus, owner, portIndex);
        if (!port)
            return BMIDI_ERR_NO_PORT;

        std::unique_ptr<OwnerConnection> connection;
        const int result = mode == BMIDI_MODE_SEND
                               ? OwnerSender::open(*bus, port->id, connection)
                               : OwnerReceiver::open(*bus, port->id, callback, user, connection);
        if (result == BMIDI_OK)
            *handleCell = connection.release()->handle();
        return result;
    }

    int BMIDI_Send(void* handle, const unsigned char* bytes, int count)
    {
        trace::call("BMIDI_Send", handle, trace::Bytes{bytes, count});
        if (handle == nullptr || !isCarriableMessage(bytes, count))
            return BMIDI_ERR_ARGUMENT;
        return OwnerConnection::fromHandle(handle)->send(bytes, count);
    }

    void BMIDI_Disconnect(void* handle, int mode)
    {
        trace::call("BMIDI_Disconnect", handle, mode);
        // The connection knows its own direction; the mode is accepted for the interface's sake.
        delete OwnerConnection::fromHandle(handle);
    }

    int BMIDI_RemovePort(const char* owner, int portIndex)
    {
        trace::call("BMIDI_RemovePort", owner, portIndex);
        if (owner == nullptr)
            return BMIDI_ERR_ARGUMENT;
        const auto bus = locateBus(false);
        if (!bus)
            return BMIDI_ERR_NO_BUS;
        std::uint64_t removedId = 0;
        const int result = Registry(*bus).update(
            [&](RegistryContents& contents) -> int
            {
                const auto ports = portsOf(contents, owner);
                if (portIndex < 0 || static_cast<std::size_t>(portIndex) >= ports.size())
                    return BMIDI_ERR_NO_PORT;
                removedId = ports[static_cast<std::size_t>(portIndex)]->id;
                std::erase_if(contents.ports, [&](const PortRecord& port) { return port.id == removedId; });
                return BMIDI_OK;
            });
        if (result == BMIDI_OK)
            PortFolder::remove(*bus, removedId);
        return result;
    }

    int BMIDI_GetPortCount(const char* owner)
    {
        trace::call("BMIDI_GetPortCount", owner);
        const auto bus = locateBus(false);
        if (owner == nullptr || !bus)
            return 0;
        return static_cast<int>(portsOf(Registry(*bus).read(), owner).size());
    }

    int BMIDI_GetPortInfo(const char* owner, int portIndex, char* buffer)
    {
        trace::call("BMIDI_GetPortInfo", owner, portIndex);
        if (buffer == nullptr)
            return BMIDI_ERR_ARGUMENT;
        buffer[0] = '\0';
        const auto bus = locateBus(false);
        if (owner == nullptr || !bus)
            return BMIDI_ERR_NO_PORT;
        const auto port = findPort(*bus, owner, portIndex);
        if (!port)
            return BMIDI_ERR_NO_PORT;
        std::snprintf(buffer, BMIDI_PORT_INFO_SIZE, "%s\t%d\t%s\t%s", port->owner.c_str(), portIndex,
                      port->name.c_str(), port->secondName.c_str());
        return BMIDI_OK;
    }

    int BMIDI_GetVersion(void)
    {
        trace::call("BMIDI_GetVersion");
        return versionMajor * 10000 + versionMinor * 100 + versionPatch;
    }

} // extern "C"
