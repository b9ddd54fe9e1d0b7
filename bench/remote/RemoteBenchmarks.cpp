// The perform sync the remote client gets on every change of a slot: 100 slots, each filled with a
// factory preset (names and both summaries), built from the slots and written as a body.
#include "engine/LiveInputState.h"
#include "presets/FactoryPresets.h"
#include "presets/QuickLoadSlots.h"
#include "remote/RemoteTreeCodec.h"
#include "remote/RemoteTrees.h"

#include <benchmark/benchmark.h>

namespace
{
struct FilledSlots
{
    juce::TemporaryFile folderName;
    juce::File folder = folderName.getFile();
    LiveInputState hands;
    QuickLoadSlots slots{hands, nullptr, folder};

    FilledSlots()
    {
        FactoryPresets::install(folder);
        const auto& presets = FactoryPresets::all();
        for (int slot = 0; slot < QuickLoadSlots::numSlots; ++slot)
            slots.setPresetPath(slot, folder.getChildFile(presets[(size_t)slot % presets.size()].fileName));
    }

    ~FilledSlots() { folder.deleteRecursively(); }
};

void performSync(benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI framework;
    FilledSlots filled;
    size_t bytes = 0;
    for (auto _ : state)
    {
        const auto body = RemoteTreeCodec::toBody(RemoteTrees::getPerformSyncTree(filled.slots));
        bytes = body.getSize();
        benchmark::DoNotOptimize(body.getData());
    }
    state.counters["body_bytes"] = (double)bytes;
}
BENCHMARK(performSync)->Unit(benchmark::kMicrosecond);

void performSyncRead(benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI framework;
    FilledSlots filled;
    const auto body = RemoteTreeCodec::toBody(RemoteTrees::getPerformSyncTree(filled.slots));
    for (auto _ : state)
        benchmark::DoNotOptimize(RemoteTreeCodec::fromBody(body));
}
BENCHMARK(performSyncRead)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
