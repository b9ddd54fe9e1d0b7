// preset_load_measure [LOADS [FACTORY FILE NAME]]: loads the full-orchestra factory preset (32 rows,
// 41 plug-ins), or the one named, LOADS
// times on the message thread while an input thread plays chords into the running engine, the way
// a musician switches presets between two chords. Prints the load times (p50, p99, worst) and
// whether every note-on written to a port got its note-off once everything was released.
#include "model/ApplicationState.h"
#include "presets/FactoryPresets.h"
#include "presets/PresetFile.h"

#include <algorithm>
#include <atomic>
#include <iostream>
#include <map>
#include <mutex>
#include <thread>
#include <tuple>

namespace
{
constexpr const char* fullOrchestra = "3 voices & mel - full orch (example).xml";
constexpr int chordMs = 7;

double percentile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    return values[(size_t)juce::jlimit(0, (int)values.size() - 1, (int)(fraction * (double)values.size()))];
}
} // namespace

int main(int argc, char** argv)
{
    const int loads = argc > 1 ? juce::jmax(1, std::atoi(argv[1])) : 200;
    const juce::String presetName = argc > 2 ? juce::String::fromUTF8(argv[2]) : fullOrchestra;
    juce::ScopedJuceInitialiser_GUI framework;

    std::mutex writesLock;
    std::map<std::tuple<int, int, int>, int> sounding; // (port, channel, note) -> note-ons minus note-offs
    long long noteOns = 0;

    ApplicationState::Options options;
    options.engine.libraryFileName = "libbmidilib2-absent.so";
    options.engine.portOutput = [&](int port, const juce::MidiMessage& m)
    {
        const std::lock_guard<std::mutex> guard(writesLock);
        if (!m.isNoteOnOrOff())
            return;
        auto& count = sounding[{port, m.getChannel(), m.getNoteNumber()}];
        if (m.isNoteOn())
        {
            ++count;
            ++noteOns;
        }
        else
            count = juce::jmax(0, count - 1);
    };
    options.inputs.libraryFileName = options.engine.libraryFileName;
    options.inputs.includeSystemDevices = false;
    ApplicationState state(options);

    const auto folder = juce::File::createTempFile("presets");
    folder.createDirectory();
    const auto preset = folder.getChildFile(presetName);
    for (const auto& factory : FactoryPresets::all())
        if (factory.fileName == presetName)
            preset.replaceWithText(FactoryPresets::fileText(factory));

    std::atomic<bool> playing{true};
    std::thread input(
        [&]
        {
            const int chord[] = {55, 60, 64, 67, 72, 79};
            while (playing)
            {
                for (int note : chord)
                    state.getProcessor().processInputMessage(
                        juce::MidiMessage::noteOn(1, note, (juce::uint8)90));
                std::this_thread::sleep_for(std::chrono::milliseconds(chordMs));
                for (int note : chord)
                    state.getProcessor().processInputMessage(juce::MidiMessage::noteOff(1, note));
                std::this_thread::sleep_for(std::chrono::milliseconds(chordMs));
            }
        });

    std::vector<double> ms;
    for (int i = 0; i < loads; ++i)
    {
        juce::String info;
        const auto start = juce::Time::getHighResolutionTicks();
        const auto loaded = PresetFile::load(state.getArrangement(), preset, info);
        // As the preset bar does after a load.
        state.getProcessor().resetEngine();
        ms.push_back(juce::Time::highResolutionTicksToSeconds(juce::Time::getHighResolutionTicks() - start) *
                     1000.0);
        if (loaded.failed())
        {
            std::cerr << loaded.getErrorMessage() << "\n";
            return 1;
        }
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    }

    playing = false;
    input.join();
    // Repeaters finish their steps and the delayed note-offs leave.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(1500);

    int stuck = 0;
    {
        const std::lock_guard<std::mutex> guard(writesLock);
        for (const auto& [key, count] : sounding)
            stuck += count;
    }
    folder.deleteRecursively();

    std::cout << "loads " << loads << ", load time ms: p50 " << percentile(ms, 0.5) << ", p99 "
              << percentile(ms, 0.99) << ", worst " << *std::max_element(ms.begin(), ms.end()) << "\n"
              << "note-ons written " << noteOns << ", left sounding " << stuck << std::endl;
    return 0;
}
