#include "engine/MidiProcessor.h"

#include "engine/EnginePass.h"
#include "engine/MidiRules.h"
#include "engine/RealTimeThread.h"

namespace
{
// The message thread looks for the engine's requests this often.
constexpr int requestIntervalMs = 20;
constexpr juce::uint8 allNotesOffVelocity = 127;

DelayedMidiMessageTimer& queueFrom(const MidiProcessor::Options& options)
{
    return options.queue != nullptr ? *options.queue : DelayedMidiMessageTimer::getInstance();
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
    , outbox(numPorts,
             [this](int port, const juce::MidiMessage& message)
             {
                 if (options.portOutput)
                     options.portOutput(port, message);
                 else
                     portBank.send(port, message);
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
    delayedSender.registerCallback(callbackId, [this](const juce::MidiMessage& message, int& port)
                                   { writeToPort(port, message); });

    chains.onPluginSend = [this](const juce::MidiMessage& message, int row)
    { sendToPort(message, matrix.getPort(row) - 1); };
    auto toRow = [this](const juce::MidiMessage& message, int row) { sendToRow(message, row); };
    monoSplitter.output = toRow;
    polySplitter.output = toRow;
    portBank.loopbackHandler = [this](const juce::MidiMessage& message) { processInputMessage(message); };

    startTimer(requestIntervalMs);
}

MidiProcessor::~MidiProcessor()
{
    stopTimer();

    // Nothing may arrive from the loopback port while the allocators go away (the input manager,
    // made after the processor, has closed the other inputs already).
    portBank.disconnectLoopback();
    polySplitter.getPolyObject().stopTimer();

    delayedSender.removeCallback(callbackId);
    // Nothing posts to the outbox any more; a pass that posted may still be writing from it.
    outbox.waitForDrains();
    {
        // Plug-ins send their own messages from the queue's callbacks, under its lock.
        const juce::ScopedLock sl(delayedSender.getLock());
        chains.onPluginSend = nullptr;
    }
}

void MidiProcessor::timerCallback()
{
    handlePendingRequests();
}

void MidiProcessor::handlePendingRequests()
{
    quickLoadRequest.runIfAsked();
    pendingQuickLoad.runIfAsked();
}

void MidiProcessor::processInputMessage(const juce::MidiMessage& message)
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

    if (!switches.isPowerOn())
        return;

    if (MidiRules::isController(message, MidiRules::quickLoadController))
    {
        requestedQuickLoad.store(message.getControllerValue());
        quickLoadRequest.post();
        return;
    }

    if (MidiRules::isController(message, MidiRules::sustainController))
        sustainValue.store(message.getControllerValue());

    if (switches.isBypassOn())
    {
        sendToAllPorts(message);
    }
    else
    {
        juce::MidiMessage copy(message);
        if (message.getRawDataSize() > 0 && message.getRawData()[0] < 0xF0)
            copy.setChannel(1);

        if (allocatorMode.load() == 0)
            monoSplitter.dispatch(copy);
        else
            polySplitter.dispatch(copy);
    }

    postPendingQuickLoadIfSilent();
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
    sendToPort(copy, matrix.getPort(row) - 1);
}

void MidiProcessor::sendToPort(const juce::MidiMessage& message, int port)
{
    // A row whose port box has no selection has nowhere to send to.
    if (port < 0 || port >= numPorts)
        return;

    const int delay = MidiRules::isNoteOff(message) ? (int)(settings.getWaitTime() + 1.0) : 0;
    delayedSender.addMessage(message, port, delay, callbackId);
    markSent(port, message);
    postPendingQuickLoadIfSilent();
}

void MidiProcessor::sendToAllPorts(const juce::MidiMessage& message)
{
    for (int port = 0; port < numPorts; ++port)
        sendToPort(message, port);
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

void MidiProcessor::markSent(int port, const juce::MidiMessage& message)
{
    if (message.getRawDataSize() < 2)
        return;

    const int value = message.getRawData()[1] & 0x7f;
    sentNotes[(size_t)port][(size_t)(value >> 6)].fetch_or((juce::uint64)1 << (value & 63));
}

juce::Array<int> MidiProcessor::getSentNotes(int port) const
{
    juce::Array<int> notes;
    if (port < 0 || port >= numPorts)
        return notes;

    for (int word = 0; word < 2; ++word)
    {
        const auto bits = sentNotes[(size_t)port][(size_t)word].load();
        for (int bit = 0; bit < 64; ++bit)
            if ((bits >> bit) & 1)
                notes.add(word * 64 + bit);
    }
    return notes;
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
    monoSplitter.reset();
    polySplitter.reset();
    allNotesOff();
}

void MidiProcessor::allNotesOff()
{
    const EnginePass pass;
    const juce::ScopedLock queueLock(delayedSender.getLock());
    for (int port = 0; port < numPorts; ++port)
    {
        for (int word = 0; word < 2; ++word)
        {
            // Taken and emptied in one step: a note queued meanwhile stays for the next silencing.
            const auto bits = sentNotes[(size_t)port][(size_t)word].exchange(0);
            for (int bit = 0; bit < 64; ++bit)
                if ((bits >> bit) & 1)
                    writeToPort(port, juce::MidiMessage(0x80, word * 64 + bit, allNotesOffVelocity));
        }
        writeToPort(port, juce::MidiMessage(0xb0, MidiRules::allNotesOffController, 0));
    }
}

void MidiProcessor::applyPendingQuickLoad()
{
    if (!loadWaitingQuickLoad || !loadWaitingQuickLoad())
        return;

    resetEngine();
    if (onQuickLoadApplied)
        onQuickLoadApplied();
}
