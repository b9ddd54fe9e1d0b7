#pragma once

#include <juce_data_structures/juce_data_structures.h>

class Arrangement;
class QuickLoadSlots;

/** The messages the program sends to the remote client, built from the state at the moment of the
    call; the properties in the order the client expects. */
namespace RemoteTrees
{
/** "SyncPerform": one child per quick-load slot with its name and summaries. */
juce::ValueTree getPerformSyncTree(const QuickLoadSlots& slots);
/** "PerformSelectionHost": the loaded and the waiting slot, -1 for none (the highest index wins). */
juce::ValueTree getSelectionSyncTree(const QuickLoadSlots& slots);
/** "SyncVoicesAndPolyRange": voices, poly range and the Mel and Low switches. */
juce::ValueTree getMatrixSyncTree(const Arrangement& arrangement);
juce::ValueTree getPowerTree(bool on);
juce::ValueTree getBypassTree(bool on);
juce::ValueTree getVisiblePageTree(int page);
} // namespace RemoteTrees
