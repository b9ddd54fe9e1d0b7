#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

/** Calls a function on its own thread about every millisecond and on average exactly 1,000
    times a second: deadlines are absolute, and a late tick is caught up rather than dropped.
    While the function answers that it has nothing left to do, the thread sleeps until wake()
    is called, so an idle engine costs nothing.

    The thread asks for real-time scheduling (SCHED_FIFO at a modest priority, within the user's
    rtprio limit), falls back silently to normal scheduling, and says once in the engine log
    which it got. Each tick is one engine pass: the port writes it makes happen after it. */
class MillisecondTicker
{
public:
    /** tick returns true while it wants the next tick, false when it can sleep until woken. */
    MillisecondTicker(std::string threadName, std::function<bool()> tick);
    ~MillisecondTicker();

    void start();
    /** Stops and joins the thread; never call it from inside the tick. */
    void stop();
    bool isRunning() const { return running.load(); }

    /** Work has arrived: a sleeping thread resumes with a tick at once. Cheap when awake. */
    void wake();

    /** Whether the ticker's thread got real-time scheduling (known once it has started). */
    bool isRealTime() const { return realTime.load(); }

private:
    void run();
    void sleepUntilWoken();

    const std::string threadName;
    const std::function<bool()> tick;

    std::thread thread;
    std::atomic<bool> running{false};
    std::atomic<bool> stopping{false};
    std::atomic<bool> wakeRequested{false};
    std::atomic<bool> sleeping{false};
    std::atomic<bool> realTime{false};
    std::mutex sleepMutex;
    std::condition_variable sleepCondition;
};
