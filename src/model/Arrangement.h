#pragma once

#include "engine/DelayedMidiMessageTimer.h"
#include "engine/Listeners.h"
#include "engine/PluginChains.h"
#include "engine/PluginProcessor.h"
#include "engine/RoutingModel.h"
#include "model/ArrangementState.h"

#include <juce_core/juce_core.h>

#include <array>
#include <memory>

/** The arrangement: the number of voices, the Low and Mel switches, the poly range, which voice
    (and which split column) feeds which of the 32 rows, and each row's port, instrument name and
    three plug-in slots with their parameters. It lives without a window: the matrix editor, the
    keyboard, presets, quick-load, the settings file, remote control and the engine host all read
    it and change it through these operations.

    Changes are made on the message thread and announced to every listener. The engine never reads
    this object: every change is written through at once to the routing model and the plug-in
    chains, which the engine reads lock-free from its own threads. */
class Arrangement
{
public:
    static constexpr int numRows = RoutingModel::numRows;
    static constexpr int numVoices = RoutingModel::numVoices;
    static constexpr int numSlots = PluginChains::numSlots;
    static constexpr int lowVoiceIndex = RoutingModel::lowVoiceIndex;
    static constexpr int melVoiceIndex = RoutingModel::melVoiceIndex;
    static constexpr int lowColumn = RoutingModel::lowColumn;
    static constexpr int melColumn = RoutingModel::melColumn;
    static constexpr int defaultTempo = 120;

    /** Every notification comes on the message thread, after the change is made. A listener may
        add or remove listeners, itself included, while it is being told. */
    struct Listener
    {
        virtual ~Listener() = default;
        /** After every setNumVoices, also when the count stayed the same. */
        virtual void voicesChanged(int /*numVoices*/) {}
        virtual void routingChanged(int /*row*/, int /*voiceIndex*/) {}
        /** The Low (column 0) or Mel (column 1) split was switched on or off. */
        virtual void splitSwitched(int /*column*/) {}
        virtual void polyRangeChanged() {}
        virtual void portChanged(int /*row*/) {}
        virtual void nameChanged(int /*row*/) {}
        /** A slot got another plug-in or none. The one it held (if any) is destroyed right after
            this call: a view showing it lets go of it here. */
        virtual void pluginChanged(int /*row*/, int /*slot*/) {}
        /** A change worth telling the world (the remote client's voices, poly range and splits):
            after a voice count or a split switch, and whenever a view reports that the user made
            a change (announceChange). */
        virtual void arrangementChanged() {}
    };

    /** Repeaters and Triggers made here time their messages on this queue. */
    explicit Arrangement(DelayedMidiMessageTimer& queue = DelayedMidiMessageTimer::getInstance());
    ~Arrangement();

    void addListener(Listener* listener) { listeners.add(listener); }
    void removeListener(Listener* listener) { listeners.remove(listener); }

    /** What the engine reads. */
    RoutingModel& getRoutingModel() noexcept { return routing; }
    PluginChains& getPluginChains() noexcept { return chains; }

    // Queries
    int getNumVoices() const { return routing.getNumVoices(); }
    VoiceOutputs getOutputsForVoice(int voiceIndex) const { return routing.getOutputsForVoice(voiceIndex); }
    /** Rows whose button in split column 0 (Low) or 1 (Mel) is on, ascending. */
    RowList getActiveRows(int column) const { return routing.getActiveRows(column); }
    bool isRouted(int row, int voiceIndex) const { return routing.isRouted(row, voiceIndex); }
    bool isLowerSplitActive() const { return routing.isLowerSplitActive(); }
    bool isUpperSplitActive() const { return routing.isUpperSplitActive(); }
    std::pair<int, int> getPolyRange() const { return routing.getPolyRange(); }
    /** The split column the engine sends a note to in the present voice count's mode, or
        RoutingModel::noSplit for the voices. */
    int getSplitColumnForNote(int note) const
    {
        return routing.getSplitColumnForNote(note, getNumVoices() == 1);
    }
    /** Rows with a voice on below the active count, each once, ascending. */
    juce::Array<int> getRowsWithActiveVoices() const;
    /** Rows with a voice on at or above the active count. */
    juce::Array<int> getRowsWithInactiveVoices() const;
    /** 1 to 32; 0 when none is chosen. */
    int getPort(int row) const { return routing.getPort(row); }
    juce::String getName(int row) const;
    /** The plug-in in a slot, or null. */
    PluginProcessor* getPlugin(int row, int slot) const;

    // Changes (message thread)
    /** 0 to 8 (more counts as 8, less as 0); the engine switches its allocator after it. */
    void setNumVoices(int n);
    void setRouted(int row, int voiceIndex, bool on);
    void setLowerSplitActive(bool on);
    void setUpperSplitActive(bool on);
    /** Stores both notes as they come; editors keep start not above end. */
    void setPolyRange(int start, int end);
    /** 1 to 32; anything else leaves the row without a port. */
    void setPort(int row, int port);
    void setName(int row, const juce::String& name);

    /** Installs a plug-in made for this row (or none) in a slot; the one it replaces is destroyed
        once no engine thread is inside it. */
    void setPlugin(int row, int slot, std::unique_ptr<PluginProcessor> plugin);
    /** Installs a new plug-in of a type ("Transpose", "Repeater", "OnLoad") and returns it; a
        Repeater starts at the shared tempo. Null, and the slot unchanged, for another type. */
    PluginProcessor* addPlugin(int row, int slot, const juce::String& typeName);
    void removePlugin(int row, int slot) { setPlugin(row, slot, nullptr); }

    /** The tempo every Repeater shows after one of them had a tempo typed. */
    void setTempoOfAllRepeaters(int tempo);
    /** The first Repeater's tempo (row by row, slot by slot); 120 without one or when its tempo
        is empty. */
    int getTempoForNewRepeater() const;

    /** The empty arrangement ("New", and before every preset load): the notes that sound are
        released through the routing as it is, then every voice and split button goes off, row r
        plays on port r + 1 with no plug-ins and an empty name, one voice, both splits off. The
        poly range stays. */
    void resetMatrix();

    /** Tells the listeners' arrangementChanged: a view calls it when the user has made a change
        (a routing point clicked, the poly range dragged, a plug-in edited). */
    void announceChange();

    ArrangementState getState() const;
    /** resetMatrix, then every value of the state, in the order a preset is read: poly range,
        voices, splits, routing, ports and names, then the plug-ins (a Trigger among them sends its
        messages). A slot whose type is unknown stays empty. */
    void loadState(const ArrangementState& state);

private:
    static bool isRow(int row) { return row >= 0 && row < numRows; }
    static bool isSlot(int row, int slot) { return isRow(row) && slot >= 0 && slot < numSlots; }
    void setSplitActive(int column, bool on);

    DelayedMidiMessageTimer& queue;
    RoutingModel routing;
    PluginChains chains;
    std::array<juce::String, numRows> names;
    std::array<std::array<std::unique_ptr<PluginProcessor>, numSlots>, numRows> plugins;
    Listeners<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE(Arrangement)
};
