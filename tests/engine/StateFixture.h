#pragma once

#include "EngineFixture.h"
#include "model/ApplicationState.h"

/** The whole state of the program as the window and the engine host build it, on its own
    stepped queue and voice timer and without the bus: what the engine writes to the ports is
    recorded with the step it left on. */
struct StateFixture
{
    DelayedMidiMessageTimer queue{EngineClock::steppedByCaller};
    std::mutex writesLock;
    std::vector<PortWrite> writes;
    int now = 0;
    std::unique_ptr<ApplicationState> state = makeState();
    Arrangement& arrangement = state->getArrangement();

    std::unique_ptr<ApplicationState> makeState()
    {
        ApplicationState::Options options;
        options.engine.queue = &queue;
        options.engine.voiceClock = EngineClock::steppedByCaller;
        options.engine.libraryFileName = "libbmidilib2-absent.so";
        options.engine.portOutput = [this](int port, const juce::MidiMessage& m)
        {
            const std::lock_guard<std::mutex> guard(writesLock);
            writes.push_back({now, port, bytesOf(m)});
        };
        options.inputs.libraryFileName = options.engine.libraryFileName;
        options.inputs.includeSystemDevices = false;
        return std::make_unique<ApplicationState>(options);
    }

    /** One millisecond: the voice timer, then the delay queue. */
    void tick(int count = 1)
    {
        auto& poly = state->getProcessor().getPolySplitter().getPolyObject();
        for (int i = 0; i < count; ++i)
        {
            ++now;
            if (poly.isTimerRunning())
                poly.hiResTimerCallback();
            queue.hiResTimerCallback();
        }
    }

    void play(const juce::MidiMessage& m, juce::uint64 input = 0)
    {
        state->getProcessor().processInputMessage(m, input);
    }

    std::vector<PortWrite> takeWrites()
    {
        const std::lock_guard<std::mutex> guard(writesLock);
        return std::exchange(writes, {});
    }
};
