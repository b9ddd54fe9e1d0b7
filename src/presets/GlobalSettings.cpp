#include "presets/GlobalSettings.h"

#include "engine/ExternalText.h"
#include "presets/PresetFile.h"
#include "presets/PresetFolders.h"
#include "presets/SafeFileWriter.h"
#include "presets/XmlAttributes.h"

#include <climits>
#include <cstdio>
#include <iostream>
#include <limits>
#include <vector>

namespace
{
using Value = SettingsState::Value;

// The first run's zoom and window, in pixels of the user area: the window opens at its minimum
// size, 960 x 568, whatever the screen (the odd digits survive the rounding to single precision).
constexpr double firstRunZoomPixels = 35.56;
constexpr double firstRunWidthPixels = 960.00006;
constexpr double firstRunHeightPixels = 568.96;
constexpr const char* remotePort = "45454";
// More connections than any patchbay makes to 33 ports, and longer names than JACK allows
// ("client:port" of at most 320 bytes): what is past them is not read.
constexpr int maxJackConnections = 1024;
constexpr int maxJackPortNameBytes = 320;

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

// The values of prefix + "0", prefix + "1" and on, for as many indices as the element has
// attributes (at most limit), a missing one empty: what looking each name up would give, in one
// pass over the attributes instead of one per name.
juce::StringArray numberedValues(const juce::XmlElement* child, const juce::String& prefix, int limit)
{
    if (child == nullptr)
        return {};
    const auto attributes = attributesOf(*child);
    const int count = juce::jmin((int)attributes.size(), limit);
    juce::StringArray values;
    values.ensureStorageAllocated(count);
    for (int i = 0; i < count; ++i)
        values.add({});
    std::vector<bool> found((size_t)count);
    for (const auto& [name, value] : attributes)
    {
        if (!name.startsWith(prefix))
            continue;
        // Only the name looked up: the index as written, without sign or leading zeros.
        const auto digits = name.substring(prefix.length());
        if (digits.isEmpty() || digits.length() > 9 || !digits.containsOnly("0123456789") ||
            (digits.length() > 1 && digits[0] == '0'))
            continue;
        const int index = digits.getIntValue();
        if (index < count && !found[(size_t)index])
        {
            values.set(index, value);
            found[(size_t)index] = true;
        }
    }
    return values;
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
        createPrivateFolder(settingsFile.getParentDirectory());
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
    storedActiveInputs = numberedValues(activeInputs, "Input_", std::numeric_limits<int>::max());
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

    const auto paths = numberedValues(root->getChildByName("QuickLoadPresets"), "QLP_", slots.getNumSlots());
    for (int i = 0; i < paths.size(); ++i)
        if (namesPresetFile(paths[i]))
            slots.setPresetPath(i, juce::File(paths[i]));

    std::vector<SettingsState::JackConnection> connections;
    const auto* jack = root->getChildByName("JackConnections");
    if (jack != nullptr)
    {
        for (const auto* c : jack->getChildWithTagNameIterator("Connection"))
        {
            const auto port = c->getStringAttribute("Port");
            const auto other = c->getStringAttribute("To");
            if ((int)connections.size() == maxJackConnections)
                break;
            if (port.isNotEmpty() && other.containsChar(':') &&
                port.getNumBytesAsUTF8() <= maxJackPortNameBytes &&
                other.getNumBytesAsUTF8() <= maxJackPortNameBytes)
                connections.push_back({port.toStdString(), other.toStdString()});
        }
    }
    settings.setJackConnections(std::move(connections),
                                jack == nullptr || jack->getBoolAttribute("Remember", true));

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

    auto* jack = root.createNewChildElement("JackConnections");
    jack->setAttribute("Remember", settings.isRememberingJackConnections() ? 1 : 0);
    for (const auto& connection : settings.getJackConnections())
    {
        auto* c = jack->createNewChildElement("Connection");
        c->setAttribute("Port", ExternalText::decodeForDisplay(connection.port));
        c->setAttribute("To", ExternalText::decodeForDisplay(connection.other));
    }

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
