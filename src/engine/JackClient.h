#pragma once

#include "engine/JackLibrary.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

/** The program's ports in the JACK audio system (a JACK server, or PipeWire's JACK interface):
    one client named after the program with 32 MIDI outputs, "Port 01" to "Port 32", that play
    what the engine writes to the bus ports of the same numbers; a MIDI input "Loopback" while the
    loopback input is on; and one input per JACK source the user switched on ("From" and the
    source's name), connected to that source.

    Nothing here waits on the server on behalf of another thread: a thread of its own ("JACK
    client") finds a server (never starting one), registers and removes ports, makes connections,
    notices a server that went away and comes back to the next one. The process callback only
    moves messages between fixed lock-free queues and JACK's buffers; messages from JACK inputs
    reach the engine on an input thread of its own ("JACK input"). Without libjack or a server
    the program runs on as before, silently. */
class JackClient
{
public:
    static constexpr int numPorts = 32;
    /** JACK sources that can be open as inputs at once. */
    static constexpr int maxInputs = 16;
    static constexpr const char* loopbackPortName = "Loopback";

    struct Options
    {
        std::string clientName = "Marvolanto";
        std::string libraryFileName = JackLibrary::defaultFileName;
        /** How often a server is looked for while there is none. */
        std::chrono::milliseconds retryInterval{2000};
    };

    using Handler = std::function<void(const juce::MidiMessage&)>;

    /** A connection of one of the program's ports that another program or the user made: ours
        by its own name ("Port 01", "Loopback"), the other by its full name ("synth:midi_in"). */
    struct Connection
    {
        std::string port;
        std::string other;
        bool operator==(const Connection&) const = default;
    };

    /** Starts looking for a server at once, on its own thread. loopbackHandler receives what
        arrives on "Loopback", on the JACK input thread. */
    explicit JackClient(Handler loopbackHandler);
    JackClient(Handler loopbackHandler, Options options);
    /** Once this returns no handler is called again. */
    ~JackClient();

    /** Engine threads, one at a time per port: the message goes out on JACK port 0 to 31 one
        period later. Never waits; a full queue (the server stopped taking messages) drops the
        message, counted and written to the engine log. */
    void send(int port, const juce::uint8* bytes, int size);

    /** Message thread: what a patchbay shows for each output (JACK's pretty-name), index 0 for
        "Port 01"; an empty name shows the port's own name. Kept across server restarts. */
    void setPrettyNames(const std::array<std::string, numPorts>& names);

    /** Message thread: what the program adds between a key and an output beyond the period in
        which the message is handed over (the Analysis Time in poly mode), reported to the server
        as every output's latency range. */
    void setAddedLatency(std::chrono::microseconds minimum, std::chrono::microseconds maximum);

    /** Message thread: the connections to make whenever both ports exist (when the client joins a
        server, and when the other port appears), and whether connections are remembered at all.
        While they are, a connection made to an output or to "Loopback" is added, and one removed
        while both ports exist is forgotten; one whose other port went away is kept. */
    void setRememberedConnections(std::vector<Connection> connections, bool remember);
    /** The connections remembered now, and a number that grows whenever they change. */
    std::vector<Connection> getRememberedConnections() const;
    std::uint64_t getRememberedConnectionsVersion() const;

    /** Message thread: registers or removes the "Loopback" input. */
    void setLoopbackEnabled(bool enabled);

    /** The MIDI outputs of the server's other clients ("client:port"), as last looked at. */
    std::vector<std::string> getSources() const;

    /** Message thread: switches a JACK source on as an input whose messages go to handler, on
        the JACK input thread. Returns the input's number, or -1 when all are taken. The input
        port is made and connected as soon as the server allows, and again after a restart. */
    int openInput(const std::string& source, Handler handler);
    /** Message thread: once this returns the input's handler is not called again. */
    void closeInput(int input);

    /** Stops delivering JACK input to the engine; the owner calls it before it takes apart
        what the handlers use. */
    void stopInputDelivery();

    /** Waits (bounded) until the first look for a server is over, so that a running server's
        sources are known; for a program that opens its inputs right after it starts. */
    void waitForFirstLook(std::chrono::milliseconds limit) const;

    bool isConnected() const;
    /** The name the server gave the client (the program's name, or that with a number when
        another instance has it); empty while not connected. */
    std::string getClientName() const;
    /** How often a server took the client since the start. */
    int getConnectCount() const;
    /** Messages the outputs dropped. */
    std::uint64_t getDroppedCount() const;

    JackClient(const JackClient&) = delete;
    JackClient& operator=(const JackClient&) = delete;

    struct State;

private:
    std::shared_ptr<State> state;
};
