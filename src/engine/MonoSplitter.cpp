#include "engine/MonoSplitter.h"

#include "engine/MidiRules.h"

#include <cstdlib>

namespace
{
// Enough for every key of a keyboard waiting, so playing never allocates.
constexpr size_t waitingCapacity = 128;
// Velocity of the note-off a reset sends, as the poly allocator's reset does.
constexpr juce::uint8 releaseVelocity = 89;
} // namespace

MonoSplitter::MonoSplitter(const RoutingModel& m, const EngineSettings& settings,
                           DelayedMidiMessageTimer& queue)
    : matrix(m)
    , sender(settings, queue)
{
    waitingNotes.reserve(waitingCapacity);
    takeover.reserve(1);
    sender.output = [this](const juce::MidiMessage& message, int row)
    {
        if (output)
            output(message, row);
    };
}

void MonoSplitter::reset()
{
    const juce::ScopedLock sl(lock);
    // The sounding note is released on its rows: after a switch to several voices its key's
    // release goes to the other allocator, which never knew it.
    if (currentNote != -1)
        sender.send(juce::MidiMessage::noteOff(1, currentNote, releaseVelocity), noFollowers, currentRows);
    splitNotes.releaseAll(
        [this](int note, const RowList& rows)
        { sender.send(juce::MidiMessage::noteOff(1, note, releaseVelocity), noFollowers, rows); });
    currentNote = -1;
    waitingNotes.clear();
    sender.forgetNotes();
}

void MonoSplitter::startSplitNote(const juce::MidiMessage& message, int column)
{
    const auto rows = matrix.getActiveRows(column);
    splitNotes.noteOn(message.getNoteNumber(), rows);
    sender.send(message, noFollowers, rows);
}

void MonoSplitter::dispatch(const juce::MidiMessage& message)
{
    const juce::ScopedLock sl(lock);

    if (MidiRules::isNoteMessage(message))
    {
        const int note = message.getNoteNumber();

        if (MidiRules::isNoteOff(message))
        {
            RowList rows;
            if (splitNotes.takeNoteOff(note, rows))
                sender.send(message, noFollowers, rows);
            else
                applyVoiceRules(message);
            return;
        }

        const int column = matrix.getSplitColumnForNote(note, true);
        if (column != RoutingModel::noSplit)
            startSplitNote(message, column);
        else
        {
            applyVoiceRules(message);
        }
    }
    else if (MidiRules::isVoiceWideMessage(message))
    {
        sender.send(message, noFollowers, matrix.getOutputsForVoice(0));
        if (matrix.isLowerSplitActive())
            sender.send(message, noFollowers, matrix.getActiveRows(RoutingModel::lowColumn));
        if (matrix.isUpperSplitActive())
            sender.send(message, noFollowers, matrix.getActiveRows(RoutingModel::melColumn));
    }
}

void MonoSplitter::applyVoiceRules(const juce::MidiMessage& message)
{
    const int note = message.getNoteNumber();

    if (MidiRules::isNoteOn(message))
    {
        if (currentNote == -1)
        {
            currentNote = note;
            currentRows = matrix.getOutputsForVoice(0).rowList();
            sender.send(message, noFollowers, currentRows);
        }
        else
        {
            waitingNotes.push_back(message);
        }
        return;
    }

    if (note != currentNote)
    {
        for (int i = (int)waitingNotes.size() - 1; i >= 0; --i)
            if (waitingNotes[(size_t)i].getNoteNumber() == note)
                waitingNotes.erase(waitingNotes.begin() + i);
        return;
    }

    if (waitingNotes.empty())
    {
        currentNote = -1;
        sender.send(message, noFollowers, currentRows);
        return;
    }

    // The nearest waiting key takes over; on a tie the higher note, and among equal notes the
    // one pressed last.
    size_t best = 0;
    for (size_t i = 1; i < waitingNotes.size(); ++i)
    {
        const int candidate = waitingNotes[i].getNoteNumber();
        const int chosen = waitingNotes[best].getNoteNumber();
        const int dCandidate = std::abs(candidate - note);
        const int dChosen = std::abs(chosen - note);
        if (dCandidate < dChosen || (dCandidate == dChosen && candidate >= chosen))
            best = i;
    }

    takeover.assign(1, waitingNotes[best]);
    waitingNotes.erase(waitingNotes.begin() + (std::ptrdiff_t)best);
    currentNote = takeover.front().getNoteNumber();

    // The released note ends where it sounded; the key taking over plays where the voice is
    // routed now, right behind the note-off when that is the same rows.
    const auto rows = matrix.getOutputsForVoice(0).rowList();
    if (rows == currentRows)
    {
        sender.send(message, takeover, currentRows);
    }
    else
    {
        sender.send(message, noFollowers, currentRows);
        sender.send(takeover.front(), noFollowers, rows);
        currentRows = rows;
    }
}
