#include "engine/DelayedMidiMessageTimer.h"

#include "engine/EngineLog.h"
#include "engine/EnginePass.h"

#include <mutex>

std::atomic<DelayedMidiMessageTimer*> DelayedMidiMessageTimer::instance{nullptr};

namespace
{
// Room for a few chords per row before the queue's storage has to grow on a tick.
constexpr size_t initialCapacity = 4096;
} // namespace

DelayedMidiMessageTimer::DelayedMidiMessageTimer(EngineClock clock)
{
    entries.reserve(initialCapacity);
    if (clock == EngineClock::ownThread)
    {
        ticker = std::make_unique<MillisecondTicker>("DelayedMidi",
                                                     [this]
                                                     {
                                                         hiResTimerCallback();
                                                         const juce::ScopedLock sl(lock);
                                                         return !entries.empty();
                                                     });
        ticker->start();
    }
}

DelayedMidiMessageTimer::~DelayedMidiMessageTimer()
{
    if (ticker != nullptr)
        ticker->stop();
    // Clears the shared pointer only if it points to this object, so destroying a separately built
    // queue leaves the process-wide one in place.
    auto* self = this;
    instance.compare_exchange_strong(self, nullptr);
}

DelayedMidiMessageTimer& DelayedMidiMessageTimer::getInstance()
{
    if (auto* existing = instance.load())
        return *existing;

    static std::mutex creationLock;
    const std::lock_guard<std::mutex> guard(creationLock);
    if (instance.load() == nullptr)
        instance.store(new DelayedMidiMessageTimer());
    return *instance.load();
}

int DelayedMidiMessageTimer::delayOfFirstWaitingNoteOn() const
{
    const size_t firstPartEnd = ticking ? kept : 0;
    const size_t secondPartStart = ticking ? next : 0;
    if (firstPartEnd == 0 && secondPartStart == entries.size())
        return 0;

    auto isWaitingNoteOn = [](const Entry& e) { return e.message.isNoteOn(false); };

    for (size_t i = 0; i < firstPartEnd; ++i)
        if (isWaitingNoteOn(entries[i]))
            return entries[i].delay;

    for (size_t i = secondPartStart; i < entries.size(); ++i)
        if (isWaitingNoteOn(entries[i]))
            return entries[i].delay;

    return -1;
}

bool DelayedMidiMessageTimer::hasDueSoon(juce::int64 ownerId) const
{
    // While a tick runs, the entries between kept and next have already left.
    for (size_t i = 0; i < entries.size(); ++i)
    {
        if (ticking && i >= kept && i < next)
            continue;
        if (entries[i].ownerId == ownerId && entries[i].delay <= 1)
            return true;
    }
    return false;
}

size_t DelayedMidiMessageTimer::bucketOf(juce::int64 ownerId, int target)
{
    // The target passes through uint32 so that a negative one is not sign-extended: -1 adds
    // 4294967295. The result must depend on owner and target alone, because the count raised on
    // queueing is lowered through a second call.
    const auto key = (juce::uint64)ownerId * 0x9E3779B97F4A7C15ull + (juce::uint64)(juce::uint32)target;
    return (size_t)((key ^ (key >> 29)) % numBuckets);
}

void DelayedMidiMessageTimer::addMessage(const juce::MidiMessage& message, int target, int delay,
                                         juce::int64 ownerId, Order order)
{
    {
        const juce::ScopedLock sl(lock);
        // A waiting note-on with delay 3 gives 3 here. With no note-on waiting the result is 0 or
        // -1, and both count as due now.
        if (delay == -1)
            delay = delayOfFirstWaitingNoteOn();

        const size_t bucket = bucketOf(ownerId, target);
        const bool acrossTargets = order == Order::acrossTargets;
        // Delivering now must not overtake an earlier message: the bucket covers the same owner
        // and target, and a message across targets also checks the owner's other targets. Outside
        // an engine pass even delay 0 is queued and leaves on the next tick.
        if (delay <= 0 && EnginePass::isOpen() && dueSoon[bucket] == 0 && acrossTargetsWaiting == 0 &&
            !(acrossTargets && hasDueSoon(ownerId)))
        {
            Entry now{message, ownerId, target, delay, acrossTargets};
            deliver(now);
            return;
        }

        entries.push_back({message, ownerId, target, delay, acrossTargets});
        if (acrossTargets)
            ++acrossTargetsWaiting;
        if (delay <= 1)
            ++dueSoon[bucket];
    }

    if (ticker != nullptr)
        ticker->wake();
}

void DelayedMidiMessageTimer::registerCallback(juce::int64& ownerId, Callback function)
{
    const juce::ScopedLock sl(lock);

    auto taken = [this](juce::int64 id)
    {
        for (auto& r : callbacks)
            if (r.id == id)
                return true;
        return false;
    };

    while (taken(ownerId))
    {
        if (idRandom == nullptr)
            idRandom = std::make_unique<juce::Random>();
        ownerId = idRandom->nextInt64();
    }

    callbacks.push_back({ownerId, std::make_shared<Callback>(std::move(function))});
}

void DelayedMidiMessageTimer::removeCallback(juce::int64 ownerId)
{
    // Declared outside the block so that the function, with whatever it captured, is released
    // after this scope's lock. Another thread calling this during a tick waits for the tick to
    // end, so the callback is not running when it returns.
    std::shared_ptr<Callback> removed;
    {
        const juce::ScopedLock sl(lock);
        for (auto it = callbacks.begin(); it != callbacks.end(); ++it)
        {
            if (it->id == ownerId)
            {
                removed = std::move(it->function);
                callbacks.erase(it);
                break;
            }
        }
    }
}

void DelayedMidiMessageTimer::deliver(Entry& entry)
{
    std::shared_ptr<Callback> function;
    for (auto& r : callbacks)
    {
        if (r.id == entry.ownerId)
        {
            // A copy of the pointer keeps the function alive if it unregisters itself.
            function = r.function;
            break;
        }
    }

    if (function == nullptr)
    {
        EngineLog::get().write("Callback not found error... ");
        return;
    }

    (*function)(entry.message, entry.target);
}

void DelayedMidiMessageTimer::hiResTimerCallback()
{
    // Declared first, so its port writes happen after the lock is released.
    const EnginePass pass;
    const juce::ScopedLock sl(lock);

    ticking = true;
    ++tickCount;
    kept = 0;
    next = 0;

    // Messages appended by the callbacks land at the end and are visited in this same tick.
    while (next < entries.size())
    {
        auto& entry = entries[next];
        if (--entry.delay < 1)
        {
            Entry due = std::move(entry);
            ++next;
            --dueSoon[bucketOf(due.ownerId, due.target)];
            if (due.acrossTargets)
                --acrossTargetsWaiting;
            deliver(due);
        }
        else
        {
            if (entry.delay == 1)
                ++dueSoon[bucketOf(entry.ownerId, entry.target)];
            if (kept != next)
                entries[kept] = std::move(entries[next]);
            ++kept;
            ++next;
        }
    }

    entries.erase(entries.begin() + (std::ptrdiff_t)kept, entries.end());
    ticking = false;
}

int DelayedMidiMessageTimer::getNumWaiting() const
{
    const juce::ScopedLock sl(lock);
    return (int)entries.size();
}
