#pragma once

#include <atomic>

/** The power and bypass switches as the engine reads them for every input message. The menu
    bar's buttons write through to them on the message thread. Power starts on, bypass off. */
class EngineSwitches
{
public:
    bool isPowerOn() const { return power.load(std::memory_order_relaxed); }
    bool isBypassOn() const { return bypass.load(std::memory_order_relaxed); }
    void setPower(bool on) { power.store(on, std::memory_order_relaxed); }
    void setBypass(bool on) { bypass.store(on, std::memory_order_relaxed); }

private:
    std::atomic<bool> power{true};
    std::atomic<bool> bypass{false};
};
