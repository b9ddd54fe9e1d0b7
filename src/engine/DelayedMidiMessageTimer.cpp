#include "engine/DelayedMidiMessageTimer.h"

#include <cstdio>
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

void DelayedMidiMessageTimer::addMessage(const juce::MidiMessage& message, int target, int delay,
                                         juce::int64 ownerId)
{
    {
        const juce::ScopedLock sl(lock);
        if (delay == -1)
            delay = delayOfFirstWaitingNoteOn();

        entries.push_back({message, ownerId, target, delay});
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
        std::fputs("Callback not found error... \n", stdout);
        std::fflush(stdout);
        return;
    }

    (*function)(entry.message, entry.target);
}

void DelayedMidiMessageTimer::hiResTimerCallback()
{
    const juce::ScopedLock sl(lock);

    ticking = true;
    kept = 0;
    next = 0;

    // Messages appended by the callbacks land at the end and are visited in this same tick.
    while (next < entries.size())
    {
        if (--entries[next].delay < 1)
        {
            Entry due = std::move(entries[next]);
            ++next;
            deliver(due);
        }
        else
        {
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
