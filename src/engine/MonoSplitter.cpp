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
        sendToVoiceRows(juce::MidiMessage::noteOff(1, currentNote, releaseVelocity), noFollowers);
    splitNotes.releaseAll([this](int note, int column)
                          { sendToSplit(juce::MidiMessage::noteOff(1, note, releaseVelocity), column); });
    currentNote = -1;
    waitingNotes.clear();
}

void MonoSplitter::sendToVoiceRows(const juce::MidiMessage& message,
                                   const std::vector<juce::MidiMessage>& followers)
{
    sender.send(message, followers, matrix.getOutputsForVoice(0));
}

void MonoSplitter::sendToSplit(const juce::MidiMessage& message, int column)
{
    sender.send(message, noFollowers, matrix.getActiveRows(column));
}

void MonoSplitter::dispatch(const juce::MidiMessage& message)
{
    const juce::ScopedLock sl(lock);

    if (MidiRules::isNoteMessage(message))
    {
        const int note = message.getNoteNumber();

        if (MidiRules::isNoteOff(message))
        {
            const int column = splitNotes.takeNoteOff(note);
            if (column != -1)
                sendToSplit(message, column);
            else
                applyVoiceRules(message);
            return;
        }

        const int column = matrix.getSplitColumnForNote(note, true);
        if (column != RoutingModel::noSplit)
        {
            splitNotes.noteOn(note, column);
            sendToSplit(message, column);
        }
        else
        {
            applyVoiceRules(message);
        }
    }
    else if (MidiRules::isVoiceWideMessage(message))
    {
        sendToVoiceRows(message, noFollowers);
        if (matrix.isLowerSplitActive())
            sendToSplit(message, RoutingModel::lowColumn);
        if (matrix.isUpperSplitActive())
            sendToSplit(message, RoutingModel::melColumn);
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
            sendToVoiceRows(message, noFollowers);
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
        sendToVoiceRows(message, noFollowers);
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
    sendToVoiceRows(message, takeover);
}
