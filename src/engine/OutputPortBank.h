#pragma once

#include "engine/BmidiLibrary.h"
#include "engine/MidiPacket.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

/** The program's virtual MIDI ports: 32 voice ports the engine plays into ("Marvolanto Port 01"
    to "Marvolanto Port 32") and the loopback port ("Marvolanto Loopback") through which other
    applications play into the engine. Creates the ports on the bus when they are missing,
    connects to them, and leaves them on the bus at the end: they outlive the program. */
class OutputPortBank
{
public:
    static constexpr int numPorts = 32;

    enum Outcome
    {
        success = 0,
        libraryMissing = 1,
        busNotInstalled = 2,
        connectFailed = 4
    };

    /** Opens at once; libraryFileName is where the presence test looks for the port library. */
    explicit OutputPortBank(const std::string& libraryFileName = BmidiLibrary::defaultFileName);
    ~OutputPortBank();

    /** Writes the message's bytes to voice port 0 to 31; any other number is ignored. Never
        waits for a reader (the library drops what a full reader's queue cannot take); losses are
        written to the engine log, at most once a second per port. Safe from several threads at
        once, with one thread at a time per port (the engine's outbox sees to that). */
    void send(int port, const juce::uint8* bytes, int size);
    void send(int port, const juce::MidiMessage& message)
    {
        send(port, message.getRawData(), message.getRawDataSize());
    }

    void setLoopbackEnabled(bool enabled) { loopbackEnabled.store(enabled); }
    /** Messages that arrived on the loopback port while it was switched off. */
    int getIgnoredLoopbackCount() const { return ignoredLoopback.load(); }

    /** Ends the loopback connection early: once this returns the handler is not called again.
        The owner calls it before it takes apart what the handler uses. */
    void disconnectLoopback();

    /** Receives what arrives on the loopback port, on the library's thread (which asks for
        real-time scheduling with its first message); set before use. */
    std::function<void(const juce::MidiMessage&)> loopbackHandler;

    /** What the constructor's open() came to. */
    Outcome getOpenOutcome() const { return openOutcome; }
    int getNumConnections() const { return (int)connections.size(); }

    static juce::String getPortName(int port);
    static constexpr const char* ownerName = "Marvolanto";
    static constexpr const char* loopbackName = "Marvolanto Loopback";

private:
    Outcome open();
    static void receiveCallback(void* connection, const unsigned char* bytes, int32_t count, void* user);
    static void debugPrint(const char* format, ...);
    void reportLosses(int port, void* handle);

    const std::string libraryFileName;
    const BmidiLibrary* library = nullptr;
    juce::StringArray portNames;
    std::vector<std::unique_ptr<void*>> connections;
    std::unique_ptr<void*> loopbackConnection;
    std::atomic<bool> loopbackEnabled{false};
    std::atomic<int> ignoredLoopback{0};
    // The loopback receive thread's: the stream's state between two packets.
    MidiPacket::Reader loopbackReader;
    Outcome openOutcome = success;
    // Per port, written by the one thread sending on it at a time.
    std::array<juce::int64, numPorts> reportedLosses{};
    std::array<juce::uint32, numPorts> lastLossReport{};

    JUCE_DECLARE_NON_COPYABLE(OutputPortBank)
};
