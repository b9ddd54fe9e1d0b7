/*
 * Gives a test a bus directory of its own and a reader for the application side of a port. The
 * fixture sets BMIDI_BUS_DIR before the test body runs. PortReader stores messages from a callback
 * under a mutex, and the test thread waits for them on a condition variable.
 */
#pragma once

#include "bmidi/bmidilib2.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <vector>

/** A bus of its own for one test (each test runs in its own process). */
struct BusFixture : testing::Test
{
    juce::TemporaryFile folder;

    BusFixture()
    {
        folder.getFile().createDirectory();
        /* The variable applies to the whole process, and the final 1 replaces an inherited value. */
        setenv("BMIDI_BUS_DIR", folder.getFile().getChildFile("bus").getFullPathName().toRawUTF8(), 1);
    }

    ~BusFixture() override { folder.getFile().deleteRecursively(); }

    static int portCount() { return BMIDI_GetPortCount("Marvolanto"); }
    static int indexOf(const char* name) { return BMIDI_GetPortIndexByName("Marvolanto", name); }
};

/** Reads the application side of one port and keeps what arrives. */
class PortReader
{
public:
    explicit PortReader(const juce::String& portName)
    {
        int error = 0;
        connection = BMIDI_AppOpenReader(portName.toRawUTF8(), &PortReader::receive, this, &error);
    }

    ~PortReader()
    {
        /* The connection holds a pointer to this object, so it is closed before the mutex and the
           messages are destroyed. */
        if (connection != nullptr)
            BMIDI_AppClose(connection);
    }

    bool isOpen() const { return connection != nullptr; }

    /** Waits (bounded) until at least count messages arrived; returns them. */
    std::vector<std::vector<unsigned char>> waitFor(size_t count, int timeoutMs = 5000)
    {
        std::unique_lock<std::mutex> lock(mutex);
        /* A timeout is not reported: the result is then shorter than count, so callers check its
           size. */
        arrived.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                         [&] { return messages.size() >= count; });
        return messages;
    }

private:
    static void receive(const unsigned char* bytes, int32_t count, void* user)
    {
        auto* self = static_cast<PortReader*>(user);
        {
            std::lock_guard<std::mutex> lock(self->mutex);
            self->messages.emplace_back(bytes, bytes + count);
        }
        self->arrived.notify_all();
    }

    BMIDI_AppConnection* connection = nullptr;
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<std::vector<unsigned char>> messages;
};
