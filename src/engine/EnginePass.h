#pragma once

class PortOutbox;

/** One pass of engine work on a thread: an input message, a tick of the delay queue or of the
    voice timer. The port writes made during it wait in their outbox until the outermost pass on
    the thread ends, so they happen after every lock taken during the pass has been released;
    passes nest. While a pass is open, the delay queue may hand a message with delay 0 to its
    owner at once instead of on the next tick. */
class EnginePass
{
public:
    EnginePass();
    ~EnginePass();
    EnginePass(const EnginePass&) = delete;
    EnginePass& operator=(const EnginePass&) = delete;

    /** Whether a pass is open on the calling thread. */
    static bool isOpen();

    /** Has the outbox's port written when the outermost pass ends. */
    static void drainAtEnd(PortOutbox& outbox, int port);
};
