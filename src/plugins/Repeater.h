#pragma once

#include "engine/DelayedMidiMessageTimer.h"
#include "lookandfeel/PluginLabelEditorLAF.h"
#include "lookandfeel/PluginLabelLAF.h"
#include "lookandfeel/PluginSliderLAF.h"
#include "lookandfeel/StepSliderLAF.h"
#include "lookandfeel/SwitchButtonLAF.h"
#include "lookandfeel/ToggleButtonLAF.h"
#include "lookandfeel/VelViaCCLabelLAF.h"
#include "plugins/CustomTextButton.h"
#include "plugins/HeldKeyList.h"
#include "plugins/NumberLabel.h"
#include "plugins/Plugin.h"
#include "plugins/PlusMinusButton.h"

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

/** A step repeater: while a key is held it plays the note again and again at a rhythm taken from
    the tempo, a note value and a modifier; a pattern of 1 to 32 steps decides which repetitions
    sound and how loud. It swallows the notes in its slot and sends its own straight to the port.

    The editor's widgets live on the message thread; every value the playing code needs is copied
    into atomics at each change, so the engine's threads never read a widget. The playing code runs
    with the queue's lock held (the engine runs chains under it, and the queue calls back under it);
    heldKeys has its own short lock, taken only on those threads and never around a call out. */
class Repeater : public Plugin, private juce::Slider::Listener
{
public:
    static constexpr int maxSteps = 32;

    Repeater(int rowIndex, int tempo,
             DelayedMidiMessageTimer& queue = DelayedMidiMessageTimer::getInstance());
    ~Repeater() override;

    /** Set by the slot: the user committed a tempo; the slot passes it to every Repeater. */
    std::function<void(int tempo)> onTempoChanged;

    /** The tempo field's text as the user left it. */
    juce::String getTempoText() const { return tempoField.getText(); }
    /** Sets the tempo field's text without notification (the tempo shared by all Repeaters). */
    void setTempoText(const juce::String& text) { tempoField.setText(text, juce::dontSendNotification); }

    /** Message thread. */
    int getNumSteps() const noexcept { return (int)stepButtons.size(); }
    /** Adds or removes steps; removed steps' velocities come back when their steps do. */
    void setNumSteps(int numSteps);

    ParamList getParams() override;
    void setParams(ParamList params) override;
    void paintContent(juce::Graphics& g) override;
    void layoutContent() override;
    bool processMessage(juce::MidiMessage& message) override;

    /** Recomputes the step length from tempo, note value and modifier; false when the tempo gives
        no playable step (empty, 0, negative, or steps shorter than a tick or absurdly long). */
    bool updateStepDuration();
    /** The queue's callback: a repetition or a note-off of this Repeater is due. */
    void onRepeatDue(const juce::MidiMessage& message, int row);

    void mouseDown(const juce::MouseEvent& e) override;

private:
    enum class Division
    {
        quarter,
        eighth,
        sixteenth
    };
    enum class Modifier
    {
        straight,
        triplets,
        dotted
    };

    void sliderValueChanged(juce::Slider* slider) override;

    void selectDivision(int index);
    void selectModifier(int index);
    void velViaVelClicked(bool userEdit);
    void velViaCCClicked(bool userEdit);
    void ccVelOutClicked(bool userEdit);
    void tempoCommitted();
    /** Copies every control the playing code reads into its atomic. Message thread. */
    void mirrorControls();

    int velocityFor(int note, int step, int velocity) const;
    bool isStepOn(int step) const noexcept;
    void sendStepController(const juce::MidiMessage& message, int row);
    void queueNoteOff(const juce::MidiMessage& note, int velocity, int delay, int row);

    DelayedMidiMessageTimer& queue;
    juce::int64 ownerId;

    // Looks before the widgets that use them, so the widgets go first.
    PluginLabelLAF labelLook;
    PluginLabelEditorLAF editorLook;
    VelViaCCLabelLAF controllerFieldLook;
    StepSliderLAF stepLook;
    PluginSliderLAF lengthLook;
    SwitchButtonLAF switchLook;
    ToggleButtonLAF toggleLook;

    NumberLabel tempoField;
    juce::Slider stepCountSlider;
    PlusMinusButton minusButton{1};
    PlusMinusButton plusButton{0};
    std::vector<std::unique_ptr<CustomTextButton>> stepButtons;
    std::vector<std::unique_ptr<juce::Slider>> stepSliders;
    std::array<juce::ToggleButton, 3> divisionButtons;
    std::array<juce::ToggleButton, 3> modifierButtons;
    juce::Slider noteLengthSlider;
    juce::ToggleButton velViaVelButton{"Dyn. via Key Vel"};
    juce::ToggleButton velViaCCButton{"Dyn. via CC#"};
    NumberLabel velViaCCEditor;
    juce::ToggleButton ccVelOutButton{"Stepper out to CC#"};
    NumberLabel ccVelOutEditor;

    std::array<float, maxSteps> stepVelocityMemory;

    // What the playing code reads of the editor, written on the message thread at every change.
    std::atomic<int> numSteps{0};
    std::array<std::atomic<bool>, maxSteps> stepOn{};
    std::array<std::atomic<float>, maxSteps> stepVelocity{};
    std::atomic<double> divisionFactor{1.0};
    std::atomic<double> modifierFactor{1.0};
    std::atomic<float> noteLength{0.8f};
    std::atomic<bool> velViaVel{true};
    std::atomic<bool> velViaCC{false};
    std::atomic<bool> ccVelOut{false};

    // Playing state.
    std::mutex heldKeysLock;
    HeldKeyList heldKeys;
    std::array<std::atomic<float>, 128> keyVelocities{};
    std::atomic<int> ccValue{0};
    std::atomic<int> currentStep{0};
    std::atomic<double> stepDuration{0.0};
    // Where the repetition queued last lies before the exact step grid, in ticks: a key that
    // joins the keys already repeating starts there too.
    std::atomic<double> gridOffset{0.0};
    // Per channel and note, the note-offs queued and not yet sent: sent at once when the Repeater
    // goes away, so removing it never leaves a note sounding.
    std::array<std::atomic<juce::uint16>, 16 * 128> pendingNoteOffs{};
};
