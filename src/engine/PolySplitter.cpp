/*
 * Decides for each message whether it goes to the split rows, to the PolyObject, or to both sides.
 * A note-on is routed by its key's current range, a note-off by where its note-on went. Both
 * happen under one lock, which keeps the remembered split rows and the hold counts in step with
 * what was sent.
 */
#include "engine/PolySplitter.h"

#include "engine/MidiRules.h"

PolySplitter::PolySplitter(const RoutingModel& m, const EngineSettings& settings,
                           DelayedMidiMessageTimer& queue, EngineClock clock)
    : matrix(m)
    , poly(m, settings, queue, clock)
    , sender(settings, queue)
{
    auto forward = [this](const juce::MidiMessage& message, int row)
    {
        if (output)
            output(message, row);
    };
    poly.output = forward;
    sender.output = forward;
}

namespace
{
// Velocity of the note-offs a reset sends, as the PolyObject's reset does.
constexpr juce::uint8 releaseVelocity = 89;
} // namespace

// Call with the lock held. The rows are read once, so that the same set is remembered and played.
void PolySplitter::startSplitNote(const juce::MidiMessage& message, int column)
{
    const auto rows = matrix.getActiveRows(column);
    splitNotes.noteOn(message.getNoteNumber(), rows);
    sender.send(message, followers, rows);
}

void PolySplitter::reset()
{
    {
        const juce::ScopedLock sl(lock);
        splitNotes.releaseAll(
            [this](int note, const RowList& rows)
            { sender.send(juce::MidiMessage::noteOff(1, note, releaseVelocity), followers, rows); });
        sender.forgetNotes();
        // The PolyObject forgets every key it holds, and so do the counts of who holds them: a
        // key struck after the reset is heard as new, however many held it before.
        polyHolds.fill(0);
    }
    poly.reset();
}

void PolySplitter::dispatch(const juce::MidiMessage& message)
{
    if (MidiRules::isNoteMessage(message))
    {
        const juce::ScopedLock sl(lock);
        const int note = message.getNoteNumber();

        if (MidiRules::isNoteOff(message))
        {
            RowList rows;
            // The split memory is asked before the key's range, because the splits may have moved
            // since the note-on.
            if (splitNotes.takeNoteOff(note, rows))
                sender.send(message, followers, rows);
            else if (polyHolds[(size_t)note] > 1)
                --polyHolds[(size_t)note];
            else
            {
                // If two inputs hold key 60, the count is 2: the first note-off lowers it to 1 and
                // goes no further, and the second gets here and reaches the PolyObject.
                polyHolds[(size_t)note] = 0;
                poly.addNoteEvent(message);
            }
            return;
        }

        const int column = matrix.getSplitColumnForNote(note, false);
        if (column != RoutingModel::noSplit)
            startSplitNote(message, column);
        else if (polyHolds[(size_t)note]++ == 0)
            poly.addNoteEvent(message);
        return;
    }

    // Messages that are neither notes nor voice-wide are dropped here.
    if (MidiRules::isVoiceWideMessage(message))
    {
        for (int v = 0; v < matrix.getNumVoices(); ++v)
            sender.send(message, followers, matrix.getOutputsForVoice(v));
        if (matrix.isLowerSplitActive())
            sender.send(message, followers, matrix.getActiveRows(RoutingModel::lowColumn));
        if (matrix.isUpperSplitActive())
            sender.send(message, followers, matrix.getActiveRows(RoutingModel::melColumn));
    }
}
