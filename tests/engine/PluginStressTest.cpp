/*
 * Runs one ApplicationState for about a second and a half with three threads calling into it at
 * once, and its port output replaced by a counter. Each round of the main loop draws one of nine
 * edits from a fixed seed, so the sequence of draws repeats between runs while the interleaving
 * with the players does not. Shutdown has a strict order: players stopped and joined, then the
 * listener, then the state, and last the queue the state was given by pointer.
 */
#include "NoteListenerFunction.h"
#include "engine/OnLoadProcessor.h"
#include "engine/RepeaterProcessor.h"
#include "engine/TransposerProcessor.h"
#include "model/ApplicationState.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>

// The whole program's state with the engine's tickers on their own threads: two input threads
// play into rows that hold Repeaters, a Trigger and a Transposer, while this thread (the message
// thread) keeps editing their parameters, triggering, replacing plug-ins and changing the
// arrangement. The point is what ThreadSanitizer says about it; the test itself checks that
// output flowed, and that the program's state comes apart cleanly afterwards.
TEST(PluginStress, RepeatersAndATriggerPlayWhileTheirParametersAreEdited)
{
    // Declared before the state, so it outlives it: the options hand over only a pointer. The
    // counter below is captured by reference and needs the same lifetime; it is atomic because
    // ports are written from several threads.
    DelayedMidiMessageTimer queue{EngineClock::ownThread};
    std::atomic<int> written{0};
    ApplicationState::Options options;
    options.engine.queue = &queue;
    options.engine.libraryFileName = "libbmidilib2-absent.so";
    options.engine.portOutput = [&](int, const juce::MidiMessage&) { ++written; };
    options.inputs.includeSystemDevices = false;
    auto state = std::make_unique<ApplicationState>(options);
    auto& arrangement = state->getArrangement();
    std::atomic<int> heard{0};
    auto keyboard = std::make_unique<NoteListenerFunction>(state->getLiveInput(),
                                                           [&](const juce::MidiMessage&) { ++heard; });

    arrangement.setNumVoices(2);
    // Rows 0 and 2 follow voice index 0, rows 1 and 3 index 1.
    for (int row = 0; row < 4; ++row)
        arrangement.setRouted(row, row % 2, true);
    // The casts in the main loop rely on these row and slot positions: row 0 chains a Transposer
    // into a Repeater, row 1 has a Repeater alone, and row 2 holds the Trigger in slot 2.
    arrangement.addPlugin(0, 0, "Transpose");
    arrangement.addPlugin(0, 1, "Repeater");
    arrangement.addPlugin(1, 0, "Repeater");
    arrangement.addPlugin(2, 2, "OnLoad");
    state->getEngineSettings().setWaitTime(10);

    std::atomic<bool> playing{true};
    auto& processor = state->getProcessor();
    // The generator and the held list are local to each thread; the players share only the
    // processor and the stop flag. Both use channel 1 and the same keys, so one may strike a key
    // the other is holding.
    auto player = [&](unsigned seed)
    {
        std::mt19937 random(seed);
        std::vector<int> held;
        while (playing.load())
        {
            const int note = 48 + (int)(random() % 24);
            // With four keys held the first branch is closed, so the next action releases the
            // latest one. An empty list with an odd draw does nothing this round.
            if (held.size() < 4 && random() % 2 == 0)
            {
                processor.processInputMessage(juce::MidiMessage::noteOn(1, note, (juce::uint8)100));
                held.push_back(note);
            }
            else if (!held.empty())
            {
                processor.processInputMessage(juce::MidiMessage::noteOff(1, held.back()));
                held.pop_back();
            }
            // Controller 11 is the one the Repeater in row 0 is told to read its velocity from in
            // case 3 below.
            if (random() % 6 == 0)
                processor.processInputMessage(
                    juce::MidiMessage::controllerEvent(1, 11, (int)(random() % 128)));
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
        // Releases what is still down, so that each note-on this thread sent has its note-off
        // before the state is destroyed.
        for (int note : held)
            processor.processInputMessage(juce::MidiMessage::noteOff(1, note));
    };
    std::thread first(player, 1u);
    std::thread second(player, 2u);

    std::mt19937 random(3);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    while (std::chrono::steady_clock::now() < end)
    {
        // Fetched anew each round because case 6 puts a different object in row 1; a pointer kept
        // across rounds would refer to the removed one.
        auto* repeater = dynamic_cast<RepeaterProcessor*>(arrangement.getPlugin(0, 1));
        auto* other = dynamic_cast<RepeaterProcessor*>(arrangement.getPlugin(1, 0));
        auto* trigger = dynamic_cast<OnLoadProcessor*>(arrangement.getPlugin(2, 2));
        auto* transposer = dynamic_cast<TransposerProcessor*>(arrangement.getPlugin(0, 0));
        switch (random() % 9)
        {
            case 0:
                arrangement.setTempoOfAllRepeaters(200 + (int)(random() % 400));
                break;
            case 1:
                // The count and the step indexes are drawn separately, so with a count of 5 an
                // edit may well name step 20, which does not exist at that moment.
                repeater->setNumSteps(1 + (int)(random() % 32));
                repeater->setStepOn((int)(random() % 32), random() % 2 == 0);
                repeater->setStepVelocity((int)(random() % 32), (random() % 100) / 100.0);
                break;
            case 2:
                other->selectDivision((int)(random() % 3));
                other->selectModifier((int)(random() % 3));
                other->setNoteLength(0.01 + (random() % 98) / 100.0);
                break;
            case 3:
                if (random() % 2 == 0)
                    repeater->chooseVelocityViaController();
                else
                    repeater->chooseVelocityViaKey();
                repeater->setInputControllerText(random() % 3 == 0 ? juce::String() : juce::String(11));
                repeater->setStepperOut(random() % 2 == 0);
                repeater->setOutputControllerText(juce::String((int)(random() % 20)));
                break;
            case 4:
                // Every call draws its own row from 0 to 7, so one pass usually changes several
                // rows before firing.
                trigger->setRowEnabled((int)(random() % 8), true);
                trigger->setRowControllerMode((int)(random() % 8), random() % 2 == 0);
                trigger->selectRowNote((int)(random() % 8), (int)(random() % 97));
                trigger->selectRowVelocity((int)(random() % 8), (int)(random() % 127));
                trigger->trigger();
                break;
            case 5:
                transposer->setTranspositionText(juce::String((int)(random() % 25) - 12));
                break;
            case 6:
            {
                // A Repeater replaced while it repeats: its notes end, and the new one takes over.
                auto params = other->getParams();
                // The settings were copied out first because `other` must not be used once the
                // plug-in is removed. The replacement gets them through the pointer addPlugin
                // returns.
                arrangement.removePlugin(1, 0);
                arrangement.addPlugin(1, 0, "Repeater")->setParams(params);
                break;
            }
            case 7:
                trigger->setParams(trigger->getParams());
                break;
            default:
                // With one voice, rows 1 and 3 are routed to a voice beyond the current count.
                arrangement.setNumVoices(1 + (int)(random() % 3));
                break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(400));
    }

    // The players call the processor through a reference into the state, so both must have
    // finished before the state goes.
    playing.store(false);
    first.join();
    second.join();
    // The listener was built on the state's live input and has to go while that still exists.
    keyboard.reset();
    state.reset();

    // Only more than zero can be asked: how many notes get through depends on scheduling.
    EXPECT_GT(written.load(), 0);
    EXPECT_GT(heard.load(), 0);
}
