#pragma once

#include "engine/InputSelection.h"
#include "model/SettingsState.h"
#include "presets/QuickLoadSlotPaths.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

/** GlobalSave.xml: what belongs to the installation rather than to a preset (the inputs switched
    on, the loopback, the humanizer, Analysis Time and Memory Reset, the zoom and the window size,
    the quick-load slots' files). It only copies between the file and the models that hold these.

    The file is read at start and written at the end of the run, and also about two seconds after
    any change it keeps, so a crash or a power cut loses nothing the user set. A file that cannot
    be read changes nothing and is kept beside the new one as "GlobalSave.xml.bad" before it is
    replaced. Message thread. */
class GlobalSettings : private SettingsState::Listener,
                       private QuickLoadSlotPaths::Listener,
                       private juce::MultiTimer
{
public:
    struct Models
    {
        SettingsState& settings;
        InputSelection& inputs;
        QuickLoadSlotPaths& slots;
    };

    /** The user area (the screen without the task bar) of the main display, which the window
        size is kept as a fraction of. */
    struct UserArea
    {
        int width = 0;
        int height = 0;
    };

    static constexpr int autosaveDelayMs = 2000;
    static constexpr int inputRetryMs = 250;

    /** Reads the file when it exists; otherwise this is the first run: the factory presets get
        their slots and the file is written with the first-run defaults. */
    GlobalSettings(Models models, UserArea userArea, juce::File file = defaultFile());
    /** Writes the file. */
    ~GlobalSettings() override;

    /** "Application Support/Quenfold/Marvolanto/GlobalSave.xml" in the user's application-data
        folder. */
    static juce::File defaultFile();
    juce::File getFile() const { return settingsFile; }
    juce::File getBadFileCopy() const;

    /** The file did not exist when this was made. */
    bool isFirstRun() const { return firstRun; }

    /** Applies the file to the models; false (and nothing changed) when it cannot be read. */
    bool load();
    /** Writes the models to the file, through a temporary file. */
    juce::Result save();
    /** The text save() writes. */
    juce::String createText() const;

    /** Switches on the rows of the inputs named in the file, once the device list exists; until
        then it tries again every inputRetryMs. */
    void applyStoredInputs();
    const juce::StringArray& getStoredActiveInputs() const { return storedActiveInputs; }

private:
    enum TimerId
    {
        autosaveTimer,
        inputRetryTimer
    };

    void timerCallback(int timerId) override;
    void scheduleAutosave();
    bool keepBadFile();

    void settingChanged(SettingsState::Value) override { scheduleAutosave(); }
    void loopbackSwitched(bool) override { scheduleAutosave(); }
    void inputsChanged() override { scheduleAutosave(); }
    void inputListChanged() override { scheduleAutosave(); }
    void windowSizeChanged() override { scheduleAutosave(); }
    void jackConnectionsChanged() override { scheduleAutosave(); }
    void slotPathsChanged() override { scheduleAutosave(); }

    SettingsState& settings;
    InputSelection& inputs;
    QuickLoadSlotPaths& slots;
    const UserArea area;
    const juce::File settingsFile;
    bool firstRun = false;
    // Until the file's values have been applied, a first run's saves write the defaults.
    bool applied = false;
    bool inputsPending = false;
    bool badFileToKeep = false;
    juce::StringArray storedActiveInputs;
    juce::String lastWrittenText;

    JUCE_DECLARE_NON_COPYABLE(GlobalSettings)
};
