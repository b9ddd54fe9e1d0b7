#include "presets/GlobalSettings.h"

#include "presets/PresetFile.h"
#include "presets/PresetFolders.h"
#include "presets/SafeFileWriter.h"

#include <climits>
#include <cstdio>
#include <iostream>

namespace
{
using Value = SettingsState::Value;

// The first run's zoom and window, in pixels of the user area: the window opens at its minimum
// size, 960 x 568, whatever the screen (the odd digits survive the rounding to single precision).
constexpr double firstRunZoomPixels = 35.56;
constexpr double firstRunWidthPixels = 960.00006;
constexpr double firstRunHeightPixels = 568.96;
constexpr const char* remotePort = "45454";

// Numbers are kept as the sliders' values rounded to single precision.
juce::var number(double value)
{
    return juce::var((double)(float)value);
}

// A missing child or attribute reads as an empty text, 0 or false, as the framework's own
// conversions of a text read it.
juce::var attribute(const juce::XmlElement* child, const juce::String& name)
{
    return child == nullptr ? juce::var(juce::String()) : juce::var(child->getStringAttribute(name));
}

int numAttributes(const juce::XmlElement* child)
{
    return child == nullptr ? 0 : child->getNumAttributes();
}

// A path that names no file this program could have assigned is ignored: a folder, a missing
// file, a relative path (which would be taken from wherever the program was started) or one
// longer than any the system can open.
bool namesPresetFile(const juce::String& path)
{
    return path.isNotEmpty() && path.getNumBytesAsUTF8() < PATH_MAX && juce::File::isAbsolutePath(path) &&
           juce::File(path).existsAsFile();
}
} // namespace

GlobalSettings::GlobalSettings(Models models, UserArea userArea, juce::File file)
    : settings(models.settings)
    , inputs(models.inputs)
    , slots(models.slots)
    , area(userArea)
    , settingsFile(std::move(file))
{
    if (settingsFile != juce::File() && settingsFile.existsAsFile())
    {
        load();
    }
    else
    {
        firstRun = true;
        settingsFile.getParentDirectory().createDirectory();
        slots.assignFirstRunPresets();
        save();
    }
    settings.addListener(this);
    slots.addListener(this);
}

GlobalSettings::~GlobalSettings()
{
    stopTimer(autosaveTimer);
    stopTimer(inputRetryTimer);
    slots.removeListener(this);
    settings.removeListener(this);
    save();
}

juce::File GlobalSettings::defaultFile()
{
    return PresetFolders::applicationFolder().getChildFile("GlobalSave.xml");
}

juce::File GlobalSettings::getBadFileCopy() const
{
    return settingsFile.getSiblingFile(settingsFile.getFileName() + ".bad");
}

bool GlobalSettings::load()
{
    std::unique_ptr<juce::XmlElement> root;
    if (const auto read = PresetFile::read(settingsFile, root); read.failed())
    {
        // Kept for the user to look at, once something replaces it.
        if (settingsFile.existsAsFile())
            badFileToKeep = true;
        std::cout << read.getErrorMessage() << std::endl;
        return false;
    }

    const auto* activeInputs = root->getChildByName("MidiInputSelector_ActiveInputs");
    storedActiveInputs.clear();
    for (int i = 0; i < numAttributes(activeInputs); ++i)
        storedActiveInputs.add(attribute(activeInputs, "Input_" + juce::String(i)).toString());
    applyStoredInputs();

    settings.setLoopback((bool)attribute(root->getChildByName("LoopBackState"), "State"));

    const auto* humanizer = root->getChildByName("HumanizerSettings");
    settings.set(Value::noteTiming, attribute(humanizer, "NoteTiming"));
    settings.set(Value::noteVelo, attribute(humanizer, "NoteVelo"));
    settings.set(Value::ccTiming, attribute(humanizer, "CCTiming"));
    settings.set(Value::ccValue, attribute(humanizer, "CCValue"));

    const auto* poly = root->getChildByName("PolySettings");
    settings.set(Value::waitTime, attribute(poly, "WaitTime"));
    settings.set(Value::memoryResetTime, attribute(poly, "MemoryResetTime"));

    const auto* zoom = root->getChildByName("ZoomSettings");
    settings.set(Value::zoom, SettingsState::zoomValueFromFactor(attribute(zoom, "Zoom")));
    const double width = attribute(zoom, "WindowSizeX");
    const double height = attribute(zoom, "WindowSizeY");
    if (width > 0.0 && height > 0.0)
        settings.setWindowSize(width, height);

    const auto* quickLoad = root->getChildByName("QuickLoadPresets");
    for (int i = 0; i < juce::jmin(numAttributes(quickLoad), slots.getNumSlots()); ++i)
    {
        const auto path = attribute(quickLoad, "QLP_" + juce::String(i)).toString();
        if (namesPresetFile(path))
            slots.setPresetPath(i, juce::File(path));
    }

    applied = true;
    // What the file holds needs no autosave of its own.
    lastWrittenText = createText();
    return true;
}

void GlobalSettings::applyStoredInputs()
{
    stopTimer(inputRetryTimer);
    inputsPending = false;
    if (storedActiveInputs.isEmpty())
        return;
    if (inputs.rows.empty())
    {
        inputsPending = true;
        startTimer(inputRetryTimer, inputRetryMs);
        return;
    }
    for (const auto& name : storedActiveInputs)
    {
        bool present = false;
        for (auto& row : inputs.rows)
            if (row.name == name)
                row.on = present = true;
        // Unplugged while the program was not running: on again when it is plugged in.
        if (!present && name.isNotEmpty())
            inputs.awayButOn.addIfNotAlreadyThere(name);
    }
    settings.announceInputsChanged();
    settings.announceInputListChanged();
}

juce::String GlobalSettings::createText() const
{
    // The framework's value tree writes a node's properties as attributes in this way: the file
    // keeps its layout without the value tree module.
    juce::XmlElement root("GlobalSaveTree");
    auto add = [&root](const char* type, const juce::NamedValueSet& properties)
    { properties.copyToXmlAttributes(*root.createNewChildElement(type)); };

    juce::NamedValueSet activeInputs;
    int n = 0;
    auto addInput = [&activeInputs, &n](const juce::String& name)
    { activeInputs.set("Input_" + juce::String(n++), name); };
    // Inputs not yet restored (their devices not listed yet) are still the player's choice.
    if (inputsPending)
    {
        for (const auto& name : storedActiveInputs)
            if (name.isNotEmpty())
                addInput(name);
    }
    else
    {
        for (const auto& row : inputs.rows)
            if (row.on)
                addInput(row.name);
        for (const auto& name : inputs.awayButOn)
            addInput(name);
    }
    add("MidiInputSelector_ActiveInputs", activeInputs);

    juce::NamedValueSet loopback;
    loopback.set("State", settings.isLoopbackOn());
    add("LoopBackState", loopback);

    juce::NamedValueSet humanizer;
    humanizer.set("NoteTiming", number(settings.get(Value::noteTiming)));
    humanizer.set("NoteVelo", number(settings.get(Value::noteVelo)));
    humanizer.set("CCTiming", number(settings.get(Value::ccTiming)));
    humanizer.set("CCValue", number(settings.get(Value::ccValue)));
    add("HumanizerSettings", humanizer);

    juce::NamedValueSet poly;
    poly.set("WaitTime", number(settings.get(Value::waitTime)));
    poly.set("MemoryResetTime", number(settings.get(Value::memoryResetTime)));
    add("PolySettings", poly);

    juce::NamedValueSet zoom;
    if (firstRun && !applied)
    {
        zoom.set("Zoom", number(firstRunZoomPixels / area.height));
        zoom.set("WindowSizeX", number(firstRunWidthPixels / area.width));
        zoom.set("WindowSizeY", number(firstRunHeightPixels / area.height));
    }
    else
    {
        zoom.set("Zoom", number(SettingsState::zoomFactorFromValue(settings.get(Value::zoom))));
        zoom.set("WindowSizeX", number(settings.getWindowWidthFraction()));
        zoom.set("WindowSizeY", number(settings.getWindowHeightFraction()));
    }
    add("ZoomSettings", zoom);

    juce::NamedValueSet quickLoad;
    for (int i = 0; i < slots.getNumSlots(); ++i)
        quickLoad.set("QLP_" + juce::String(i), slots.getPresetPath(i));
    add("QuickLoadPresets", quickLoad);

    juce::NamedValueSet remote;
    remote.set("CurrentPort", remotePort);
    add("SplitraRemote", remote);

    return root.toString();
}

juce::Result GlobalSettings::save()
{
    if (badFileToKeep && !keepBadFile())
        return juce::Result::fail("Could not keep \"" + settingsFile.getFullPathName() + "\" as \"" +
                                  getBadFileCopy().getFileName() + "\": it stays as it is.");

    const auto text = createText();
    const auto written = replaceFileContents(settingsFile, text.toRawUTF8(), text.getNumBytesAsUTF8());
    if (written.wasOk())
        lastWrittenText = text;
    else
        std::cout << written.getErrorMessage() << std::endl;
    return written;
}

bool GlobalSettings::keepBadFile()
{
    // A rename, not a copy: the file may be huge.
    const auto copy = getBadFileCopy();
    if (!settingsFile.existsAsFile() ||
        std::rename(settingsFile.getFullPathName().toRawUTF8(), copy.getFullPathName().toRawUTF8()) == 0)
    {
        badFileToKeep = false;
        return true;
    }
    return false;
}

void GlobalSettings::scheduleAutosave()
{
    // Not restarted by later changes: a stream of them (a slider dragged, a window resized) is
    // still written within the delay of the first.
    if (!isTimerRunning(autosaveTimer))
        startTimer(autosaveTimer, autosaveDelayMs);
}

void GlobalSettings::timerCallback(int timerId)
{
    if (timerId == inputRetryTimer)
    {
        applyStoredInputs();
        return;
    }
    stopTimer(autosaveTimer);
    if (createText() != lastWrittenText)
        save();
}
