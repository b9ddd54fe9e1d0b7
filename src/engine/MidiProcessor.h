#pragma once

#include "engine/DelayedMidiMessageTimer.h"
#include "engine/EngineSettings.h"
#include "engine/EngineSwitches.h"
#include "engine/InputKeys.h"
#include "engine/JackClient.h"
#include "engine/LargeMessagePool.h"
#include "engine/LiveInputState.h"
#include "engine/MillisecondTicker.h"
#include "engine/MonoSplitter.h"
#include "engine/OutputPortBank.h"
#include "engine/PluginChains.h"
#include "engine/PolySplitter.h"
#include "engine/PortOutbox.h"
#include "engine/RoutingModel.h"
#include "engine/RowPortMemory.h"
#include "engine/SoundingNotes.h"

#include <juce_events/juce_events.h>

#include <array>
#include <atomic>

/** The engine's centre: receives every message from the open inputs (which the input manager
    opens) and the loopback port, keeps the live input state, applies power and bypass, hands
    notes to the allocator of the current mode, runs each row's plug-ins and queues every
    outgoing message for its port.

    Every note-off goes to the port, channel and note its note-on went to, whatever the routing
    is now: the allocators remember the rows of each sounding note, the processor the port each
    row sent it to, and the ports what was written to them and not yet ended.

    Thread rules: processInputMessage runs on the input threads; sendToRow and sendToPort also
    on the voice timer and the delay queue's thread; everything else on the message thread.
    The message thread takes none of the engine's locks: a reset, a mode switch and the release
    of a closed input are handed over to the engine's threads (the next input message, or the
    engine's own worker woken for it), so no engine thread ever waits for the message thread.
    Port writes are posted to the outbox under the delay queue's lock and written once the engine
    pass that made them ends, outside every lock. A message too long to be copied without
    allocating (a system exclusive) is copied once into a fixed pool shared by the ports, and a
    stand-in travels in its place.
    The counters are atomics; what sounds on the ports is recorded under the delay queue's lock,
    as it is posted; the row memory is lock-free; the allocators guard their own state. Locks are
    always taken in the order allocator → sender → delay queue → row chain. */
class MidiProcessor : private juce::Timer
{
public:
    /** The models the engine reads, owned by the application's state. */
    struct Models
    {
        RoutingModel& matrix;
        EngineSettings& settings;
        EngineSwitches& switches;
        LiveInputState& liveInput;
        PluginChains& chains;
    };

    struct Options
    {
        /** The delay queue; the process-wide one when null. */
        DelayedMidiMessageTimer* queue = nullptr;
        /** Whether the voice timer and the worker that takes resets over from the message thread
            run on threads of their own, or are stepped by the caller (whose thread then does the
            engine's side of a reset at once). */
        EngineClock voiceClock = EngineClock::ownThread;
        std::string libraryFileName = BmidiLibrary::defaultFileName;
        /** Where port writes go instead of the port bank: tests and benchmarks observe the
            engine's output here without the bus. */
        std::function<void(int port, const juce::MidiMessage&)> portOutput;
        /** The ports are also JACK ports while a JACK server runs (unless the environment says
            MARVOLANTO_JACK=0), and JACK sources are offered as inputs. */
        bool jackPorts = true;
        JackClient::Options jack;
        /** Bytes of the pool for long messages on their way to the ports. */
        int longMessageRoom = LargeMessagePool::defaultCapacity;
    };

    static constexpr int numPorts = OutputPortBank::numPorts;

    explicit MidiProcessor(Models models);
    MidiProcessor(Models models, Options options);
    ~MidiProcessor() override;

    /** Quick-load hooks, all called on the message thread. Controller 31 asks for a slot by
        number; once the input is silent the waiting slot (if any) is loaded and reported as
        loaded with true, after which the engine is reset and onQuickLoadApplied runs. */
    std::function<void(int slot)> onQuickLoadRequest;
    std::function<bool()> loadWaitingQuickLoad;
    std::function<void()> onQuickLoadApplied;

    /** One whole message (the inputs split their packets into whole messages first), from the
        input with that number (0 for callers that name none; see InputKeys). */
    void processInputMessage(const juce::MidiMessage& message, juce::uint64 input = 0);
    void sendToRow(const juce::MidiMessage& message, int row);
    /** What a row's plug-ins made of a message: to the port its note-on went to for a
        note-off, else to the row's port. */
    void sendFromRow(const juce::MidiMessage& message, int row);
    void sendToPort(const juce::MidiMessage& message, int port);
    void sendToAllPorts(const juce::MidiMessage& message);

    /** Message thread: handed over to the engine's threads. */
    void setAllocatorMode(int mode);
    int getAllocatorMode() const { return allocatorMode.load(); }
    /** Message thread: handed over to the engine's threads. */
    void resetEngine();
    /** An input closed (switched off, unplugged, its program gone) and delivers no more: the
        keys and pedals it held are released through the engine as if the player let go.
        Message thread: handed over to the engine's threads. */
    void releaseInput(juce::uint64 input);
    /** Whether the engine's threads have yet to do, or are doing, something handed over to them. */
    bool isHandOverPending() const
    {
        // A request is marked done when it is taken, before its work is: that is pending too.
        return isAnythingAsked() || takingOver.load(std::memory_order_acquire);
    }
    /** Silences every port once everything queued for the ports before it has been written:
        each note still sounding gets its note-off on its channel, the pedal comes up on every
        channel it is down on, then controller 123. A port whose outbox cannot take all of that
        gets Sustain Off and All Notes Off on each channel it sounds on instead, which always fit.
        Engine threads. */
    void allNotesOff();
    void applyPendingQuickLoad();

    /** Runs on the message thread what the engine's threads asked for (a quick-load request, the
        check for a waiting quick-load once the input is silent). The processor's timer calls it
        every few milliseconds; a test may call it to step the message thread's side. */
    void handlePendingRequests();
    /** While a quick-load waits for the hands, the message thread looks every millisecond, so the
        preset is in place within a tick of the last release. Message thread. */
    void setQuickLoadWaiting(bool waiting);
    void setLoopbackEnabled(bool enabled);

    /** Keys held over every input and channel; never below zero. */
    int getHeldInputNotes() const { return inputKeys.getHeldKeyCount(); }
    /** Pedals down over every input and channel. */
    int getHeldPedals() const { return inputKeys.getHeldPedalCount(); }
    int getSustainValue() const { return sustainValue.load(); }
    /** The notes sounding on a port (written and not yet ended), ascending. */
    juce::Array<int> getSoundingNotes(int port) const { return soundingNotes.notes(port); }
    bool isPedalDown(int port, int channel) const { return soundingNotes.isPedalDown(port, channel); }

    /** Silencings that had to fall back to All Notes Off on a port, and note and pedal messages
        dropped from inputs past the number tracked; both are also written to the engine log. */
    int getSilencingFallbacks() const { return silencingFallbacks.load(); }
    int getUntrackedInputMessages() const { return untrackedInputMessages.load(); }

    OutputPortBank& getPortBank() { return portBank; }
    const LargeMessagePool& getLongMessages() const { return longMessages; }
    /** Port writes lost because a port's outbox was full. */
    std::int64_t getLostPortWrites() const { return outbox.getLostCount(); }
    /** Null when the JACK ports are switched off. */
    JackClient* getJackClient() { return jack.get(); }
    MonoSplitter& getMonoSplitter() { return monoSplitter; }
    PolySplitter& getPolySplitter() { return polySplitter; }

private:
    /** A function the engine's threads ask the message thread to run, at most once per asking
        however often asked. Asking only sets a flag: posting a message to the message thread
        would take a lock, make a system call and may allocate on the engine's thread. */
    class MessageThreadCall
    {
    public:
        explicit MessageThreadCall(std::function<void()> f)
            : function(std::move(f))
        {
        }
        void post() { asked.store(true, std::memory_order_release); }
        /** Message thread. */
        void runIfAsked()
        {
            if (asked.exchange(false, std::memory_order_acq_rel))
                function();
        }

    private:
        std::function<void()> function;
        std::atomic<bool> asked{false};
    };

    void timerCallback() override;
    /** Which way a message goes on: as the power and bypass switches say, the way its note-on
        went (all ports, or the allocator), or nowhere. */
    enum class Way
    {
        asSwitched,
        allPorts,
        allocator,
        nowhere
    };
    /** The input path; returns the way taken. A message going nowhere only updates the live
        input state. */
    Way process(const juce::MidiMessage& message, Way way, int heldChange);
    void processPedal(const juce::MidiMessage& message, InputKeys::Input& keys);
    /** Engine threads: does what the message thread asked for, unless another engine thread is
        doing it already. */
    void takeOverFromMessageThread();
    bool isAnythingAsked() const;
    void handOver();
    void resetNow();
    static Way wayOf(InputKeys::Passed passed);
    void postPendingQuickLoadIfSilent();
    void deliver(int target, const juce::MidiMessage& message);
    /** sendToPort once the message is one to queue: short, or a stand-in of the pool. */
    void queueForPort(const juce::MidiMessage& message, int port);
    /** A stand-in for a long message, for that many ports; nothing when the pool is full. */
    std::optional<juce::MidiMessage> storeLong(const juce::MidiMessage& message, int ports);
    void reportLostLongMessages();
    /** The outbox's hand-over: the ports are drained on the delay queue's next tick. */
    void drainOnNextTick();
    /** The outbox's writer: the port bank, or the test's output, and JACK. */
    void writeOut(int port, const juce::MidiMessage& message);
    void silenceAllPorts();
    void releasePedalEverywhere(int channel);
    void writeToPort(int port, const juce::MidiMessage& message, bool silencing = false);

    juce::int64 callbackId;
    RoutingModel& matrix;
    EngineSettings& settings;
    EngineSwitches& switches;
    LiveInputState& liveInput;
    PluginChains& chains;
    DelayedMidiMessageTimer& delayedSender;
    const Options options;

    OutputPortBank portBank;
    std::unique_ptr<JackClient> jack;
    LargeMessagePool longMessages;
    PortOutbox outbox;
    std::atomic<int> allocatorMode{0};

    std::atomic<int> sustainValue{0};
    InputKeys inputKeys;
    std::atomic<int> silencingFallbacks{0};
    std::atomic<int> untrackedInputMessages{0};

    // What the message thread asked the engine for, done by one engine thread at a time.
    std::atomic<int> askedMode{-1};
    std::atomic<int> resetsAsked{0};
    std::atomic<int> resetsDone{0};
    std::atomic<bool> takingOver{false};
    RowPortMemory rowPorts;
    SoundingNotes soundingNotes;
    // Silencings queued and delivered, both under the queue's lock.
    int queuedGeneration = 0;
    std::atomic<int> deliveredGeneration{0};

    // Long messages lost and written to the engine log, and when that was last done.
    std::atomic<std::int64_t> reportedLongLosses{0};
    std::atomic<juce::uint32> lastLongLossReport{0};
    std::atomic<bool> drainRequested{false};

    std::atomic<int> requestedQuickLoad{-1};
    MessageThreadCall quickLoadRequest;
    MessageThreadCall pendingQuickLoad;

    MonoSplitter monoSplitter;
    PolySplitter polySplitter;
    // Last, so it stops first: it works on everything above.
    std::unique_ptr<MillisecondTicker> worker;

    JUCE_DECLARE_NON_COPYABLE(MidiProcessor)
};
