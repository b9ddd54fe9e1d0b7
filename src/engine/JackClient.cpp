/*
 * Keeps one JACK client alive and moves MIDI between it and the engine. A detached client thread
 * makes nearly all the requests to the server: it opens and closes the client, registers ports and
 * restores connections. Outgoing messages go from send() through a queue per port to the process
 * callback; incoming ones go from that callback through a queue per input to the input thread,
 * which calls the handlers. Public calls mostly record a wish under wishLock and wake the client
 * thread, so their effect on JACK follows later. All shared data sits in State, which the client
 * thread co-owns so that it can outlive the JackClient.
 */
#include "engine/JackClient.h"

#include "engine/EngineLog.h"
#include "engine/ExternalText.h"
#include "engine/JackCycle.h"
#include "engine/MidiHandOverQueue.h"
#include "engine/MidiPacket.h"
#include "engine/MillisecondTicker.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <limits>
#include <mutex>
#include <pthread.h>
#include <thread>

namespace
{
// Room per port for messages on their way; a period rarely holds more than a few dozen.
constexpr std::size_t queueBytes = 16384;
// How often the client thread looks for a server that went away, ports that came or went and
// dropped messages while connected.
constexpr auto watchInterval = std::chrono::milliseconds(250);
constexpr auto dropReportInterval = std::chrono::seconds(1);
// How long the destructor waits for the client thread before leaving it behind (a server that
// hangs can hold a call to libjack for its own timeout).
constexpr auto shutdownLimit = std::chrono::seconds(2);
// Resting value of State::delivering. It must not equal a slot index, because stopDelivery()
// compares the two to see whether a handler may be running.
constexpr int noInput = -1;

// Microseconds on the clock used both to stamp messages in send() and to place the period in
// processCycle(); the two must stay on the same clock for the comparison to mean anything. For 2 s
// and 3,500 ns the result is 2,000,003, the rest of the division being cut off.
std::int64_t monotonicMicros()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (std::int64_t)t.tv_sec * 1'000'000 + t.tv_nsec / 1000;
}

// libjack's own diagnostics: written to the engine log while a client is connected, silent
// otherwise (looking for a server that is not there is normal, not an error).
std::atomic<int> connectedClients{0};

void libraryMessage(const char* text)
{
    if (connectedClients.load() > 0)
        EngineLog::get().writef("JACK: %s", text);
}

// Turns the zero-based index into a one-based, two-digit name: 0 gives "Port 01", 9 gives "Port
// 10". The same text is the key of a remembered connection, so changing the format would orphan
// the connections already stored.
juce::String portName(int port)
{
    return "Port " + juce::String(port + 1).paddedLeft('0', 2);
}
} // namespace

// Everything the threads share. Each field is either atomic, guarded by the lock named beside it,
// or left to one thread; a new field needs the same decision. The process callback may touch only
// the atomics, the queues and libjack's real-time calls.
struct JackClient::State
{
    // send() fills the queue and the process callback empties it. A null port makes the callback
    // skip the output, and its messages then stay in the queue.
    struct Output
    {
        MidiHandOverQueue queue{queueBytes};
        std::atomic<jack_port_t*> port{nullptr};
        std::uint64_t reportedDrops = 0; // the client thread's
    };

    /** Input 0 is "Loopback"; the others are JACK sources switched on. */
    struct Input
    {
        MidiHandOverQueue queue{queueBytes};
        // Written by the client thread while the process callback cannot see the port.
        std::atomic<jack_port_t*> port{nullptr};
        // The generation the registered port belongs to; the callback tags each incoming message
        // with it. It is stored before the port pointer, so a callback that sees the port also
        // sees the right tag.
        std::atomic<std::uint32_t> portGeneration{0};
        // What the message thread asked for (under wishLock).
        bool wanted = false;
        std::string source;
        std::uint32_t generation = 0;
        // Delivery: the handler of the generation now open.
        std::atomic<bool> active{false};
        // The generation whose messages may reach the handler. It can run ahead of portGeneration:
        // openInput() sets it at once, while the port follows when the client thread gets to it.
        std::atomic<std::uint32_t> activeGeneration{0};
        // Written only while active is false or before the threads start, and called only while
        // active is true. That order stands in for a lock around the handler.
        Handler handler;
        // The input thread's: the stream's state between two events, for the generation it
        // was read from (a source switched on again starts afresh).
        MidiPacket::Reader reader;
        std::uint32_t readerGeneration = 0;
        // The client thread's.
        bool linked = false;
        std::uint64_t reportedDrops = 0;
    };

    // Input 0 gets its handler and is active from the start, before any thread exists. Whether
    // anything arrives depends on its port, which appears only after setLoopbackEnabled(true).
    State(Handler loopback, Options o)
        : options(std::move(o))
        , inputTicker("JACK input", [this] { return deliverInputs(); })
    {
        inputs[0].handler = std::move(loopback);
        inputs[0].active.store(true);
    }

    // ---- the process callback (real-time: no locks, no allocation, no system calls)

    static int process(jack_nframes_t frames, void* user)
    {
        static_cast<State*>(user)->processCycle(frames);
        return 0;
    }

    void processCycle(jack_nframes_t frames)
    {
        // Must come before the port pointers are loaded. removePort() withdraws the pointer first
        // and looks at this flag second, so either this period sees null or removePort() sees that
        // a period is running and waits.
        inProcess.store(true, std::memory_order_seq_cst);
        auto* current = processClient.load(std::memory_order_acquire);
        JackCycle cycle;
        cycle.frames = frames;
        jack_nframes_t firstFrame = 0;
        jack_time_t cycleStart = 0, nextStart = 0;
        float periodMicros = 0.0f;
        if (current != nullptr &&
            library->getCycleTimes(current, &firstFrame, &cycleStart, &nextStart, &periodMicros) == 0)
        {
            // The server's clock need not be the producers' (jackd uses the raw monotonic clock):
            // compare the two now, each period, so that no drift between them accumulates.
            const auto offset = (std::int64_t)library->getTime() - monotonicMicros();
            // Moves the period's start onto the producers' clock. If libjack's time reads
            // 5,000,000 when the monotonic clock reads 4,999,000, the offset is 1,000, and a cycle
            // start of 5,000,200 becomes 4,999,200.
            cycle.start = (std::int64_t)cycleStart - offset;
            cycle.periodMicros = periodMicros;
        }
        else
        {
            // Without the period's times every message waiting is played at once, in order.
            cycle.start = std::numeric_limits<std::int64_t>::max();
        }

        for (auto& output : outputs)
        {
            auto* port = output.port.load(std::memory_order_acquire);
            if (port != nullptr)
                writeOutput(output.queue, library->portGetBuffer(port, frames), cycle);
        }
        for (auto& input : inputs)
        {
            auto* port = input.port.load(std::memory_order_seq_cst);
            if (port != nullptr)
                readInput(input, library->portGetBuffer(port, frames));
        }
        // Counted before the flag is cleared, so a waiter in removePort() can end on either
        // change.
        cycles.fetch_add(1, std::memory_order_seq_cst);
        inProcess.store(false, std::memory_order_seq_cst);
    }

    // Moves waiting messages into one period's buffer, oldest first. A message is popped only once
    // it is written or given up, so both early returns leave it at the front for the next period.
    // libjack refuses events whose frames go backwards, which is why the frame of the last message
    // is carried along in earliest and handed to frameFor().
    void writeOutput(MidiHandOverQueue& queue, void* buffer, const JackCycle& cycle)
    {
        // Needed every period, even with nothing to send: the buffer is not emptied by JACK, and
        // old events would sound again.
        library->midiClearBuffer(buffer);
        int earliest = 0;
        MidiHandOverQueue::Message message;
        while (queue.front(message))
        {
            const int frame = cycle.frameFor(message.time, earliest);
            if (frame == JackCycle::later)
                return;
            if (library->midiEventWrite(buffer, (jack_nframes_t)frame, message.bytes, (size_t)message.size) !=
                0)
            {
                // The period's buffer is full: the rest waits for the next period. A message that
                // does not fit even an empty buffer never will.
                if (library->midiGetEventCount(buffer) > 0)
                    return;
                // Falls through to the pop below. Leaving the message at the front would block
                // everything queued behind it.
                queue.countDropped();
            }
            earliest = frame;
            queue.pop();
        }
    }

    // Queues each event with the port's generation and a time of 0, since deliverInputs() hands
    // messages on in queue order and does not look at the time. Empty events are skipped.
    void readInput(Input& input, void* buffer)
    {
        const auto generation = input.portGeneration.load(std::memory_order_relaxed);
        const auto count = library->midiGetEventCount(buffer);
        for (std::uint32_t i = 0; i < count; ++i)
        {
            jack_midi_event_t event{};
            if (library->midiEventGet(&event, buffer, i) == 0 && event.size > 0)
                input.queue.push(0, generation, event.buffer, (int)event.size);
        }
    }

    static void serverGone(jack_status_t, const char*, void* user)
    {
        // Called like a signal handler: only flags.
        auto* self = static_cast<State*>(user);
        // Clearing live makes send() discard messages from here on. The client thread is not
        // woken; it finds gone set on its next pass, at the latest about one watchInterval after
        // its last wait began, unless a call holds it up.
        self->live.store(false);
        self->gone.store(true);
    }

    static void latencyAsked(jack_latency_callback_mode_t mode, void* user)
    {
        static_cast<State*>(user)->reportLatency(mode);
    }

    /** The server's notification thread: what a message spends here, from the key to the period
        that plays it. The outputs' data comes from outside the JACK graph, so only their capture
        latency is ours to tell. */
    void reportLatency(jack_latency_callback_mode_t mode)
    {
        auto* current = processClient.load(std::memory_order_acquire);
        if (mode != JackCaptureLatency || current == nullptr)
            return;
        const std::int64_t period = library->getBufferSize(current);
        const std::int64_t rate = library->getSampleRate(current);
        // Rounds up to whole frames so that the latency is not understated. At 48,000 Hz, 1,510
        // microseconds are 72.48 frames and become 73; with a period of 256 frames the range's end
        // is then 329.
        const auto frames = [rate](std::int64_t micros) { return (micros * rate + 999'999) / 1'000'000; };
        jack_latency_range_t range{(jack_nframes_t)(period + frames(addedMinimum.load())),
                                   (jack_nframes_t)(period + frames(addedMaximum.load()))};
        for (auto& output : outputs)
            if (auto* port = output.port.load(std::memory_order_acquire))
                library->portSetLatencyRange(port, JackCaptureLatency, &range);
    }

    // Only raises a flag, so several registrations between two passes of the client thread lead to
    // a single refresh of the sources.
    static void portRegistered(jack_port_id_t, int, void* user)
    {
        static_cast<State*>(user)->portsChanged.store(true);
    }

    static void portConnected(jack_port_id_t, jack_port_id_t, int, void* user)
    {
        static_cast<State*>(user)->connectionsChanged.store(true);
    }

    // ---- the JACK input thread

    bool deliverInputs()
    {
        // Becomes the return value, which tells the ticker whether an input port is still open.
        // Queues are drained even for inputs without a port, so leftovers of a closed input do not
        // pile up.
        bool anyPort = false;
        for (int i = 0; i < (int)inputs.size(); ++i)
        {
            auto& input = inputs[(size_t)i];
            if (input.port.load(std::memory_order_relaxed) != nullptr)
                anyPort = true;
            MidiHandOverQueue::Message message;
            while (input.queue.front(message))
            {
                // Announce first, then check active. stopDelivery() does the reverse: it clears
                // active, then reads delivering. With sequentially consistent order at least one
                // side sees the other, so no handler starts unnoticed after stopDelivery() has
                // returned.
                delivering.store(i, std::memory_order_seq_cst);
                // Drops messages of an earlier opening. If a slot was closed at generation 7 and
                // reopened at 9, events tagged 7 that still wait in the queue are popped without
                // reaching the new handler. Input 0 keeps one handler for life and has no
                // activeGeneration set, so it skips the comparison.
                if (input.active.load(std::memory_order_seq_cst) &&
                    (i == 0 || message.tag == input.activeGeneration.load(std::memory_order_relaxed)))
                {
                    // A port can vanish in the middle of a message. Resetting on a new tag keeps
                    // the old stream's unfinished bytes from joining the first bytes of the new
                    // one; it covers "Loopback" switched off and on as well.
                    if (message.tag != input.readerGeneration)
                    {
                        input.reader.reset();
                        input.readerGeneration = message.tag;
                    }
                    input.reader.read(message.bytes, message.size, input.handler);
                }
                delivering.store(noInput, std::memory_order_seq_cst);
                input.queue.pop();
            }
        }
        return anyPort;
    }

    // After this returns, the input's handler is not running and will not be called until the slot
    // is opened again. It must not be called from that handler itself: the loop would wait for a
    // call that cannot return.
    void stopDelivery(int input)
    {
        inputs[(size_t)input].active.store(false, std::memory_order_seq_cst);
        while (delivering.load(std::memory_order_seq_cst) == input)
            std::this_thread::yield();
    }

    // Called by the client thread for each port it opens. The tickerClosed check under the lock
    // keeps a late port registration from starting the ticker again after stopInputThread().
    void startInputThread()
    {
        const std::lock_guard<std::mutex> guard(tickerLock);
        if (tickerClosed)
            return;
        if (!inputTicker.isRunning())
            inputTicker.start();
        inputTicker.wake();
    }

    // Final: nothing sets tickerClosed back to false. A second call is expected, since
    // stopInputDelivery() may run before the destructor.
    void stopInputThread()
    {
        const std::lock_guard<std::mutex> guard(tickerLock);
        tickerClosed = true;
        inputTicker.stop();
    }

    // ---- the client thread

    void run()
    {
        pthread_setname_np(pthread_self(), "JACK client");
        // Without libjack this is null: the loop below is skipped and the thread goes straight to
        // reporting itself finished, so nobody waits for a client that cannot come.
        library = JackLibrary::get(options.libraryFileName);
        if (library != nullptr)
        {
            library->setErrorFunction(&libraryMessage);
            library->setInfoFunction(&libraryMessage);
        }

        auto nextAttempt = std::chrono::steady_clock::now();
        std::unique_lock<std::mutex> lock(wishLock);
        while (!stopping && library != nullptr)
        {
            // The lock is not held during a pass, because calls to the server can take long and
            // the message thread needs wishLock for every wish. applyWishes() and the others take
            // it briefly to copy what they need.
            lock.unlock();
            if (client == nullptr && std::chrono::steady_clock::now() >= nextAttempt)
            {
                open();
                // Counted from the end of the attempt, so a slow open() is still followed by a
                // full pause. A wish that wakes the thread early does not shorten the pause
                // either, as the time is checked before opening.
                nextAttempt = std::chrono::steady_clock::now() + options.retryInterval;
                const std::lock_guard<std::mutex> guard(wishLock);
                looked = true;
                done.notify_all();
            }
            if (client != nullptr && gone.load())
            {
                close();
                EngineLog::get().write("JACK: the server has gone; the ports play on the bus and return "
                                       "to JACK when a server runs again");
            }
            if (client != nullptr)
            {
                applyWishes();
                applyPrettyNames();
                if (latencyChanged.exchange(false) && library->setLatencyCallback != nullptr)
                    library->recomputeTotalLatencies(client);
                // The flag is cleared before the work it asks for. A port that appears during the
                // refresh raises it again and is picked up on the next pass; clearing it
                // afterwards could lose that change.
                const bool portsMoved = portsChanged.exchange(false);
                if (portsMoved)
                    refreshSources();
                // Needs the list refreshSources() has just made. Restoring comes next and
                // recording last, so that connections put back in this pass already count as
                // present.
                relink(portsMoved);
                if (portsMoved || restoreWanted.exchange(false))
                    restoreConnections();
                // The exchange stands first so that the flag is cleared each time. A pending
                // removal forces another look even when no further notification arrives.
                if (connectionsChanged.exchange(false) || !pendingRemovals.empty())
                    recordConnections();
                reportDrops();
            }
            lock.lock();
            const auto wait = client != nullptr
                                  ? std::chrono::duration_cast<std::chrono::milliseconds>(watchInterval)
                                  : options.retryInterval;
            // wishesChanged is tested under the lock before sleeping, so a wish made during the
            // pass above ends the wait at once. The callbacks from JACK do not notify; their flags
            // are seen when the wait runs out.
            wake.wait_for(lock, wait, [this] { return stopping || wishesChanged; });
            wishesChanged = false;
        }
        lock.unlock();
        if (client != nullptr)
            close();

        const std::lock_guard<std::mutex> guard(wishLock);
        // Ends the destructor's wait. looked is set as well for the case where libjack is missing
        // and no attempt was ever made.
        finished = true;
        looked = true;
        done.notify_all();
    }

    // Registers every output before publishing one, so a refusal can simply close the new client
    // while State is still untouched. On each failure client is null afterwards and run() tries
    // again after the retry interval.
    void open()
    {
        jack_status_t status{};
        auto* opened = library->clientOpen(options.clientName.c_str(), JackNoStartServer, &status);
        if (opened == nullptr)
            return;

        std::array<jack_port_t*, numPorts> ports{};
        for (int p = 0; p < numPorts; ++p)
        {
            ports[(size_t)p] = library->portRegister(opened, portName(p).toRawUTF8(), JACK_DEFAULT_MIDI_TYPE,
                                                     JackPortIsOutput, 0);
            if (ports[(size_t)p] == nullptr)
            {
                EngineLog::get().writef(
                    "JACK: the server refused the port \"%s\"; the program stays off JACK",
                    portName(p).toRawUTF8());
                library->clientClose(opened);
                return;
            }
        }
        for (int p = 0; p < numPorts; ++p)
            outputs[(size_t)p].port.store(ports[(size_t)p], std::memory_order_release);

        // libjack takes callbacks only while the client is inactive, so they are all set before
        // activate(). Their data must be ready as well: the first period may run before activate()
        // returns.
        library->setProcessCallback(opened, &State::process, this);
        library->onInfoShutdown(opened, &State::serverGone, this);
        library->setPortRegistrationCallback(opened, &State::portRegistered, this);
        library->setPortConnectCallback(opened, &State::portConnected, this);
        if (library->setLatencyCallback != nullptr)
            library->setLatencyCallback(opened, &State::latencyAsked, this);
        gone.store(false);
        processClient.store(opened, std::memory_order_release);
        client = opened;
        // Messages handed over from now on play in the first period.
        live.store(true, std::memory_order_release);
        // client and live are already set, so close() can undo everything. counted is still false,
        // which keeps connectedClients from being lowered without having been raised.
        if (library->activate(opened) != 0)
        {
            close();
            return;
        }

        {
            const std::lock_guard<std::mutex> guard(nameLock);
            // Asked of the server instead of taken from the options: when the name is in use, the
            // server gives the client a different one. inputPortName() and refreshSources() depend
            // on the real name.
            clientName = library->getClientName(opened);
        }
        ++connectedClients;
        counted = true;
        connectCount.fetch_add(1);
        EngineLog::get().writef("JACK: client \"%s\" with MIDI outputs \"Port 01\" to \"Port %02d\"",
                                getName().c_str(), numPorts);
        refreshSources();
        applyWishes();
        // New ports carry no pretty names, whatever the previous client had. Forgetting what was
        // applied makes the next call send them all.
        appliedPrettyNames = {};
        applyPrettyNames();
        restoreConnections();
    }

    // ---- remembered connections (the client thread's)

    /** The program's port of that name whose connections are remembered: an output, or
        "Loopback" while it exists. */
    jack_port_t* rememberedPort(const std::string& name, bool& isOutput) const
    {
        for (int p = 0; p < numPorts; ++p)
        {
            if (name == portName(p).toStdString())
            {
                isOutput = true;
                return outputs[(size_t)p].port.load(std::memory_order_relaxed);
            }
        }
        // isOutput is set on both paths, but an unknown name, or a port not registered now, gives
        // null; callers must test the result first.
        isOutput = false;
        return name == loopbackPortName ? inputs[0].port.load(std::memory_order_relaxed) : nullptr;
    }

    // Connects each remembered pair whose two ports exist and are not connected yet, so repeating
    // it does no harm. The list is copied first, which keeps connectionsLock free during the calls
    // to the server. Pairs whose other port is missing stay remembered for a later pass.
    void restoreConnections()
    {
        std::vector<Connection> wanted;
        {
            const std::lock_guard<std::mutex> guard(connectionsLock);
            if (!remembering)
                return;
            wanted = remembered;
        }
        for (const auto& connection : wanted)
        {
            bool isOutput = false;
            auto* port = rememberedPort(connection.port, isOutput);
            if (port == nullptr || library->portByName(client, connection.other.c_str()) == nullptr ||
                library->portConnectedTo(port, connection.other.c_str()))
                continue;
            const auto* own = library->portName(port);
            // libjack wants the sending port first, so the order depends on which side is ours: an
            // output comes before the other port, "Loopback" after it.
            if (isOutput)
                library->connect(client, own, connection.other.c_str());
            else
                library->connect(client, connection.other.c_str(), own);
        }
    }

    // Lists the outputs' and Loopback's connections only. Inputs opened for a source are left out,
    // because relink() connects those from the source's name.
    std::vector<Connection> currentConnections() const
    {
        std::vector<Connection> found;
        auto collect = [&](jack_port_t* port, const std::string& name)
        {
            if (port == nullptr)
                return;
            if (const char** others = library->portGetAllConnections(client, port))
            {
                // A name that is not text could not be written to the settings file as it came.
                for (auto** other = others; *other != nullptr; ++other)
                    if (ExternalText::isValidUtf8(*other, std::strlen(*other)))
                        found.push_back({name, *other});
                library->free(others);
            }
        };
        for (int p = 0; p < numPorts; ++p)
            collect(outputs[(size_t)p].port.load(std::memory_order_relaxed), portName(p).toStdString());
        collect(inputs[0].port.load(std::memory_order_relaxed), loopbackPortName);
        return found;
    }

    /** Follows what the user and other programs connect and disconnect. A connection that went
        while the other port still exists was removed on purpose, unless that port goes away right
        after (a client quitting drops its connections first): it is forgotten only when a second
        look, a watch interval later, finds the same. */
    void recordConnections()
    {
        {
            const std::lock_guard<std::mutex> guard(connectionsLock);
            if (!remembering)
                return;
        }
        const auto current = currentConnections();
        auto contains = [](const std::vector<Connection>& list, const Connection& c)
        { return std::find(list.begin(), list.end(), c) != list.end(); };

        const std::lock_guard<std::mutex> guard(connectionsLock);
        bool changed = false;
        for (const auto& connection : current)
        {
            if (!contains(remembered, connection))
            {
                remembered.push_back(connection);
                changed = true;
            }
        }
        std::vector<Connection> stillPending;
        for (auto it = remembered.begin(); it != remembered.end();)
        {
            // Say A was in lastSeen and is now missing while its other port exists: this pass puts
            // it in stillPending, the next one finds it in pendingRemovals and erases it. If the
            // other port is gone by then, or A is back, it stays. A remembered connection not yet
            // seen with this client is in neither list and so does not count as dropped.
            const bool dropped =
                !contains(current, *it) && (contains(lastSeen, *it) || contains(pendingRemovals, *it));
            if (dropped && library->portByName(client, it->other.c_str()) != nullptr)
            {
                if (contains(pendingRemovals, *it))
                {
                    it = remembered.erase(it);
                    changed = true;
                    continue;
                }
                stillPending.push_back(*it);
            }
            ++it;
        }
        pendingRemovals = std::move(stillPending);
        lastSeen = current;
        // Raised at most once per pass, however many entries changed, and not at all when nothing
        // did.
        if (changed)
            ++rememberedVersion;
    }

    void applyPrettyNames()
    {
        if (library->setProperty == nullptr)
            return;
        std::array<std::string, numPorts> wanted;
        {
            const std::lock_guard<std::mutex> guard(wishLock);
            wanted = prettyNames;
        }
        for (int p = 0; p < numPorts; ++p)
        {
            // An empty wish falls back to the plain port name, which also replaces a pretty name
            // set earlier. A name counts as applied only when the server took it, so a failed one
            // is tried again on the next pass.
            auto name = wanted[(size_t)p].empty() ? portName(p).toStdString() : wanted[(size_t)p];
            auto* port = outputs[(size_t)p].port.load(std::memory_order_relaxed);
            if (port == nullptr || name == appliedPrettyNames[(size_t)p])
                continue;
            if (library->setProperty(client, library->portUuid(port), JackLibrary::prettyNameKey,
                                     name.c_str(), "text/plain") == 0)
                appliedPrettyNames[(size_t)p] = std::move(name);
        }
    }

    // Undoes open() on the client thread and needs a client that is not null. live goes first so
    // that producers stop queueing, and processClient is cleared only after clientClose(), when no
    // callback can still use it. What the message thread asked for is kept, so open() can register
    // the same inputs again.
    void close()
    {
        live.store(false, std::memory_order_release);
        for (auto& output : outputs)
            output.port.store(nullptr, std::memory_order_release);
        for (auto& input : inputs)
        {
            input.port.store(nullptr, std::memory_order_seq_cst);
            input.linked = false;
        }
        lastSeen.clear();
        pendingRemovals.clear();
        // Closing deactivates first: no process callback runs once it returns.
        library->clientClose(client);
        processClient.store(nullptr);
        client = nullptr;
        if (std::exchange(counted, false))
            --connectedClients;
        {
            const std::lock_guard<std::mutex> guard(nameLock);
            clientName.clear();
        }
        const std::lock_guard<std::mutex> guard(sourcesLock);
        sources.clear();
    }

    std::string getName() const
    {
        const std::lock_guard<std::mutex> guard(nameLock);
        return clientName;
    }

    /** Makes the input ports match what the message thread asked for. */
    void applyWishes()
    {
        for (int i = 0; i < (int)inputs.size(); ++i)
        {
            auto& input = inputs[(size_t)i];
            bool wanted = false;
            std::string source;
            std::uint32_t generation = 0;
            {
                const std::lock_guard<std::mutex> guard(wishLock);
                wanted = input.wanted;
                source = input.source;
                generation = input.generation;
            }

            auto* port = input.port.load(std::memory_order_relaxed);
            // The generation catches a slot closed and reopened between two passes. wanted is true
            // both times, but a port registered for generation 4 does not fit generation 5,
            // perhaps from another source, and has to be replaced.
            if (port != nullptr && (!wanted || input.portGeneration.load() != generation))
            {
                removePort(input);
                port = nullptr;
            }
            if (!wanted || port != nullptr)
                continue;

            const auto name = i == 0 ? std::string(loopbackPortName) : inputPortName(source);
            port = library->portRegister(client, name.c_str(), JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
            if (port == nullptr)
            {
                EngineLog::get().writef("JACK: the server refused the input \"%s\"", name.c_str());
                continue;
            }
            // Tag before port: once the pointer is visible, the callback may queue events at once
            // and must not give them the slot's previous generation.
            input.portGeneration.store(generation);
            input.port.store(port, std::memory_order_seq_cst);
            input.linked = false;
            startInputThread();
            // "Loopback" has no source of its own; what connects to it comes from the user, other
            // programs or restoreConnections().
            if (i > 0)
                link(input, source);
        }
    }

    std::string inputPortName(const std::string& source) const
    {
        // The full name ("client:port") must fit the server's limit; cut on a character boundary.
        auto name = "From " + source;
        // Two bytes go to the colon and the terminating zero, which the server's limit includes.
        // With a limit of 320 and a client name of 6 bytes, 312 remain for the port name.
        const auto limit = (std::size_t)library->portNameSize() - getName().size() - 2;
        if (name.size() > limit)
        {
            name.resize(limit);
            // Steps back over UTF-8 continuation bytes, then over their lead byte. If the cut
            // falls between the two bytes of a character, the lone lead byte goes; if it falls
            // just after a complete multi-byte character, that whole character goes too. The name
            // may end a little short but not in half a character.
            while (!name.empty() && ((unsigned char)name.back() & 0xc0) == 0x80)
                name.pop_back();
            if (!name.empty() && ((unsigned char)name.back() & 0x80) != 0)
                name.pop_back();
        }
        return name;
    }

    void link(Input& input, const std::string& source)
    {
        auto* port = input.port.load(std::memory_order_relaxed);
        if (port == nullptr)
            return;
        const int result = library->connect(client, source.c_str(), library->portName(port));
        // An existing connection is as good as a new one. Any other result leaves linked false, so
        // relink() tries again on each pass.
        input.linked = result == 0 || result == EEXIST;
    }

    /** Sources come and go (and come back), and a source's client may not run yet when its port
        appears: connect each open input whose source is there and not connected to it. */
    void relink(bool portsMoved)
    {
        std::vector<std::string> present;
        {
            const std::lock_guard<std::mutex> guard(sourcesLock);
            present = sources;
        }
        for (size_t i = 1; i < inputs.size(); ++i)
        {
            auto& input = inputs[i];
            auto* port = input.port.load(std::memory_order_relaxed);
            // A linked input is looked at again only when ports have changed. If the user
            // disconnects it by hand, it therefore stays disconnected until some port comes or
            // goes.
            if (port == nullptr || (input.linked && !portsMoved))
                continue;
            std::string source;
            {
                const std::lock_guard<std::mutex> guard(wishLock);
                source = input.source;
            }
            // The source is away. Clearing linked makes the input connect once the source is back
            // in the list.
            if (std::find(present.begin(), present.end(), source) == present.end())
                input.linked = false;
            else if (library->portConnectedTo(port, source.c_str()))
                input.linked = true;
            else
                link(input, source);
        }
    }

    // The caller makes sure that a port is registered. The order is fixed: withdraw the pointer,
    // let a running period end, then unregister; otherwise the callback could ask for the buffer
    // of a port that no longer exists.
    void removePort(Input& input)
    {
        auto* port = input.port.exchange(nullptr, std::memory_order_seq_cst);
        // The process callback may have taken the port before it was withdrawn: wait until that
        // period is over (it takes microseconds).
        const auto cycle = cycles.load(std::memory_order_seq_cst);
        // The flag alone is not enough: one period may end and the next begin between two looks,
        // and it would read true both times. The count going from 41 to 42 shows that the old
        // period is over, and a later one finds the pointer null.
        while (inProcess.load(std::memory_order_seq_cst) && cycles.load(std::memory_order_seq_cst) == cycle)
            std::this_thread::yield();
        library->portUnregister(client, port);
        input.linked = false;
    }

    void refreshSources()
    {
        std::vector<std::string> found;
        // The colon makes the match exact: with the client name "App" the prefix "App:" filters
        // the program's own ports but keeps those of "App-2".
        const auto own = getName() + ":";
        if (const char** names = library->getPorts(client, nullptr, JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput))
        {
            for (auto** name = names; *name != nullptr; ++name)
                if (std::string(*name).rfind(own, 0) != 0)
                    found.emplace_back(*name);
            library->free(names);
        }
        const std::lock_guard<std::mutex> guard(sourcesLock);
        sources = std::move(found);
    }

    // Logs what was lost since the last report: with 5 reported and 12 counted, it says 7. Passes
    // can follow each other quickly when wishes arrive, so the interval limits the log to about
    // one round a second.
    void reportDrops()
    {
        const auto now = std::chrono::steady_clock::now();
        if (now - lastDropReport < dropReportInterval)
            return;
        lastDropReport = now;
        for (int p = 0; p < numPorts; ++p)
        {
            auto& output = outputs[(size_t)p];
            const auto dropped = output.queue.getDroppedCount();
            if (dropped > output.reportedDrops)
                EngineLog::get().writef(
                    "JACK: \"Port %02d\" dropped %llu messages (the server did not take them)", p + 1,
                    (unsigned long long)(dropped - output.reportedDrops));
            output.reportedDrops = dropped;
        }
        for (size_t i = 0; i < inputs.size(); ++i)
        {
            auto& input = inputs[i];
            const auto dropped = input.queue.getDroppedCount();
            if (dropped > input.reportedDrops)
                EngineLog::get().writef("JACK: input %d dropped %llu messages (the engine did not take them)",
                                        (int)i, (unsigned long long)(dropped - input.reportedDrops));
            input.reportedDrops = dropped;
        }
    }

    // The caller must hold wishLock. wishesChanged is a plain bool, and setting it outside the
    // lock could slip in between the client thread's test and its sleep.
    void notifyWishes()
    {
        wishesChanged = true;
        wake.notify_all();
    }

    const Options options;
    const JackLibrary* library = nullptr;

    std::array<Output, numPorts> outputs;
    std::array<Input, maxInputs + 1> inputs;
    // Starts at 1 so that the first opening differs from the 0 in a fresh slot's fields. One
    // counter serves all inputs.
    std::uint32_t nextGeneration = 1; // under wishLock

    // Shared with the process callback.
    std::atomic<jack_client_t*> processClient{nullptr};
    std::atomic<bool> inProcess{false};
    std::atomic<std::uint64_t> cycles{0};
    // Producers hand messages over only while a client plays them.
    std::atomic<bool> live{false};
    std::atomic<bool> gone{false};
    std::atomic<bool> portsChanged{false};
    std::atomic<bool> connectionsChanged{false};
    std::atomic<bool> restoreWanted{false};
    // Index of the input whose handler may be running, or noInput. Written by the input thread,
    // read by stopDelivery().
    std::atomic<int> delivering{noInput};
    std::atomic<int> connectCount{0};

    // Read by the server's notification thread.
    std::atomic<std::int64_t> addedMinimum{0};
    std::atomic<std::int64_t> addedMaximum{0};
    std::atomic<bool> latencyChanged{false};

    // The client thread's.
    jack_client_t* client = nullptr;
    std::array<std::string, numPorts> appliedPrettyNames;
    std::vector<Connection> lastSeen;
    std::vector<Connection> pendingRemovals;

    mutable std::mutex connectionsLock;
    std::vector<Connection> remembered;
    bool remembering = true;
    // Counts changes to the remembered connections from either side, the setter as well as
    // recordConnections().
    std::uint64_t rememberedVersion = 0;
    bool counted = false;
    std::chrono::steady_clock::time_point lastDropReport{};

    mutable std::mutex nameLock;
    std::string clientName;
    mutable std::mutex sourcesLock;
    std::vector<std::string> sources;

    std::mutex wishLock;
    std::array<std::string, numPorts> prettyNames; // under wishLock
    std::condition_variable wake;
    std::condition_variable done;
    bool wishesChanged = false;
    bool stopping = false;
    bool finished = false;
    bool looked = false;

    std::mutex tickerLock;
    bool tickerClosed = false;
    // Declared last on purpose to keep: members are destroyed in reverse order, so the ticker goes
    // before the inputs its function reads.
    MillisecondTicker inputTicker;
};

JackClient::JackClient(Handler loopbackHandler)
    : JackClient(std::move(loopbackHandler), Options())
{
}

JackClient::JackClient(Handler loopbackHandler, Options options)
    : state(std::make_shared<State>(std::move(loopbackHandler), std::move(options)))
{
    // The thread captures its own shared_ptr, not this. It is detached, so a client thread stuck
    // in a call cannot block the program in a join.
    std::thread([s = state] { s->run(); }).detach();
}

JackClient::~JackClient()
{
    // Comes before the wait, so that input delivery is already shut down while the client thread
    // is still closing. The wait below gives up wishLock, which run() needs in order to finish.
    state->stopInputThread();
    std::unique_lock<std::mutex> lock(state->wishLock);
    state->stopping = true;
    state->wake.notify_all();
    // A client thread stuck in a call to a hung server is left behind; it holds its own
    // reference to the state, and the process callback only touches the state's queues.
    state->done.wait_for(lock, shutdownLimit, [this] { return state->finished; });
}

// Only stamps and queues, so it does not wait for the server. Without a live client the message is
// discarded and not counted as dropped; the same goes for a port out of range.
void JackClient::send(int port, const juce::uint8* bytes, int size)
{
    if (port < 0 || port >= numPorts || !state->live.load(std::memory_order_acquire))
        return;
    state->outputs[(size_t)port].queue.push(monotonicMicros(), 0, bytes, size);
}

void JackClient::setPrettyNames(const std::array<std::string, numPorts>& names)
{
    const std::lock_guard<std::mutex> guard(state->wishLock);
    if (state->prettyNames == names)
        return;
    state->prettyNames = names;
    state->notifyWishes();
}

void JackClient::setAddedLatency(std::chrono::microseconds minimum, std::chrono::microseconds maximum)
{
    const auto low = (std::int64_t)minimum.count();
    // Keeps the range in order: a minimum of 500 and a maximum of 200 are stored as 500 and 500.
    const auto high = std::max(low, (std::int64_t)maximum.count());
    const bool same = state->addedMinimum.exchange(low) == low;
    // Both exchanges run on every call, since the first result is kept in same. Testing them in
    // one short-circuited condition could leave the new maximum unstored.
    if (state->addedMaximum.exchange(high) == high && same)
        return;
    state->latencyChanged.store(true);
    const std::lock_guard<std::mutex> guard(state->wishLock);
    state->notifyWishes();
}

void JackClient::setRememberedConnections(std::vector<Connection> connections, bool remember)
{
    {
        const std::lock_guard<std::mutex> guard(state->connectionsLock);
        if (state->remembered == connections && state->remembering == remember)
            return;
        state->remembered = std::move(connections);
        state->remembering = remember;
        ++state->rememberedVersion;
    }
    // Raised after the list is in place, so the client thread finds the new one when it sees the
    // flags. Besides restoring, it takes another look at what is connected now, which adds
    // connections the given list lacks.
    state->restoreWanted.store(true);
    state->connectionsChanged.store(true);
    const std::lock_guard<std::mutex> guard(state->wishLock);
    state->notifyWishes();
}

std::vector<JackClient::Connection> JackClient::getRememberedConnections() const
{
    const std::lock_guard<std::mutex> guard(state->connectionsLock);
    return state->remembered;
}

std::uint64_t JackClient::getRememberedConnectionsVersion() const
{
    const std::lock_guard<std::mutex> guard(state->connectionsLock);
    return state->rememberedVersion;
}

void JackClient::setLoopbackEnabled(bool enabled)
{
    const std::lock_guard<std::mutex> guard(state->wishLock);
    auto& loopback = state->inputs[0];
    if (loopback.wanted == enabled)
        return;
    loopback.wanted = enabled;
    // Each switch takes a new number, so going off and on between two passes still replaces the
    // port.
    loopback.generation = state->nextGeneration++;
    state->notifyWishes();
}

std::vector<std::string> JackClient::getSources() const
{
    const std::lock_guard<std::mutex> guard(state->sourcesLock);
    return state->sources;
}

// Takes the first free slot and returns its index, from 1 up, or -1 when all are in use. It does
// not wait for JACK: the port is registered on the client thread's next pass, or once a server
// runs, so a valid index does not mean the source is connected.
int JackClient::openInput(const std::string& source, Handler handler)
{
    const std::lock_guard<std::mutex> guard(state->wishLock);
    for (int i = 1; i < (int)state->inputs.size(); ++i)
    {
        auto& input = state->inputs[(size_t)i];
        if (input.wanted)
            continue;
        input.wanted = true;
        input.source = source;
        input.generation = state->nextGeneration++;
        input.handler = std::move(handler);
        input.activeGeneration.store(input.generation);
        // Last of the slot's fields to be set: from here on the input thread may call the handler,
        // which must be complete along with its generation.
        input.active.store(true, std::memory_order_seq_cst);
        state->notifyWishes();
        return i;
    }
    return -1;
}

void JackClient::closeInput(int input)
{
    if (input <= 0 || input >= (int)state->inputs.size())
        return;
    // Before the handler is cleared, as it might be running, and before wishLock is taken: a
    // handler that itself needs that lock could otherwise not finish, and both threads would wait
    // for ever.
    state->stopDelivery(input);
    const std::lock_guard<std::mutex> guard(state->wishLock);
    auto& slot = state->inputs[(size_t)input];
    slot.wanted = false;
    slot.handler = nullptr;
    state->notifyWishes();
}

void JackClient::stopInputDelivery()
{
    // Applies to all inputs, "Loopback" included, and cannot be undone on this object.
    state->stopInputThread();
}

void JackClient::waitForFirstLook(std::chrono::milliseconds limit) const
{
    std::unique_lock<std::mutex> lock(state->wishLock);
    // looked means that an attempt was made, not that it succeeded; isConnected() tells the
    // result. When the limit passes first, the call returns in the same way.
    state->done.wait_for(lock, limit, [this] { return state->looked; });
}

bool JackClient::isConnected() const
{
    // Turns false as soon as the server reports its end, before the client thread has closed the
    // client, so the name and the sources can still be there for a moment.
    return state->live.load();
}

std::string JackClient::getClientName() const
{
    return state->getName();
}

int JackClient::getConnectCount() const
{
    return state->connectCount.load();
}

std::uint64_t JackClient::getDroppedCount() const
{
    std::uint64_t total = 0;
    // Counts the outputs only; messages lost on the way in show up in the log through
    // reportDrops().
    for (auto& output : state->outputs)
        total += output.queue.getDroppedCount();
    return total;
}
