/*
 * Checks when and in what order the delay queue hands messages to a registered callback. The
 * fixture steps the queue by hand, so one tick is one call of hiResTimerCallback(). Deliveries are
 * recorded with tick, note and target, and the tests compare these records. Through onDelivery a
 * test can queue messages or unregister from inside a delivery.
 */
#include "engine/DelayedMidiMessageTimer.h"
#include "engine/EngineLog.h"
#include "engine/EnginePass.h"

#include <gtest/gtest.h>

namespace
{
// tick is the value of now at delivery; 0 would mean the message left before the first tick.
struct Delivery
{
    int tick;
    int note;
    int target;
};

struct QueueFixture : testing::Test
{
    DelayedMidiMessageTimer queue{EngineClock::steppedByCaller};
    juce::int64 owner = 42;
    std::vector<Delivery> delivered;
    int now = 0;
    // Optional; runs inside the delivery, after it has been recorded.
    std::function<void(const juce::MidiMessage&, int)> onDelivery;

    void SetUp() override
    {
        queue.registerCallback(owner,
                               [this](const juce::MidiMessage& m, int& target)
                               {
                                   delivered.push_back({now, m.getNoteNumber(), target});
                                   if (onDelivery)
                                       onDelivery(m, target);
                               });
    }

    void tick(int count = 1)
    {
        for (int i = 0; i < count; ++i)
        {
            // Advanced before the queue runs, so what leaves in the first step is recorded as tick
            // 1.
            ++now;
            queue.hiResTimerCallback();
        }
    }

    int tickOf(int note) const
    {
        // Finds the first delivery of the note; -1 means it has not left.
        for (auto& d : delivered)
            if (d.note == note)
                return d.tick;
        return -1;
    }
};

juce::MidiMessage on(int note)
{
    return juce::MidiMessage::noteOn(1, note, (juce::uint8)100);
}
} // namespace

TEST_F(QueueFixture, DelaysCountTicksFromOutsideATick)
{
    // The numbers after the message are target and delay. Delay 5 leaves on tick 5, while 0 and 1
    // both leave on tick 1.
    queue.addMessage(on(60), 3, 5, owner);
    queue.addMessage(on(61), 4, 0, owner);
    queue.addMessage(on(62), 5, 1, owner);

    tick(10);

    EXPECT_EQ(tickOf(60), 5);
    EXPECT_EQ(tickOf(61), 1);
    EXPECT_EQ(tickOf(62), 1);
    ASSERT_EQ(delivered.size(), 3u);
    EXPECT_EQ(delivered[0].note, 61) << "due messages leave in queue order";
    EXPECT_EQ(delivered[1].target, 5);
    EXPECT_EQ(queue.getNumWaiting(), 0);
}

TEST_F(QueueFixture, MessagesQueuedByACallbackAreVisitedInTheSameTick)
{
    onDelivery = [this](const juce::MidiMessage& m, int)
    {
        if (m.getNoteNumber() == 60)
        {
            // These are queued while tick 3 runs, so delays 0 and 1 still leave on tick 3.
            queue.addMessage(on(70), 0, 0, owner);
            queue.addMessage(on(71), 0, 1, owner);
            queue.addMessage(on(72), 0, 2, owner);
        }
    };
    queue.addMessage(on(60), 0, 3, owner);

    tick(5);

    EXPECT_EQ(tickOf(70), 3);
    EXPECT_EQ(tickOf(71), 3);
    EXPECT_EQ(tickOf(72), 4) << "delay 2 from inside a tick: that tick counts as the first";
}

TEST_F(QueueFixture, AMessageQueuedAcrossTargetsKeepsItsPlaceAmongAllTargets)
{
    using Order = DelayedMidiMessageTimer::Order;
    {
        const EnginePass pass;
        queue.addMessage(on(60), 1, 1, owner);
        queue.addMessage(on(61), 1, 0, owner);
        // 60 holds back 61 on the same target 1. Target 9 has nothing waiting, but acrossTargets
        // places 62 behind the messages of the other targets too, and 63 for target 2 then has to
        // follow it.
        queue.addMessage(on(62), 9, 0, owner, Order::acrossTargets);
        queue.addMessage(on(63), 2, 0, owner);
    }
    EXPECT_TRUE(delivered.empty()) << "61 waits behind 60, 62 behind 61, 63 behind 62";

    tick();
    ASSERT_EQ(delivered.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(delivered[i].note, 60 + (int)i);

    {
        const EnginePass pass;
        queue.addMessage(on(64), 9, 0, owner, Order::acrossTargets);
        queue.addMessage(on(65), 2, 0, owner);
    }
    ASSERT_EQ(delivered.size(), 6u) << "with nothing waiting, both leave at once";
    // now is still 1 from the single tick above, so these two left without a further step.
    EXPECT_EQ(delivered[5].tick, 1);
}

TEST_F(QueueFixture, DelayMinusOneLeavesWithTheFirstWaitingNoteOn)
{
    queue.addMessage(juce::MidiMessage::noteOff(1, 50), 0, 3, owner); // not a note-on: ignored
    queue.addMessage(on(60), 0, 120, owner);
    queue.addMessage(on(61), 0, 200, owner);
    tick(10);
    // After 10 ticks 60 has 110 left and 61 has 190. Delay -1 takes over the 110 of the first
    // waiting note-on, which gives tick 120.
    queue.addMessage(on(62), 0, -1, owner);

    tick(200);

    EXPECT_EQ(tickOf(60), 120);
    EXPECT_EQ(tickOf(62), 120);
}

TEST_F(QueueFixture, DelayMinusOneOnAnEmptyQueueLeavesOnTheNextTick)
{
    queue.addMessage(on(62), 0, -1, owner);
    tick();
    EXPECT_EQ(tickOf(62), 1);
}

TEST_F(QueueFixture, DelayMinusOneWithoutWaitingNoteOnStaysMinusOne)
{
    // A waiting controller message does not count for delay -1, so 62 leaves on tick 1 and not
    // with it on tick 50.
    queue.addMessage(juce::MidiMessage::controllerEvent(1, 7, 100), 0, 50, owner);
    queue.addMessage(on(62), 0, -1, owner);
    tick();
    EXPECT_EQ(tickOf(62), 1);
}

TEST_F(QueueFixture, DelayMinusOneDuringATickSeesOnlyWhatStillWaits)
{
    // The first note-on leaves in this tick; the one found is the next note-on, which this tick
    // has not reached yet, so both count down together from there.
    onDelivery = [this](const juce::MidiMessage& m, int)
    {
        if (m.getNoteNumber() == 60)
            queue.addMessage(on(90), 0, -1, owner);
    };
    queue.addMessage(on(60), 0, 1, owner);
    queue.addMessage(on(61), 0, 4, owner);

    tick(5);

    EXPECT_EQ(tickOf(61), 4);
    EXPECT_EQ(tickOf(90), 4);
}

TEST_F(QueueFixture, AMessageForAnUnregisteredOwnerIsReportedOnceAndDropped)
{
    juce::int64 gone = 7;
    int calls = 0;
    queue.registerCallback(gone, [&](const juce::MidiMessage&, int&) { ++calls; });
    queue.addMessage(on(60), 0, 2, gone);
    // The message is already queued with delay 2; the missing callback is noticed when it comes
    // due.
    queue.removeCallback(gone);

    // Flushing here keeps earlier log lines out of the capture; the flush after the ticks brings
    // the expected line into it.
    EngineLog::get().flush();
    testing::internal::CaptureStdout();
    tick(5);
    EngineLog::get().flush();
    const auto out = testing::internal::GetCapturedStdout();

    EXPECT_EQ(out, "Callback not found error... \n");
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(queue.getNumWaiting(), 0);
}

TEST_F(QueueFixture, ATakenIdIsReplacedAndWrittenBack)
{
    // Starts as the id that SetUp registered, so registerCallback has to store a different one in
    // it.
    juce::int64 second = owner;
    int secondCalls = 0;
    queue.registerCallback(second, [&](const juce::MidiMessage&, int&) { ++secondCalls; });

    ASSERT_NE(second, owner);
    queue.addMessage(on(60), 0, 0, second);
    tick();
    EXPECT_EQ(secondCalls, 1);
    EXPECT_TRUE(delivered.empty());
}

TEST_F(QueueFixture, ACallbackMayUnregisterItself)
{
    // Both messages are due in the same tick. Delivering 60 removes the callback, so 61 finds none
    // and the record stays at one entry.
    onDelivery = [this](const juce::MidiMessage&, int) { queue.removeCallback(owner); };
    queue.addMessage(on(60), 0, 0, owner);
    queue.addMessage(on(61), 0, 0, owner);

    EngineLog::get().flush();
    testing::internal::CaptureStdout();
    tick();
    EngineLog::get().flush();
    testing::internal::GetCapturedStdout();

    ASSERT_EQ(delivered.size(), 1u);
}
