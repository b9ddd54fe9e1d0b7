#include "engine/MidiProcessor.h"

#include "engine/EngineLog.h"
#include "engine/EnginePass.h"
#include "engine/MidiRules.h"

namespace
{
// The message thread looks for the engine's requests this often.
constexpr int requestIntervalMs = 20;
constexpr int waitingRequestIntervalMs = 1;
constexpr juce::uint32 lossReportIntervalMs = 1000;
// What this processor queues is a port (0 to 31) or work that must wait its turn behind every
// message queued before it, together with the number of silencings queued before it.
constexpr int silenceSlot = MidiProcessor::numPorts;
constexpr int pedalReleaseSlot = MidiProcessor::numPorts + 1;
// What a writer of the outbox handed over is written on the next tick, if nobody did it before.
constexpr int drainSlot = MidiProcessor::numPorts + 2;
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

// Whether a count has just reached 1, 2, 4, 8...: a log line for each doubling, not each event.
bool isPowerOfTwo(int n)
{
    return n > 0 && (n & (n - 1)) == 0;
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
    , longMessages(options.longMessageRoom)
    , outbox(
          numPorts, [this](int port, const juce::MidiMessage& message) { writeOut(port, message); },
          [this] { drainOnNextTick(); })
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
    , worker(options.voiceClock == EngineClock::ownThread
                 ? std::make_unique<MillisecondTicker>("EngineRequests",
                                                       [this]
                                                       {
                                                           takeOverFromMessageThread();
                                                           return false;
                                                       })
                 : nullptr)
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
    if (worker != nullptr)
        worker->start();
}

MidiProcessor::~MidiProcessor()
{
    stopTimer();
    if (worker != nullptr)
        worker->stop();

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
    // Asked for before this message arrived: a reset must not end a key struck after it.
    takeOverFromMessageThread();

    const bool isNote = MidiRules::isNoteMessage(message);
    const bool isPedal = MidiRules::isController(message, MidiRules::sustainController);
    if (!isNote && !isPedal)
    {
        process(message, Way::asSwitched, 0);
        postPendingQuickLoadIfSilent();
        return;
    }

    auto* keys = inputKeys.find(input);
    if (keys == nullptr)
    {
        // Merged with another input, its keys would end that input's: it is not heard at all.
        const int dropped = untrackedInputMessages.fetch_add(1) + 1;
        if (isPowerOfTwo(dropped))
            EngineLog::get().writef("More than %d inputs play at once: %d note and pedal messages of the "
                                    "others were dropped",
                                    InputKeys::maxInputs, dropped);
        return;
    }

    if (isPedal)
    {
        processPedal(message, *keys);
        postPendingQuickLoadIfSilent();
        return;
    }

    const int channel = message.getChannel();
    const int note = message.getNoteNumber();
    if (MidiRules::isNoteOff(message))
    {
        const auto released = inputKeys.release(*keys, channel, note);
        process(message, wayOf(released.passed), released.wasHeld ? -1 : 0);
        postPendingQuickLoadIfSilent();
        return;
    }

    // The input lost the note-off of this key's last stroke: the key is released first, so it
    // is held once, as the hand holds it.
    if (InputKeys::holds(*keys, channel, note))
    {
        const auto released = inputKeys.release(*keys, channel, note);
        process(juce::MidiMessage::noteOff(channel, note, (juce::uint8)64), wayOf(released.passed),
                released.wasHeld ? -1 : 0);
    }

    const int pressed = inputKeys.press(*keys, channel, note) ? 1 : 0;
    const Way taken = process(message, Way::asSwitched, pressed);
    // Marked only once handed on: a reset meanwhile has then either ended it or come before it.
    InputKeys::markPassedOn(*keys, channel, note,
                            taken == Way::allPorts    ? InputKeys::Passed::toAllPorts
                            : taken == Way::allocator ? InputKeys::Passed::toAllocator
                                                      : InputKeys::Passed::no);
    postPendingQuickLoadIfSilent();
}

void MidiProcessor::processPedal(const juce::MidiMessage& message, InputKeys::Input& keys)
{
    const int channel = message.getChannel();
    const int value = message.getControllerValue();
    const bool down = value > 0;
    inputKeys.setPedal(keys, channel, down);
    if (down)
        liveInput.sustainValue.store(value);
    else if (inputKeys.getHeldPedalCount() == 0)
        liveInput.sustainValue.store(0);

    // Where pedals meet (one channel in bypass, channel 1 of the allocators otherwise) the pedal
    // is down while any that went down there still is: one foot lifted lifts no other's pedal.
    Way way = Way::asSwitched;
    if (!down && inputKeys.isOtherPedalPassedDown(keys, channel, switches.isBypassOn()))
        way = Way::nowhere;
    if (process(message, way, 0) != Way::nowhere && down)
        InputKeys::markPedalPassedOn(keys, channel);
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

MidiProcessor::Way MidiProcessor::process(const juce::MidiMessage& message, Way way, int heldChange)
{
    // The ports are written when this pass ends, after the allocators' locks are released.
    const EnginePass pass;
    if (MidiRules::isNoteMessage(message))
    {
        liveInput.noteReceived(message);
        liveInput.heldNotes.fetch_add(heldChange);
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
    {
        const int value = message.getControllerValue();
        if (value > 0 || inputKeys.getHeldPedalCount() == 0)
            sustainValue.store(value);
    }

    const bool toAllPorts = way == Way::asSwitched ? switches.isBypassOn() : way == Way::allPorts;
    // Only a channel message changes on its way to the allocator, and it is short: a system
    // exclusive, which would be copied to the heap, is passed on as it is.
    const bool toChannelOne = !toAllPorts && message.getRawDataSize() > 0 && message.getRawData()[0] < 0xF0;
    juce::MidiMessage onChannelOne;
    if (toChannelOne)
    {
        onChannelOne = message;
        onChannelOne.setChannel(1);
    }
    const juce::MidiMessage& sent = toChannelOne ? onChannelOne : message;

    if (toAllPorts)
        sendToAllPorts(message);
    else if (allocatorMode.load() == 0)
        monoSplitter.dispatch(sent);
    else
        polySplitter.dispatch(sent);

    // The pedal comes up also where the routing no longer takes it (a voice count lowered, a
    // split switched off since it went down), behind the pedal-ups just queued.
    if (MidiRules::isController(sent, MidiRules::sustainController) && sent.getControllerValue() == 0)
    {
        const juce::ScopedLock sl(delayedSender.getLock());
        delayedSender.addMessage(sent, packTarget(pedalReleaseSlot, queuedGeneration), 0, callbackId,
                                 DelayedMidiMessageTimer::Order::acrossTargets);
    }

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
    if (port < 0 || port >= numPorts || LargeMessagePool::isStandIn(message))
        return;

    if (!LargeMessagePool::needsPool(message))
        queueForPort(message, port);
    else if (const auto standIn = storeLong(message, 1))
        queueForPort(*standIn, port);
}

void MidiProcessor::sendToAllPorts(const juce::MidiMessage& message)
{
    // Only this engine makes stand-ins: one from outside is not a message.
    if (LargeMessagePool::isStandIn(message))
        return;

    std::optional<juce::MidiMessage> standIn;
    // One copy for every port.
    if (LargeMessagePool::needsPool(message) && !(standIn = storeLong(message, numPorts)))
        return;

    // The queue's lock once for all the ports: no other input's message falls between two of
    // them, and an input that floods the engine takes the lock once a message, not 32 times.
    const juce::ScopedLock sl(delayedSender.getLock());
    for (int port = 0; port < numPorts; ++port)
        queueForPort(standIn ? *standIn : message, port);
}

std::optional<juce::MidiMessage> MidiProcessor::storeLong(const juce::MidiMessage& message, int ports)
{
    auto standIn = longMessages.store(message, ports);
    if (!standIn)
        reportLostLongMessages();
    return standIn;
}

void MidiProcessor::reportLostLongMessages()
{
    // The first loss at once, then at most once a second, by whichever thread gets there first.
    const auto now = juce::Time::getMillisecondCounter();
    auto last = lastLongLossReport.load();
    if (reportedLongLosses.load() > 0 && now - last < lossReportIntervalMs)
        return;
    if (!lastLongLossReport.compare_exchange_strong(last, now))
        return;
    const auto lost = longMessages.getLostCount();
    const auto reported = reportedLongLosses.exchange(lost);
    if (lost > reported)
        EngineLog::get().writef(
            "%s: %lld port messages lost: no room left for long messages (system exclusive) "
            "on their way to the ports",
            OutputPortBank::ownerName, (long long)(lost - reported));
}

void MidiProcessor::queueForPort(const juce::MidiMessage& message, int port)
{
    const int delay = MidiRules::isNoteOff(message) ? (int)(settings.getWaitTime() + 1.0) : 0;
    {
        const juce::ScopedLock sl(delayedSender.getLock());
        delayedSender.addMessage(message, packTarget(port, queuedGeneration), delay, callbackId);
    }
    postPendingQuickLoadIfSilent();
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
    if (slot == drainSlot)
    {
        drainRequested.store(false);
        for (int port = 0; port < numPorts; ++port)
            EnginePass::drainAtEnd(outbox, port);
        return;
    }

    // A note-off queued before a silencing finds its note ended by it: the same key struck
    // again since must not lose its sound to it.
    if (MidiRules::isNoteOff(message) && generation != deliveredGeneration)
        return;

    soundingNotes.write(slot, message, [this, slot](const juce::MidiMessage& m) { writeToPort(slot, m); });
}

void MidiProcessor::writeToPort(int port, const juce::MidiMessage& message, bool silencing)
{
    // Called with the delay queue's lock held, which orders the posts of every thread.
    if (!outbox.post(port, message, silencing))
    {
        if (LargeMessagePool::isStandIn(message))
            longMessages.release(message);
        if (isPowerOfTwo((int)outbox.getLostCount()))
            EngineLog::get().writef("%s Port %02d: %lld messages lost to a full outbox (its writer stalled)",
                                    OutputPortBank::ownerName, port + 1, (long long)outbox.getLostCount());
    }
    if (EnginePass::isOpen())
        EnginePass::drainAtEnd(outbox, port);
    else
        outbox.drainAll();
}

void MidiProcessor::drainOnNextTick()
{
    if (drainRequested.exchange(true))
        return;
    const juce::ScopedLock sl(delayedSender.getLock());
    // The slot says what to do; the message is not used.
    delayedSender.addMessage(juce::MidiMessage(), packTarget(drainSlot, queuedGeneration), 1, callbackId);
}

void MidiProcessor::writeOut(int port, const juce::MidiMessage& message)
{
    const bool standIn = LargeMessagePool::isStandIn(message);
    const auto bytes = standIn ? longMessages.bytesOf(message)
                               : LargeMessagePool::Bytes{message.getRawData(), message.getRawDataSize()};
    if (!options.portOutput)
        portBank.send(port, bytes.data, bytes.size);
    else if (standIn)
        // Only an observer (a test, a benchmark) pays for a long message of its own.
        options.portOutput(port, juce::MidiMessage(bytes.data, bytes.size));
    else
        options.portOutput(port, message);
    if (jack != nullptr)
        jack->send(port, bytes.data, bytes.size);
    if (standIn)
        longMessages.release(message);
}

void MidiProcessor::setLoopbackEnabled(bool enabled)
{
    portBank.setLoopbackEnabled(enabled);
    if (jack != nullptr)
        jack->setLoopbackEnabled(enabled);
    // Switched off, the loopback is an input that closed: what was played into it is let go.
    if (!enabled)
    {
        releaseInput(loopbackInput);
        releaseInput(jackLoopbackInput);
    }
}

void MidiProcessor::silenceAllPorts()
{
    for (int port = 0; port < numPorts; ++port)
    {
        auto write = [this, port](const juce::MidiMessage& m) { writeToPort(port, m, true); };
        // Each note-off and pedal-up, and the All Notes Off that ends the silencing.
        const int needed = soundingNotes.countReleases(port) + 1;
        if (needed <= (int)outbox.getRoom(port))
        {
            soundingNotes.releaseAll(port, write);
        }
        else
        {
            soundingNotes.releaseAllByChannel(port, write);
            const int fallbacks = silencingFallbacks.fetch_add(1) + 1;
            EngineLog::get().writef("%s Port %02d: %d note-offs and pedal-ups do not fit its outbox; Sustain "
                                    "Off and All Notes Off went to each channel instead (%d times so far)",
                                    OutputPortBank::ownerName, port + 1, needed - 1, fallbacks);
        }
        write(juce::MidiMessage::controllerEvent(1, MidiRules::allNotesOffController, 0));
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
    if (inputKeys.getHeldKeyCount() == 0 && inputKeys.getHeldPedalCount() == 0)
        pendingQuickLoad.post();
}

void MidiProcessor::setAllocatorMode(int mode)
{
    askedMode.store(mode, std::memory_order_release);
    handOver();
    auto& poly = polySplitter.getPolyObject();

    if (mode == 1 && !poly.isTimerRunning())
        poly.startTimer();
    else if (mode == 0)
        poly.stopTimer();
}

void MidiProcessor::resetEngine()
{
    resetsAsked.fetch_add(1, std::memory_order_acq_rel);
    handOver();
}

void MidiProcessor::releaseInput(juce::uint64 input)
{
    if (inputKeys.askRelease(input))
        handOver();
}

void MidiProcessor::handOver()
{
    if (worker != nullptr)
        worker->wake();
    else
        takeOverFromMessageThread();
}

bool MidiProcessor::isAnythingAsked() const
{
    return askedMode.load(std::memory_order_acquire) >= 0 ||
           resetsAsked.load(std::memory_order_acquire) != resetsDone.load(std::memory_order_acquire) ||
           inputKeys.isReleaseAsked();
}

void MidiProcessor::takeOverFromMessageThread()
{
    // Asked for again while being done: done again, by whoever is first to look.
    while (isAnythingAsked())
    {
        if (takingOver.exchange(true, std::memory_order_acq_rel))
            return;

        const int mode = askedMode.exchange(-1, std::memory_order_acq_rel);
        if (mode >= 0)
        {
            allocatorMode.store(mode);
            monoSplitter.reset();
            polySplitter.reset();
            // Their notes are ended: a key's release must not end the same key struck since.
            inputKeys.forgetPassedToAllocator();
        }

        const int asked = resetsAsked.load(std::memory_order_acquire);
        if (asked != resetsDone.load(std::memory_order_relaxed))
        {
            resetsDone.store(asked, std::memory_order_release);
            resetNow();
        }

        inputKeys.releaseAsked(
            [this](juce::uint64 input, int channel, int note)
            { processInputMessage(juce::MidiMessage::noteOff(channel, note, (juce::uint8)64), input); },
            [this](juce::uint64 input, int channel)
            {
                processInputMessage(
                    juce::MidiMessage::controllerEvent(channel, MidiRules::sustainController, 0), input);
            });

        takingOver.store(false, std::memory_order_release);
    }
}

void MidiProcessor::resetNow()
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
