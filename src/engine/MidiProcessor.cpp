#include "engine/MidiProcessor.h"

#include "engine/EnginePass.h"
#include "engine/MidiRules.h"

namespace
{
// The message thread looks for the engine's requests this often.
constexpr int requestIntervalMs = 20;
constexpr int waitingRequestIntervalMs = 1;
// What this processor queues is a port (0 to 31) or work that must wait its turn behind every
// message queued before it, together with the number of silencings queued before it.
constexpr int silenceSlot = MidiProcessor::numPorts;
constexpr int pedalReleaseSlot = MidiProcessor::numPorts + 1;
constexpr int slotsPerGeneration = 64;
constexpr int generationMask = (1 << 20) - 1;

int packTarget(int slot, int generation)
{
    return slot + slotsPerGeneration * (generation & generationMask);
}

// The input numbers (see InputKeys) of the loopback port and of JACK's "Loopback"; the input
// manager numbers the others.
constexpr juce::uint64 loopbackInput = 1;
constexpr juce::uint64 jackLoopbackInput = 2;

DelayedMidiMessageTimer& queueFrom(const MidiProcessor::Options& options)
{
    return options.queue != nullptr ? *options.queue : DelayedMidiMessageTimer::getInstance();
}

bool jackWanted(const MidiProcessor::Options& options)
{
    const char* setting = std::getenv("MARVOLANTO_JACK");
    return options.jackPorts && (setting == nullptr || std::string(setting) != "0");
}
} // namespace

MidiProcessor::MidiProcessor(Models models)
    : MidiProcessor(models, Options())
{
}

MidiProcessor::MidiProcessor(Models models, Options o)
    : callbackId(juce::Random::getSystemRandom().nextInt64())
    , matrix(models.matrix)
    , settings(models.settings)
    , switches(models.switches)
    , liveInput(models.liveInput)
    , chains(models.chains)
    , delayedSender(queueFrom(o))
    , options(std::move(o))
    , portBank(options.libraryFileName)
    , jack(jackWanted(options)
               ? std::make_unique<JackClient>([this](const juce::MidiMessage& message)
                                              { processInputMessage(message, jackLoopbackInput); },
                                              options.jack)
               : nullptr)
    , outbox(numPorts,
             [this](int port, const juce::MidiMessage& message)
             {
                 if (options.portOutput)
                     options.portOutput(port, message);
                 else
                     portBank.send(port, message);
                 if (jack != nullptr)
                     jack->send(port, message);
             })
    , quickLoadRequest(
          [this]
          {
              const int slot = requestedQuickLoad.exchange(-1);
              if (slot >= 0 && onQuickLoadRequest)
                  onQuickLoadRequest(slot);
          })
    , pendingQuickLoad([this] { applyPendingQuickLoad(); })
    , monoSplitter(matrix, settings, delayedSender)
    , polySplitter(matrix, settings, delayedSender, options.voiceClock)
{
    delayedSender.registerCallback(callbackId, [this](const juce::MidiMessage& message, int& target)
                                   { deliver(target, message); });

    chains.onPluginSend = [this](const juce::MidiMessage& message, int row) { sendFromRow(message, row); };
    auto toRow = [this](const juce::MidiMessage& message, int row) { sendToRow(message, row); };
    monoSplitter.output = toRow;
    polySplitter.output = toRow;
    portBank.loopbackHandler = [this](const juce::MidiMessage& message)
    { processInputMessage(message, loopbackInput); };

    startTimer(requestIntervalMs);
}

MidiProcessor::~MidiProcessor()
{
    stopTimer();

    // Nothing may arrive from the loopback port while the allocators go away (the input manager,
    // made after the processor, has closed the other inputs already).
    portBank.disconnectLoopback();
    if (jack != nullptr)
        jack->stopInputDelivery();
    polySplitter.getPolyObject().stopTimer();

    delayedSender.removeCallback(callbackId);
    // Nothing posts to the outbox any more; a pass that posted may still be writing from it.
    outbox.waitForDrains();
    {
        // Plug-ins send their own messages from the queue's callbacks, under its lock. The chains
        // may outlive the queue.
        const juce::ScopedLock sl(delayedSender.getLock());
        chains.onPluginSend = nullptr;
        chains.detachFromQueue();
    }
}

void MidiProcessor::timerCallback()
{
    handlePendingRequests();
}

void MidiProcessor::setQuickLoadWaiting(bool waiting)
{
    const int interval = waiting ? waitingRequestIntervalMs : requestIntervalMs;
    if (getTimerInterval() != interval)
        startTimer(interval);
}

void MidiProcessor::handlePendingRequests()
{
    quickLoadRequest.runIfAsked();
    pendingQuickLoad.runIfAsked();
}

void MidiProcessor::processInputMessage(const juce::MidiMessage& message, juce::uint64 input)
{
    if (!MidiRules::isNoteMessage(message))
    {
        process(message, Way::asSwitched);
        return;
    }

    const int channel = message.getChannel();
    const int note = message.getNoteNumber();
    if (MidiRules::isNoteOff(message))
    {
        process(message, wayOf(inputKeys.release(input, channel, note)));
        return;
    }

    // The input lost the note-off of this key's last stroke: the key is released first, so it
    // is held once, as the hand holds it.
    if (inputKeys.holds(input, channel, note))
        process(juce::MidiMessage::noteOff(channel, note, (juce::uint8)64),
                wayOf(inputKeys.release(input, channel, note)));

    inputKeys.press(input, channel, note);
    const Way taken = process(message, Way::asSwitched);
    // Marked only once handed on: a reset meanwhile has then either ended it or come before it.
    inputKeys.markPassedOn(input, channel, note,
                           taken == Way::allPorts    ? InputKeys::Passed::toAllPorts
                           : taken == Way::allocator ? InputKeys::Passed::toAllocator
                                                     : InputKeys::Passed::no);
}

MidiProcessor::Way MidiProcessor::wayOf(InputKeys::Passed passed)
{
    switch (passed)
    {
        case InputKeys::Passed::toAllPorts:
            return Way::allPorts;
        case InputKeys::Passed::toAllocator:
            return Way::allocator;
        default:
            return Way::nowhere;
    }
}

MidiProcessor::Way MidiProcessor::process(const juce::MidiMessage& message, Way way)
{
    // The ports are written when this pass ends, after the allocators' locks are released.
    const EnginePass pass;
    const bool isNote = MidiRules::isNoteMessage(message);
    const int heldChange =
        MidiRules::isNoteOn(message) ? 1 : (isNote && MidiRules::isNoteOff(message) ? -1 : 0);
    heldInputNotes.fetch_add(heldChange);

    if (isNote)
    {
        liveInput.noteReceived(message);
        liveInput.heldNotes.fetch_add(heldChange);
    }
    else if (MidiRules::isController(message, MidiRules::sustainController))
    {
        liveInput.sustainValue.store(message.getControllerValue());
    }

    // Power off stops what is new; a note-off that follows its note-on goes through.
    if (way == Way::nowhere || (way == Way::asSwitched && !switches.isPowerOn()))
        return Way::nowhere;

    if (MidiRules::isController(message, MidiRules::quickLoadController))
    {
        requestedQuickLoad.store(message.getControllerValue());
        quickLoadRequest.post();
        return Way::nowhere;
    }

    if (MidiRules::isController(message, MidiRules::sustainController))
        sustainValue.store(message.getControllerValue());

    juce::MidiMessage sent(message);
    const bool toAllPorts = way == Way::asSwitched ? switches.isBypassOn() : way == Way::allPorts;
    if (toAllPorts)
    {
        sendToAllPorts(message);
    }
    else
    {
        if (message.getRawDataSize() > 0 && message.getRawData()[0] < 0xF0)
            sent.setChannel(1);

        if (allocatorMode.load() == 0)
            monoSplitter.dispatch(sent);
        else
            polySplitter.dispatch(sent);
    }

    // The pedal comes up also where the routing no longer takes it (a voice count lowered, a
    // split switched off since it went down), behind the pedal-ups just queued.
    if (MidiRules::isController(sent, MidiRules::sustainController) && sent.getControllerValue() == 0)
    {
        const juce::ScopedLock sl(delayedSender.getLock());
        delayedSender.addMessage(sent, packTarget(pedalReleaseSlot, queuedGeneration), 0, callbackId,
                                 DelayedMidiMessageTimer::Order::acrossTargets);
    }

    postPendingQuickLoadIfSilent();
    return toAllPorts ? Way::allPorts : Way::allocator;
}

void MidiProcessor::sendToRow(const juce::MidiMessage& message, int row)
{
    juce::MidiMessage copy(message);
    {
        // The queue's lock first, then the row's: the queue's thread holds its lock whenever it
        // runs a chain, and a plug-in may queue messages while its row's lock is held.
        const juce::ScopedLock queueLock(delayedSender.getLock());
        if (!chains.process(row, copy))
            return;
    }
    sendFromRow(copy, row);
}

void MidiProcessor::sendFromRow(const juce::MidiMessage& message, int row)
{
    // A note is remembered and queued in one step, so a silencing cannot fall in between.
    const juce::ScopedLock sl(delayedSender.getLock());

    int port = matrix.getPort(row) - 1;
    if (MidiRules::isNoteOn(message))
    {
        if (port >= 0 && port < numPorts)
            rowPorts.noteOn(row, message.getChannel(), message.getNoteNumber(), port);
    }
    else if (MidiRules::isNoteOff(message))
    {
        // Where its note-on went, even if the row's port changed since.
        port = rowPorts.takeNoteOff(row, message.getChannel(), message.getNoteNumber());
    }
    sendToPort(message, port);
}

void MidiProcessor::sendToPort(const juce::MidiMessage& message, int port)
{
    // A row whose port box has no selection has nowhere to send to.
    if (port < 0 || port >= numPorts)
        return;

    const int delay = MidiRules::isNoteOff(message) ? (int)(settings.getWaitTime() + 1.0) : 0;
    {
        const juce::ScopedLock sl(delayedSender.getLock());
        delayedSender.addMessage(message, packTarget(port, queuedGeneration), delay, callbackId);
    }
    postPendingQuickLoadIfSilent();
}

void MidiProcessor::sendToAllPorts(const juce::MidiMessage& message)
{
    for (int port = 0; port < numPorts; ++port)
        sendToPort(message, port);
}

void MidiProcessor::deliver(int target, const juce::MidiMessage& message)
{
    const int slot = target % slotsPerGeneration;
    const int generation = target / slotsPerGeneration;

    if (slot == silenceSlot)
    {
        silenceAllPorts();
        deliveredGeneration = (generation + 1) & generationMask;
        return;
    }
    if (slot == pedalReleaseSlot)
    {
        releasePedalEverywhere(message.getChannel());
        return;
    }

    // A note-off queued before a silencing finds its note ended by it: the same key struck
    // again since must not lose its sound to it.
    if (MidiRules::isNoteOff(message) && generation != deliveredGeneration)
        return;

    soundingNotes.write(slot, message, [this, slot](const juce::MidiMessage& m) { writeToPort(slot, m); });
}

void MidiProcessor::writeToPort(int port, const juce::MidiMessage& message)
{
    // Called with the delay queue's lock held, which orders the posts of every thread.
    outbox.post(port, message);
    if (EnginePass::isOpen())
        EnginePass::drainAtEnd(outbox, port);
    else
        outbox.drainAll();
}

void MidiProcessor::setLoopbackEnabled(bool enabled)
{
    portBank.setLoopbackEnabled(enabled);
    if (jack != nullptr)
        jack->setLoopbackEnabled(enabled);
}

void MidiProcessor::silenceAllPorts()
{
    for (int port = 0; port < numPorts; ++port)
    {
        soundingNotes.releaseAll(port, [this, port](const juce::MidiMessage& m) { writeToPort(port, m); });
        writeToPort(port, juce::MidiMessage::controllerEvent(1, MidiRules::allNotesOffController, 0));
    }
}

void MidiProcessor::releasePedalEverywhere(int channel)
{
    for (int port = 0; port < numPorts; ++port)
        soundingNotes.releasePedal(port, channel,
                                   [this, port](const juce::MidiMessage& m) { writeToPort(port, m); });
}

void MidiProcessor::postPendingQuickLoadIfSilent()
{
    if (heldInputNotes.load() == 0 && sustainValue.load() == 0)
        pendingQuickLoad.post();
}

void MidiProcessor::setAllocatorMode(int mode)
{
    allocatorMode.store(mode);
    monoSplitter.reset();
    polySplitter.reset();
    auto& poly = polySplitter.getPolyObject();

    if (mode == 1 && !poly.isTimerRunning())
        poly.startTimer();
    else if (mode == 0)
        poly.stopTimer();
}

void MidiProcessor::resetEngine()
{
    inputKeys.forgetPassedOn();
    monoSplitter.reset();
    polySplitter.reset();
    allNotesOff();
}

void MidiProcessor::allNotesOff()
{
    const EnginePass pass;
    // Queued behind everything already on its way to the ports: a note-on queued just before a
    // reset is written first and then ended, instead of slipping past the silencing. What is
    // queued from now on belongs to the next generation; note-offs still on their way from before
    // go nowhere, as their notes are ended by the silencing.
    const juce::ScopedLock sl(delayedSender.getLock());
    rowPorts.clear();
    delayedSender.addMessage(juce::MidiMessage::controllerEvent(1, MidiRules::allNotesOffController, 0),
                             packTarget(silenceSlot, queuedGeneration), 0, callbackId,
                             DelayedMidiMessageTimer::Order::acrossTargets);
    queuedGeneration = (queuedGeneration + 1) & generationMask;
}

void MidiProcessor::applyPendingQuickLoad()
{
    if (!loadWaitingQuickLoad || !loadWaitingQuickLoad())
        return;

    resetEngine();
    if (onQuickLoadApplied)
        onQuickLoadApplied();
}
