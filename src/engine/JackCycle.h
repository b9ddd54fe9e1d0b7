#pragma once

#include <cstdint>

/** Where a message handed over for JACK goes in the period being processed. A message made at
    time t during the previous period is played at the same place in this one: one period after
    it was made, so messages keep their order and spacing at the cost of exactly one period of
    delay. Times are microseconds on the clock the messages were stamped with. */
struct JackCycle
{
    /** When this period started, and how long periods last. */
    std::int64_t start = 0;
    double periodMicros = 0.0;
    std::uint32_t frames = 0;

    static constexpr int later = -1;

    /** The frame for a message stamped at time, never before earliest (the frame of the message
        written before it on the same port); later when it was made during this period and so
        belongs to the next one. A message older than the previous period (one that waited out
        a server stall) is played as early as order allows. */
    int frameFor(std::int64_t time, int earliest) const
    {
        if (time >= start)
            return later;
        const double sincePreviousStart = (double)(time - start) + periodMicros;
        int frame = 0;
        if (sincePreviousStart > 0.0 && periodMicros > 0.0)
            frame = (int)(sincePreviousStart * (double)frames / periodMicros);
        const int last = frames > 0 ? (int)frames - 1 : 0;
        if (frame > last)
            frame = last;
        return frame < earliest ? earliest : frame;
    }
};
