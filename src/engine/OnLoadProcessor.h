#pragma once

#include "engine/DelayedMidiMessageTimer.h"
#include "engine/PluginProcessor.h"

#include <array>
#include <optional>

/** The Trigger: up to eight fixed notes or controller messages sent to the row's port each time its
    parameters are taken over (a preset with it loads). It leaves passing messages alone.

    Its rows change and it triggers on the message thread; the note-off that ends each of its notes
    is timed on the delay queue through the chain, so it leaves on time however busy the window
    is, also when the Trigger has left the chain by then. It ends only its own notes: an "All Notes
    Off" after the load would cut the notes the player starts meanwhile. */
class OnLoadProcessor : public PluginProcessor
{
public:
    static constexpr int numRows = 8;
    static constexpr int noteOffDelayMs = 10;
    /** Position p of the note list holds note p + 12 ("C-1" to "C7"); of the number list, p + 1. */
    static constexpr int lowestNote = 12;
    static constexpr int numNotes = 97;
    static constexpr int numNumbers = 127;

    /** One row: a note with its velocity, or a controller with its value, by list positions. */
    struct Row
    {
        bool enabled = false;
        bool controllerMode = false;
        /** The position selected in the note or controller list; -1 when none is. */
        int notePosition = -1;
        /** The last position chosen there; what a row without a selection still plays. */
        int storedNoteIndex = -1;
        /** The position selected in the velocity or value list; -1 when none is. */
        int velocityPosition = -1;
        juce::String name{"(Name)"};

        /** The selected position, or the stored one when none is selected. */
        int getNotePosition() const noexcept { return notePosition >= 0 ? notePosition : storedNoteIndex; }
        /** The note-on or controller message the row sends, or none when it is off or incomplete. */
        std::optional<juce::MidiMessage> getTriggerMessage() const;
    };

    explicit OnLoadProcessor(int rowIndex,
                             DelayedMidiMessageTimer& queue = DelayedMidiMessageTimer::getInstance());

    // Rows (message thread); each change is announced.
    const Row& getRow(int index) const { return rows[(size_t)index]; }
    void setRowEnabled(int index, bool enabled);
    /** Switching the list keeps the position, not the value: "C3" (position 48) becomes
        controller 49; a position the other list lacks leaves nothing selected. */
    void setRowControllerMode(int index, bool controllerMode);
    /** A position outside the row's list selects nothing. */
    void selectRowNote(int index, int position);
    void selectRowVelocity(int index, int position);
    void setRowName(int index, const juce::String& name);

    static int listSize(bool controllerMode) noexcept { return controllerMode ? numNumbers : numNotes; }

    ParamList getParams() const override;
    /** Takes the rows' settings, then triggers. */
    void setParams(ParamList params) override;
    bool processMessage(juce::MidiMessage&) override { return true; }
    void timedMessageDue(const juce::MidiMessage& message) override { send(message); }
    DelayedMidiMessageTimer* getTimingQueue() noexcept override { return &queue; }

    /** Sends every enabled, complete row's message, each note followed 10 ms later by its
        note-off. Nothing without onSend. */
    void trigger();

private:
    static void switchList(Row& row, bool controllerMode);

    DelayedMidiMessageTimer& queue;
    std::array<Row, numRows> rows;
};
