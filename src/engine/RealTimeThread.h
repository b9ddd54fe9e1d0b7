#pragma once

#include <string>

/** Real-time scheduling for the engine's threads (the tickers, the MIDI input threads): SCHED_FIFO
    at a modest priority, within the user's rtprio limit (raised to the hard limit when that
    allows it), falling back silently to normal scheduling. The engine log says once per thread
    name which it got. */
namespace RealTimeThread
{
constexpr int priority = 10;

/** Asks for the calling thread; true when granted. */
bool request(const std::string& name);

/** The same, once per thread: for threads the engine does not start itself (a library's or the
    framework's input thread), asked on the first message they bring. */
void requestOnce(const char* name);
} // namespace RealTimeThread
