/*
 * Moves the calling thread to SCHED_FIFO and logs the outcome. request() raises the soft limit
 * where it can, tries the full priority, then retries at a lower limit if refused, and hands the
 * last result to report().
 */
#include "engine/RealTimeThread.h"

#include "engine/EngineLog.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <pthread.h>
#include <set>
#include <sys/resource.h>
#include <utility>

namespace
{
// The first result for a name is the one logged; later threads of that name stay silent even if
// theirs differs. The lock is released before the log is written.
void report(const std::string& name, bool realTime, int priority, int error)
{
    static std::mutex reportedLock;
    static std::set<std::string> reported;
    {
        const std::lock_guard<std::mutex> guard(reportedLock);
        if (!reported.insert(name).second)
            return;
    }
    if (realTime)
        EngineLog::get().writef("%s thread: real-time scheduling (SCHED_FIFO, priority %d)", name.c_str(),
                                priority);
    else
        EngineLog::get().writef("%s thread: normal scheduling (real-time refused: %s; see README, "
                                "\"Real-time priority\")",
                                name.c_str(), std::strerror(error));
}
} // namespace

bool RealTimeThread::request(const std::string& name)
{
    // The soft rtprio limit may be raised up to the hard one without privileges.
    rlimit limit{};
    if (getrlimit(RLIMIT_RTPRIO, &limit) == 0 && limit.rlim_cur < (rlim_t)priority &&
        limit.rlim_max > limit.rlim_cur)
    {
        // A hard limit of 5 gives a soft limit of 5, one of 50 gives 10.
        limit.rlim_cur = std::min(limit.rlim_max, (rlim_t)priority);
        setrlimit(RLIMIT_RTPRIO, &limit);
    }
    int granted = priority;
    sched_param parameters{};
    parameters.sched_priority = granted;
    // The error number is the return value, not errno, so it can go straight to strerror.
    int error = pthread_setschedparam(pthread_self(), SCHED_FIFO, &parameters);
    if (error != 0 && getrlimit(RLIMIT_RTPRIO, &limit) == 0 && limit.rlim_cur > 0 &&
        limit.rlim_cur < (rlim_t)priority)
    {
        // A limit below the modest priority still gives real time at the limit.
        granted = (int)limit.rlim_cur;
        parameters.sched_priority = granted;
        error = pthread_setschedparam(pthread_self(), SCHED_FIFO, &parameters);
    }
    report(name, error == 0, granted, error);
    return error == 0;
}

void RealTimeThread::requestOnce(const char* name)
{
    thread_local bool asked = false;
    // The flag is set before asking, so a refused thread does not ask again.
    if (!std::exchange(asked, true))
        request(name);
}
