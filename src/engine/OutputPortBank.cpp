#include "engine/OutputPortBank.h"

#include "engine/EngineLog.h"
#include "engine/ExternalText.h"
#include "engine/MidiPacket.h"
#include "engine/RealTimeThread.h"

#include <cstdarg>
#include <cstdio>
#include <string_view>

namespace
{
// Lets a bus that was just installed settle before the first port is added.
constexpr int settleMilliseconds = 10;
constexpr int debugBufferSize = 4096;
constexpr juce::uint32 lossReportIntervalMs = 1000;
} // namespace

juce::String OutputPortBank::getPortName(int port)
{
    // The index counts from 0 and the name from 01: index 9 gives a name ending in 10.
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
    {
        debugPrint("Marvolanto starts without ports: %s", library->getLastError());
        return busNotInstalled;
    }

    juce::Thread::sleep(settleMilliseconds);

    int newIndex = -1;
    bool addFailed = false;
    auto add = [&](const char* name, const char* secondName)
    {
        if (library->getPortIndexByName(ownerName, name) >= 0)
            return;
        const int result = library->addPort(ownerName, name, secondName, &newIndex);
        // The first failure says why; the ports that could not be added stay silent.
        if (result != 0 && !std::exchange(addFailed, true))
            debugPrint("Marvolanto cannot add its ports: %s", library->getLastError());
    };
    for (auto& name : portNames)
        add(name.toRawUTF8(), "");
    add(loopbackName, loopbackName);

    for (auto& name : portNames)
    {
        const int index = library->getPortIndexByName(ownerName, name.toRawUTF8());
        auto cell = std::make_unique<void*>(nullptr);
        const int result = library->connect(ownerName, index, BMIDI_MODE_SEND, nullptr, this, cell.get());
        connections.push_back(std::move(cell));
        if (result != 0)
        {
            // The reason may name the bus folder, a path in whatever bytes the environment gave.
            const auto reason = ExternalText::decodeForDisplay(std::string_view(library->getLastError()));
            debugPrint("Marvolanto Port %02d cannot be connected (error %d%s%s); it and the ports after it "
                       "stay silent",
                       (int)connections.size(), result, reason.isEmpty() ? "" : ": ", reason.toRawUTF8());
            if (index >= 0)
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
    // Putting null in the cell makes a second call do nothing, so the owner can call this early
    // and the destructor again.
    if (library != nullptr && loopbackConnection != nullptr && *loopbackConnection != nullptr)
        library->disconnect(std::exchange(*loopbackConnection, nullptr), BMIDI_MODE_RECEIVE);
}

void OutputPortBank::send(int port, const juce::uint8* bytes, int size)
{
    if (port < 0 || port >= (int)connections.size())
        return;

    void* handle = *connections[(size_t)port];
    if (handle == nullptr)
        return;
    library->send(handle, bytes, size);
    reportLosses(port, handle);
}

void OutputPortBank::reportLosses(int port, void* handle)
{
    const auto lost = library->getLostCount(handle);
    auto& reported = reportedLosses[(size_t)port];
    if (lost <= reported)
        return;
    const auto now = juce::Time::getMillisecondCounter();
    auto& last = lastLossReport[(size_t)port];
    // The first loss on a port is logged at once, later ones at least a second apart. Skipped
    // losses are not forgotten, because reported stays unchanged: with 5 reported, a total of 8
    // after 400 ms logs nothing, and a total of 12 after 1,200 ms logs 7. The unsigned subtraction
    // stays right when the millisecond counter wraps.
    if (reported > 0 && now - last < lossReportIntervalMs)
        return;
    EngineLog::get().writef("%s Port %02d: a reader lost %lld messages (it reads too slowly)", ownerName,
                            port + 1, (long long)(lost - reported));
    reported = lost;
    last = now;
}

void OutputPortBank::receiveCallback(void*, const unsigned char* bytes, int32_t count, void* user)
{
    RealTimeThread::requestOnce("MIDI input");
    auto* bank = static_cast<OutputPortBank*>(user);
    if (bank == nullptr || bytes == nullptr || count <= 0)
        return;
    if (!bank->loopbackEnabled.load())
    {
        bank->ignoredLoopback.fetch_add(1);
        // What was begun before the switch went off is not finished by what follows it.
        bank->loopbackReader.reset();
        return;
    }

    if (bank->loopbackHandler)
        bank->loopbackReader.read(bytes, (int)count, bank->loopbackHandler);
}

void OutputPortBank::debugPrint(const char* format, ...)
{
    char buffer[debugBufferSize];
    va_list args;
    va_start(args, format);
    // Longer text is cut to 4,095 characters, and the buffer still ends with a terminator.
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);

    EngineLog::get().write(buffer);
}
