#include "engine/VoiceSender.h"

#include <algorithm>

namespace
{
constexpr int maxHumanizedDelay = 250;
constexpr double velocitySpread = 0.6;
// A varied note ends 5 ms after its note-on's own delay, so it is never shorter than played.
constexpr int noteOffExtraDelay = 5;
// A note-off whose note-on was not varied through this row waits longer than any varied note-on.
constexpr int unmatchedNoteOffDelay = 255;
constexpr int controllerStepOffset = 111;
constexpr double controllerSpreadPerStep = 0.0625 * 40.0;
constexpr float minVelocity = 1.0f / 127.0f;
// Every note of every row varied at once: the most note delays there can be without a note-off
// in between. Beyond it a note-on's delay is not remembered (its note-off takes the long wait).
constexpr size_t maxNoteDelays = 32 * 128;
} // namespace

VoiceSender::VoiceSender(const EngineSettings& s, DelayedMidiMessageTimer& q)
    : callbackId(juce::Random::getSystemRandom().nextInt64())
    , settings(s)
    , queue(q)
{
    // Reserved in full, so playing never allocates.
    noteDelays.reserve(maxNoteDelays);
    queue.registerCallback(callbackId,
                           [this](const juce::MidiMessage& m, int& target)
                           {
                               if (output)
                                   output(m, target);
                           });
}

VoiceSender::~VoiceSender()
{
    queue.removeCallback(callbackId);
}

void VoiceSender::setSeed(juce::int64 seed)
{
    const juce::ScopedLock sl(sendLock);
    random.setSeed(seed);
}

int VoiceSender::getNumNoteDelays() const
{
    const juce::ScopedLock sl(sendLock);
    return (int)noteDelays.size();
}

void VoiceSender::forgetNotes()
{
    const juce::ScopedLock sl(sendLock);
    noteDelays.clear();
}

int VoiceSender::takeNoteDelay(const juce::MidiMessage& noteOff, int row)
{
    // Exactly this note on this channel and row, the oldest first: the same note struck twice on
    // a row ends in the order it began.
    auto match = std::find_if(noteDelays.begin(), noteDelays.end(),
                              [&](const NoteDelay& d) {
                                  return d.note == noteOff.getNoteNumber() &&
                                         d.channel == noteOff.getChannel() && d.row == row;
                              });
    if (match == noteDelays.end())
        return -1;

    const int delay = match->delay;
    noteDelays.erase(match);
    return delay;
}

void VoiceSender::send(const juce::MidiMessage& message, const std::vector<juce::MidiMessage>& followers,
                       const int* rows, int numRows)
{
    if (!output)
        return;

    const bool isController = message.isController();
    const double timing = isController ? settings.getCCTiming() : settings.getNoteTiming();
    const double variation = isController ? settings.getCCValue() : settings.getNoteVelo();

    const juce::ScopedLock sl(sendLock);

    if ((isController && (message.getControllerNumber() == 32 || message.getControllerNumber() == 64)) ||
        message.isChannelPressure())
    {
        for (int i = 0; i < numRows; ++i)
            output(message, rows[i]);
        return;
    }

    for (int i = 0; i < numRows; ++i)
    {
        if (i == 0)
        {
            output(message, rows[0]);
            for (auto& follower : followers)
                output(follower, rows[0]);
        }
        else
        {
            sendVariedCopy(message, followers, rows[i], i, timing, variation);
        }
    }
}

void VoiceSender::sendVariedCopy(const juce::MidiMessage& message,
                                 const std::vector<juce::MidiMessage>& followers, int row, int position,
                                 double timing, double variation)
{
    // Three draws for every varied row, whatever the message, so the humanizer's sequence of
    // draws depends only on how many rows were varied.
    int delay = (int)(random.nextInt(maxHumanizedDelay) * timing);
    const Variation vary = drawVariation(variation);

    juce::MidiMessage copy(message);
    const int channel = message.getChannel();

    if (message.isNoteOn(false))
    {
        copy = juce::MidiMessage::noteOn(channel, message.getNoteNumber(), vary(message.getFloatVelocity()));
        if (noteDelays.size() < maxNoteDelays)
            noteDelays.push_back({message.getNoteNumber(), channel, delay, row});
    }
    else if (message.isNoteOff(true))
    {
        copy = juce::MidiMessage::noteOff(channel, message.getNoteNumber(), vary(message.getFloatVelocity()));
        const int noteOnDelay = takeNoteDelay(message, row);
        delay = noteOnDelay >= 0 ? noteOnDelay + noteOffExtraDelay : unmatchedNoteOffDelay;
    }
    else if (message.isController())
    {
        delay = (int)((maxHumanizedDelay - (position * controllerStepOffset) % maxHumanizedDelay) * timing);
        const int spread = (int)((position * controllerSpreadPerStep + 0.5) * variation);
        const int value = message.getControllerValue() + ((position % 2) == 1 ? spread : -spread);
        copy = juce::MidiMessage::controllerEvent(channel, message.getControllerNumber(),
                                                  juce::jlimit(0, 127, value));
    }

    queue.addMessage(copy, row, delay, callbackId);

    for (auto& follower : followers)
    {
        const Variation varyFollower = drawVariation(variation);
        if (follower.isNoteOn(false))
        {
            if (noteDelays.size() < maxNoteDelays)
                noteDelays.push_back({follower.getNoteNumber(), follower.getChannel(), delay, row});
            queue.addMessage(juce::MidiMessage::noteOn(follower.getChannel(), follower.getNoteNumber(),
                                                       varyFollower(follower.getFloatVelocity())),
                             row, delay, callbackId);
        }
        else
        {
            queue.addMessage(follower, row, delay, callbackId);
        }
    }
}

VoiceSender::Variation VoiceSender::drawVariation(double variation)
{
    Variation v;
    v.amount = random.nextFloat() * (float)variation * (float)velocitySpread;
    v.lower = (random.nextInt() & 1) != 0;
    return v;
}

float VoiceSender::Variation::operator()(float velocity) const
{
    return juce::jlimit(minVelocity, 1.0f, lower ? velocity - amount : velocity + amount);
}
