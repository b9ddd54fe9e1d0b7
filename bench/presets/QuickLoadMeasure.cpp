// quickload_measure [SWITCHES]: a musician holds a chord on "3 voices - 3 parts (open position)",
// clicks the quick-load slot of "4 voices - 4 parts" (it waits), and releases the chord, SWITCHES
// times, with the engine really running. Prints the time from the last key's release until the new
// preset is loaded and the ports silenced, and from the next chord, played then, until it reaches
// port 04 (only the new preset routes a voice there; Analysis Time 25 ms is part of it), and
// whether any note was left sounding.
#include "model/ApplicationState.h"
#include "presets/FactoryPresets.h"

#include <algorithm>
#include <atomic>
#include <iostream>
#include <map>
#include <mutex>
#include <thread>
#include <tuple>

namespace
{
using Clock = std::chrono::steady_clock;

double percentile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    return values[(size_t)juce::jlimit(0, (int)values.size() - 1, (int)(fraction * (double)values.size()))];
}

double msBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Runs the message loop in slices of 1 ms on the calling thread and tests done between them. It
// returns in the same way when the limit passes, so a caller that needs the condition must test it
// again. With a done that stays false it is a plain wait during which messages are still handled.
void runMessagesUntil(const std::function<bool()>& done, int limitMs = 2000)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(limitMs);
    while (!done() && Clock::now() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
}
} // namespace

int main(int argc, char** argv)
{
    const int switches = argc > 1 ? juce::jmax(1, std::atoi(argv[1])) : 100;
    juce::ScopedJuceInitialiser_GUI framework;

    std::mutex writesLock;
    std::map<std::tuple<int, int, int>, int> sounding;
    // Clock ticks of the first note-on at the new preset's own port, with 0 meaning none yet. It
    // is atomic because the output callback writes it while main polls it. Like the map and its
    // lock, it is declared before state, whose callback refers to it, and so outlives it.
    std::atomic<Clock::time_point::rep> portFourAt{0};
    // Ports count from zero here, so 3 is port 04.
    constexpr int newPresetsOwnPort = 3;

    ApplicationState::Options options;
    options.engine.libraryFileName = "libbmidilib2-absent.so";
    options.engine.portOutput = [&](int port, const juce::MidiMessage& m)
    {
        if (!m.isNoteOnOrOff())
            return;
        // The stamp is taken before the lock, so waiting for the map adds nothing to the measured
        // time.
        if (port == newPresetsOwnPort && m.isNoteOn() && portFourAt.load() == 0)
            portFourAt = Clock::now().time_since_epoch().count();
        const std::lock_guard<std::mutex> guard(writesLock);
        auto& count = sounding[{port, m.getChannel(), m.getNoteNumber()}];
        // The floor at zero keeps a surplus note-off from hiding a later stuck note: after on,
        // off, off the count is 0, and the next note-on makes it 1.
        count = m.isNoteOn() ? count + 1 : juce::jmax(0, count - 1);
    };
    options.inputs.libraryFileName = options.engine.libraryFileName;
    options.inputs.includeSystemDevices = false;
    ApplicationState state(options);

    const auto folder = juce::File::createTempFile("quickload");
    if (FactoryPresets::install(folder).failed())
        return 1;
    auto& slots = state.getQuickLoad();
    slots.setPresetPath(0, folder.getChildFile("3 voices - 3 parts (open position).xml"));
    slots.setPresetPath(1, folder.getChildFile("4 voices - 4 parts.xml"));

    const int chord[] = {60, 64, 67, 72};
    auto play = [&](bool on)
    {
        for (int note : chord)
            state.getProcessor().processInputMessage(on ? juce::MidiMessage::noteOn(1, note, (juce::uint8)90)
                                                        : juce::MidiMessage::noteOff(1, note));
    };

    std::vector<double> loadedMs, routedMs;
    for (int i = 0; i < switches; ++i)
    {
        slots.requestLoad(0);
        play(true);
        runMessagesUntil([] { return false; }, 40);
        slots.requestLoad(1);
        // Without a wait there would be no release-to-load time to measure, so the run ends here.
        if (!slots.isWaiting(1))
        {
            std::cerr << "the slot did not wait for the held chord\n";
            return 1;
        }

        // Cleared in each round, or the stamp of the round before would end the wait for port 04
        // at once.
        portFourAt = 0;
        std::thread hands([&] { play(false); });
        const auto released = Clock::now();
        hands.join();
        runMessagesUntil([&] { return slots.isLoaded(1); });
        const auto loaded = Clock::now();
        std::thread nextChord([&] { play(true); });
        nextChord.join();
        runMessagesUntil([&] { return portFourAt.load() != 0; });
        // Both waits may have ended at their limit of 2 s, so both conditions are tested again
        // before the times are kept.
        if (!slots.isLoaded(1) || portFourAt.load() == 0)
        {
            std::cerr << "switch " << i << ": the new preset never played\n";
            return 1;
        }
        loadedMs.push_back(msBetween(released, loaded));
        routedMs.push_back(msBetween(loaded, Clock::time_point(Clock::duration(portFourAt.load()))));
        play(false);
        // Gives the released chord time to end before the next round asks for slot 0.
        runMessagesUntil([] { return false; }, 40);
    }
    // Late note-offs get half a second to arrive before the notes still sounding are counted.
    runMessagesUntil([] { return false; }, 500);

    int stuck = 0;
    {
        const std::lock_guard<std::mutex> guard(writesLock);
        for (const auto& [key, count] : sounding)
            stuck += count;
    }
    folder.deleteRecursively();

    std::cout << "switches " << switches << "\nrelease -> loaded, ms: p50 " << percentile(loadedMs, 0.5)
              << ", p99 " << percentile(loadedMs, 0.99) << ", worst "
              << *std::max_element(loadedMs.begin(), loadedMs.end()) << "\nnext chord -> port 04, ms: p50 "
              << percentile(routedMs, 0.5) << ", p99 " << percentile(routedMs, 0.99) << ", worst "
              << *std::max_element(routedMs.begin(), routedMs.end()) << "\nleft sounding " << stuck
              << std::endl;
    // Only notes left sounding fail a completed run; slow times are just printed.
    return stuck == 0 ? 0 : 1;
}
