/*
 * Holds the names and plug-ins itself and keeps voices, splits, poly range and ports in the
 * routing model, so there is no second copy to fall out of step with what the engine reads. A
 * setter checks its arguments, writes the change through and then tells the listeners; most return
 * silently when nothing would change. Presets and resets go through these same setters, so views
 * and engine follow them like single edits. Plug-ins are owned here, while the chains hold plain
 * pointers that must be withdrawn before a plug-in dies.
 */
#include "model/Arrangement.h"

#include "engine/RepeaterProcessor.h"

namespace
{
constexpr int maxPort = 32;
}

Arrangement::Arrangement(DelayedMidiMessageTimer& delayQueue)
    : queue(delayQueue)
{
    // A fresh arrangement shows this text in every row; resetMatrix replaces it with an empty
    // name.
    names.fill("Name");
}

Arrangement::~Arrangement()
{
    // Out of the engine's chains before they go.
    for (int r = 0; r < numRows; ++r)
        for (int s = 0; s < numSlots; ++s)
            chains.replace(r, s, nullptr);
}

juce::Array<int> Arrangement::getRowsWithActiveVoices() const
{
    juce::Array<int> result;
    const int n = getNumVoices();
    for (int r = 0; r < numRows; ++r)
        for (int v = 0; v < n && v < numVoices; ++v)
            if (isRouted(r, v))
            {
                // One match is enough, so the row is listed once however many of its voices are
                // on. With a count of 3, voice indices 0 to 2 are looked at.
                result.add(r);
                break;
            }
    return result;
}

juce::Array<int> Arrangement::getRowsWithInactiveVoices() const
{
    juce::Array<int> result;
    // Starts at the first voice index beyond the count: with a count of 3, indices 3 to 7. A row
    // with voices on both sides of the count appears in both lists.
    for (int r = 0; r < numRows; ++r)
        for (int v = juce::jmax(0, getNumVoices()); v < numVoices; ++v)
            if (isRouted(r, v))
            {
                result.add(r);
                break;
            }
    return result;
}

juce::String Arrangement::getName(int row) const
{
    return isRow(row) ? names[(size_t)row] : juce::String();
}

PluginProcessor* Arrangement::getPlugin(int row, int slot) const
{
    return isSlot(row, slot) ? plugins[(size_t)row][(size_t)slot].get() : nullptr;
}

void Arrangement::setNumVoices(int n)
{
    // There is no early return for an unchanged count: listeners act on every call, and
    // resetMatrix relies on that to have sounding notes released even when the count is already 1.
    const int count = juce::jlimit(0, numVoices, n);
    routing.setNumVoices(count);
    listeners.call([count](Listener& l) { l.voicesChanged(count); });
    announceChange();
}

void Arrangement::setRouted(int row, int voiceIndex, bool on)
{
    // The split columns are routed through the same call as the voices, under their own voice
    // indices. Only the routing listeners are told here; arrangementChanged is left to the caller,
    // so a bulk load does not raise it for every point.
    if (!isRow(row) || voiceIndex < lowVoiceIndex || voiceIndex > melVoiceIndex ||
        isRouted(row, voiceIndex) == on)
        return;
    routing.setRouted(row, voiceIndex, on);
    listeners.call([row, voiceIndex](Listener& l) { l.routingChanged(row, voiceIndex); });
}

void Arrangement::setSplitActive(int column, bool on)
{
    // Any column other than lowColumn is treated as Mel.
    const bool isLow = column == lowColumn;
    if ((isLow ? isLowerSplitActive() : isUpperSplitActive()) == on)
        return;
    if (isLow)
        routing.setLowerSplitActive(on);
    else
        routing.setUpperSplitActive(on);
    listeners.call([column](Listener& l) { l.splitSwitched(column); });
    announceChange();
}

void Arrangement::setLowerSplitActive(bool on)
{
    setSplitActive(lowColumn, on);
}

void Arrangement::setUpperSplitActive(bool on)
{
    setSplitActive(melColumn, on);
}

void Arrangement::setPolyRange(int start, int end)
{
    if (getPolyRange() == std::make_pair(start, end))
        return;
    routing.setPolyRange(start, end);
    listeners.call([](Listener& l) { l.polyRangeChanged(); });
}

void Arrangement::setPort(int row, int port)
{
    // Brought to 0 before the comparison, so asking for port 40 on a row that has none counts as
    // no change and announces nothing.
    if (port < 1 || port > maxPort)
        port = 0;
    if (!isRow(row) || getPort(row) == port)
        return;
    routing.setPort(row, port);
    listeners.call([row](Listener& l) { l.portChanged(row); });
}

void Arrangement::setName(int row, const juce::String& name)
{
    if (!isRow(row) || names[(size_t)row] == name)
        return;
    names[(size_t)row] = name;
    listeners.call([row](Listener& l) { l.nameChanged(row); });
}

void Arrangement::setPlugin(int row, int slot, std::unique_ptr<PluginProcessor> plugin)
{
    if (!isSlot(row, slot))
        return;
    jassert(plugin == nullptr || plugin->rowIndex == row);

    auto& place = plugins[(size_t)row][(size_t)slot];
    // Emptying an empty slot is not announced. Putting in a plug-in always is, even one of the
    // same type.
    if (plugin == nullptr && place == nullptr)
        return;

    // Set before the chain runs it: the engine's threads call it.
    if (plugin != nullptr)
        plugin->onSend = [this](juce::MidiMessage& message, int target)
        { chains.sendFromPlugin(message, target); };

    // replace() returns once no engine thread runs the old plug-in; it is destroyed only after
    // the listeners have let go of it, outside the chain's lock (its destructor may take the
    // queue's lock and send its last note-offs).
    chains.replace(row, slot, plugin.get());
    // The slot already holds the new plug-in when the listeners are called, so getPlugin gives
    // them the new one while the old one is still alive for them to detach from.
    auto previous = std::exchange(place, std::move(plugin));
    listeners.call([row, slot](Listener& l) { l.pluginChanged(row, slot); });
    previous.reset();
}

PluginProcessor* Arrangement::addPlugin(int row, int slot, const juce::String& typeName)
{
    if (!isSlot(row, slot))
        return nullptr;
    // The tempo is read before the new plug-in is in its slot, so it comes from the Repeaters
    // already there, including one that this call is about to replace.
    auto plugin = PluginProcessor::create(typeName, row, getTempoForNewRepeater(), queue);
    if (plugin == nullptr)
        return nullptr;
    // Taken before the move empties the pointer. The slot owns the plug-in, so the returned
    // pointer is valid only until the slot is changed again.
    auto* added = plugin.get();
    setPlugin(row, slot, std::move(plugin));
    return added;
}

void Arrangement::setTempoOfAllRepeaters(int tempo)
{
    for (auto& row : plugins)
        for (auto& plugin : row)
            if (plugin != nullptr && plugin->typeName == PluginProcessor::repeaterType)
                static_cast<RepeaterProcessor&>(*plugin).setTempoText(juce::String(tempo));
}

int Arrangement::getTempoForNewRepeater() const
{
    for (auto& row : plugins)
        for (auto& plugin : row)
            if (plugin != nullptr && plugin->typeName == PluginProcessor::repeaterType)
            {
                const auto& text = static_cast<const RepeaterProcessor&>(*plugin).getTempoText();
                // The first Repeater decides alone: if its text is empty the result is 120, even
                // when a later one shows a tempo.
                return text.isEmpty() ? defaultTempo : text.getIntValue();
            }
    return defaultTempo;
}

void Arrangement::resetMatrix()
{
    // First the voice-count reset, which makes the engine release every sounding note through
    // the routing as it still is; cleared first, the note-offs would find no rows.
    setNumVoices(1);

    for (int r = 0; r < numRows; ++r)
        for (int v = lowVoiceIndex; v <= melVoiceIndex; ++v)
            setRouted(r, v, false);

    for (int r = 0; r < numRows; ++r)
    {
        // Row 0 gets port 1 and row 31 gets port 32.
        setPort(r, r + 1);
        for (int s = 0; s < numSlots; ++s)
            removePlugin(r, s);
        setName(r, {});
    }

    setLowerSplitActive(false);
    setUpperSplitActive(false);
}

void Arrangement::announceChange()
{
    listeners.call([](Listener& l) { l.arrangementChanged(); });
}

ArrangementState Arrangement::getState() const
{
    ArrangementState state;
    state.numActiveVoices = getNumVoices();
    state.lowerSplitActive = isLowerSplitActive();
    state.upperSplitActive = isUpperSplitActive();
    // Unpacks the pair into the two fields, start first.
    std::tie(state.polyRangeStart, state.polyRangeEnd) = getPolyRange();

    for (int r = 0; r < numRows; ++r)
    {
        auto& row = state.rows[(size_t)r];
        for (int v = 0; v < numVoices; ++v)
            row.voices[(size_t)v] = isRouted(r, v);
        row.low = isRouted(r, lowVoiceIndex);
        row.mel = isRouted(r, melVoiceIndex);
        row.port = getPort(r);
        row.name = getName(r);
        // Empty slots are left as the state's defaults, which loadState turns back into empty
        // slots.
        for (int s = 0; s < numSlots; ++s)
            if (auto* plugin = getPlugin(r, s))
                row.slots[(size_t)s] = {plugin->typeName, plugin->getParams()};
    }
    return state;
}

void Arrangement::loadState(const ArrangementState& state)
{
    // Starting from the empty arrangement means that only the points, names and plug-ins in the
    // state need setting, and nothing of the previous arrangement remains. It also releases
    // sounding notes before the routing changes.
    resetMatrix();

    setPolyRange(state.polyRangeStart, state.polyRangeEnd);
    setNumVoices(state.numActiveVoices);
    setLowerSplitActive(state.lowerSplitActive);
    setUpperSplitActive(state.upperSplitActive);

    for (int r = 0; r < numRows; ++r)
    {
        const auto& row = state.rows[(size_t)r];
        for (int v = 0; v < numVoices; ++v)
            setRouted(r, v, row.voices[(size_t)v]);
        setRouted(r, lowVoiceIndex, row.low);
        setRouted(r, melVoiceIndex, row.mel);
    }

    for (int r = 0; r < numRows; ++r)
    {
        setPort(r, state.rows[(size_t)r].port);
        setName(r, state.rows[(size_t)r].name);
    }

    // Installed before taking its parameters: a Trigger sends as it takes them.
    for (int r = 0; r < numRows; ++r)
        for (int s = 0; s < numSlots; ++s)
        {
            const auto& slot = state.rows[(size_t)r].slots[(size_t)s];
            // Null for an empty or unknown type. The slot was emptied by the reset, so it simply
            // stays empty and its parameters are dropped.
            if (auto* plugin = addPlugin(r, s, slot.type))
                plugin->setParams(slot.params);
        }
}
