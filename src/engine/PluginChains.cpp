#include "engine/PluginChains.h"

#include "engine/DelayedMidiMessageTimer.h"
#include "engine/MidiRules.h"

#include <thread>

namespace
{
// A timed message's target: the row in the low bits, the plug-in's id above them.
constexpr int rowBits = 5;
constexpr juce::uint32 maxId = (1u << (31 - rowBits)) - 1;

int packTarget(int row, juce::uint32 id)
{
    return row | (int)(id << rowBits);
}
} // namespace

void ChainPlugin::schedule(const juce::MidiMessage& message, int delay)
{
    if (chain != nullptr)
        chain->schedule(*this, message, delay);
}

bool PluginChains::Record::sameWayAs(const Record& other) const
{
    if (channel != other.channel || numStages != other.numStages || passed != other.passed ||
        outChannel != other.outChannel || outNote != other.outNote)
        return false;
    for (int i = 0; i < numStages; ++i)
        if (stages[(size_t)i].id != other.stages[(size_t)i].id ||
            stages[(size_t)i].channel != other.stages[(size_t)i].channel ||
            stages[(size_t)i].note != other.stages[(size_t)i].note)
            return false;
    return true;
}

PluginChains::PluginChains()
    : ledger(std::make_unique<std::array<KeyRecords, numRows * 128>>())
{
}

PluginChains::~PluginChains()
{
    detachFromQueue();
}

void PluginChains::detachFromQueue()
{
    if (queue != nullptr)
        queue->removeCallback(ownerId);
    queue = nullptr;
}

bool PluginChains::process(int row, juce::MidiMessage& message)
{
    if (row < 0 || row >= numRows)
        return true;

    if (MidiRules::isController(message, MidiRules::allNotesOffController))
        return true;

    if (MidiRules::isNoteOn(message))
        return runNoteOn(row, message);
    if (MidiRules::isNoteOff(message))
        return answerNoteOff(row, message);

    auto& r = rows[(size_t)row];
    const Pass pass(r);
    return runAsItIs(r, message);
}

bool PluginChains::runAsItIs(Row& r, juce::MidiMessage& message)
{
    for (auto& slot : r.slots)
        if (auto* plugin = slot.load(std::memory_order_acquire);
            plugin != nullptr && !plugin->processMessage(message))
            return false;
    return true;
}

bool PluginChains::runNoteOn(int row, juce::MidiMessage& message)
{
    auto& r = rows[(size_t)row];
    const Pass pass(r);
    const int key = message.getNoteNumber();

    Record record;
    record.count = 1;
    record.channel = (juce::uint8)message.getChannel();
    for (auto& slot : r.slots)
    {
        auto* plugin = slot.load(std::memory_order_acquire);
        if (plugin == nullptr)
            continue;
        record.stages[record.numStages++] = {plugin->chainId, (juce::uint8)message.getChannel(),
                                             (juce::uint8)message.getNoteNumber()};
        if (!plugin->processMessage(message))
        {
            remember(row, key, record);
            return false;
        }
    }
    record.passed = true;
    record.outChannel = (juce::uint8)message.getChannel();
    record.outNote = (juce::uint8)message.getNoteNumber();
    remember(row, key, record);
    return true;
}

bool PluginChains::answerNoteOff(int row, juce::MidiMessage& message)
{
    auto& r = rows[(size_t)row];
    const Pass pass(r);

    // No note-on of this key is sounding from here: nothing is owed a note-off, nothing is ended.
    Record record;
    if (!take(row, message.getChannel(), message.getNoteNumber(), record))
        return false;

    for (int i = 0; i < record.numStages; ++i)
    {
        const auto& stage = record.stages[(size_t)i];
        if (auto* plugin = findInRow(r, stage.id))
        {
            juce::MidiMessage owed(message);
            owed.setChannel(stage.channel);
            owed.setNoteNumber(stage.note);
            plugin->processMessage(owed);
        }
    }
    if (!record.passed)
        return false;
    message.setChannel(record.outChannel);
    message.setNoteNumber(record.outNote);
    return true;
}

ChainPlugin* PluginChains::findInRow(Row& r, juce::uint32 id) const
{
    for (auto& slot : r.slots)
        if (auto* plugin = slot.load(std::memory_order_acquire); plugin != nullptr && plugin->chainId == id)
            return plugin;
    return nullptr;
}

void PluginChains::remember(int row, int note, const Record& record)
{
    auto& records = (*ledger)[(size_t)(row * 128 + note)].records;
    int used = 0;
    while (used < recordsPerKey && records[(size_t)used].count > 0)
        ++used;

    if (used > 0)
    {
        auto& last = records[(size_t)(used - 1)];
        if (last.sameWayAs(record) && last.count < 255)
        {
            ++last.count;
            return;
        }
    }
    if (used < recordsPerKey)
        records[(size_t)used] = record;
}

bool PluginChains::take(int row, int channel, int note, Record& record)
{
    auto& records = (*ledger)[(size_t)(row * 128 + note)].records;
    for (int i = 0; i < recordsPerKey && records[(size_t)i].count > 0; ++i)
    {
        auto& found = records[(size_t)i];
        if (found.channel != channel)
            continue;

        record = found;
        if (--found.count == 0)
        {
            for (int j = i + 1; j < recordsPerKey; ++j)
                records[(size_t)(j - 1)] = records[(size_t)j];
            records[(size_t)(recordsPerKey - 1)] = {};
        }
        return true;
    }
    return false;
}

ChainPlugin* PluginChains::replace(int row, int slot, ChainPlugin* plugin)
{
    if (row < 0 || row >= numRows || slot < 0 || slot >= numSlots)
        return plugin;

    if (plugin != nullptr)
    {
        plugin->chain = this;
        plugin->chainRow = row;
        plugin->chainId = nextId;
        nextId = nextId >= maxId ? 1 : nextId + 1;

        // Once, before the first plug-in that times messages can queue any.
        if (auto* timing = plugin->getTimingQueue(); timing != nullptr && queue == nullptr)
        {
            timing->registerCallback(ownerId, [this](const juce::MidiMessage& message, int& target)
                                     { timedMessageDue(target, message); });
            queue = timing;
        }
        jassert(plugin->getTimingQueue() == nullptr || plugin->getTimingQueue() == queue);
    }

    auto& r = rows[(size_t)row];
    auto* previous = r.slots[(size_t)slot].exchange(plugin);
    // A thread inside the chain may still run the previous plug-in; one coming in from now on
    // finds the new one.
    while (r.active.load() != 0)
        std::this_thread::yield();
    return previous;
}

ChainPlugin* PluginChains::get(int row, int slot) const
{
    if (row < 0 || row >= numRows || slot < 0 || slot >= numSlots)
        return nullptr;
    return rows[(size_t)row].slots[(size_t)slot].load(std::memory_order_acquire);
}

void PluginChains::schedule(const ChainPlugin& plugin, const juce::MidiMessage& message, int delay)
{
    if (queue != nullptr)
        queue->addMessage(message, packTarget(plugin.chainRow, plugin.chainId), delay, ownerId);
}

void PluginChains::timedMessageDue(int target, const juce::MidiMessage& message)
{
    const int row = target & (numRows - 1);
    const auto id = (juce::uint32)target >> rowBits;
    auto& r = rows[(size_t)row];
    const Pass pass(r);
    if (auto* plugin = findInRow(r, id))
        plugin->timedMessageDue(message);
    else if (MidiRules::isNoteOff(message))
        sendFromPlugin(message, row);
}
