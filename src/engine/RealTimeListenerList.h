#pragma once

#include <array>
#include <atomic>
#include <mutex>
#include <thread>

/** Listeners that real-time threads call without waiting and without allocating, while other
    threads add and remove them. Each of a fixed number of places holds one listener and counts
    the calls inside it; remove() empties the place and then waits until no call that found the
    listener there is still running, so the listener may be destroyed once remove() returns.

    call() never blocks. add() and remove() serialise among themselves and may wait for a call in
    progress: never remove a listener from inside its own call. */
template<typename Listener, int capacity>
class RealTimeListenerList
{
public:
    /** False when every place is taken. */
    bool add(Listener* listener)
    {
        const std::lock_guard<std::mutex> guard(changes);
        for (auto& place : places)
            if (place.listener.load() == listener)
                return true;
        for (auto& place : places)
        {
            if (place.listener.load() == nullptr)
            {
                place.listener.store(listener);
                return true;
            }
        }
        return false;
    }

    void remove(Listener* listener)
    {
        const std::lock_guard<std::mutex> guard(changes);
        for (auto& place : places)
        {
            if (place.listener.load() != listener)
                continue;
            place.listener.store(nullptr);
            // A call that counted itself in before the place was emptied may still hold the
            // listener; every later one finds the place empty.
            while (place.callsInside.load() != 0)
                std::this_thread::yield();
        }
    }

    template<typename Function>
    void call(Function&& function)
    {
        for (auto& place : places)
        {
            place.callsInside.fetch_add(1);
            if (auto* listener = place.listener.load())
                function(*listener);
            place.callsInside.fetch_sub(1);
        }
    }

private:
    struct Place
    {
        std::atomic<Listener*> listener{nullptr};
        std::atomic<int> callsInside{0};
    };

    std::array<Place, capacity> places;
    std::mutex changes;
};
