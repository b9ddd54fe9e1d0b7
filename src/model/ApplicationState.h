#pragma once

#include "engine/EngineSettings.h"
#include "engine/InputManager.h"
#include "engine/InputSelection.h"
#include "engine/LiveInputState.h"
#include "engine/MidiProcessor.h"
#include "model/Arrangement.h"
#include "model/JackConnectionMemory.h"
#include "model/MainControls.h"
#include "model/SettingsState.h"
#include "presets/QuickLoadSlots.h"

/** Everything the program holds while it runs, without a window: the arrangement, the main
    switches, the engine's settings, the live input, the input selection, the engine and its
    inputs, and the settings. The windowed program builds it before its window and destroys it
    after; the engine host builds the same thing with no window at all. It wires the engine to the
    models: a voice count switches the allocator, power off and every bypass switch reset the
    engine, the loopback switch and the input selection reach the engine's inputs, controller 31
    and released keys reach the quick-load slots, the rows' names and the Analysis Time reach the
    JACK ports' pretty-names and latencies. */
class ApplicationState : private Arrangement::Listener,
                         private MainControls::Listener,
                         private SettingsState::Listener,
                         private QuickLoadSlots::Listener
{
public:
    struct Options
    {
        MidiProcessor::Options engine;
        InputManager::Options inputs;
    };

    ApplicationState();
    explicit ApplicationState(Options options);
    ~ApplicationState() override;

    Arrangement& getArrangement() { return arrangement; }
    MainControls& getControls() { return controls; }
    EngineSettings& getEngineSettings() { return engineSettings; }
    SettingsState& getSettings() { return settings; }
    QuickLoadSlots& getQuickLoad() { return quickLoad; }
    LiveInputState& getLiveInput() { return liveInput; }
    InputSelection& getInputSelection() { return inputSelection; }
    MidiProcessor& getProcessor() { return processor; }
    InputManager& getInputManager() { return inputManager; }

private:
    void voicesChanged(int numVoices) override;
    void powerSwitched(bool on) override;
    void bypassSwitched(bool on) override;
    void loopbackSwitched(bool on) override;
    void inputsChanged() override;
    void slotMarksChanged(int slot) override;
    void portChanged(int row) override;
    void nameChanged(int row) override;
    void settingChanged(SettingsState::Value value) override;

    /** What JACK shows of the arrangement: each port's instrument names, and the latency the
        Analysis Time adds in poly mode. */
    void describePortsToJack();
    void reportLatencyToJack();

    EngineSettings engineSettings;
    SettingsState settings{engineSettings};
    MainControls controls;
    LiveInputState liveInput;
    InputSelection inputSelection;
    Arrangement arrangement;
    MidiProcessor processor;
    // After the processor, whose input path it feeds: its inputs close before the processor goes.
    InputManager inputManager;
    QuickLoadSlots quickLoad;
    std::unique_ptr<JackConnectionMemory> jackConnections;

    JUCE_DECLARE_NON_COPYABLE(ApplicationState)
};
