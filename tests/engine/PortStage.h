#pragma once

#include "EngineFixture.h"

#include <vector>

/** An engine whose port output is folded into a PortState as time is stepped. */
struct PortStage : EngineFixture
{
    PortState ports;
    std::vector<PortWrite> all;

    /** Steps time and folds what reached the ports into `ports`; returns it too. */
    std::vector<PortWrite> run(int ticks)
    {
        tick(ticks);
        auto w = takeWrites();
        ports.apply(w);
        all.insert(all.end(), w.begin(), w.end());
        return w;
    }
};
