/*
 * Plays notes into LiveInputState through noteReceived() and checks the two ways they are
 * observed: listeners that are called, and the keys snapshot that is polled. Listeners are added
 * and removed while two threads play, then the list is filled to its limit, and at last single
 * messages are compared with the key state, strikes and change counter they should leave.
 */
#include "engine/LiveInputState.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace
{
// Counts its calls, and separately those that find removed already set. The fields are atomic
// because input threads use them while the test thread does.
struct CountingListener : LiveInputState::NoteListener
{
    std::atomic<int> calls{0};
    std::atomic<bool> removed{false};
    std::atomic<int> callsAfterRemoval{0};

    void liveNoteReceived(const juce::MidiMessage&) override
    {
        if (removed.load())
            ++callsAfterRemoval;
        ++calls;
    }
};
} // namespace

// Input threads play all along while listeners come and go: each one is called while it listens,
// never once remove() has returned, and may be destroyed right after.
TEST(LiveInputState, NoteListenersComeAndGoWhileInputThreadsPlay)
{
    LiveInputState state;
    std::atomic<bool> playing{true};
    auto input = [&](int channel)
    {
        const auto note = juce::MidiMessage::noteOn(channel, 60, (juce::uint8)100);
        while (playing.load())
        {
            state.noteReceived(note);
            std::this_thread::yield();
        }
    };
    std::thread first(input, 1);
    std::thread second(input, 2);

    CountingListener staying;
    state.addNoteListener(&staying);
    int callsAfterRemoval = 0;
    for (int round = 0; round < 200; ++round)
    {
        auto listener = std::make_unique<CountingListener>();
        ASSERT_TRUE(state.addNoteListener(listener.get()));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (listener->calls.load() == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        ASSERT_GT(listener->calls.load(), 0) << "round " << round;

        state.removeNoteListener(listener.get());
        // Set only after the removal has returned, since calls made before that are still allowed.
        listener->removed.store(true);
        const int before = listener->calls.load();
        // Give the input threads time to call it again, if they still could.
        for (int i = 0; i < 100; ++i)
            std::this_thread::yield();
        // The flag catches calls that begin after it was set, the difference also those that had
        // passed the flag check before. One late call may count twice, which does no harm as the
        // sum must be 0.
        callsAfterRemoval += listener->callsAfterRemoval.load() + (listener->calls.load() - before);
    }

    playing.store(false);
    first.join();
    second.join();
    state.removeNoteListener(&staying);
    EXPECT_EQ(callsAfterRemoval, 0);
    EXPECT_GT(staying.calls.load(), 200);
}

TEST(LiveInputState, AFullListIsReportedAndAListenerIsListedOnce)
{
    LiveInputState state;
    // Sized once and never grown: the atomics make a listener impossible to copy or move, and the
    // state is given pointers to the elements.
    std::vector<CountingListener> listeners(LiveInputState::maxNoteListeners + 1);
    for (int i = 0; i < LiveInputState::maxNoteListeners; ++i)
        EXPECT_TRUE(state.addNoteListener(&listeners[(size_t)i]));
    EXPECT_TRUE(state.addNoteListener(&listeners[0])) << "already listening";
    EXPECT_FALSE(state.addNoteListener(&listeners.back()));

    state.noteReceived(juce::MidiMessage::noteOn(1, 60, (juce::uint8)1));
    // Added twice but called once. The count is read straight away, so noteReceived() must have
    // called its listeners by the time it returns.
    EXPECT_EQ(listeners[0].calls.load(), 1);
    EXPECT_EQ(listeners.back().calls.load(), 0);

    state.removeNoteListener(&listeners[3]);
    EXPECT_TRUE(state.addNoteListener(&listeners.back())) << "a place that was freed";
    for (int i = 0; i < LiveInputState::maxNoteListeners; ++i)
        state.removeNoteListener(&listeners[(size_t)i]);
    state.removeNoteListener(&listeners.back());
}

// What views read on their timer: which keys are down, and how often each went down, so that a
// press shorter than one look is still seen.
TEST(LiveInputState, TheKeysSnapshotFollowsEveryNoteMessage)
{
    LiveInputState state;
    struct Step
    {
        juce::MidiMessage message;
        bool down;
        std::uint32_t strikes;
    };
    // Key 60 is one key across all channels: the note-off on channel 1 lifts it although channel 2
    // struck it last. A note-on of velocity 0 is a release and adds no strike.
    const Step steps[] = {
        {juce::MidiMessage::noteOn(1, 60, (juce::uint8)100), true, 1},
        {juce::MidiMessage::noteOn(2, 60, (juce::uint8)100), true, 2},
        {juce::MidiMessage::noteOff(1, 60, (juce::uint8)64), false, 2},
        {juce::MidiMessage::noteOn(1, 60, (juce::uint8)0), false, 2},
        {juce::MidiMessage::controllerEvent(1, 60, 127), false, 2},
        {juce::MidiMessage::noteOn(16, 60, (juce::uint8)1), true, 3},
    };
    std::uint32_t changes = state.keys.getChanges();
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.message.getDescription());
        std::thread input([&] { state.noteReceived(step.message); });
        input.join();
        EXPECT_EQ(state.keys.isDown(60), step.down);
        EXPECT_EQ(state.keys.getStrikes(60), step.strikes);
        // The second release alters neither down nor strikes, yet must still move the counter; the
        // controller message must not.
        EXPECT_EQ(state.keys.getChanges() != changes, step.message.isNoteOnOrOff()) << "changes counted";
        changes = state.keys.getChanges();
    }
    EXPECT_FALSE(state.keys.isDown(61));
    EXPECT_EQ(state.keys.getStrikes(61), 0u);
}
