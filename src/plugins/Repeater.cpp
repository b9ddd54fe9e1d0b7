#include "plugins/Repeater.h"

#include "lookandfeel/OstrelColour.h"

#include <cmath>

namespace
{
constexpr int defaultNumSteps = 8;
constexpr float defaultStepVelocity = 0.5f;
constexpr double defaultNoteLength = 0.8;
constexpr int repetitionNoteOffVelocity = 114;

// A step must last at least one tick, or its repetitions would follow each other without pause;
// an hour caps tempos like "0.0001" that no one plays, so every delay fits an int.
constexpr double minStepDuration = 1.0;
constexpr double maxStepDuration = 3600000.0;

const char* const divisionTexts[] = {"1/4", "1/8", "1/16"};
const int divisionNumbers[] = {4, 8, 16};
const double divisionFactors[] = {1.0, 0.5, 0.25};
const char* const modifierTexts[] = {"Straight", "Triplets", "Dotted"};
const char* const modifierValues[] = {"0", "3", "1.5"};
const double modifierFactors[] = {1.0, 2.0 / 3.0, 1.5};

int indexOfOnButton(const std::array<juce::ToggleButton, 3>& buttons)
{
    for (int i = 0; i < 3; ++i)
        if (buttons[(size_t)i].getToggleState())
            return i;
    return 0;
}

/** Sets a switch without notification; true when its state changed. */
bool switchTo(juce::Button& button, bool on)
{
    const bool changed = button.getToggleState() != on;
    button.setToggleState(on, juce::dontSendNotification);
    return changed;
}

juce::String flag(bool on)
{
    return on ? "1" : "0";
}

juce::MidiMessage withVelocity(const juce::MidiMessage& m, int velocity)
{
    return juce::MidiMessage::noteOn(m.getChannel(), m.getNoteNumber(), (juce::uint8)velocity);
}

size_t channelNoteIndex(const juce::MidiMessage& m)
{
    return (size_t)((m.getChannel() - 1) * 128 + m.getNoteNumber());
}
} // namespace

Repeater::Repeater(int row, int tempo, DelayedMidiMessageTimer& delayQueue)
    : Plugin("Repeater", row)
    , queue(delayQueue)
    , ownerId(juce::Random::getSystemRandom().nextInt64())
    , tempoField("1234567890.", 3, editorLook)
    , velViaCCEditor("1234567890", 3, editorLook)
    , ccVelOutEditor("1234567890", 3, editorLook)
{
    setName("Repeater");
    stepVelocityMemory.fill(defaultStepVelocity);

    tempoField.setName("TempoField");
    tempoField.setLookAndFeel(&labelLook);
    tempoField.setText(juce::String(tempo), juce::dontSendNotification);
    tempoField.onTextChange = [this] { tempoCommitted(); };
    addAndMakeVisible(tempoField);

    stepCountSlider.setSliderStyle(juce::Slider::LinearHorizontal);
    stepCountSlider.setRange(1.0, (double)maxSteps, 1.0);
    stepCountSlider.setValue((double)defaultNumSteps, juce::dontSendNotification);
    stepCountSlider.addListener(this);
    addChildComponent(stepCountSlider);

    minusButton.onClick = [this]
    {
        stepCountSlider.setValue(stepCountSlider.getValue() - 1.0, juce::sendNotificationSync);
        paramsChanged();
    };
    plusButton.onClick = [this]
    {
        stepCountSlider.setValue(stepCountSlider.getValue() + 1.0, juce::sendNotificationSync);
        paramsChanged();
    };
    addAndMakeVisible(minusButton);
    addAndMakeVisible(plusButton);

    for (int i = 0; i < 3; ++i)
    {
        auto& division = divisionButtons[(size_t)i];
        division.setButtonText(divisionTexts[i]);
        division.setLookAndFeel(&switchLook);
        division.onClick = [this, i]
        {
            selectDivision(i);
            paramsChanged();
        };
        addAndMakeVisible(division);

        auto& modifier = modifierButtons[(size_t)i];
        modifier.setButtonText(modifierTexts[i]);
        modifier.setLookAndFeel(&switchLook);
        modifier.onClick = [this, i]
        {
            selectModifier(i);
            paramsChanged();
        };
        addAndMakeVisible(modifier);
    }
    selectDivision(0);
    selectModifier(0);

    noteLengthSlider.setName("RepeaterSlider");
    noteLengthSlider.setSliderStyle(juce::Slider::LinearHorizontal);
    noteLengthSlider.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
    noteLengthSlider.setRange(0.01, 0.99);
    noteLengthSlider.setValue(defaultNoteLength, juce::dontSendNotification);
    noteLengthSlider.setLookAndFeel(&lengthLook);
    noteLengthSlider.addListener(this);
    addAndMakeVisible(noteLengthSlider);

    for (auto* button : {&velViaVelButton, &velViaCCButton, &ccVelOutButton})
    {
        button->setLookAndFeel(&toggleLook);
        addAndMakeVisible(*button);
    }
    velViaVelButton.setToggleState(true, juce::dontSendNotification);
    velViaVelButton.onClick = [this] { velViaVelClicked(true); };
    velViaCCButton.onClick = [this] { velViaCCClicked(true); };
    ccVelOutButton.onClick = [this] { ccVelOutClicked(true); };

    velViaCCEditor.setName("VelViaCCEditor");
    ccVelOutEditor.setName("CCVelOutEditor");
    for (auto* field : {&velViaCCEditor, &ccVelOutEditor})
    {
        field->setLookAndFeel(&controllerFieldLook);
        field->setEnabled(false);
        field->onTextChange = [this] { paramsChanged(); };
        addAndMakeVisible(*field);
    }

    // The default steps are there at once, so a key pressed right after creation finds them.
    setNumSteps(defaultNumSteps);

    queue.registerCallback(ownerId, [this](const juce::MidiMessage& message, int& target)
                           { onRepeatDue(message, target); });
}

Repeater::~Repeater()
{
    // Once this returns the queue delivers nothing more to this Repeater: it calls back only
    // under the lock that removeCallback takes.
    queue.removeCallback(ownerId);

    for (size_t i = 0; i < pendingNoteOffs.size(); ++i)
        if (pendingNoteOffs[i].load(std::memory_order_relaxed) > 0)
            send(juce::MidiMessage::noteOff((int)(i / 128) + 1, (int)(i % 128)));
}

//==============================================================================
// Editor (message thread)

void Repeater::setNumSteps(int n)
{
    n = juce::jlimit(1, maxSteps, n);

    while ((int)stepButtons.size() < n)
    {
        const auto i = stepButtons.size();
        const auto name = juce::String((int)i + 1);

        auto slider = std::make_unique<juce::Slider>(juce::Slider::LinearVertical, juce::Slider::NoTextBox);
        slider->setName(name);
        slider->setLookAndFeel(&stepLook);
        slider->setRange(0.0, 1.0);
        slider->setValue(stepVelocityMemory[i], juce::dontSendNotification);
        slider->addListener(this);
        addAndMakeVisible(*slider);

        auto button = std::make_unique<CustomTextButton>(name);
        button->setToggleState(true, juce::dontSendNotification);
        button->onClick = [this, i]
        {
            stepSliders[i]->setEnabled(stepButtons[i]->getToggleState());
            mirrorControls();
            paramsChanged();
        };
        addAndMakeVisible(*button);

        stepSliders.push_back(std::move(slider));
        stepButtons.push_back(std::move(button));
    }

    while ((int)stepButtons.size() > n)
    {
        const auto last = stepButtons.size() - 1;
        stepVelocityMemory[last] = (float)stepSliders[last]->getValue();
        stepSliders.pop_back();
        stepButtons.pop_back();
    }

    mirrorControls();
    resized();
    repaint();
}

void Repeater::selectDivision(int index)
{
    for (int i = 0; i < 3; ++i)
        divisionButtons[(size_t)i].setToggleState(i == index, juce::dontSendNotification);
    mirrorControls();
}

void Repeater::selectModifier(int index)
{
    for (int i = 0; i < 3; ++i)
        modifierButtons[(size_t)i].setToggleState(i == index, juce::dontSendNotification);
    mirrorControls();
}

void Repeater::velViaVelClicked(bool userEdit)
{
    velViaVelButton.setToggleState(true, juce::dontSendNotification);
    velViaCCButton.setToggleState(false, juce::dontSendNotification);
    velViaCCEditor.setEnabled(false);
    stepLook.setControllerStyle(false);
    for (auto& slider : stepSliders)
        slider->repaint();
    mirrorControls();
    if (userEdit)
        paramsChanged();
}

void Repeater::velViaCCClicked(bool userEdit)
{
    velViaCCButton.setToggleState(true, juce::dontSendNotification);
    velViaVelButton.setToggleState(false, juce::dontSendNotification);
    velViaCCEditor.setEnabled(true);
    stepLook.setControllerStyle(true);
    for (auto& slider : stepSliders)
        slider->repaint();
    mirrorControls();
    if (userEdit)
        paramsChanged();
}

void Repeater::ccVelOutClicked(bool userEdit)
{
    ccVelOutEditor.setEnabled(ccVelOutButton.getToggleState());
    mirrorControls();
    if (userEdit)
        paramsChanged();
}

void Repeater::tempoCommitted()
{
    if (tempoField.getText().isNotEmpty() && onTempoChanged)
        onTempoChanged(tempoField.getText().getIntValue());
    paramsChanged();
}

void Repeater::sliderValueChanged(juce::Slider* slider)
{
    if (slider == &stepCountSlider)
        setNumSteps((int)stepCountSlider.getValue());
    mirrorControls();
    if (slider->isMouseButtonDown())
        paramsChanged();
}

void Repeater::mouseDown(const juce::MouseEvent&)
{
    // Clicking the background commits a number being typed.
    if (juce::Component::getCurrentlyFocusedComponent() != nullptr)
        juce::Component::unfocusAllComponents();
}

void Repeater::mirrorControls()
{
    const int count = getNumSteps();
    for (int i = 0; i < maxSteps; ++i)
    {
        const bool exists = i < count;
        stepOn[(size_t)i].store(exists && stepButtons[(size_t)i]->getToggleState(),
                                std::memory_order_relaxed);
        stepVelocity[(size_t)i].store(exists ? (float)stepSliders[(size_t)i]->getValue()
                                             : stepVelocityMemory[(size_t)i],
                                      std::memory_order_relaxed);
    }
    numSteps.store(count, std::memory_order_relaxed);
    divisionFactor.store(divisionFactors[indexOfOnButton(divisionButtons)], std::memory_order_relaxed);
    modifierFactor.store(modifierFactors[indexOfOnButton(modifierButtons)], std::memory_order_relaxed);
    noteLength.store((float)noteLengthSlider.getValue(), std::memory_order_relaxed);
    velViaVel.store(velViaVelButton.getToggleState(), std::memory_order_relaxed);
    velViaCC.store(velViaCCButton.getToggleState(), std::memory_order_relaxed);
    ccVelOut.store(ccVelOutButton.getToggleState(), std::memory_order_relaxed);
}

//==============================================================================
// Parameters

ParamList Repeater::getParams()
{
    ParamList params;
    params.add("BPM", tempoField.getText());
    params.add("NumSteps", juce::String(getNumSteps()));
    for (int i = 0; i < getNumSteps(); ++i)
    {
        const auto prefix = "Step_" + juce::String(i) + "_";
        params.add(prefix + "State", flag(stepButtons[(size_t)i]->getToggleState()));
        params.add(prefix + "Velocity", ParamList::formatNumber(stepSliders[(size_t)i]->getValue()));
    }
    params.add("Division", juce::String(divisionNumbers[indexOfOnButton(divisionButtons)]));
    params.add("DivisionMod", modifierValues[indexOfOnButton(modifierButtons)]);
    params.add("NoteLength", ParamList::formatNumber(noteLengthSlider.getValue()));
    params.add("VelViaVelButton", flag(velViaVelButton.getToggleState()));
    params.add("VelViaCCButton", flag(velViaCCButton.getToggleState()));
    params.add("CCVelOutButton", flag(ccVelOutButton.getToggleState()));
    params.add("VelViaCCEditor", juce::String(velViaCCEditor.getIntValue()));
    params.add("CCVelOutEditor", juce::String(ccVelOutEditor.getIntValue()));
    return params;
}

void Repeater::setParams(ParamList params)
{
    setTempoText(params.take().value);

    const int n = juce::jlimit(1, maxSteps, params.take().value.getIntValue());
    stepCountSlider.setValue((double)n, juce::dontSendNotification);
    setNumSteps(n);

    for (size_t i = 0; i < (size_t)n; ++i)
    {
        const bool on = params.take().value.getIntValue() != 0;
        stepButtons[i]->setToggleState(on, juce::dontSendNotification);
        stepSliders[i]->setValue(params.take().value.getDoubleValue(), juce::dontSendNotification);
        stepSliders[i]->setEnabled(on);
    }

    const int division = params.take().value.getIntValue();
    for (int i = 0; i < 3; ++i)
        if (division == divisionNumbers[i])
            selectDivision(i);

    const double modifier = params.take().value.getDoubleValue();
    selectModifier(modifier == 3.0 ? 1 : modifier == 1.5 ? 2 : 0);

    noteLengthSlider.setValue(params.take().value.getDoubleValue(), juce::sendNotificationAsync);

    // A switch turned on here runs its click rule; one turned off only goes off. Both on ends
    // with "Dyn. via CC#", whose rule turns the other off. Loading is no user edit, so the rules
    // do not report a parameter change.
    if (switchTo(velViaVelButton, params.take().value.getIntValue() != 0) && velViaVelButton.getToggleState())
        velViaVelClicked(false);
    if (switchTo(velViaCCButton, params.take().value.getIntValue() != 0) && velViaCCButton.getToggleState())
        velViaCCClicked(false);
    if (switchTo(ccVelOutButton, params.take().value.getIntValue() != 0))
        ccVelOutClicked(false);

    auto controllerText = [](const juce::String& text) { return text == "0" ? juce::String() : text; };
    velViaCCEditor.setText(controllerText(params.take().value), juce::dontSendNotification);
    velViaCCEditor.setEnabled(velViaCCButton.getToggleState());
    ccVelOutEditor.setText(controllerText(params.take().value), juce::dontSendNotification);
    ccVelOutEditor.setEnabled(ccVelOutButton.getToggleState());

    mirrorControls();
}

//==============================================================================
// Playing (engine threads, queue lock held)

bool Repeater::updateStepDuration()
{
    // Double precision: a chain of repetitions lands on k exact steps, so the error of one step
    // is multiplied by the length of the chain.
    const double tempo = tempoField.getDecimalValue();
    const double duration = 60000.0 / tempo * divisionFactor.load(std::memory_order_relaxed) *
                            modifierFactor.load(std::memory_order_relaxed);
    const bool playable =
        tempo > 0.0 && std::isfinite(duration) && duration >= minStepDuration && duration <= maxStepDuration;
    stepDuration.store(playable ? duration : 0.0, std::memory_order_relaxed);
    return playable;
}

bool Repeater::isStepOn(int step) const noexcept
{
    return step >= 0 && step < numSteps.load(std::memory_order_relaxed) &&
           stepOn[(size_t)step].load(std::memory_order_relaxed);
}

int Repeater::velocityFor(int note, int step, int velocity) const
{
    const int last = juce::jmax(0, numSteps.load(std::memory_order_relaxed) - 1);
    const float f = stepVelocity[(size_t)juce::jlimit(0, last, step)].load(std::memory_order_relaxed);

    float x;
    if (velViaVel.load(std::memory_order_relaxed))
        x = keyVelocities[(size_t)note].load(std::memory_order_relaxed) + (f - 0.5f);
    else if (velViaCC.load(std::memory_order_relaxed))
        x = f * ((float)ccValue.load(std::memory_order_relaxed) / 127.0f) * 2.0f;
    else
        return velocity;

    // Never below 1: a velocity of 0 would be a note-off.
    return (int)std::lrint(juce::jlimit(0.01f, 1.0f, x) * 127.0f);
}

void Repeater::sendStepController(const juce::MidiMessage& message, int row)
{
    const int controller = ccVelOutEditor.getIntValue();
    if (ccVelOutEditor.isTextEmpty() || controller <= 0)
        return;
    const int value = message.isNoteOn(false) ? message.getVelocity() : 0;
    auto cc = juce::MidiMessage::controllerEvent(message.getChannel(), controller & 0x7f, value);
    if (onSend)
        onSend(cc, row);
}

void Repeater::queueNoteOff(const juce::MidiMessage& note, int velocity, int delay, int row)
{
    pendingNoteOffs[channelNoteIndex(note)].fetch_add(1, std::memory_order_relaxed);
    queue.addMessage(
        juce::MidiMessage::noteOff(note.getChannel(), note.getNoteNumber(), (juce::uint8)velocity), row,
        delay, ownerId);
}

bool Repeater::processMessage(juce::MidiMessage& message)
{
    if (message.isNoteOn(false))
    {
        const bool playable = updateStepDuration();
        const int note = message.getNoteNumber();
        bool joinsChain = false;
        {
            const std::lock_guard<std::mutex> held(heldKeysLock);
            if (heldKeys.isEmpty())
                currentStep.store(0, std::memory_order_relaxed);
            else
                joinsChain = true;
            heldKeys.add(note);
        }
        keyVelocities[(size_t)note].store((float)message.getVelocity() / 127.0f, std::memory_order_relaxed);
        if (!playable)
            return false;

        auto played = withVelocity(message, velocityFor(note, 0, message.getVelocity()));
        // A key joining the beat of keys already repeating takes their place on the step grid,
        // so the chains go on together.
        played.setTimeStamp(joinsChain ? gridOffset.load(std::memory_order_relaxed) : 0.0);
        if (ccVelOut.load(std::memory_order_relaxed))
            sendStepController(played, rowIndex);

        const auto duration = stepDuration.load(std::memory_order_relaxed);
        queueNoteOff(played, played.getVelocity(),
                     (int)(duration * noteLength.load(std::memory_order_relaxed)), rowIndex);
        // -1: with the next repetition already waiting, so a second key joins the first's beat.
        queue.addMessage(played, rowIndex, -1, ownerId);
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
        if (ccVelOut.load(std::memory_order_relaxed))
            sendStepController(message, rowIndex);
        return false;
    }

    if (message.isController() && velViaCC.load(std::memory_order_relaxed))
    {
        if (velViaCCEditor.isTextEmpty())
        {
            ccValue.store(0, std::memory_order_relaxed);
            return true;
        }

        const int k = velViaCCEditor.getIntValue();
        if (message.getControllerNumber() == k)
            ccValue.store(message.getControllerValue(), std::memory_order_relaxed);
        // The stepper's own output controller coming back in would feed on itself.
        if (ccVelOut.load(std::memory_order_relaxed) && !ccVelOutEditor.isTextEmpty() &&
            ccVelOutEditor.getIntValue() == k)
            return false;
    }
    return true;
}

void Repeater::onRepeatDue(const juce::MidiMessage& message, int row)
{
    if (!message.isNoteOn(false))
    {
        if (message.isNoteOff(true))
        {
            auto& pending = pendingNoteOffs[channelNoteIndex(message)];
            if (pending.load(std::memory_order_relaxed) > 0)
                pending.fetch_sub(1, std::memory_order_relaxed);
            juce::MidiMessage noteOff(message);
            if (onSend)
                onSend(noteOff, row);
        }
        return;
    }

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

    const int count = juce::jmax(1, numSteps.load(std::memory_order_relaxed));
    int step = currentStep.load(std::memory_order_relaxed);
    if (isFirst)
        currentStep.store((step + 1) % count, std::memory_order_relaxed);
    else if (--step < 0)
        step = count - 1;

    if (isStepOn(step))
    {
        juce::MidiMessage repetition(message);
        if (onSend)
            onSend(repetition, row);
    }

    auto next = withVelocity(
        message, velocityFor(note, currentStep.load(std::memory_order_relaxed), message.getVelocity()));
    if (ccVelOut.load(std::memory_order_relaxed))
        sendStepController(next, row);

    // Steps are whole ticks, but the remainder is carried so that step k starts on the tick
    // nearest k exact steps from the chain's start. The repetition waiting in the queue holds, in
    // its time stamp, how far its tick lies before that exact point (at most half a tick).
    const double duration = stepDuration.load(std::memory_order_relaxed);
    const double exactGap = duration + message.getTimeStamp();
    const int gap = (int)std::floor(exactGap + 0.5);
    next.setTimeStamp(exactGap - gap);
    gridOffset.store(exactGap - gap, std::memory_order_relaxed);

    // Queued from inside a tick, a message is already counted down once in that same tick: one
    // more tick keeps the repetitions exactly a step apart.
    queueNoteOff(next, repetitionNoteOffVelocity,
                 (int)(duration * noteLength.load(std::memory_order_relaxed)) + 1, row);
    queue.addMessage(next, row, gap + 1, ownerId);
}

//==============================================================================
// Layout and drawing

namespace
{
// Editor geometry, as proportions of the panel's width (x, w) and height (y, h).
constexpr float titleH = 0.11f;
constexpr float topRowY = 0.125f;
constexpr float topRowH = 0.065f;
constexpr float tempoCaptionX = 0.04f;
constexpr float tempoFieldX = 0.15f;
constexpr float tempoFieldW = 0.1f;
constexpr float lengthX = 0.6f;
constexpr float lengthCaptionW = 0.1f;
constexpr float lengthW = 0.37f;
constexpr float stepsX = 0.04f;
constexpr float stepsW = 0.93f;
constexpr float slidersY = 0.214f;
constexpr float stepButtonsY = 0.474f;
constexpr float stepButtonsH = 0.055f;
constexpr float stepCountY = 0.555f;
constexpr float stepCountH = 0.06f;
constexpr float divisionY = 0.64f;
constexpr float modifierY = 0.72f;
constexpr float choiceH = 0.06f;
constexpr float choiceW = 0.2f;
constexpr float switchesY = 0.835f;
constexpr float switchesH = 0.06f;
constexpr float controllerFieldW = 0.07f;
// The three switches' widths, each fitting its caption: "Dyn. via Key Vel", "Dyn. via CC#" with
// its field, "Stepper out to CC#" with its field.
constexpr float switchW[] = {0.27f, 0.22f, 0.3f};
} // namespace

void Repeater::layoutContent()
{
    const auto w = (float)getWidth();
    const auto h = (float)getHeight();
    auto area = [w, h](float x, float y, float width, float height)
    { return juce::Rectangle<float>(x * w, y * h, width * w, height * h).toNearestInt(); };

    tempoField.setBounds(area(tempoFieldX, topRowY, tempoFieldW, topRowH));
    tempoField.setFont(juce::Font(0.7f * topRowH * h));
    noteLengthSlider.setBounds(area(lengthX + lengthCaptionW, topRowY, lengthW - lengthCaptionW, topRowH));

    const int n = getNumSteps();
    const auto column = stepsW * w / (float)juce::jmax(1, n);
    const auto gap = juce::jlimit(1.0f, 4.0f, 0.12f * column);
    const auto sliderTop = juce::roundToInt(slidersY * h);
    const auto buttonTop = juce::roundToInt(stepButtonsY * h);
    const auto buttonHeight = juce::roundToInt(stepButtonsH * h);
    for (int i = 0; i < n; ++i)
    {
        const auto left = juce::roundToInt(stepsX * w + (float)i * column + 0.5f * gap);
        const auto right = juce::roundToInt(stepsX * w + (float)(i + 1) * column - 0.5f * gap);
        stepSliders[(size_t)i]->setBounds(left, sliderTop, right - left, buttonTop - 2 - sliderTop);
        stepButtons[(size_t)i]->setBounds(left, buttonTop, right - left, buttonHeight);
    }

    const auto pmH = stepCountH * h;
    const auto pmW = 1.3f * pmH;
    const auto right = (stepsX + stepsW) * w;
    plusButton.setBounds(juce::Rectangle<float>(right - pmW, stepCountY * h, pmW, pmH).toNearestInt());
    minusButton.setBounds(
        juce::Rectangle<float>(right - 2.0f * pmW - 0.01f * w, stepCountY * h, pmW, pmH).toNearestInt());

    const auto choicesX = 0.5f - 1.5f * choiceW;
    for (int i = 0; i < 3; ++i)
    {
        const auto x = choicesX + (float)i * choiceW;
        divisionButtons[(size_t)i].setBounds(
            area(x, divisionY, choiceW, choiceH).reduced(juce::roundToInt(0.006f * w), 0));
        modifierButtons[(size_t)i].setBounds(
            area(x, modifierY, choiceW, choiceH).reduced(juce::roundToInt(0.006f * w), 0));
    }

    auto x = stepsX;
    velViaVelButton.setBounds(area(x, switchesY, switchW[0], switchesH));
    x += switchW[0];
    velViaCCButton.setBounds(area(x, switchesY, switchW[1], switchesH));
    x += switchW[1];
    velViaCCEditor.setBounds(
        area(x, switchesY, controllerFieldW, switchesH).reduced(juce::roundToInt(0.005f * w), 0));
    x += controllerFieldW + 0.02f;
    ccVelOutButton.setBounds(area(x, switchesY, switchW[2] - 0.02f, switchesH));
    x += switchW[2] - 0.02f;
    ccVelOutEditor.setBounds(
        area(x, switchesY, controllerFieldW, switchesH).reduced(juce::roundToInt(0.005f * w), 0));
}

void Repeater::paintContent(juce::Graphics& g)
{
    auto& palette = *OstrelColour::getInstance();
    const auto w = (float)getWidth();
    const auto h = (float)getHeight();
    auto area = [w, h](float x, float y, float width, float height)
    { return juce::Rectangle<float>(x * w, y * h, width * w, height * h); };

    g.setColour(palette.text());
    g.setFont(palette.getFont(0.5f * titleH * h, true));
    g.drawText(typeName, area(0.0f, 0.0f, 1.0f, titleH), juce::Justification::centred, false);

    g.setColour(juce::Colour(0xff424549));
    const auto stepsPanel = area(stepsX, slidersY, stepsW, stepButtonsY + stepButtonsH - slidersY)
                                .expanded(0.012f * w, 0.012f * h);
    g.fillRoundedRectangle(stepsPanel, 0.015f * h);

    g.setColour(palette.textDim());
    g.setFont(palette.getFont(0.5f * topRowH * h));
    g.drawText("Tempo", area(tempoCaptionX, topRowY, tempoFieldX - tempoCaptionX - 0.01f, topRowH),
               juce::Justification::centredRight, false);
    g.drawText("bpm", area(tempoFieldX + tempoFieldW + 0.01f, topRowY, 0.1f, topRowH),
               juce::Justification::centredLeft, false);
    g.drawText("Length", area(lengthX, topRowY, lengthCaptionW - 0.01f, topRowH),
               juce::Justification::centredRight, false);
    g.drawText(
        "Steps",
        area(stepsX, stepCountY, stepsW, stepCountH).withTrimmedRight(2.7f * stepCountH * h + 0.02f * w),
        juce::Justification::centredRight, false);
}
