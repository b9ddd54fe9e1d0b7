#include "bmidi/bmidilib2.h"
#include "engine/StandaloneModels.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <thread>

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
        options.jackPorts = false;
        options.portOutput = [this](int, const juce::MidiMessage&) { ++written; };
        processor = std::make_unique<MidiProcessor>(models(), options);
        for (int r = 0; r < rowsPerVoice; ++r)
            matrix.setRouted(r, 0, true);
        // Note-offs wait Analysis Time + 1 before the port; the shortest keeps the queue short.
        settings.setWaitTime(0.0);
    }
};

// Input to port output through one voice routed to 8 rows (the first row at once, seven copies
// through the queue), one tick per played note: the routed messages per second on one core,
// written into a counter (the engine's own cost, without the bus).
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

/** The engine on a bus of its own, with a real reader on each of its 32 ports (threads of this
    process, as many applications would be processes): what the bus delivers, and loses. */
struct BusEngine : StandaloneModels
{
    std::filesystem::path folder;
    std::unique_ptr<MidiProcessor> processor;
    std::array<std::atomic<long long>, 32> received{};
    std::vector<BMIDI_AppConnection*> readers;

    BusEngine()
    {
        char pattern[] = "/tmp/engine-bench-XXXXXX";
        folder = mkdtemp(pattern);
        setenv("BMIDI_BUS_DIR", (folder / "bus").c_str(), 1);
        MidiProcessor::Options options;
        options.jackPorts = false;
        processor = std::make_unique<MidiProcessor>(models(), options);
        switches.setBypass(true);
        for (int p = 0; p < 32; ++p)
            readers.push_back(BMIDI_AppOpenReader(
                OutputPortBank::getPortName(p).toRawUTF8(),
                [](const unsigned char*, int32_t, void* user)
                { static_cast<std::atomic<long long>*>(user)->fetch_add(1, std::memory_order_relaxed); },
                &received[(size_t)p], nullptr));
    }

    ~BusEngine()
    {
        for (auto* reader : readers)
            BMIDI_AppClose(reader);
        processor.reset();
        std::filesystem::remove_all(folder);
    }

    long long delivered() const
    {
        long long total = 0;
        for (auto& r : received)
            total += r.load();
        return total;
    }

    long long lost() const
    {
        long long total = 0;
        for (auto* reader : readers)
            total += BMIDI_AppGetLostCount(reader);
        return total;
    }
};

// Bypass (every input to all 32 ports) into real readers: messages delivered per second, with
// what the readers lost because the sender outran them.
void routedToReaders(benchmark::State& state)
{
    BusEngine engine;
    long long sent = 0;
    for (auto _ : state)
    {
        // Polyphonic pressure leaves at once, like a note-on, without a note-off's delay.
        engine.processor->processInputMessage(juce::MidiMessage::aftertouchChange(1, (int)(sent % 128), 64));
        sent += 32;
    }
    // Whatever is still on its way arrives or is counted lost within a moment.
    for (int i = 0; i < 100 && engine.delivered() + engine.lost() < sent; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    state.counters["delivered/s"] =
        benchmark::Counter((double)engine.delivered(), benchmark::Counter::kIsRate);
    state.counters["lost"] = (double)engine.lost();
    state.counters["lost %"] = 100.0 * (double)engine.lost() / (double)std::max(1LL, sent);
}
BENCHMARK(routedToReaders)->UseRealTime()->MinTime(2.0);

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
