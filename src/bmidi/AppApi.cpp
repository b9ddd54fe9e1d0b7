// The calls other applications use to read from and write to a port.

#include "AppReader.h"
#include "AppWriter.h"
#include "BusDirectory.h"
#include "PortSockets.h"
#include "Registry.h"
#include "Trace.h"
#include "bmidilib2.h"

using namespace bmidi;

namespace
{

void report(int* error, int result)
{
    if (error != nullptr)
        *error = result;
}

// The port an application means by a name: the first match in listing order.
int findByName(const char* portName, std::string& bus, std::uint64_t& id)
{
    if (portName == nullptr)
        return BMIDI_ERR_ARGUMENT;
    const auto located = locateBus(false);
    if (!located)
        return BMIDI_ERR_NO_BUS;
    bus = *located;
    const RegistryContents contents = Registry(bus).read();
    for (const auto* port : applicationOrder(contents))
    {
        if (port->name == portName)
        {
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
        trace::call("BMIDI_AppListPorts", user);
        const auto bus = locateBus(false);
        if (!bus)
            return 0;
        const RegistryContents contents = Registry(*bus).read();
        const auto ports = applicationOrder(contents);
        int index = 0;
        for (std::size_t i = 0; i < ports.size(); ++i)
        {
            index = i > 0 && ports[i]->owner == ports[i - 1]->owner ? index + 1 : 0;
            if (visit != nullptr)
                visit(ports[i]->owner.c_str(), index, ports[i]->name.c_str(), user);
        }
        return static_cast<int>(ports.size());
    }

    BMIDI_AppConnection* BMIDI_AppOpenReader(const char* portName, BMIDI_AppReceiveCallback callback,
                                             void* user, int* error)
    {
        trace::call("BMIDI_AppOpenReader", portName, user);
        std::string bus;
        std::uint64_t id = 0;
        int result = callback == nullptr ? BMIDI_ERR_ARGUMENT : findByName(portName, bus, id);
        std::unique_ptr<AppReader> reader;
        if (result == BMIDI_OK)
            result = AppReader::open(bus, id, callback, user, reader);
        report(error, result);
        return reader.release();
    }

    BMIDI_AppConnection* BMIDI_AppOpenWriter(const char* portName, int* error)
    {
        trace::call("BMIDI_AppOpenWriter", portName);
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
        trace::call("BMIDI_AppWrite", static_cast<const void*>(connection), trace::Bytes{bytes, count});
        if (connection == nullptr || !isCarriableMessage(bytes, count))
            return BMIDI_ERR_ARGUMENT;
        return connection->write(bytes, count);
    }

    void BMIDI_AppClose(BMIDI_AppConnection* connection)
    {
        trace::call("BMIDI_AppClose", static_cast<const void*>(connection));
        delete connection;
    }

} // extern "C"
