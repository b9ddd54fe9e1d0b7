#include "EngineFixture.h"

#include "engine/InputKeys.h"

#include <atomic>
#include <condition_variable>
#include <thread>

// The keys and pedals each input holds, kept apart per input and channel: stray note-offs,
// several keyboards' pedals, the same key held on several keyboards, many inputs, and resets that
// must end everything however much sounds.

namespace
{
struct Keys : EngineFixture
{
    PortState ports;

    std::vector<PortWrite> run(int ticks)
    {
        tick(ticks);
        auto w = takeWrites();
        ports.apply(w);
        return w;
    }

    void settle()
    {
        run(600);
        drain();
        run(0);
    }

    void press(juce::uint64 input, int note, int channel = 1)
    {
        play(juce::MidiMessage::noteOn(channel, note, (juce::uint8)100), input);
    }
    void release(juce::uint64 input, int note, int channel = 1)
    {
        play(juce::MidiMessage::noteOff(channel, note, (juce::uint8)64), input);
    }
    void pedal(juce::uint64 input, int channel, int value)
    {
        play(juce::MidiMessage::controllerEvent(channel, 64, value), input);
    }

    void bypass()
    {
        switches.setBypass(true);
        processor->resetEngine();
        run(1);
    }

    bool soundsAnywhere(int channel, int note) const
    {
        for (int port = 0; port < MidiProcessor::numPorts; ++port)
            if (ports.isSounding(port, channel, note))
                return true;
        return false;
    }
};

struct TrackingTest : testing::Test, Keys
{
};
} // namespace

TEST_F(TrackingTest, StrayNoteOffsNeverTakeTheHeldCountsBelowZero)
{
    route(0, {0});
    struct Stray
    {
        juce::uint64 input;
        juce::MidiMessage message;
    };
    const std::vector<Stray> strays{
        {1, juce::MidiMessage::noteOff(1, 100, (juce::uint8)0)},
        {1, juce::MidiMessage::noteOn(1, 100, (juce::uint8)0)},
        {2, juce::MidiMessage::noteOff(1, 60, (juce::uint8)0)}, // another input holds 60
        {1, juce::MidiMessage::noteOff(2, 60, (juce::uint8)0)}, // the same input, another channel
    };

    press(1, 60);
    for (auto& stray : strays)
    {
        play(stray.message, stray.input);
        EXPECT_EQ(processor->getHeldInputNotes(), 1) << stray.message.getDescription();
        EXPECT_EQ(liveInput.heldNotes.load(), 1) << stray.message.getDescription();
    }
    run(60);
    EXPECT_TRUE(ports.isSounding(0, 1, 60)) << "no stray note-off ends the key input 1 holds";

    release(1, 60);
    EXPECT_EQ(processor->getHeldInputNotes(), 0);
    EXPECT_EQ(liveInput.heldNotes.load(), 0);
    settle();
    EXPECT_TRUE(ports.hanging().empty());
}

TEST_F(TrackingTest, APedalUpLiftsOnlyWhatNoOtherPedalHoldsDown)
{
    for (bool bypassed : {false, true})
    {
        SCOPED_TRACE(bypassed ? "bypass" : "one voice");
        Keys engine;
        engine.route(0, {0});
        if (bypassed)
            engine.bypass();

        engine.pedal(1, 1, 127); // keyboard A on channel 1
        engine.pedal(2, 2, 127); // keyboard B on channel 2
        engine.run(5);
        engine.pedal(2, 2, 0);
        engine.run(5);
        EXPECT_TRUE(engine.ports.pedalsDown.count({0, 1}) > 0) << "A's pedal is still down";
        if (bypassed)
        {
            EXPECT_FALSE(engine.ports.pedalsDown.count({0, 2}) > 0) << "B's own channel comes up";
        }

        engine.pedal(1, 1, 0);
        engine.settle();
        EXPECT_TRUE(engine.ports.pedalsDown.empty());
    }
}

TEST_F(TrackingTest, TwoKeyboardsOnOneKeyInThePolyRangeEndItTogether)
{
    for (int v = 0; v < 3; ++v)
        route(v, {v});
    setVoices(3);
    matrix.setPolyRange(36, 84);

    press(1, 60);
    press(2, 60);
    run(60);
    ASSERT_TRUE(soundsAnywhere(1, 60));
    release(1, 60);
    run(100);
    EXPECT_TRUE(soundsAnywhere(1, 60)) << "keyboard B still holds it";
    release(2, 60);
    settle();
    EXPECT_TRUE(ports.hanging().empty()) << testing::PrintToString(ports.hanging());
}

TEST_F(TrackingTest, AKeyHeldThroughAResetSoundsWhenStruckAgain)
{
    // The reset ends the key, so its release ends nothing: the key struck again, on the same
    // keyboard or another one, is a new note.
    for (juce::uint64 again : {1, 2})
    {
        SCOPED_TRACE("struck again on keyboard " + std::to_string(again));
        Keys engine;
        for (int v = 0; v < 3; ++v)
            engine.route(v, {v});
        engine.setVoices(3);
        engine.matrix.setPolyRange(36, 84);

        engine.press(1, 60);
        engine.run(150);
        ASSERT_TRUE(engine.soundsAnywhere(1, 60));
        engine.processor->resetEngine();
        engine.release(1, 60);
        engine.settle();
        ASSERT_FALSE(engine.soundsAnywhere(1, 60));

        engine.press(again, 60);
        engine.run(150);
        EXPECT_TRUE(engine.soundsAnywhere(1, 60));
        engine.release(again, 60);
        engine.settle();
        EXPECT_TRUE(engine.ports.hanging().empty()) << testing::PrintToString(engine.ports.hanging());
    }
}

TEST_F(TrackingTest, AKeyHeldWhileTheVoiceCountChangesEndsNoOtherKeyboardsKey)
{
    // The change of allocator ends keyboard A's note: A's release then ends nothing, not the
    // same key B struck since.
    for (int v = 0; v < 3; ++v)
        route(v, {v});
    setVoices(3);
    matrix.setPolyRange(36, 84);

    press(1, 60);
    run(150);
    ASSERT_TRUE(soundsAnywhere(1, 60));
    setVoices(2);
    press(2, 60);
    run(150);
    ASSERT_TRUE(soundsAnywhere(1, 60));
    release(1, 60);
    run(300);
    EXPECT_TRUE(soundsAnywhere(1, 60)) << "keyboard B still holds it";
    release(2, 60);
    settle();
    EXPECT_TRUE(ports.hanging().empty()) << testing::PrintToString(ports.hanging());
}

// Inputs 1 to n hold 60, each on channel 1 + input % 16: every channel's 60 is held by several.
struct ManyInputs : TrackingTest
{
    static int channelOf(juce::uint64 input) { return 1 + (int)(input % 16); }

    void pressAll(juce::uint64 n)
    {
        bypass();
        for (juce::uint64 input = 1; input <= n; ++input)
            press(input, 60, channelOf(input));
        run(5);
    }

    /** Releases all but the last of each channel: every channel's 60 still sounds. */
    void releaseAllButTheLast(juce::uint64 n)
    {
        for (juce::uint64 input = 1; input + 16 <= n; ++input)
            release(input, 60, channelOf(input));
        run(60);
        for (int channel = 1; channel <= 16; ++channel)
            EXPECT_TRUE(ports.isSounding(0, channel, 60))
                << "channel " << channel << ": its last input holds it";
        EXPECT_EQ(processor->getHeldInputNotes(), 16);
        for (juce::uint64 input = n - 15; input <= n; ++input)
            release(input, 60, channelOf(input));
        settle();
        EXPECT_TRUE(ports.hanging().empty()) << ports.hanging().front();
        EXPECT_EQ(processor->getHeldInputNotes(), 0);
    }
};

TEST_F(ManyInputs, EveryInputUpToTheBoundKeepsItsOwnKeys)
{
    const juce::uint64 count = InputKeys::maxInputs;
    pressAll(count);
    releaseAllButTheLast(count);
    EXPECT_EQ(processor->getUntrackedInputMessages(), 0);
}

TEST_F(ManyInputs, AnInputPastTheBoundIsNotMergedWithAnother)
{
    const juce::uint64 count = InputKeys::maxInputs;
    pressAll(count);

    const juce::uint64 extra = count + 1;
    press(extra, 61, 1);
    press(extra, 60, channelOf(count));
    release(extra, 60, channelOf(count));
    run(60);
    EXPECT_FALSE(soundsAnywhere(1, 61)) << "an input without a place plays no notes";
    EXPECT_EQ(processor->getUntrackedInputMessages(), 3);
    releaseAllButTheLast(count);
}

TEST_F(ManyInputs, AClosedInputsPlaceIsFreeForTheNext)
{
    const juce::uint64 count = InputKeys::maxInputs;
    pressAll(count);
    processor->releaseInput(count);
    run(60);
    EXPECT_EQ(processor->getHeldInputNotes(), (int)count - 1) << "its key was released";

    const juce::uint64 next = count + 1;
    press(next, 60, channelOf(count));
    run(5);
    EXPECT_EQ(processor->getUntrackedInputMessages(), 0);
    for (juce::uint64 input = 1; input < count; ++input)
        release(input, 60, channelOf(input));
    run(60);
    EXPECT_TRUE(ports.isSounding(0, channelOf(count), 60)) << "the input taking the place holds it";
    release(next, 60, channelOf(count));
    settle();
    EXPECT_TRUE(ports.hanging().empty());
}

TEST_F(TrackingTest, AResetEndsEverythingAlsoWhenThePortsOutboxCannotTakeEveryNoteOff)
{
    // 16 channels of 66 keys and every pedal down: more note-offs than a port's outbox holds.
    bypass();
    for (int channel = 1; channel <= 16; ++channel)
    {
        pedal(1, channel, 127);
        for (int note = 30; note < 96; ++note)
            press(1, note, channel);
        run(1);
    }
    switches.setBypass(false);
    processor->resetEngine();
    auto w = run(2);

    // A receiver ends every note of a channel at its All Notes Off, once its pedal is up.
    for (auto& x : w)
    {
        if ((x.status() & 0xf0) != 0xb0 || x.data1() != 123)
            continue;
        const int channel = (x.status() & 0x0f) + 1;
        EXPECT_FALSE(ports.pedalsDown.count({x.port, channel}) > 0) << "pedal up before All Notes Off";
        for (auto it = ports.sounding.begin(); it != ports.sounding.end();)
            it = std::get<0>(it->first) == x.port && std::get<1>(it->first) == channel
                     ? ports.sounding.erase(it)
                     : std::next(it);
    }
    EXPECT_TRUE(ports.hanging().empty())
        << ports.hanging().size() << " notes left, first " << ports.hanging().front();
    EXPECT_TRUE(ports.pedalsDown.empty());
    for (int port = 0; port < MidiProcessor::numPorts; ++port)
        EXPECT_TRUE(processor->getSoundingNotes(port).isEmpty()) << port;
}

TEST(EngineHandOver, ResetsFromTheMessageThreadNeverWaitForTheEnginesLocks)
{
    // An engine with its own threads: the message thread hands its resets over to them.
    StandaloneModels models;
    DelayedMidiMessageTimer queue{EngineClock::steppedByCaller};
    MidiProcessor::Options options;
    options.queue = &queue;
    options.libraryFileName = "libbmidilib2-absent.so";
    options.jackPorts = false;
    std::atomic<int> silenced{0};
    options.portOutput = [&](int, const juce::MidiMessage& m)
    {
        if (m.isController() && m.getControllerNumber() == 123)
            ++silenced;
    };
    MidiProcessor processor(models.models(), options);

    // Another thread holds the delay queue's lock, as an engine thread running a tick does, for
    // up to three seconds: resets asked for meanwhile must not wait for it.
    std::mutex m;
    std::condition_variable changed;
    bool locked = false, done = false, released = false;
    std::thread engineThread(
        [&]
        {
            {
                const juce::ScopedLock sl(queue.getLock());
                std::unique_lock<std::mutex> lock(m);
                locked = true;
                changed.notify_all();
                changed.wait_for(lock, std::chrono::seconds(3), [&] { return done; });
                released = true;
            }
            changed.notify_all();
        });
    {
        std::unique_lock<std::mutex> lock(m);
        changed.wait(lock, [&] { return locked; });
    }

    processor.resetEngine();
    processor.setAllocatorMode(1);
    processor.setAllocatorMode(0);
    bool returnedWhileLocked = false;
    {
        std::unique_lock<std::mutex> lock(m);
        returnedWhileLocked = !released;
        done = true;
    }
    changed.notify_all();
    engineThread.join();
    EXPECT_TRUE(returnedWhileLocked);

    // Once the lock is free the engine's worker silences the ports, without another message.
    for (int i = 0; i < 5000 && silenced.load() < MidiProcessor::numPorts; ++i)
    {
        queue.hiResTimerCallback();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(silenced.load(), MidiProcessor::numPorts);
}
