#include "EngineFixture.h"
#include "NoteListenerFunction.h"

#include <algorithm>
#include <array>
#include <random>
#include <thread>

namespace
{
/** A plug-in that changes what passes and now and then swallows a message. */
class ShiftingPlugin final : public ChainPlugin
{
public:
    explicit ShiftingPlugin(int s)
        : shift(s)
    {
    }

    bool processMessage(juce::MidiMessage& m) override
    {
        ++calls;
        if (m.isNoteOnOrOff())
            m.setNoteNumber(juce::jlimit(0, 127, m.getNoteNumber() + shift));
        return !m.isProgramChange();
    }

    std::atomic<int> calls{0};

private:
    const int shift;
};
} // namespace

// Two input threads play while both timers tick on their own threads and the message thread
// keeps changing voices, routing, ports, splits, settings and plug-ins and resets the engine.
// The point is what ThreadSanitizer says about it; the test itself checks that output flowed.
TEST(EngineStress, InputThreadsTimersAndEditsTogether)
{
    StandaloneModels engine;
    auto& [matrix, settings, switches, liveInput, chains, inputs] = engine;
    juce::ignoreUnused(inputs);
    DelayedMidiMessageTimer queue{EngineClock::ownThread};
    std::atomic<int> written{0};

    MidiProcessor::Options options;
    options.queue = &queue;
    options.libraryFileName = "libbmidilib2-absent.so";
    options.portOutput = [&](int, const juce::MidiMessage&) { ++written; };
    std::atomic<int> lit{0};
    NoteListenerFunction keyboard(liveInput, [&](const juce::MidiMessage&) { ++lit; });

    auto processor = std::make_unique<MidiProcessor>(engine.models(), options);
    for (int v = 0; v < 8; ++v)
        matrix.setRouted(v, v, true);
    settings.setNoteTiming(0.05);
    settings.setWaitTime(10);

    std::atomic<bool> playing{true};
    auto player = [&](unsigned seed)
    {
        std::mt19937 random(seed);
        std::vector<int> held;
        while (playing.load())
        {
            const int note = 40 + (int)(random() % 40);
            if (held.size() < 6 && random() % 2 == 0)
            {
                processor->processInputMessage(juce::MidiMessage::noteOn(1, note, (juce::uint8)100));
                held.push_back(note);
            }
            else if (!held.empty())
            {
                processor->processInputMessage(juce::MidiMessage::noteOff(1, held.back()));
                held.pop_back();
            }
            if (random() % 8 == 0)
                processor->processInputMessage(
                    juce::MidiMessage::controllerEvent(1, 1, (int)(random() % 128)));
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        for (int note : held)
            processor->processInputMessage(juce::MidiMessage::noteOff(1, note));
    };

    std::thread first(player, 1u);
    std::thread second(player, 2u);

    std::mt19937 random(3);
    std::vector<std::unique_ptr<ShiftingPlugin>> retired;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    while (std::chrono::steady_clock::now() < end)
    {
        switch (random() % 8)
        {
            case 0:
            {
                const int n = (int)(random() % 9);
                matrix.setNumVoices(n);
                processor->setAllocatorMode(n != 1 ? 1 : 0);
                break;
            }
            case 1:
                matrix.setRouted((int)(random() % 32), (int)(random() % 10) - 1, random() % 2 == 0);
                break;
            case 2:
                matrix.setPort((int)(random() % 32), (int)(random() % 33));
                break;
            case 3:
                matrix.setLowerSplitActive(random() % 2 == 0);
                matrix.setUpperSplitActive(random() % 2 == 0);
                matrix.setPolyRange(30 + (int)(random() % 20), 60 + (int)(random() % 20));
                break;
            case 4:
                processor->resetEngine();
                break;
            case 5:
            {
                auto plugin = std::make_unique<ShiftingPlugin>((int)(random() % 5) - 2);
                auto* previous = chains.replace((int)(random() % 8), (int)(random() % 3), plugin.get());
                retired.push_back(std::move(plugin));
                juce::ignoreUnused(previous);
                break;
            }
            case 6:
                settings.setCCValue((random() % 100) / 100.0);
                settings.setWaitTime(10 + (double)(random() % 30));
                break;
            default:
                switches.setBypass(random() % 4 == 0);
                break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }

    playing.store(false);
    first.join();
    second.join();
    processor.reset();

    EXPECT_GT(written.load(), 0);
    EXPECT_GT(lit.load(), 0);
}

// The note rules across threads: three keyboards play on their own threads (two share a channel)
// while both timers tick on theirs and the message thread edits the routing, changes the voice
// count and switches bypass. Once the hands let go and everything has drained, nothing sounds.
TEST(EngineStress, NotesEndWhereTheyBeganWhileEveryThreadPlays)
{
    StandaloneModels engine;
    auto& matrix = engine.matrix;
    DelayedMidiMessageTimer queue{EngineClock::ownThread};

    // The writes are only stored while the threads play, and read afterwards: a slow port writer
    // would fill the ports' outboxes, which is not what this test is about.
    struct Write
    {
        int port;
        int size;
        std::array<juce::uint8, 3> bytes;
    };
    std::mutex writesLock;
    std::vector<Write> writes;
    writes.reserve(1 << 20);
    MidiProcessor::Options options;
    options.queue = &queue;
    options.libraryFileName = "libbmidilib2-absent.so";
    options.portOutput = [&](int port, const juce::MidiMessage& m)
    {
        Write w{port, juce::jmin(3, m.getRawDataSize()), {}};
        std::copy_n(m.getRawData(), w.size, w.bytes.begin());
        const std::lock_guard<std::mutex> guard(writesLock);
        writes.push_back(w);
    };

    auto processor = std::make_unique<MidiProcessor>(engine.models(), options);
    for (int v = 0; v < 8; ++v)
        matrix.setRouted(v, v, true);
    matrix.setRouted(8, RoutingModel::lowVoiceIndex, true);
    matrix.setLowerSplitActive(true);
    engine.settings.setNoteTiming(0.05);
    engine.settings.setWaitTime(10);

    // Every thread stops at the same time of its own accord: a thread that writes the ports for
    // the others (see PortOutbox) must not keep the players going by being slow to stop them.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    auto player = [&](juce::uint64 input, int channel, unsigned seed)
    {
        std::mt19937 random(seed);
        std::vector<int> held;
        bool pedal = false;
        while (std::chrono::steady_clock::now() < end)
        {
            const int note = 30 + (int)(random() % 50);
            if (held.size() < 6 && random() % 2 == 0)
            {
                processor->processInputMessage(juce::MidiMessage::noteOn(channel, note, (juce::uint8)100),
                                               input);
                held.push_back(note);
            }
            else if (!held.empty())
            {
                processor->processInputMessage(juce::MidiMessage::noteOff(channel, held.back()), input);
                held.pop_back();
            }
            if (random() % 16 == 0)
            {
                pedal = !pedal;
                processor->processInputMessage(
                    juce::MidiMessage::controllerEvent(channel, 64, pedal ? 127 : 0), input);
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        for (int note : held)
            processor->processInputMessage(juce::MidiMessage::noteOff(channel, note), input);
        if (pedal)
            processor->processInputMessage(juce::MidiMessage::controllerEvent(channel, 64, 0), input);
    };

    std::thread first(player, 1, 1, 1u);
    std::thread second(player, 2, 1, 2u);
    std::thread third(player, 3, 5, 3u);

    std::mt19937 random(4);
    while (std::chrono::steady_clock::now() < end)
    {
        switch (random() % 6)
        {
            case 0:
            {
                const int n = 1 + (int)(random() % 8);
                matrix.setNumVoices(n);
                processor->setAllocatorMode(n != 1 ? 1 : 0);
                break;
            }
            case 1:
                matrix.setRouted((int)(random() % 10), (int)(random() % 10) - 1, random() % 2 == 0);
                break;
            case 2:
                matrix.setPort((int)(random() % 10), 1 + (int)(random() % 4));
                break;
            case 3:
                matrix.setLowerSplitActive(random() % 2 == 0);
                matrix.setPolyRange(30 + (int)(random() % 20), 60 + (int)(random() % 20));
                break;
            default:
                engine.switches.setBypass(random() % 3 == 0);
                processor->resetEngine();
                break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }

    first.join();
    second.join();
    third.join();

    // Every key is up: a key let go just before is still to be placed by the poly analysis, and
    // what is queued (humanized rows, delayed note-offs) drains.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    auto& poly = processor->getPolySplitter().getPolyObject();
    while (((poly.isTimerRunning() && poly.isAnalysisPending()) || queue.getNumWaiting() > 0) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    processor.reset();

    PortState ports;
    for (const auto& w : writes)
        ports.apply(
            PortWrite{0, w.port, std::vector<juce::uint8>(w.bytes.begin(), w.bytes.begin() + w.size)});
    EXPECT_EQ(queue.getNumWaiting(), 0);
    EXPECT_TRUE(ports.sounding.empty()) << testing::PrintToString(ports.hanging());
    EXPECT_TRUE(ports.pedalsDown.empty());
    EXPECT_EQ(ports.unmatchedNoteOffs, 0);
    EXPECT_TRUE(ports.cut.empty());
}
