/*
 * Builds the models, the engine and its inputs, then joins them through callbacks and listener
 * calls. Changes to the models arrive in the listener overrides, which pass them on to the
 * processor, the input manager or the JACK client. The constructor body registers this object and
 * sets the callbacks once every member exists; the destructor unregisters it before the members
 * go. Both JACK methods rebuild their whole result from the current models, so they can be called
 * at any time and do nothing without a JACK client.
 */
#include "model/ApplicationState.h"

#include "presets/PresetFile.h"
#include "presets/PresetFolders.h"

namespace
{
DelayedMidiMessageTimer& queueFrom(const MidiProcessor::Options& options)
{
    return options.queue != nullptr ? *options.queue : DelayedMidiMessageTimer::getInstance();
}
} // namespace

ApplicationState::ApplicationState()
    : ApplicationState(Options())
{
}

// The members are built in the order the header declares them, which matters here: the processor
// takes references into the arrangement, and the input manager asks the finished processor for its
// JACK client.
ApplicationState::ApplicationState(Options options)
    : arrangement(queueFrom(options.engine))
    , processor(MidiProcessor::Models{arrangement.getRoutingModel(), engineSettings,
                                      controls.getEngineSwitches(), liveInput, arrangement.getPluginChains()},
                options.engine)
    , inputManager(
          inputSelection,
          [this](const juce::MidiMessage& message, juce::uint64 input)
          { processor.processInputMessage(message, input); },
          options.inputs, processor.getJackClient())
    , quickLoad(
          liveInput,
          [this](const juce::File& file)
          {
              juce::String info;
              // A failed load returns before the reset, so the engine is reset only once a preset
              // has been loaded.
              if (PresetFile::load(arrangement, file, info).failed())
                  return false;
              processor.resetEngine();
              return true;
          },
          PresetFolders::factoryPresets())
{
    arrangement.addListener(this);
    controls.addListener(this);
    settings.addListener(this);

    inputManager.onInputDevicesChanged = [this]
    {
        // The selection learns the new device names first, because updateInputs comes last and
        // works on the refreshed list.
        inputSelection.refresh(inputManager.getKnownInputNames());
        settings.announceInputListChanged();
        // Devices that stay are opened again as they were, as if chosen anew.
        inputManager.updateInputs();
    };
    inputSelection.onRowSwitchedOff = [this](int) { settings.announceInputListChanged(); };
    inputManager.onInputClosed = [this](juce::uint64 input) { processor.releaseInput(input); };

    processor.onQuickLoadRequest = [this](int slot) { quickLoad.requestLoad(slot); };
    processor.loadWaitingQuickLoad = [this] { return quickLoad.loadWaiting(); };
    quickLoad.addSlotListener(this);
    // The listener calls report only later changes, so the starting names and latency are sent
    // once here.
    describePortsToJack();
    reportLatencyToJack();
    if (auto* jack = processor.getJackClient())
        jackConnections = std::make_unique<JackConnectionMemory>(settings, *jack);
}

ApplicationState::~ApplicationState()
{
    // It keeps references to the settings and the JACK client, so it goes while both still exist.
    jackConnections.reset();
    quickLoad.removeSlotListener(this);
    settings.removeListener(this);
    controls.removeListener(this);
    arrangement.removeListener(this);
}

void ApplicationState::voicesChanged(int numVoices)
{
    // Only a count of exactly 1 gives mode 0; a count of 0 gives mode 1, like 2 to 8.
    processor.setAllocatorMode(numVoices != 1 ? 1 : 0);
    reportLatencyToJack();
}

void ApplicationState::powerSwitched(bool on)
{
    if (!on)
        processor.resetEngine();
}

void ApplicationState::bypassSwitched(bool)
{
    processor.resetEngine();
}

void ApplicationState::loopbackSwitched(bool on)
{
    processor.setLoopbackEnabled(on);
}

void ApplicationState::inputsChanged()
{
    inputManager.updateInputs();
}

void ApplicationState::slotMarksChanged(int)
{
    // Whichever slot changed, the flag is worked out afresh: a negative waiting slot means that
    // none waits.
    processor.setQuickLoadWaiting(quickLoad.getWaitingSlot() >= 0);
}

void ApplicationState::portChanged(int)
{
    describePortsToJack();
}

void ApplicationState::nameChanged(int)
{
    describePortsToJack();
}

void ApplicationState::settingChanged(SettingsState::Value value)
{
    if (value == SettingsState::Value::waitTime)
        reportLatencyToJack();
}

void ApplicationState::describePortsToJack()
{
    auto* jack = processor.getJackClient();
    if (jack == nullptr)
        return;
    // Indexed by port minus one, since several rows may share a port. Rows named "Violins" and
    // "Flutes", both on port 3, give entry 2 the text "Violins, Flutes"; a repeated name is listed
    // once, and a port without names gets an empty string.
    std::array<juce::StringArray, JackClient::numPorts> instruments;
    for (int row = 0; row < RoutingModel::numRows; ++row)
    {
        const int port = arrangement.getPort(row);
        const auto name = arrangement.getName(row).trim();
        // "Name" is what an untouched row is called: it names no instrument.
        if (port >= 1 && port <= JackClient::numPorts && name.isNotEmpty() && name != "Name")
            instruments[(size_t)port - 1].addIfNotAlreadyThere(name);
    }
    std::array<std::string, JackClient::numPorts> names;
    for (size_t p = 0; p < names.size(); ++p)
        names[p] = instruments[p].joinIntoString(", ").toStdString();
    jack->setPrettyNames(names);
}

void ApplicationState::reportLatencyToJack()
{
    auto* jack = processor.getJackClient();
    if (jack == nullptr)
        return;
    // In poly mode a note waits for the Analysis Time before it is placed; in mono it leaves at once.
    const bool poly = arrangement.getNumVoices() != 1;
    // Milliseconds to whole microseconds, the rest cut off: 12.5 becomes 12500.
    const auto waitTime = std::chrono::microseconds((std::int64_t)(engineSettings.getWaitTime() * 1000.0));
    jack->setAddedLatency(std::chrono::microseconds(0), poly ? waitTime : std::chrono::microseconds(0));
}
