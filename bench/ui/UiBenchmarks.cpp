// ui_benchmarks: the Perform page painted whole with all 100 slots filled, as a window repaint
// after a page turn or a load asks for it, at a common window size.
#include "perform/PerformComponent.h"
#include "presets/PresetFile.h"

#include <benchmark/benchmark.h>

namespace
{
// The page with everything it refers to. Members are built in the order written, and each takes
// references to earlier ones, so the order must stay: the page comes last and is destroyed first.
struct FilledPerformPage
{
    juce::File folder = juce::File::createTempFile("perform-bench");
    DelayedMidiMessageTimer queue{EngineClock::steppedByCaller};
    Arrangement arrangement{queue};
    SplitraMatrix matrix{arrangement};
    Presets<SplitraMatrix> presets{matrix, folder};
    LiveInputState hands;
    QuickLoadSlots slots{hands, nullptr, folder};
    PerformComponent page{slots, presets};

    FilledPerformPage()
    {
        for (int row = 0; row < 8; ++row)
            arrangement.setName(row, "Section " + juce::String(row + 1));
        arrangement.setNumVoices(4);
        // Every slot gets a file of its own, saved from the same arrangement, so the slots differ
        // in file name but not in content.
        for (int i = 0; i < QuickLoadSlots::numSlots; ++i)
        {
            const auto file = folder.getChildFile("Preset " + juce::String(i + 1) + ".xml");
            PresetFile::save(arrangement, file);
            slots.setPresetPath(i, file);
        }
        slots.requestLoad(0);
        page.setBounds(0, 0, 1400, 700);
        page.setReferenceHeight(560);
    }
    ~FilledPerformPage() { folder.deleteRecursively(); }
};

void performPagePaint(benchmark::State& state)
{
    FilledPerformPage fixture;
    // Made once, outside the timed loop and as large as the page's bounds, so its allocation is
    // not measured.
    juce::Image image(juce::Image::ARGB, 1400, 700, true);
    for (auto _ : state)
    {
        juce::Graphics g(image);
        fixture.page.paintEntireComponent(g, false);
    }
}
BENCHMARK(performPagePaint)->Unit(benchmark::kMillisecond);
} // namespace

// Written out so that JUCE is up before the first fixture is built and stays up until the last one
// is gone.
int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI framework;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
