#pragma once

#include <juce_core/juce_core.h>

#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

/** A FIFO made at a path for one scope, watched while the code under test reads it: a reader
    still waiting in open() for a writer after a generous time is let go by opening the other end,
    so a reader that would hang for ever fails the test instead of stopping it. */
class FifoWatchdog
{
public:
    static constexpr auto patience = std::chrono::seconds(10);

    explicit FifoWatchdog(const juce::File& fifo)
        : path(fifo.getFullPathName().toStdString())
    {
        fifo.getParentDirectory().createDirectory();
        made = ::mkfifo(path.c_str(), 0600) == 0;
        watcher = std::thread([this] { watch(); });
    }

    ~FifoWatchdog()
    {
        finish();
        ::unlink(path.c_str());
    }

    bool wasMade() const { return made; }

    /** Call once the read is over: whether the reader had to be let go. */
    bool hadToRelease()
    {
        finish();
        return released;
    }

private:
    void finish()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            done = true;
        }
        woken.notify_all();
        if (watcher.joinable())
            watcher.join();
    }

    void watch()
    {
        std::unique_lock<std::mutex> lock(mutex);
        if (woken.wait_for(lock, patience, [this] { return done; }))
            return;
        // A non-blocking open of the writing end succeeds only while someone has the other end
        // open: then the reader's open returns, and its read finds the end of the file.
        while (!done)
        {
            const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0)
            {
                released = true;
                ::close(fd);
            }
            woken.wait_for(lock, std::chrono::milliseconds(10), [this] { return done; });
        }
    }

    const std::string path;
    bool made = false;
    std::mutex mutex;
    std::condition_variable woken;
    bool done = false;
    bool released = false;
    std::thread watcher;
};
