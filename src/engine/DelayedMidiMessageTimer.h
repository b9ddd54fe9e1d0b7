#pragma once

#include "engine/EngineClock.h"
#include "engine/MillisecondTicker.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

/** The one queue every message the engine plays passes through: it holds each message for a
    number of 1 ms ticks and then hands it, with its target, to the owner that queued it.

    The process-wide instance runs its own tick thread, which sleeps while the queue is empty.
    A test builds its own instance without a thread and calls hiResTimerCallback() to step time.
    The callbacks run with the lock held; they may queue again from there, which is why the lock
    is re-entrant. They never write to a port while it is held: port writes wait in the owner's
    outbox until the engine pass (EnginePass) ends.

    A message with delay 0 queued during an engine pass leaves at once, on the thread that queued
    it, when nothing of the same owner and target is due at or before the next tick (otherwise
    it waits its turn, so each target's order is kept); the tick thread does only what is really
    delayed. A message queued across targets keeps its place among all of its owner's targets. */
class DelayedMidiMessageTimer : public juce::DeletedAtShutdown
{
public:
    /** Receives a due message and its target (row or port). */
    using Callback = std::function<void(const juce::MidiMessage&, int&)>;

    explicit DelayedMidiMessageTimer(EngineClock clock = EngineClock::ownThread);
    ~DelayedMidiMessageTimer() override;

    /** The process-wide queue, created with its tick thread on first use. */
    static DelayedMidiMessageTimer& getInstance();

    /** How a message keeps its place among the owner's other messages. */
    enum class Order
    {
        /** After what was queued before it for the same target. */
        perTarget,
        /** After what was queued before it for any of the owner's targets and due by then, and
            before anything queued after it: a silencing, which must end every note begun before
            it and none begun after. */
        acrossTargets
    };

    /** Delay in ticks; -1 means "together with the first note-on already waiting". */
    void addMessage(const juce::MidiMessage& message, int target, int delay, juce::int64 ownerId,
                    Order order = Order::perTarget);

    /** Registers under ownerId; an id already taken is replaced by a fresh one, written back. */
    void registerCallback(juce::int64& ownerId, Callback function);

    /** Messages already queued for that owner stay queued and are reported when due. */
    void removeCallback(juce::int64 ownerId);

    /** One tick: every message whose delay runs out leaves, in queue order. */
    void hiResTimerCallback();

    /** Held while callbacks run. Code that runs a row's plug-in chain outside a tick takes it
        before the chain's lock, so the two are always taken in the same order. */
    const juce::CriticalSection& getLock() const noexcept { return lock; }

    int getNumWaiting() const;

    /** Ticks begun so far, and whether one is delivering now; both read with the lock held. A
        message queued with delay d leaves on tick getTickCount() + d, or, queued from inside a
        tick (counted down once in that same tick), on tick getTickCount() + d - 1. */
    juce::int64 getTickCount() const noexcept { return tickCount; }
    bool isTicking() const noexcept { return ticking; }

private:
    struct Entry
    {
        juce::MidiMessage message;
        juce::int64 ownerId = 0;
        int target = 0;
        int delay = 0;
        bool acrossTargets = false;
    };

    struct Registration
    {
        juce::int64 id = 0;
        std::shared_ptr<Callback> function;
    };

    int delayOfFirstWaitingNoteOn() const;
    bool hasDueSoon(juce::int64 ownerId) const;
    void deliver(Entry& entry);
    static size_t bucketOf(juce::int64 ownerId, int target);

    // Per (owner, target), hashed: queued messages due at or before the next tick (delay of 1
    // or less). A shared bucket only makes the fast path more careful.
    static constexpr size_t numBuckets = 256;
    std::array<int, numBuckets> dueSoon{};
    // Messages queued across targets and not yet left: while there are any, nothing takes the
    // fast path past them.
    int acrossTargetsWaiting = 0;

    juce::CriticalSection lock;
    // While a tick runs, the queue is entries[0, kept) followed by entries[next, end): the
    // entries between have left during this tick.
    std::vector<Entry> entries;
    bool ticking = false;
    juce::int64 tickCount = 0;
    size_t kept = 0;
    size_t next = 0;

    std::vector<Registration> callbacks;
    std::unique_ptr<juce::Random> idRandom;

    std::unique_ptr<MillisecondTicker> ticker;

    static std::atomic<DelayedMidiMessageTimer*> instance;

    JUCE_DECLARE_NON_COPYABLE(DelayedMidiMessageTimer)
};
