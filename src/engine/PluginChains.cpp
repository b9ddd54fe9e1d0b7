/*
 * Guards a fixed table of plug-in pointers with one lock per row; a message runs through a row
 * under the same lock that replacing a pointer takes.
 */
#include "engine/PluginChains.h"

#include "engine/MidiRules.h"

bool PluginChains::process(int row, juce::MidiMessage& message)
{
    if (row < 0 || row >= numRows)
        return true;

    if (MidiRules::isController(message, MidiRules::allNotesOffController))
        return true;

    auto& r = rows[(size_t)row];
    const juce::ScopedLock sl(r.lock);
    for (auto* plugin : r.slots)
        if (plugin != nullptr && !plugin->processMessage(message))
            return false;

    return true;
}

ChainPlugin* PluginChains::replace(int row, int slot, ChainPlugin* plugin)
{
    // An invalid position hands the caller's own plug-in back, so a returned pointer is not
    // necessarily one that was installed before.
    if (row < 0 || row >= numRows || slot < 0 || slot >= numSlots)
        return plugin;

    auto& r = rows[(size_t)row];
    const juce::ScopedLock sl(r.lock);
    return std::exchange(r.slots[(size_t)slot], plugin);
}

ChainPlugin* PluginChains::get(int row, int slot) const
{
    if (row < 0 || row >= numRows || slot < 0 || slot >= numSlots)
        return nullptr;

    auto& r = rows[(size_t)row];
    const juce::ScopedLock sl(r.lock);
    return r.slots[(size_t)slot];
}
