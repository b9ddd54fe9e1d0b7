#pragma once

/** Whether an engine object's millisecond tick comes from its own thread, or from the caller
    (a test or a benchmark steps time exactly by calling the tick itself). */
enum class EngineClock
{
    ownThread,
    steppedByCaller
};
