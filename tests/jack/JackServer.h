#pragma once

#include <jack/jack.h>

#include <string>
#include <sys/types.h>

/** jackd with the dummy driver in a network namespace and under a server name of its own, named
    in JACK_DEFAULT_SERVER for everything the test process starts afterwards (each test runs in
    its own process). It starts only in a /dev/shm of the test's own (scripts/private-shm.sh), so
    a server the test leaves behind never takes a place in the machine's table of servers. It runs
    synchronously: each period waits until every client has run, so a client that a busy machine
    (or a sanitizer) makes late is late, but loses and repeats nothing, as it would when the
    server moved on without it. */
class JackServer
{
public:
    explicit JackServer(int periodFrames = 64);
    ~JackServer();
    JackServer(const JackServer&) = delete;
    JackServer& operator=(const JackServer&) = delete;

    bool isRunning() const { return running; }
    const std::string& getName() const { return name; }

    /** A client of the server; null when it cannot be opened. */
    jack_client_t* openClient(const char* clientName) const;

private:
    std::string name;
    pid_t pid = -1;
    bool running = false;
};
