#pragma once

#include <atomic>

/** The settings the engine reads while it plays: Analysis Time, Memory Reset and the four
    humanizer amounts. The settings page writes them on the message thread; the engine's
    threads read them at every use. Initial values are the settings' defaults. */
class EngineSettings
{
public:
    static constexpr double defaultWaitTime = 25.0;
    static constexpr double defaultMemoryResetTime = 1000.0;

    /** Analysis Time ("WaitTime"), milliseconds, 10 to 100. */
    double getWaitTime() const { return waitTime.load(std::memory_order_relaxed); }
    void setWaitTime(double ms) { waitTime.store(ms, std::memory_order_relaxed); }

    /** Memory Reset ("MemoryResetTime"), milliseconds, 100 to 10000. */
    double getMemoryResetTime() const { return memoryResetTime.load(std::memory_order_relaxed); }
    void setMemoryResetTime(double ms) { memoryResetTime.store(ms, std::memory_order_relaxed); }

    /** Humanizer amounts, 0.0 to 1.0: Note Timing, Velocity, CC Timing and CC Val. */
    double getNoteTiming() const { return noteTiming.load(std::memory_order_relaxed); }
    double getNoteVelo() const { return noteVelo.load(std::memory_order_relaxed); }
    double getCCTiming() const { return ccTiming.load(std::memory_order_relaxed); }
    double getCCValue() const { return ccValue.load(std::memory_order_relaxed); }
    void setNoteTiming(double v) { noteTiming.store(v, std::memory_order_relaxed); }
    void setNoteVelo(double v) { noteVelo.store(v, std::memory_order_relaxed); }
    void setCCTiming(double v) { ccTiming.store(v, std::memory_order_relaxed); }
    void setCCValue(double v) { ccValue.store(v, std::memory_order_relaxed); }

private:
    std::atomic<double> waitTime{defaultWaitTime};
    std::atomic<double> memoryResetTime{defaultMemoryResetTime};
    std::atomic<double> noteTiming{0.0};
    std::atomic<double> noteVelo{0.0};
    std::atomic<double> ccTiming{0.0};
    std::atomic<double> ccValue{0.0};
};
