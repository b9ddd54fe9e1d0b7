#include "engine/MillisecondTicker.h"

#include "engine/EngineLog.h"
#include "engine/EnginePass.h"
#include "engine/RealTimeThread.h"

#include <ctime>
#include <pthread.h>

namespace
{
constexpr long nanosPerMilli = 1'000'000;
constexpr long nanosPerSecond = 1'000'000'000;
// Beyond this lateness (a suspended machine, a debugger) the ticks are not caught up one by one:
// a burst of a thousand ticks would release everything queued at once.
constexpr long long maxCatchUpNanos = 1'000LL * nanosPerMilli;

long long nowNanos()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * nanosPerSecond + t.tv_nsec;
}

void sleepUntil(long long deadline)
{
    timespec t{};
    t.tv_sec = (time_t)(deadline / nanosPerSecond);
    t.tv_nsec = (long)(deadline % nanosPerSecond);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) != 0)
    {
    }
}

} // namespace

MillisecondTicker::MillisecondTicker(std::string name, std::function<bool()> tickFunction)
    : threadName(std::move(name))
    , tick(std::move(tickFunction))
{
}

MillisecondTicker::~MillisecondTicker()
{
    stop();
}

void MillisecondTicker::start()
{
    if (running.exchange(true))
        return;

    stopping.store(false);
    thread = std::thread([this] { run(); });
}

void MillisecondTicker::stop()
{
    if (!running.load())
        return;

    {
        std::lock_guard<std::mutex> lock(sleepMutex);
        stopping.store(true);
    }
    sleepCondition.notify_all();
    thread.join();
    running.store(false);
}

void MillisecondTicker::wake()
{
    wakeRequested.store(true);
    if (sleeping.load())
    {
        std::lock_guard<std::mutex> lock(sleepMutex);
        sleepCondition.notify_all();
    }
}

void MillisecondTicker::sleepUntilWoken()
{
    std::unique_lock<std::mutex> lock(sleepMutex);
    // Paired with wake(): either wake() sees sleeping and notifies under the mutex, or this
    // thread sees the request it stored first and does not wait.
    sleeping.store(true);
    sleepCondition.wait(lock, [this] { return wakeRequested.load() || stopping.load(); });
    sleeping.store(false);
}

void MillisecondTicker::run()
{
    pthread_setname_np(pthread_self(), threadName.substr(0, 15).c_str());
    realTime.store(RealTimeThread::request(threadName));

    long long deadline = nowNanos();
    while (!stopping.load())
    {
        deadline += nanosPerMilli;
        const long long now = nowNanos();
        if (now - deadline > maxCatchUpNanos)
            deadline = now;
        else if (deadline > now)
            sleepUntil(deadline);

        if (stopping.load())
            break;

        wakeRequested.store(false);
        bool wantsMore = false;
        {
            const EnginePass pass;
            wantsMore = tick();
        }
        if (!wantsMore)
        {
            sleepUntilWoken();
            // A clock that never stopped would tick at some moment within the next millisecond;
            // after a sleep the first tick comes at once, so work that woke it waits no longer.
            deadline = nowNanos() - nanosPerMilli;
        }
    }
}
