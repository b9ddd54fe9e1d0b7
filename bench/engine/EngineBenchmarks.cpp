#include "engine/StandaloneModels.h"

#include <benchmark/benchmark.h>

namespace
{
/** The engine with its own stepped queue and no bus: port writes are only counted. */
struct SteppedEngine : StandaloneModels
{
    DelayedMidiMessageTimer queue{EngineClock::steppedByCaller};
    long long written = 0;
    std::unique_ptr<MidiProcessor> processor;

    explicit SteppedEngine(int rowsPerVoice)
    {
        MidiProcessor::Options options;
        options.queue = &queue;
        options.voiceClock = EngineClock::steppedByCaller;
        options.libraryFileName = "libbmidilib2-absent.so";
        options.portOutput = [this](int, const juce::MidiMessage&) { ++written; };
        processor = std::make_unique<MidiProcessor>(models(), options);
        for (int r = 0; r < rowsPerVoice; ++r)
            matrix.setRouted(r, 0, true);
        // Note-offs wait Analysis Time + 1 before the port; the shortest keeps the queue short.
        settings.setWaitTime(0.0);
    }
};

// Input to port output through one voice routed to 8 rows (the first row at once, seven copies
// through the queue), one tick per played note: the routed messages per second on one core.
void routedMessages(benchmark::State& state)
{
    SteppedEngine engine(8);
    const auto on = juce::MidiMessage::noteOn(1, 60, (juce::uint8)100);
    const auto off = juce::MidiMessage::noteOff(1, 60);
    for (auto _ : state)
    {
        engine.processor->processInputMessage(on);
        engine.queue.hiResTimerCallback();
        engine.processor->processInputMessage(off);
        engine.queue.hiResTimerCallback();
        engine.queue.hiResTimerCallback();
    }
    state.SetItemsProcessed(engine.written);
    state.counters["routed/s"] = benchmark::Counter((double)engine.written, benchmark::Counter::kIsRate);
}
BENCHMARK(routedMessages);

// One tick of the queue with n messages waiting that are not yet due.
void queueTick(benchmark::State& state)
{
    DelayedMidiMessageTimer queue(EngineClock::steppedByCaller);
    juce::int64 owner = 1;
    queue.registerCallback(owner, [](const juce::MidiMessage&, int&) {});
    const auto waiting = (int)state.range(0);
    for (int i = 0; i < waiting; ++i)
        queue.addMessage(juce::MidiMessage::noteOn(1, i % 128, (juce::uint8)100), i % 32, 1 << 30, owner);

    for (auto _ : state)
        queue.hiResTimerCallback();
}
BENCHMARK(queueTick)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// A tick in which every one of n messages leaves at once (a burst after a stall).
void queueTickAllDue(benchmark::State& state)
{
    DelayedMidiMessageTimer queue(EngineClock::steppedByCaller);
    juce::int64 owner = 1;
    queue.registerCallback(owner, [](const juce::MidiMessage&, int&) {});
    const auto waiting = (int)state.range(0);
    for (auto _ : state)
    {
        state.PauseTiming();
        for (int i = 0; i < waiting; ++i)
            queue.addMessage(juce::MidiMessage::noteOn(1, i % 128, (juce::uint8)100), i % 32, 1, owner);
        state.ResumeTiming();
        queue.hiResTimerCallback();
    }
}
BENCHMARK(queueTickAllDue)->Arg(10000)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI framework;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
