/*
 * Builds the messages for the client as value trees, each starting from the message helper, which
 * sets the type and the ActionID. The slot and matrix functions then copy values out of the model,
 * and power, bypass and page take theirs as an argument. Nothing is kept between calls, so a tree
 * does not follow later changes and has to be built again.
 */
#include "remote/RemoteTrees.h"

#include "model/Arrangement.h"
#include "presets/QuickLoadSlots.h"

namespace
{
// ActionID is set first, and properties keep the order in which they were added, so it leads in
// each message.
juce::ValueTree message(const char* type, const char* action)
{
    juce::ValueTree tree(type);
    tree.setProperty("ActionID", action, nullptr);
    return tree;
}

juce::ValueTree stateTree(const char* type, const char* action, bool on)
{
    auto tree = message(type, action);
    tree.setProperty("state", on, nullptr);
    return tree;
}
} // namespace

juce::ValueTree RemoteTrees::getPerformSyncTree(const QuickLoadSlots& slots)
{
    auto tree = message("PerformSyncTree", "SyncPerform");
    for (int slot = 0; slot < slots.getNumSlots(); ++slot)
    {
        // The slot number is part of the child's type, QLP_0_Tree for the first. Each slot gets a
        // child, whether or not it is loaded.
        juce::ValueTree child("QLP_" + juce::String(slot) + "_Tree");
        child.setProperty("Name", slots.getDisplayName(slot), nullptr);
        child.setProperty("Inst", slots.getInstrumentSummary(slot), nullptr);
        child.setProperty("Desc", slots.getVoiceSummary(slot), nullptr);
        tree.appendChild(child, nullptr);
    }
    return tree;
}

juce::ValueTree RemoteTrees::getSelectionSyncTree(const QuickLoadSlots& slots)
{
    int selected = -1;
    int waiting = -1;
    // The loop runs to the end without stopping: with slots 2 and 5 loaded, selected ends as 5.
    // Waiting is tracked apart, so one slot can be reported as both.
    for (int slot = 0; slot < slots.getNumSlots(); ++slot)
    {
        if (slots.isWaiting(slot))
            waiting = slot;
        if (slots.isLoaded(slot))
            selected = slot;
    }
    auto tree = message("PerformSelectionTreeHost", "PerformSelectionHost");
    tree.setProperty("selectedIndex", selected, nullptr);
    tree.setProperty("waitingIndex", waiting, nullptr);
    return tree;
}

juce::ValueTree RemoteTrees::getMatrixSyncTree(const Arrangement& arrangement)
{
    auto tree = message("SplitraMatrixTree", "SyncVoicesAndPolyRange");
    const auto [start, end] = arrangement.getPolyRange();
    tree.setProperty("NumVoices", arrangement.getNumVoices(), nullptr);
    tree.setProperty("PolyRangeStart", start, nullptr);
    tree.setProperty("PolyRangeEnd", end, nullptr);
    tree.setProperty("MelButtonState", arrangement.isUpperSplitActive(), nullptr);
    tree.setProperty("LowButtonState", arrangement.isLowerSplitActive(), nullptr);
    return tree;
}

juce::ValueTree RemoteTrees::getPowerTree(bool on)
{
    return stateTree("PowerTree", "PowerSyncFromHost", on);
}

juce::ValueTree RemoteTrees::getBypassTree(bool on)
{
    return stateTree("BypassTree", "BypassSyncFromHost", on);
}

juce::ValueTree RemoteTrees::getVisiblePageTree(int page)
{
    auto tree = message("SyncVisiblePageTree", "SyncVisiblePage");
    tree.setProperty("VisiblePage", page, nullptr);
    return tree;
}
