#include "engine/RepeaterProcessor.h"

#include <cmath>

const char* const RepeaterProcessor::divisionTexts[numChoices] = {"1/4", "1/8", "1/16"};
const char* const RepeaterProcessor::modifierTexts[numChoices] = {"Straight", "Triplets", "Dotted"};

namespace
{
constexpr double defaultStepVelocity = 0.5;
constexpr double minNoteLength = 0.01;
constexpr double maxNoteLength = 0.99;
constexpr int repetitionNoteOffVelocity = 114;

// A step must last at least one tick, or its repetitions would follow each other without pause;
// an hour caps tempos like "0.0001" that no one plays, so every delay fits an int.
constexpr double minStepDuration = 1.0;
constexpr double maxStepDuration = 3600000.0;

const int divisionNumbers[] = {4, 8, 16};
const double divisionFactors[] = {1.0, 0.5, 0.25};
const char* const modifierValues[] = {"0", "3", "1.5"};
const double modifierFactors[] = {1.0, 2.0 / 3.0, 1.5};

juce::String flag(bool on)
{
    return on ? "1" : "0";
}

juce::MidiMessage withVelocity(const juce::MidiMessage& m, int velocity)
{
    return juce::MidiMessage::noteOn(m.getChannel(), m.getNoteNumber(), (juce::uint8)velocity);
}
} // namespace

RepeaterProcessor::RepeaterProcessor(int row, int initialTempo, DelayedMidiMessageTimer& delayQueue)
    : PluginProcessor(repeaterType, row)
    , queue(delayQueue)
{
    for (int i = 0; i < maxSteps; ++i)
    {
        stepOn[(size_t)i].store(true);
        stepVelocity[(size_t)i].store(defaultStepVelocity);
    }
    tempoText = juce::String(initialTempo);
    tempo.store(tempoText.getDoubleValue());
}

//==============================================================================
// Parameters (message thread)

int RepeaterProcessor::controllerNumberOf(const juce::String& text)
{
    return text.isEmpty() ? noController : text.getIntValue();
}

void RepeaterProcessor::setTempoText(const juce::String& text)
{
    if (text == tempoText)
        return;
    tempoText = text;
    tempo.store(text.getDoubleValue(), std::memory_order_relaxed);
    announceParametersChanged();
}

void RepeaterProcessor::setNumSteps(int n)
{
    n = juce::jlimit(1, maxSteps, n);
    const int count = getNumSteps();
    if (n == count)
        return;

    // A step that comes back is on; its velocity stayed where it was.
    for (int i = count; i < n; ++i)
        stepOn[(size_t)i].store(true, std::memory_order_relaxed);
    numSteps.store(n, std::memory_order_relaxed);
    announceParametersChanged();
}

bool RepeaterProcessor::isStepOn(int step) const noexcept
{
    return step >= 0 && step < maxSteps && stepOn[(size_t)step].load(std::memory_order_relaxed);
}

void RepeaterProcessor::setStepOn(int step, bool on)
{
    if (step < 0 || step >= maxSteps || isStepOn(step) == on)
        return;
    stepOn[(size_t)step].store(on, std::memory_order_relaxed);
    announceParametersChanged();
}

double RepeaterProcessor::getStepVelocity(int step) const noexcept
{
    if (step < 0 || step >= maxSteps)
        return 0.0;
    return stepVelocity[(size_t)step].load(std::memory_order_relaxed);
}

void RepeaterProcessor::setStepVelocity(int step, double velocity)
{
    velocity = juce::jlimit(0.0, 1.0, velocity);
    if (step < 0 || step >= maxSteps || getStepVelocity(step) == velocity)
        return;
    stepVelocity[(size_t)step].store(velocity, std::memory_order_relaxed);
    announceParametersChanged();
}

void RepeaterProcessor::selectDivision(int index)
{
    if (index < 0 || index >= numChoices || index == getDivision())
        return;
    division.store(index, std::memory_order_relaxed);
    announceParametersChanged();
}

void RepeaterProcessor::selectModifier(int index)
{
    if (index < 0 || index >= numChoices || index == getModifier())
        return;
    modifier.store(index, std::memory_order_relaxed);
    announceParametersChanged();
}

void RepeaterProcessor::setNoteLength(double length)
{
    length = juce::jlimit(minNoteLength, maxNoteLength, length);
    if (length == getNoteLength())
        return;
    noteLength.store(length, std::memory_order_relaxed);
    announceParametersChanged();
}

void RepeaterProcessor::setVelocityModes(bool viaKey, bool viaController)
{
    if (viaKey == isVelocityViaKey() && viaController == isVelocityViaController())
        return;
    velViaVel.store(viaKey, std::memory_order_relaxed);
    velViaCC.store(viaController, std::memory_order_relaxed);
    announceParametersChanged();
}

void RepeaterProcessor::chooseVelocityViaKey()
{
    setVelocityModes(true, false);
}

void RepeaterProcessor::chooseVelocityViaController()
{
    setVelocityModes(false, true);
}

void RepeaterProcessor::setStepperOut(bool on)
{
    if (on == isStepperOut())
        return;
    ccVelOut.store(on, std::memory_order_relaxed);
    announceParametersChanged();
}

void RepeaterProcessor::setInputControllerText(const juce::String& text)
{
    if (text == velViaCCText)
        return;
    velViaCCText = text;
    inputController.store(controllerNumberOf(text), std::memory_order_relaxed);
    announceParametersChanged();
}

void RepeaterProcessor::setOutputControllerText(const juce::String& text)
{
    if (text == ccVelOutText)
        return;
    ccVelOutText = text;
    outputController.store(controllerNumberOf(text), std::memory_order_relaxed);
    announceParametersChanged();
}

ParamList RepeaterProcessor::getParams() const
{
    ParamList params;
    params.add("BPM", tempoText);
    params.add("NumSteps", juce::String(getNumSteps()));
    for (int i = 0; i < getNumSteps(); ++i)
    {
        const auto prefix = "Step_" + juce::String(i) + "_";
        params.add(prefix + "State", flag(isStepOn(i)));
        params.add(prefix + "Velocity", ParamList::formatNumber(getStepVelocity(i)));
    }
    params.add("Division", juce::String(divisionNumbers[getDivision()]));
    params.add("DivisionMod", modifierValues[getModifier()]);
    params.add("NoteLength", ParamList::formatNumber(getNoteLength()));
    params.add("VelViaVelButton", flag(isVelocityViaKey()));
    params.add("VelViaCCButton", flag(isVelocityViaController()));
    params.add("CCVelOutButton", flag(isStepperOut()));
    params.add("VelViaCCEditor", juce::String(velViaCCText.getIntValue()));
    params.add("CCVelOutEditor", juce::String(ccVelOutText.getIntValue()));
    return params;
}

void RepeaterProcessor::setParams(ParamList params)
{
    // Announced once, when the whole list is taken over.
    tempoText = params.take().value;
    tempo.store(tempoText.getDoubleValue(), std::memory_order_relaxed);

    const int n = juce::jlimit(1, maxSteps, params.take().value.getIntValue());
    for (int i = getNumSteps(); i < n; ++i)
        stepOn[(size_t)i].store(true, std::memory_order_relaxed);
    numSteps.store(n, std::memory_order_relaxed);
    for (int i = 0; i < n; ++i)
    {
        stepOn[(size_t)i].store(params.take().value.getIntValue() != 0, std::memory_order_relaxed);
        stepVelocity[(size_t)i].store(juce::jlimit(0.0, 1.0, params.take().value.getDoubleValue()),
                                      std::memory_order_relaxed);
    }

    // An unknown note value leaves the one chosen; an unknown modifier means "Straight".
    const int divisionNumber = params.take().value.getIntValue();
    for (int i = 0; i < numChoices; ++i)
        if (divisionNumber == divisionNumbers[i])
            division.store(i, std::memory_order_relaxed);
    const double modifierValue = params.take().value.getDoubleValue();
    modifier.store(modifierValue == 3.0 ? 1 : modifierValue == 1.5 ? 2 : 0, std::memory_order_relaxed);

    noteLength.store(juce::jlimit(minNoteLength, maxNoteLength, params.take().value.getDoubleValue()),
                     std::memory_order_relaxed);

    // A velocity switch turned on here runs its click rule, which turns the other off; one turned
    // off only goes off. Both on ends with "Dyn. via CC#", whose rule comes second.
    const bool viaKey = params.take().value.getIntValue() != 0;
    if (viaKey && !isVelocityViaKey())
        velViaCC.store(false, std::memory_order_relaxed);
    velViaVel.store(viaKey, std::memory_order_relaxed);
    const bool viaController = params.take().value.getIntValue() != 0;
    if (viaController && !isVelocityViaController())
        velViaVel.store(false, std::memory_order_relaxed);
    velViaCC.store(viaController, std::memory_order_relaxed);
    ccVelOut.store(params.take().value.getIntValue() != 0, std::memory_order_relaxed);

    // A stored "0" is an empty field.
    auto controllerText = [](const juce::String& text) { return text == "0" ? juce::String() : text; };
    velViaCCText = controllerText(params.take().value);
    inputController.store(controllerNumberOf(velViaCCText), std::memory_order_relaxed);
    ccVelOutText = controllerText(params.take().value);
    outputController.store(controllerNumberOf(ccVelOutText), std::memory_order_relaxed);

    announceParametersChanged();
}

//==============================================================================
// Playing (engine threads, queue lock held)

bool RepeaterProcessor::updateStepDuration()
{
    // Double precision: a chain of repetitions lands on k exact steps, so the error of one step
    // is multiplied by the length of the chain.
    const double beat = tempo.load(std::memory_order_relaxed);
    const double duration = 60000.0 / beat * divisionFactors[getDivision()] * modifierFactors[getModifier()];
    const bool playable =
        beat > 0.0 && std::isfinite(duration) && duration >= minStepDuration && duration <= maxStepDuration;
    stepDuration.store(playable ? duration : 0.0, std::memory_order_relaxed);
    return playable;
}

bool RepeaterProcessor::isStepOnWhilePlaying(int step) const noexcept
{
    // A step beyond a lowered count, before the pattern wraps back, is silent.
    return step >= 0 && step < getNumSteps() && isStepOn(step);
}

int RepeaterProcessor::velocityFor(int note, int step, int velocity) const
{
    const int last = juce::jmax(0, getNumSteps() - 1);
    const auto f = (float)stepVelocity[(size_t)juce::jlimit(0, last, step)].load(std::memory_order_relaxed);

    float x;
    if (isVelocityViaKey())
        x = keyVelocities[(size_t)note].load(std::memory_order_relaxed) + (f - 0.5f);
    else if (isVelocityViaController())
        x = f * ((float)ccValue.load(std::memory_order_relaxed) / 127.0f) * 2.0f;
    else
        return velocity;

    // Never below 1: a velocity of 0 would be a note-off.
    return (int)std::lrint(juce::jlimit(0.01f, 1.0f, x) * 127.0f);
}

void RepeaterProcessor::sendStepController(const juce::MidiMessage& message, int row)
{
    const int controller = outputController.load(std::memory_order_relaxed);
    if (controller == noController || controller <= 0)
        return;
    const int value = message.isNoteOn(false) ? message.getVelocity() : 0;
    auto cc = juce::MidiMessage::controllerEvent(message.getChannel(), controller & 0x7f, value);
    if (onSend)
        onSend(cc, row);
}

bool RepeaterProcessor::processMessage(juce::MidiMessage& message)
{
    if (message.isNoteOn(false))
    {
        const bool playable = updateStepDuration();
        const int note = message.getNoteNumber();
        bool joins = false;
        {
            const std::lock_guard<std::mutex> held(heldKeysLock);
            if (heldKeys.isEmpty())
                currentStep.store(0, std::memory_order_relaxed);
            else
                joins = true;
            heldKeys.add(note);
        }
        keyVelocities[(size_t)note].store((float)message.getVelocity() / 127.0f, std::memory_order_relaxed);
        if (!playable)
            return false;

        auto played = withVelocity(message, velocityFor(note, 0, message.getVelocity()));
        if (isStepperOut())
            sendStepController(played, rowIndex);

        // The key sounds now: waiting for the beat of the keys already repeating (or of a key just
        // released, whose next repetition is never played) would lose a short note altogether.
        // From its second repetition on it shares their beat.
        const auto untilBeat = beatDue.load(std::memory_order_relaxed) - queue.getTickCount();
        if (joins && untilBeat > 0)
        {
            played.setTimeStamp(gridOffset.load(std::memory_order_relaxed));
            repeat(played, rowIndex, (int)untilBeat, true);
        }
        else
        {
            played.setTimeStamp(0.0);
            repeat(played, rowIndex, -1, true);
        }
        return false;
    }

    if (message.isNoteOff(true))
    {
        const int note = message.getNoteNumber();
        {
            const std::lock_guard<std::mutex> held(heldKeysLock);
            heldKeys.remove(note);
        }
        keyVelocities[(size_t)note].store(0.0f, std::memory_order_relaxed);
        if (isStepperOut())
            sendStepController(message, rowIndex);
        return false;
    }

    if (message.isController() && isVelocityViaController())
    {
        const int k = inputController.load(std::memory_order_relaxed);
        if (k == noController)
        {
            ccValue.store(0, std::memory_order_relaxed);
            return true;
        }

        if (message.getControllerNumber() == k)
            ccValue.store(message.getControllerValue(), std::memory_order_relaxed);
        // The stepper's own output controller coming back in would feed on itself.
        if (isStepperOut() && outputController.load(std::memory_order_relaxed) == k)
            return false;
    }
    return true;
}

void RepeaterProcessor::onRepeatDue(const juce::MidiMessage& message, int row)
{
    if (message.isNoteOn(false))
    {
        repeat(message, row, -1, false);
        return;
    }
    if (message.isNoteOff(true))
    {
        juce::MidiMessage noteOff(message);
        if (onSend)
            onSend(noteOff, row);
    }
}

void RepeaterProcessor::repeat(const juce::MidiMessage& message, int row, int beatDelay, bool pressed)
{
    const int note = message.getNoteNumber();
    bool isFirst = false;
    {
        const std::lock_guard<std::mutex> held(heldKeysLock);
        if (!heldKeys.contains(note))
            return;
        isFirst = heldKeys.first() == note;
    }

    // A tempo cleared while the key is held ends the chain like a release would.
    if (!updateStepDuration())
        return;

    const int count = juce::jmax(1, getNumSteps());
    int step = currentStep.load(std::memory_order_relaxed);
    if (isFirst)
        currentStep.store((step + 1) % count, std::memory_order_relaxed);
    else if (--step < 0)
        step = count - 1;
    // A step beyond a count lowered meanwhile is silent until the pattern wraps; a key just
    // pressed sounds on the step it would wrap to.
    if (pressed)
        step %= count;

    if (isStepOnWhilePlaying(step))
    {
        juce::MidiMessage repetition(message);
        if (onSend)
            onSend(repetition, row);
    }

    auto next = withVelocity(
        message, velocityFor(note, currentStep.load(std::memory_order_relaxed), message.getVelocity()));
    if (isStepperOut())
        sendStepController(next, row);

    // Queued from inside a tick, a message is already counted down once in that same tick: one
    // more tick keeps the repetitions exactly a step apart.
    const int late = queue.isTicking() ? 1 : 0;
    const double duration = stepDuration.load(std::memory_order_relaxed);
    int gap = beatDelay;
    if (beatDelay < 0)
    {
        // Steps are whole ticks, but the remainder is carried so that step k starts on the tick
        // nearest k exact steps from the chain's start. The repetition waiting in the queue holds,
        // in its time stamp, how far its tick lies before that exact point (at most half a tick).
        const double exactGap = duration + message.getTimeStamp();
        gap = (int)std::floor(exactGap + 0.5);
        next.setTimeStamp(exactGap - gap);
        if (isFirst)
        {
            gridOffset.store(exactGap - gap, std::memory_order_relaxed);
            beatDue.store(queue.getTickCount() + gap, std::memory_order_relaxed);
        }
    }

    schedule(juce::MidiMessage::noteOff(next.getChannel(), note, (juce::uint8)repetitionNoteOffVelocity),
             (int)(duration * (float)getNoteLength()) + late);
    schedule(next, gap + late);
}
