#include "engine/OutputPortBank.h"

#include "engine/MidiPacket.h"

#include <cstdarg>
#include <cstdio>

namespace
{
// Lets a bus that was just installed settle before the first port is added.
constexpr int settleMilliseconds = 10;
constexpr int debugBufferSize = 4096;
} // namespace

juce::String OutputPortBank::getPortName(int port)
{
    return juce::String(ownerName) + " Port " + juce::String(port + 1).paddedLeft('0', 2);
}

OutputPortBank::OutputPortBank(const std::string& fileName)
    : libraryFileName(fileName)
{
    for (int p = 0; p < numPorts; ++p)
        portNames.add(getPortName(p));

    openOutcome = open();
}

OutputPortBank::Outcome OutputPortBank::open()
{
    if (!BmidiLibrary::isPresent(libraryFileName))
        return libraryMissing;

    library = BmidiLibrary::get(libraryFileName);
    if (library == nullptr)
        return libraryMissing;

    if (library->isBusInstalled() == 0)
        return busNotInstalled;

    juce::Thread::sleep(settleMilliseconds);

    int newIndex = -1;
    for (auto& name : portNames)
        if (library->getPortIndexByName(ownerName, name.toRawUTF8()) < 0)
            library->addPort(ownerName, name.toRawUTF8(), "", &newIndex);

    if (library->getPortIndexByName(ownerName, loopbackName) < 0)
        library->addPort(ownerName, loopbackName, loopbackName, &newIndex);

    for (auto& name : portNames)
    {
        const int index = library->getPortIndexByName(ownerName, name.toRawUTF8());
        auto cell = std::make_unique<void*>(nullptr);
        const int result = library->connect(ownerName, index, BMIDI_MODE_SEND, nullptr, this, cell.get());
        connections.push_back(std::move(cell));
        if (result != 0)
        {
            library->removePort(ownerName, index);
            return connectFailed;
        }
    }

    const int loopbackIndex = library->getPortIndexByName(ownerName, loopbackName);
    auto cell = std::make_unique<void*>(nullptr);
    library->connect(ownerName, loopbackIndex, BMIDI_MODE_RECEIVE, &OutputPortBank::receiveCallback, this,
                     cell.get());
    loopbackConnection = std::move(cell);
    return success;
}

OutputPortBank::~OutputPortBank()
{
    debugPrint("Shutting down 1");
    if (library != nullptr)
        for (auto& cell : connections)
            if (*cell != nullptr)
                library->disconnect(*cell, BMIDI_MODE_SEND);

    debugPrint("Shutting down 2");
    disconnectLoopback();
    debugPrint("Shutting down 3");
}

void OutputPortBank::disconnectLoopback()
{
    if (library != nullptr && loopbackConnection != nullptr && *loopbackConnection != nullptr)
        library->disconnect(std::exchange(*loopbackConnection, nullptr), BMIDI_MODE_RECEIVE);
}

void OutputPortBank::send(int port, const juce::MidiMessage& message) const
{
    if (port < 0 || port >= (int)connections.size())
        return;

    void* handle = *connections[(size_t)port];
    if (handle != nullptr)
        library->send(handle, message.getRawData(), message.getRawDataSize());
}

void OutputPortBank::receiveCallback(void*, const unsigned char* bytes, int32_t count, void* user)
{
    auto* bank = static_cast<OutputPortBank*>(user);
    if (bank == nullptr || !bank->loopbackEnabled.load() || bytes == nullptr || count <= 0)
        return;

    if (bank->loopbackHandler)
        MidiPacket::forEachMessage(bytes, (int)count, bank->loopbackHandler);
}

void OutputPortBank::debugPrint(const char* format, ...)
{
    char buffer[debugBufferSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);

    std::puts(buffer);
    std::fflush(stdout);
}
