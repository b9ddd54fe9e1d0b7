// The calls other applications use to read from and write to a port.

#include "ApiCall.h"
#include "AppReader.h"
#include "AppWriter.h"
#include "BusDirectory.h"
#include "PortSockets.h"
#include "Registry.h"
#include "bmidilib2.h"

using namespace bmidi;

namespace
{

void report(int* error, int result)
{
    // The error pointer is optional; a caller that passes null learns of failure only from the
    // null connection.
    if (error != nullptr)
        *error = result;
}

// The port an application means by a name: the first match in listing order.
int findByName(const char* portName, std::string& bus, std::uint64_t& id)
{
    if (portName == nullptr)
        return BMIDI_ERR_ARGUMENT;
    // A missing bus and a missing port give different results, so a caller can tell them apart.
    const auto located = locateBus(false);
    if (!located)
        return BMIDI_ERR_NO_BUS;
    bus = *located;
    RegistryContents contents;
    if (const int result = Registry(bus).read(contents); result != BMIDI_OK)
        return result;
    for (const auto* port : applicationOrder(contents))
    {
        if (port->name == portName)
        {
            // The id, not the name, is what gets opened. The port can vanish in between, so an
            // open may still return BMIDI_ERR_NO_PORT after a match here.
            id = port->id;
            return BMIDI_OK;
        }
    }
    return BMIDI_ERR_NO_PORT;
}

} // namespace

extern "C"
{

    int BMIDI_AppListPorts(BMIDI_PortVisitor visit, void* user)
    {
        enterCall("BMIDI_AppListPorts", user);
        const auto bus = locateBus(false);
        if (!bus)
            return -1;
        RegistryContents contents;
        // Failure is -1, which keeps it distinct from 0, a readable registry without ports.
        if (Registry(*bus).read(contents) != BMIDI_OK)
            return -1;
        const auto ports = applicationOrder(contents);
        int index = 0;
        for (std::size_t i = 0; i < ports.size(); ++i)
        {
            // Numbers ports within a run of the same owner: owners A, A, B give 0, 1, 0. This
            // relies on the listing keeping an owner's ports side by side.
            index = i > 0 && ports[i]->owner == ports[i - 1]->owner ? index + 1 : 0;
            // The strings belong to the local contents, so a visitor must copy what it wants to
            // keep after the listing returns. Without a visitor the call just counts.
            if (visit != nullptr)
                visit(ports[i]->owner.c_str(), index, ports[i]->name.c_str(), user);
        }
        return static_cast<int>(ports.size());
    }

    BMIDI_AppConnection* BMIDI_AppOpenReader(const char* portName, BMIDI_AppReceiveCallback callback,
                                             void* user, int* error)
    {
        enterCall("BMIDI_AppOpenReader", portName, user);
        std::string bus;
        std::uint64_t id = 0;
        // A null callback is turned down before the registry is read, since the receive loop calls
        // it unchecked.
        int result = callback == nullptr ? BMIDI_ERR_ARGUMENT : findByName(portName, bus, id);
        std::unique_ptr<AppReader> reader;
        if (result == BMIDI_OK)
            result = AppReader::open(bus, id, callback, user, reader);
        report(error, result);
        // Ownership passes to the caller, who gives it back through BMIDI_AppClose. After a
        // failure the pointer was never filled, so this returns null.
        return reader.release();
    }

    BMIDI_AppConnection* BMIDI_AppOpenWriter(const char* portName, int* error)
    {
        enterCall("BMIDI_AppOpenWriter", portName);
        std::string bus;
        std::uint64_t id = 0;
        int result = findByName(portName, bus, id);
        std::unique_ptr<AppWriter> writer;
        if (result == BMIDI_OK)
            result = AppWriter::open(bus, id, writer);
        report(error, result);
        return writer.release();
    }

    int BMIDI_AppWrite(BMIDI_AppConnection* connection, const unsigned char* bytes, int count)
    {
        enterCall("BMIDI_AppWrite", static_cast<const void*>(connection), trace::Bytes{bytes, count});
        // Runs before the virtual write, so a writer only gets messages that passed the check. A
        // reader inherits the base write and also answers BMIDI_ERR_ARGUMENT.
        if (connection == nullptr || !isCarriableMessage(bytes, count))
            return BMIDI_ERR_ARGUMENT;
        return connection->write(bytes, count);
    }

    int64_t BMIDI_AppGetLostCount(BMIDI_AppConnection* connection)
    {
        // Skips enterCall, so asking for the count leaves the last error as it was.
        return connection == nullptr ? 0 : connection->lostCount();
    }

    void BMIDI_AppClose(BMIDI_AppConnection* connection)
    {
        enterCall("BMIDI_AppClose", static_cast<const void*>(connection));
        // The virtual destructor does the work: a reader stops its loop and removes its socket.
        // Deleting null does nothing.
        delete connection;
    }

} // extern "C"
