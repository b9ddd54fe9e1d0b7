#pragma once

#include "engine/DelayedMidiMessageTimer.h"
#include "engine/HeldKeyList.h"
#include "engine/PluginProcessor.h"

#include <array>
#include <atomic>
#include <limits>
#include <mutex>

/** A step repeater: while a key is held it plays the note again and again at a rhythm taken from
    the tempo, a note value and a modifier; a pattern of 1 to 32 steps decides which repetitions
    sound and how loud. It swallows the notes in its slot and sends its own straight to the port,
    timed on the delay queue.

    A key sounds at once; while other keys repeat, its repetitions then join their beat.

    Parameters change on the message thread; each value the playing code needs is an atomic
    written by that change. The playing code runs with the queue's lock held (the engine runs
    chains under it, and the queue calls back under it); heldKeys has its own short lock, taken
    only on those threads and never around a call out. The repetitions are timed through the
    chain, so a Repeater is made and destroyed without touching the queue; the note-offs it has
    queued still come when it has left the chain. */
class RepeaterProcessor : public PluginProcessor
{
public:
    static constexpr int maxSteps = 32;
    static constexpr int defaultNumSteps = 8;
    static constexpr int numChoices = 3;

    /** The note values "1/4", "1/8", "1/16" and the modifiers "Straight", "Triplets", "Dotted". */
    static const char* const divisionTexts[numChoices];
    static const char* const modifierTexts[numChoices];

    RepeaterProcessor(int rowIndex, int tempo,
                      DelayedMidiMessageTimer& queue = DelayedMidiMessageTimer::getInstance());

    // Parameters (message thread); each change is announced.
    /** The tempo as typed (up to three of "1234567890."), shared by all Repeaters. */
    const juce::String& getTempoText() const noexcept { return tempoText; }
    void setTempoText(const juce::String& text);

    int getNumSteps() const noexcept { return numSteps.load(std::memory_order_relaxed); }
    /** 1 to 32. A step that comes back is on, with the velocity it had when it was removed. */
    void setNumSteps(int n);
    bool isStepOn(int step) const noexcept;
    void setStepOn(int step, bool on);
    /** 0 to 1 (kept within): the step's dynamic. */
    double getStepVelocity(int step) const noexcept;
    void setStepVelocity(int step, double velocity);

    /** 0, 1, 2 for "1/4", "1/8", "1/16". */
    int getDivision() const noexcept { return division.load(std::memory_order_relaxed); }
    void selectDivision(int index);
    /** 0, 1, 2 for "Straight", "Triplets", "Dotted". */
    int getModifier() const noexcept { return modifier.load(std::memory_order_relaxed); }
    void selectModifier(int index);

    /** Of the step, 0.01 to 0.99 (kept within). */
    double getNoteLength() const noexcept { return noteLength.load(std::memory_order_relaxed); }
    void setNoteLength(double length);

    /** "Dyn. via Key Vel" and "Dyn. via CC#": choosing one switches the other off. */
    bool isVelocityViaKey() const noexcept { return velViaVel.load(std::memory_order_relaxed); }
    bool isVelocityViaController() const noexcept { return velViaCC.load(std::memory_order_relaxed); }
    void chooseVelocityViaKey();
    void chooseVelocityViaController();

    /** "Stepper out to CC#". */
    bool isStepperOut() const noexcept { return ccVelOut.load(std::memory_order_relaxed); }
    void setStepperOut(bool on);

    /** The input and output controller numbers as typed; empty when none. */
    const juce::String& getInputControllerText() const noexcept { return velViaCCText; }
    void setInputControllerText(const juce::String& text);
    const juce::String& getOutputControllerText() const noexcept { return ccVelOutText; }
    void setOutputControllerText(const juce::String& text);

    ParamList getParams() const override;
    void setParams(ParamList params) override;

    // Playing (engine threads)
    bool processMessage(juce::MidiMessage& message) override;
    /** Recomputes the step length from tempo, note value and modifier; false when the tempo gives
        no playable step (empty, 0, negative, or steps shorter than a tick or absurdly long). */
    bool updateStepDuration();
    /** A repetition or a note-off of this Repeater is due. */
    void onRepeatDue(const juce::MidiMessage& message, int row);
    void timedMessageDue(const juce::MidiMessage& message) override { onRepeatDue(message, rowIndex); }
    DelayedMidiMessageTimer* getTimingQueue() noexcept override { return &queue; }

private:
    static constexpr int noController = std::numeric_limits<int>::min();
    static int controllerNumberOf(const juce::String& text);

    void setVelocityModes(bool viaKey, bool viaController);
    int velocityFor(int note, int step, int velocity) const;
    bool isStepOnWhilePlaying(int step) const noexcept;
    void sendStepController(const juce::MidiMessage& message, int row);
    /** Sounds a repetition (if its step is on) and queues its note-off and the next one: one step
        on, or after beatDelay ticks when it is >= 0. `pressed`: the key's first, at its press. */
    void repeat(const juce::MidiMessage& message, int row, int beatDelay, bool pressed);

    DelayedMidiMessageTimer& queue;

    // Message thread only.
    juce::String tempoText;
    juce::String velViaCCText;
    juce::String ccVelOutText;

    // Written on the message thread, read by the playing code. The velocities of steps beyond
    // the count are kept: they come back with their steps.
    std::atomic<double> tempo{0.0};
    std::atomic<int> numSteps{defaultNumSteps};
    std::array<std::atomic<bool>, maxSteps> stepOn{};
    std::array<std::atomic<double>, maxSteps> stepVelocity{};
    std::atomic<int> division{0};
    std::atomic<int> modifier{0};
    std::atomic<double> noteLength{0.8};
    std::atomic<bool> velViaVel{true};
    std::atomic<bool> velViaCC{false};
    std::atomic<bool> ccVelOut{false};
    std::atomic<int> inputController{noController};
    std::atomic<int> outputController{noController};

    // Playing state.
    std::mutex heldKeysLock;
    HeldKeyList heldKeys;
    std::array<std::atomic<float>, 128> keyVelocities{};
    std::atomic<int> ccValue{0};
    std::atomic<int> currentStep{0};
    std::atomic<double> stepDuration{0.0};
    // Where the first held key's next repetition lies before the exact step grid, in ticks, and
    // the tick it is due on: a key that joins the keys already repeating goes on there too.
    std::atomic<double> gridOffset{0.0};
    std::atomic<juce::int64> beatDue{0};
};
