/*
 * Turns the keys held in the poly range into one note per voice slot. Note events update the list
 * of held keys and start a countdown; the millisecond tick runs it down and then analyses, so that
 * the keys of a chord are placed together. The analysis fills free slots by pitch order or by
 * nearness to the last full chord. Where a new note would break the pitch order, it releases the
 * slots in the way and sets the countdown to 1, so that the next tick goes on from there.
 */
#include "engine/PolyObject.h"

#include "engine/EngineLog.h"
#include "engine/MidiRules.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace
{
// Velocity of the note-offs that release voices to re-voice a chord, and of a reset.
constexpr juce::uint8 releaseVelocity = 89;
// Start of the nearest-note searches: farther than any two MIDI notes.
constexpr int noDistance = 1000;
// Every key of a keyboard held at once fits without allocating.
constexpr size_t heldCapacity = 128;
// Re-voicings one tick apart that are played ahead before the first is begun. A chain that
// comes to rest takes a handful; one that never does is taken as going round in circles.
constexpr int maxChain = 64;

juce::MidiMessage releaseMessage(int note)
{
    return juce::MidiMessage::noteOff(1, note, releaseVelocity);
}
} // namespace

PolyObject::PolyObject(const RoutingModel& m, const EngineSettings& s, DelayedMidiMessageTimer& queue,
                       EngineClock clock)
    : matrix(m)
    , settings(s)
    , sender(s, queue)
{
    // A free slot is -1, because 0 is a valid MIDI note.
    slotNotes.fill(-1);
    heldList.reserve(heldCapacity);
    memory.reserve(numSlots);
    sender.output = [this](const juce::MidiMessage& message, int row)
    {
        if (output)
            output(message, row);
    };

    // With any other clock there is no ticker, and time passes only when hiResTimerCallback() is
    // called from outside.
    if (clock == EngineClock::ownThread)
        ticker = std::make_unique<MillisecondTicker>("PolyVoices",
                                                     [this]
                                                     {
                                                         hiResTimerCallback();
                                                         const juce::ScopedLock sl(heldLock);
                                                         return needsTicks();
                                                     });
}

PolyObject::~PolyObject()
{
    // The ticker's callback uses this object, so it has to stop before the members are destroyed.
    stopTimer();
}

void PolyObject::startTimer()
{
    timerRunning.store(true);
    if (ticker != nullptr)
        ticker->start();
}

void PolyObject::stopTimer()
{
    timerRunning.store(false);
    if (ticker != nullptr)
        ticker->stop();
}

bool PolyObject::isTimerRunning() const
{
    return timerRunning.load();
}

// Call with heldLock held, as the ticker does: the countdown is read here, and memoryLock may only
// come second.
bool PolyObject::needsTicks() const
{
    // A countdown below 1 only ever matters by being below 1, and an empty memory leaves the
    // memory timer nothing to do: between notes the thread may sleep.
    const juce::ScopedLock ml(memoryLock);
    return analysisCountdown > 0 || !memory.empty();
}

bool PolyObject::isAnalysisPending() const
{
    const juce::ScopedLock sl(heldLock);
    return analysisCountdown > 0;
}

int PolyObject::waitTime() const
{
    return (int)settings.getWaitTime();
}

std::array<int, PolyObject::numSlots> PolyObject::getSlotNotes() const
{
    const juce::ScopedLock sl(heldLock);
    return slotNotes;
}

std::vector<int> PolyObject::getMemory() const
{
    const juce::ScopedLock ml(memoryLock);
    return memory;
}

std::vector<int> PolyObject::getHeldNotes() const
{
    const juce::ScopedLock sl(heldLock);
    std::vector<int> notes;
    for (auto& m : heldList)
        notes.push_back(m.getNoteNumber());
    return notes;
}

// Slots count up from the lowest note while voices count down: with 4 voices, slot 0 uses voice
// index 3 and slot 3 uses index 0. The rows are stored at the note-on so that the release can
// follow them. While simulating, only the slot's note changes.
void PolyObject::assignSlot(int slot, const juce::MidiMessage& noteOn, int numVoices)
{
    slotNotes[(size_t)slot] = noteOn.getNoteNumber();
    if (!simulating)
        slotRows[(size_t)slot] = matrix.getOutputsForVoice(numVoices - 1 - slot).rowList();
    sendToVoiceOfSlot(noteOn, slot);
}

void PolyObject::sendToVoiceOfSlot(const juce::MidiMessage& message, int slot)
{
    if (!simulating)
        sender.send(message, followers, slotRows[(size_t)slot]);
}

void PolyObject::releaseSlot(int slot)
{
    // Sent before the slot is emptied, since the message takes its note number from the slot.
    sendToVoiceOfSlot(releaseMessage(slotNotes[(size_t)slot]), slot);
    slotNotes[(size_t)slot] = -1;
}

bool PolyObject::isHeldBySlot(int note, int numVoices) const
{
    for (int s = 0; s < numVoices; ++s)
        if (slotNotes[(size_t)s] == note)
            return true;
    return false;
}

const juce::MidiMessage* PolyObject::findHeld(int note) const
{
    for (auto& m : heldList)
        if (m.getNoteNumber() == note)
            return &m;
    return nullptr;
}

void PolyObject::addNoteEvent(const juce::MidiMessage& message)
{
    {
        const juce::ScopedLock sl(heldLock);
        const int note = message.getNoteNumber();

        if (MidiRules::isNoteOn(message))
        {
            // Only the first key opens the window; later ones join it without prolonging it. With
            // a wait of 20, a key struck 15 ticks after the first is placed 5 ticks later.
            if (analysisCountdown < 1)
                analysisCountdown = waitTime();

            auto it = heldList.begin();
            while (it != heldList.end() && it->getNoteNumber() < note)
                ++it;
            // The list stays sorted by pitch and holds a note once. A repeated note-on for a held
            // key changes nothing here, so the first message keeps its velocity.
            if (it == heldList.end() || it->getNoteNumber() != note)
            {
                heldList.insert(it, message);
                awaitingAnalysis.set((size_t)note);
            }
            // Struck again before it was placed: held after all.
            releasedEarly.reset((size_t)note);
        }
        else if (MidiRules::isNoteOff(message))
        {
            // Only a key not yet analysed has its note-off put aside. A key that was placed
            // earlier is released at once, even while a window opened by other keys is running.
            if (awaitingAnalysis.test((size_t)note) && analysisCountdown > 0)
            {
                releasedEarly.set((size_t)note);
                earlyNoteOffs[(size_t)note] = message;
            }
            else
            {
                releaseKey(message);
            }
        }
    }

    if (ticker != nullptr)
        ticker->wake();
}

// Removes the key and silences its slot. Call with heldLock held. A key that never got a slot just
// leaves the list, and no note-off is sent for it.
void PolyObject::releaseKey(const juce::MidiMessage& noteOff)
{
    const int note = noteOff.getNoteNumber();
    for (int i = (int)heldList.size() - 1; i >= 0; --i)
        if (heldList[(size_t)i].getNoteNumber() == note)
            heldList.erase(heldList.begin() + i);
    awaitingAnalysis.reset((size_t)note);

    // All slots are searched, not only those of the current voices, so that a note is still found
    // after the voice count was lowered.
    for (int s = 0; s < numSlots; ++s)
    {
        if (slotNotes[(size_t)s] != note)
            continue;

        // Must come before the slot is emptied: only a chord that fills every voice is remembered,
        // and this is the last moment it is complete.
        rememberVoicing();
        slotNotes[(size_t)s] = -1;
        if (analysisCountdown < 1)
            analysisCountdown = waitTime();
        sendToVoiceOfSlot(noteOff, s);
    }
}

// The first release that frees a slot opens a new analysis window. The loop does not look at the
// countdown, so the other early keys still end in this same tick.
void PolyObject::endEarlyReleases()
{
    for (size_t note = 0; note < releasedEarly.size(); ++note)
        if (releasedEarly.test(note))
            releaseKey(earlyNoteOffs[note]);
    releasedEarly.reset();
}

void PolyObject::hiResTimerCallback()
{
    const juce::ScopedLock sl(heldLock);

    // The countdown keeps falling while nothing is due; it must not wrap around.
    if (analysisCountdown > std::numeric_limits<int>::min() && --analysisCountdown == 0)
    {
        // A countdown loaded with 20 gets here on the twentieth tick, and one set to 1 by an
        // analysis on the very next tick.
        if (!analysisWouldOnlyRepeat())
            runAnalysis();
        // Done even when the analysis was skipped: from now on a note-off for these keys takes
        // effect at once.
        awaitingAnalysis.reset();
    }

    // Keys let go while they waited have now sounded in their chord, once the re-voicing it
    // began has come to rest.
    if (releasedEarly.any() && analysisCountdown < 1)
        endEarlyReleases();

    // Runs last, so that it sees the slots as this tick's releases left them.
    runMemoryTimer();
}

PolyObject::Voicing PolyObject::currentVoicing() const
{
    Voicing v;
    v.slots = slotNotes;
    // Entries past memorySize get a fixed value because the comparison of two voicings covers the
    // whole array.
    v.memory.fill(-1);
    const juce::ScopedLock ml(memoryLock);
    v.memorySize = (int)memory.size();
    std::copy(memory.begin(), memory.end(), v.memory.begin());
    return v;
}

void PolyObject::restoreVoicing(const Voicing& v)
{
    slotNotes = v.slots;
    const juce::ScopedLock ml(memoryLock);
    memory.assign(v.memory.begin(), v.memory.begin() + v.memorySize);
}

int PolyObject::occupiedSlots(const Voicing& v) const
{
    const int n = juce::jmin(matrix.getNumVoices(), numSlots);
    int occupied = 0;
    for (int s = 0; s < n; ++s)
        occupied += v.slots[(size_t)s] != -1 ? 1 : 0;
    return occupied;
}

// Returns true when the analysis should be left out. Call with heldLock held; memoryLock is kept
// throughout, so that getMemory() never sees a chord that was only played ahead. Slots, memory and
// countdown are put back before returning.
bool PolyObject::analysisWouldOnlyRepeat()
{
    // An analysis that changes the voicing asks for another one on the next tick. Where the
    // memory pulls a note one way and the pitch order the other, that chain can come back to a
    // voicing it passed before, and then it goes round for as long as the keys are held,
    // releasing and striking notes every other tick. So the chain is first played ahead without
    // sending anything; a loop is entered only as far as its voicing that sounds the most notes,
    // and there the voices rest.
    const juce::ScopedLock ml(memoryLock);
    const Voicing start = currentVoicing();
    std::array<Voicing, maxChain> seen;
    seen[0] = start;
    int length = 1;
    int loopStart = -1;
    bool endless = true;

    simulating = true;
    while (length < maxChain)
    {
        // Zeroed before each step, so that a 1 afterwards can only mean that this analysis asked
        // for another.
        analysisCountdown = 0;
        runAnalysis();
        if (analysisCountdown != 1)
        {
            endless = false;
            break;
        }

        const Voicing next = currentVoicing();
        for (int i = 0; i < length && loopStart < 0; ++i)
            if (seen[(size_t)i] == next)
                loopStart = i;
        if (loopStart >= 0)
        {
            endless = false;
            break;
        }
        seen[(size_t)length++] = next;
    }
    simulating = false;
    // The rows of the slots need no restoring, since assignSlot() leaves them alone while
    // simulating.
    restoreVoicing(start);
    analysisCountdown = 0;

    if (endless)
        return true;
    // Either the chain comes to rest, or its loop begins at a later voicing. In the chain A, B, C,
    // B the loop starts at index 1, so A may still be left; the question is asked again when B is
    // reached.
    if (loopStart != 0)
        return false;

    // Now the start is itself part of the loop. If B sounds 3 notes and C sounds 4, B is left for
    // C, and at C the analysis is skipped.
    int most = 0;
    for (int i = 0; i < length; ++i)
        most = juce::jmax(most, occupiedSlots(seen[(size_t)i]));
    return occupiedSlots(start) == most;
}

void PolyObject::runAnalysis()
{
    rememberVoicing();

    const int n = matrix.getNumVoices();
    int occupied = 0;
    for (int s = 0; s < n; ++s)
        if (slotNotes[(size_t)s] != -1)
            ++occupied;
    const int held = (int)heldList.size();

    // With every voice busy, further keys wait in the list until a slot is freed. The countdown is
    // not set again, which ends a chain of analyses.
    if (occupied == n)
    {
        if (!simulating)
            EngineLog::get().write("Num Notes Playing == Num Voices == do nothing");
        return;
    }

    // With 4 voices, 4 held keys are placed purely by pitch, 5 keys fill one free slot per tick
    // from memory, and 3 keys each look for the free slot whose last note was nearest.
    if (held == n)
        assignFreeSlots(1, -1, 0.0f, -1);
    else if (held > n)
        fillFromMemory();
    else
        fillFreeSlotsFromMemory();
}

void PolyObject::runMemoryTimer()
{
    const juce::ScopedLock ml(memoryLock);
    if (memory.empty())
        return;

    const int n = matrix.getNumVoices();
    bool anyOccupied = false;
    for (int s = 0; s < n; ++s)
        anyOccupied = anyOccupied || slotNotes[(size_t)s] != -1;

    const double resetTime = settings.getMemoryResetTime();
    // Any sounding slot reloads the countdown, so the chord is forgotten only after an unbroken
    // silence of the reset time.
    if (anyOccupied)
    {
        if ((double)memoryCountdown != resetTime)
            memoryCountdown = (int)resetTime;
        return;
    }

    if (!silenceSeen)
    {
        silenceSeen = true;
        return;
    }

    if (--memoryCountdown > 0)
        return;

    memory.clear();
    silenceSeen = false;
    memoryCountdown = (int)resetTime;
}

// Stores the chord only when all voices sound; otherwise the older one stays. The position in
// memory is the slot number, which the fill methods rely on.
void PolyObject::rememberVoicing()
{
    const int n = matrix.getNumVoices();
    for (int s = 0; s < n; ++s)
        if (slotNotes[(size_t)s] == -1)
            return;

    const juce::ScopedLock ml(memoryLock);
    memory.clear();
    for (int s = 0; s < n; ++s)
        memory.push_back(slotNotes[(size_t)s]);
}

// Places held keys that no slot sounds yet, without breaking the pitch order. With note -1 it
// tries the whole held list, otherwise just the given note; startSlot -1 allows every slot,
// otherwise only that one. On a conflict it frees the slots in the way, asks for an analysis on
// the next tick and returns, leaving the remaining candidates to that analysis.
void PolyObject::assignFreeSlots(int channel, int note, float velocity, int startSlot)
{
    if (heldList.empty())
        return;

    const int n = matrix.getNumVoices();
    const bool noteGiven = note != -1 && channel >= 1;

    for (size_t c = 0; noteGiven ? c < 1 : c < heldList.size(); ++c)
    {
        const juce::MidiMessage candidate =
            noteGiven ? juce::MidiMessage::noteOn(
                            juce::jlimit(1, 16, channel), note,
                            (juce::uint8)juce::jlimit(0, 127, juce::roundToInt(velocity * 127.0f)))
                      : heldList[c];
        const int g = candidate.getNoteNumber();

        if (g > 127)
            return;
        if (isHeldBySlot(g, n))
            continue;

        const int firstSlot = startSlot != -1 ? startSlot : 0;
        const int lastSlot = startSlot != -1 ? startSlot : n - 1;

        for (int s = firstSlot; s <= lastSlot; ++s)
        {
            if (slotNotes[(size_t)s] != -1)
                continue;

            // The distance to the note in the next slot up; above 0 means the candidate is higher
            // than that note. It stays 0 when that slot is free or this is the top voice.
            int up = 0;
            if (!(s == n - 1 && s > 0) && s + 1 < numSlots && slotNotes[(size_t)s + 1] != -1)
                up = g - slotNotes[(size_t)s + 1];

            const bool lowerFree = s == 0 || slotNotes[(size_t)s - 1] == -1;
            const int low = lowerFree ? 0 : g - slotNotes[(size_t)s - 1];

            if (s == 0 || lowerFree || low >= 0)
            {
                if (up > 0)
                {
                    // With slots 60, free, 64, free and candidate 67, slot 1 gives up = 3, so 64
                    // is released. Its key stays in the held list and gets a new slot. The memory
                    // is cleared so that the next analysis goes by pitch alone.
                    releaseUpperBelow(g, s);
                    {
                        const juce::ScopedLock ml(memoryLock);
                        memory.clear();
                    }
                    analysisCountdown = 1;
                    return;
                }

                assignSlot(s, candidate, n);
                break;
            }

            if (up <= 0)
            {
                // With slots 60, free, 64, free and candidate 55, slot 1 gives low = -5 and up =
                // -9, so 60 is released and both keys are placed anew. The memory is kept here.
                releaseLowerAbove(g, s);
                analysisCountdown = 1;
                return;
            }
        }
    }
}

void PolyObject::releaseLowerAbove(int note, int slot)
{
    for (int i = slot - 1; i >= 0; --i)
    {
        const int held = slotNotes[(size_t)i];
        if (held >= 0 && held <= 127 && held > note)
            releaseSlot(i);
    }
}

void PolyObject::releaseUpperBelow(int note, int slot)
{
    const int n = matrix.getNumVoices();
    for (int i = slot + 1; i < n; ++i)
    {
        const int held = slotNotes[(size_t)i];
        if (held >= 0 && held <= 127 && held < note)
            releaseSlot(i);
    }
}

// Handles more keys than voices. It takes the lowest free slot and plays the unsounded key nearest
// to the note remembered for it.
void PolyObject::fillFromMemory()
{
    const int n = matrix.getNumVoices();

    int freeSlot = -1;
    for (int s = 0; s < n && freeSlot == -1; ++s)
        if (slotNotes[(size_t)s] == -1)
            freeSlot = s;
    if (freeSlot == -1)
        return;

    int remembered = -1;
    {
        const juce::ScopedLock ml(memoryLock);
        if ((int)memory.size() > freeSlot)
            remembered = memory[(size_t)freeSlot];
    }
    // Nothing is remembered for this slot, either because the memory is empty or because it dates
    // from a smaller voice count.
    if (remembered == -1)
    {
        assignFreeSlots(1, -1, 0.0f, -1);
        return;
    }

    int best = -1;
    int bestDistance = noDistance;
    for (auto& m : heldList)
    {
        const int candidate = m.getNoteNumber();
        if (isHeldBySlot(candidate, n))
            continue;
        // The list rises in pitch and only a smaller distance wins, so the lower key takes a tie:
        // for a remembered 62, key 60 is chosen over 64.
        const int distance = std::abs(candidate - remembered);
        if (distance < bestDistance)
        {
            bestDistance = distance;
            best = candidate;
        }
    }

    if (best != -1)
    {
        const juce::MidiMessage chosen = *findHeld(best);
        assignFreeSlots(chosen.getChannel(), best, chosen.getVelocity() / 127.0f, -1);
    }

    // One key is placed per tick; the analysis that finds all voices busy ends the chain.
    analysisCountdown = 1;
}

// Handles fewer keys than voices, giving each unsounded key the free slot whose remembered note is
// nearest.
void PolyObject::fillFreeSlotsFromMemory()
{
    const int n = matrix.getNumVoices();

    // Fixed storage: this runs on the voice timer, which must not allocate.
    std::array<int, heldCapacity> candidates{};
    size_t numCandidates = 0;
    for (auto& m : heldList)
        if (!isHeldBySlot(m.getNoteNumber(), n) && numCandidates < candidates.size())
            candidates[numCandidates++] = m.getNoteNumber();

    std::array<int, numSlots> freeSlots{};
    size_t numFree = 0;
    for (int s = 0; s < n; ++s)
        if (slotNotes[(size_t)s] == -1)
            freeSlots[numFree++] = s;

    std::array<int, numSlots> remembered{};
    size_t numRemembered = 0;
    {
        const juce::ScopedLock ml(memoryLock);
        numRemembered = std::min(memory.size(), remembered.size());
        std::copy_n(memory.begin(), numRemembered, remembered.begin());
    }

    // A chord remembered under another voice count does not match the slots, so pitch order
    // decides instead.
    if ((int)numRemembered != n)
    {
        assignFreeSlots(1, -1, 0.0f, -1);
        return;
    }

    for (size_t k = 0; k < numCandidates; ++k)
    {
        const int c = candidates[k];
        if (numFree == 0)
            break;

        // With 48, 55, 60, 64 remembered, all slots free and key 57, the distances are 9, 2, 3 and
        // 7, so slot 1 is chosen.
        size_t bestIndex = 0;
        int bestDistance = noDistance;
        for (size_t i = 0; i < numFree; ++i)
        {
            const int distance = std::abs(remembered[(size_t)freeSlots[i]] - c);
            if (distance < bestDistance)
            {
                bestDistance = distance;
                bestIndex = i;
            }
        }

        const juce::MidiMessage* held = findHeld(c);
        if (held != nullptr)
        {
            const juce::MidiMessage chosen = *held;
            assignFreeSlots(chosen.getChannel(), c, chosen.getVelocity() / 127.0f, freeSlots[bestIndex]);
        }
        // Closes the gap so that the next key cannot choose the same slot: 0, 1, 2, 3 becomes 0,
        // 2, 3. Slots released by a conflict in this loop are not added; they wait for the next
        // tick's analysis.
        std::copy(freeSlots.begin() + (std::ptrdiff_t)bestIndex + 1,
                  freeSlots.begin() + (std::ptrdiff_t)numFree, freeSlots.begin() + (std::ptrdiff_t)bestIndex);
        --numFree;
    }
}

void PolyObject::reset()
{
    {
        const juce::ScopedLock sl(heldLock);

        // Every sounding slot is released through the voice it was sent to, also the slots at
        // or above a lowered voice count: a reset after a voice-count change must not strand
        // the notes it interrupts.
        for (int s = 0; s < numSlots; ++s)
        {
            const int note = slotNotes[(size_t)s];
            if (note >= 0 && note <= 127)
                releaseSlot(s);
        }

        heldList.clear();
        awaitingAnalysis.reset();
        releasedEarly.reset();
        {
            const juce::ScopedLock ml(memoryLock);
            memory.clear();
        }
        slotNotes.fill(-1);
        sender.forgetNotes();
        // Leaves a window open: a key struck before it ends joins it and waits only for the rest.
        analysisCountdown = waitTime();
        memoryCountdown = (int)settings.getMemoryResetTime();
    }

    if (ticker != nullptr)
        ticker->wake();
}
