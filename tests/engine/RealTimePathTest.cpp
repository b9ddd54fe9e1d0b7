// The engine's real-time path: delay-0 messages leave from the thread that made them while each
// target keeps its order, port writes happen outside the delay queue's lock, and a long random
// performance allocates nothing on the input, tick and voice-timer paths.

#include "CountingAllocator.h"
#include "EngineFixture.h"
#include "engine/EnginePass.h"

#include <atomic>
#include <future>
#include <thread>

namespace
{
juce::MidiMessage on(int note)
{
    return juce::MidiMessage::noteOn(1, note, (juce::uint8)100);
}

struct Delivered
{
    int tick;
    int note;
    std::thread::id thread;
};

struct FastPathTest : testing::Test
{
    DelayedMidiMessageTimer queue{EngineClock::steppedByCaller};
    juce::int64 owner = 42;
    std::vector<Delivered> delivered;
    int now = 0;

    FastPathTest()
    {
        queue.registerCallback(owner,
                               [this](const juce::MidiMessage& m, int&) {
                                   delivered.push_back({now, m.getNoteNumber(), std::this_thread::get_id()});
                               });
    }

    void tick(int count = 1)
    {
        for (int i = 0; i < count; ++i)
        {
            ++now;
            queue.hiResTimerCallback();
        }
    }

    std::vector<int> notes() const
    {
        std::vector<int> result;
        for (auto& d : delivered)
            result.push_back(d.note);
        return result;
    }
};
} // namespace

TEST_F(FastPathTest, ADelayZeroMessageLeavesAtOnceUnlessItsTargetHasSomethingDueByTheNextTick)
{
    struct Case
    {
        const char* name;
        int queuedTarget; // -1: nothing queued ahead
        int queuedDelay;
        bool inPass;
        bool leavesAtOnce;
    };
    const Case cases[] = {
        {"nothing queued, during an engine pass", -1, 0, true, true},
        {"outside an engine pass it waits for the tick", -1, 0, false, false},
        {"the same target due at the next tick goes first", 3, 1, true, false},
        {"the same target due later does not hold it", 3, 20, true, true},
        {"another target due at the next tick does not hold it", 4, 1, true, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        delivered.clear();
        if (c.queuedTarget >= 0)
            queue.addMessage(on(50), c.queuedTarget, c.queuedDelay, owner);
        {
            std::optional<EnginePass> pass;
            if (c.inPass)
                pass.emplace();
            queue.addMessage(on(60), 3, 0, owner);
        }
        if (c.leavesAtOnce)
        {
            ASSERT_EQ(notes(), std::vector<int>{60});
            EXPECT_EQ(delivered[0].thread, std::this_thread::get_id()) << "from the thread that made it";
        }
        else
        {
            EXPECT_TRUE(delivered.empty());
            tick();
            EXPECT_EQ(notes().back(), 60) << "on the next tick, behind what was due";
        }
        tick(30);
    }
}

namespace
{
struct ProcessorPathTest : testing::Test, EngineFixture
{
    ProcessorPathTest()
    {
        route(0, {0});
        settings.setWaitTime(25.0);
    }
};
} // namespace

TEST_F(ProcessorPathTest, APlayedNoteLeavesAtOnceAndARepeatedNoteWaitsForItsOwnNoteOff)
{
    noteOn(60);
    EXPECT_EQ(noteOns(takeWrites()), (std::vector<std::pair<int, int>>{{0, 60}})) << "before any tick";

    noteOff(60);
    tick(25);
    EXPECT_TRUE(takeWrites().empty()) << "the note-off waits Analysis Time + 1";
    // Pressed again as its note-off is due on the next tick: the new note-on must not be cut off
    // by the old note-off arriving after it.
    noteOn(60);
    EXPECT_TRUE(takeWrites().empty());
    tick();
    auto w = takeWrites();
    ASSERT_EQ(w.size(), 2u);
    EXPECT_TRUE(w[0].isNoteOff());
    EXPECT_TRUE(w[1].isNoteOn());
}

TEST_F(ProcessorPathTest, PortsAreWrittenWithoutTheDelayQueuesLockHeld)
{
    // A port write that held the queue's lock would keep every other thread out for as long as
    // the write takes; another thread must be able to take it while a write is under way.
    std::vector<bool> lockWasFree;
    MidiProcessor::Options options;
    options.queue = &queue;
    options.voiceClock = EngineClock::steppedByCaller;
    options.libraryFileName = "libbmidilib2-absent.so";
    options.portOutput = [&](int, const juce::MidiMessage&)
    {
        lockWasFree.push_back(std::async(std::launch::async,
                                         [&]
                                         {
                                             const bool free = queue.getLock().tryEnter();
                                             if (free)
                                                 queue.getLock().exit();
                                             return free;
                                         })
                                  .get());
    };
    processor.reset();
    processor = std::make_unique<MidiProcessor>(models(), options);

    noteOn(60);  // at once, from the input
    noteOff(60); // from the tick, 26 ticks later
    switches.setBypass(true);
    noteOn(61); // to all 32 ports
    tick(30);
    processor->allNotesOff(); // from the message thread

    EXPECT_GT(lockWasFree.size(), 60u);
    EXPECT_EQ(std::count(lockWasFree.begin(), lockWasFree.end(), false), 0);
}

namespace
{
/** An engine whose port output only counts, so that nothing but the engine allocates. */
struct CountingEngine : StandaloneModels
{
    DelayedMidiMessageTimer queue{EngineClock::steppedByCaller};
    std::atomic<long> written{0};
    std::unique_ptr<MidiProcessor> processor;

    CountingEngine()
    {
        MidiProcessor::Options options;
        options.queue = &queue;
        options.voiceClock = EngineClock::steppedByCaller;
        options.libraryFileName = "libbmidilib2-absent.so";
        options.portOutput = [this](int, const juce::MidiMessage&) { written.fetch_add(1); };
        processor = std::make_unique<MidiProcessor>(models(), options);
        // Every voice on four rows, with the humanizer on: varied copies through the queue.
        for (int voice = -1; voice <= 8; ++voice)
            for (int copy = 0; copy < 4; ++copy)
                matrix.setRouted(((voice + 1) * 4 + copy) % 32, voice, true);
        matrix.setLowerSplitActive(true);
        matrix.setUpperSplitActive(true);
        settings.setNoteTiming(0.3);
        settings.setNoteVelo(0.5);
        settings.setCCTiming(0.2);
        settings.setCCValue(0.5);
    }

    void tick()
    {
        auto& poly = processor->getPolySplitter().getPolyObject();
        if (poly.isTimerRunning())
            poly.hiResTimerCallback();
        queue.hiResTimerCallback();
    }

    /** A few seconds of random playing: chords, runs, held keys, the pedal, controllers. */
    void perform(juce::Random& random, int ticks)
    {
        std::array<bool, 128> held{};
        for (int t = 0; t < ticks; ++t)
        {
            const int action = random.nextInt(100);
            const int note = 36 + random.nextInt(60);
            if (action < 12)
            {
                processor->processInputMessage(
                    held[(size_t)note]
                        ? juce::MidiMessage::noteOff(1, note, (juce::uint8)40)
                        : juce::MidiMessage::noteOn(1, note, (juce::uint8)(1 + random.nextInt(127))));
                held[(size_t)note] = !held[(size_t)note];
            }
            else if (action < 14)
                processor->processInputMessage(
                    juce::MidiMessage::controllerEvent(1, 64, random.nextBool() ? 127 : 0));
            else if (action < 16)
                processor->processInputMessage(juce::MidiMessage::controllerEvent(1, 1, random.nextInt(128)));
            tick();
        }
        for (int note = 0; note < 128; ++note)
            if (held[(size_t)note])
                processor->processInputMessage(juce::MidiMessage::noteOff(1, note, (juce::uint8)40));
        processor->processInputMessage(juce::MidiMessage::controllerEvent(1, 64, 0));
        for (int t = 0; t < 2000; ++t)
            tick();
    }
};
} // namespace

TEST(AllocationFreeTest, ALongRandomPerformanceAllocatesNothingOnTheEnginesPaths)
{
    CountingAllocator::start();
    auto counted = std::make_unique<juce::MidiMessage>();
    ASSERT_EQ(CountingAllocator::stop(), 1) << "the counter sees allocations";
    for (const int voices : {1, 3, 8})
    {
        SCOPED_TRACE("voices " + std::to_string(voices));
        CountingEngine engine;
        engine.matrix.setNumVoices(voices);
        engine.processor->setAllocatorMode(voices != 1 ? 1 : 0);
        juce::Random random(voices * 7919);
        // The first notes may set up what lives as long as the engine.
        engine.perform(random, 2000);

        CountingAllocator::start();
        engine.perform(random, 60000);
        const long allocations = CountingAllocator::stop();

        EXPECT_GT(engine.written.load(), 10000);
        EXPECT_EQ(allocations, 0) << "allocations while playing";
    }
}
