#pragma once

#include "engine/ChainPlugin.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>

class DelayedMidiMessageTimer;

/** The plug-in slots of the 32 rows as the engine runs them. The arrangement (message thread)
    owns the plug-ins and installs them here; the engine runs a row's chain on its own threads.

    A slot is an atomic pointer: installing a plug-in never makes an engine thread wait. replace()
    returns once no engine thread is inside the row's chain any more, so the caller can then
    destroy the plug-in it got back.

    The chain keeps a note ledger: per row and key (input channel and note), what each note-on
    passed (the plug-ins that saw it, with the note each was given) and what came out of it. The
    key's note-off is answered from that record, whatever the chain is now: it is given to the
    plug-ins of the record still in the chain, with the note each saw, and comes out as the note
    the note-on came out as, or not at all when the note-on was swallowed. A plug-in added since
    never sees it; one gone is answered for by the record.

    The plug-ins' timed messages are queued under one registration of the chain's, so creating or
    destroying a plug-in never takes the delay queue's lock. The ledger and the timed messages are
    used with the delay queue's lock held, as the engine runs every chain. */
class PluginChains
{
public:
    static constexpr int numRows = 32;
    static constexpr int numSlots = 3;

    PluginChains();
    ~PluginChains();

    /** Runs the row's plug-ins in slot order; false when one swallowed the message.
        Controller 123 passes every plug-in untouched. A note-off is answered from the ledger;
        one for a key that sounds nothing from this row goes nowhere. */
    bool process(int row, juce::MidiMessage& message);

    /** Installs a plug-in (or none) in a slot and returns the one it replaced, once no engine
        thread runs it any more. Message thread. */
    ChainPlugin* replace(int row, int slot, ChainPlugin* plugin);

    ChainPlugin* get(int row, int slot) const;

    /** A plug-in's own messages, sent straight to its row's port; set by the processor. */
    std::function<void(const juce::MidiMessage&, int row)> onPluginSend;

    /** Hands a plug-in's own message to onPluginSend, when it is set. */
    void sendFromPlugin(const juce::MidiMessage& message, int row) const
    {
        if (onPluginSend)
            onPluginSend(message, row);
    }

    /** Lets go of the delay queue before it goes: nothing timed comes back from then on. The
        processor calls it as it goes, with the queue's lock held. */
    void detachFromQueue();

    /** Queues a plug-in's timed message (see ChainPlugin::schedule). */
    void schedule(const ChainPlugin& plugin, const juce::MidiMessage& message, int delay);

private:
    /** One plug-in a note-on passed: which, and the channel and note it was given. */
    struct Stage
    {
        juce::uint32 id = 0;
        juce::uint8 channel = 0;
        juce::uint8 note = 0;
    };

    /** What the note-ons of one key on a row did; `count` of them alike. */
    struct Record
    {
        juce::uint8 count = 0;
        juce::uint8 channel = 0;
        juce::uint8 numStages = 0;
        bool passed = false;
        juce::uint8 outChannel = 0;
        juce::uint8 outNote = 0;
        std::array<Stage, numSlots> stages{};

        bool sameWayAs(const Record& other) const;
    };

    // Per row and note, the records of the note-ons still sounding, oldest first. A key struck
    // again the same way adds to its record; the same key held on one row in more ways than this
    // at once (other channels, other chains) is more than any playing brings, and not recorded.
    static constexpr int recordsPerKey = 8;
    struct KeyRecords
    {
        std::array<Record, recordsPerKey> records{};
    };

    struct Row
    {
        std::array<std::atomic<ChainPlugin*>, numSlots> slots{};
        // Engine threads inside the row's chain (passes nest: a plug-in's send may run another).
        std::atomic<int> active{0};
    };

    /** Marks an engine thread inside a row's chain for as long as it lives. */
    struct Pass
    {
        explicit Pass(Row& r)
            : row(r)
        {
            row.active.fetch_add(1);
        }
        ~Pass() { row.active.fetch_sub(1); }
        Row& row;
    };

    bool runNoteOn(int row, juce::MidiMessage& message);
    bool answerNoteOff(int row, juce::MidiMessage& message);
    bool runAsItIs(Row& row, juce::MidiMessage& message);
    ChainPlugin* findInRow(Row& row, juce::uint32 id) const;
    void remember(int row, int note, const Record& record);
    bool take(int row, int channel, int note, Record& record);
    void timedMessageDue(int target, const juce::MidiMessage& message);

    std::array<Row, numRows> rows;
    std::unique_ptr<std::array<KeyRecords, numRows * 128>> ledger;

    // Message thread: the id the next installed plug-in gets, and the queue the chain's timed
    // messages go through (registered once, with the first plug-in that times messages).
    juce::uint32 nextId = 1;
    DelayedMidiMessageTimer* queue = nullptr;
    juce::int64 ownerId = 0;
};
