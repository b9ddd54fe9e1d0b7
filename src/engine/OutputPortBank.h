#pragma once

#include "engine/BmidiLibrary.h"

#include <juce_audio_basics/juce_audio_basics.h>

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

    /** Writes the message's bytes to voice port 0 to 31; any other number is ignored. Safe from
        several threads at once: the port library serialises sends on one connection. */
    void send(int port, const juce::MidiMessage& message) const;

    void setLoopbackEnabled(bool enabled) { loopbackEnabled.store(enabled); }

    /** Ends the loopback connection early: once this returns the handler is not called again.
        The owner calls it before it takes apart what the handler uses. */
    void disconnectLoopback();

    /** Receives what arrives on the loopback port, on the library's thread; set before use. */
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

    const std::string libraryFileName;
    const BmidiLibrary* library = nullptr;
    juce::StringArray portNames;
    std::vector<std::unique_ptr<void*>> connections;
    std::unique_ptr<void*> loopbackConnection;
    std::atomic<bool> loopbackEnabled{false};
    Outcome openOutcome = success;

    JUCE_DECLARE_NON_COPYABLE(OutputPortBank)
};
