#pragma once

#include "engine/MidiProcessor.h"

/** One of each model the engine reads, owned together, for the engine without a window (the
    engine host, tests and benchmarks), where no widget owns them. */
struct StandaloneModels
{
    RoutingModel matrix;
    EngineSettings settings;
    EngineSwitches switches;
    LiveInputState liveInput;
    PluginChains chains;
    InputSelection inputs;

    MidiProcessor::Models models() { return {matrix, settings, switches, liveInput, chains, inputs}; }
};
