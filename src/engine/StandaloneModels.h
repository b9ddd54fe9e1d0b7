#pragma once

#include "engine/InputSelection.h"
#include "engine/MidiProcessor.h"

/** One of each model the engine reads, owned together, for tests and benchmarks of the engine
    alone (the program and the engine host own them through ApplicationState). */
struct StandaloneModels
{
    RoutingModel matrix;
    EngineSettings settings;
    EngineSwitches switches;
    LiveInputState liveInput;
    PluginChains chains;
    InputSelection inputs;

    MidiProcessor::Models models() { return {matrix, settings, switches, liveInput, chains}; }
};
