// What the bus tests share: a bus of their own in a temporary folder, connections that close
// themselves, and a thread-safe record of the messages a callback received.
#pragma once

#include "bmidilib2.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace bustest
{

using Bytes = std::vector<unsigned char>;

class BusTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/bmidi-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root = pattern;
        ::setenv("BMIDI_BUS_DIR", busDirectory().c_str(), 1);
    }

    void TearDown() override { std::filesystem::remove_all(root); }

    std::filesystem::path busDirectory() const { return root / "bus"; }

    int addPort(const char* owner, const char* name, const char* secondName = "")
    {
        int index = -1;
        EXPECT_EQ(BMIDI_AddPort(owner, name, secondName, &index), BMIDI_OK) << name;
        return index;
    }

    std::filesystem::path root;
};

// An owner-side connection, disconnected when it goes out of scope.
class OwnerLink
{
public:
    OwnerLink(const char* owner, int index, int mode, BMIDI_ReceiveCallback callback = nullptr,
              void* user = nullptr)
        : linkMode(mode)
    {
        result = BMIDI_Connect(owner, index, mode, callback, user, &cell);
    }
    ~OwnerLink() { disconnect(); }
    OwnerLink(const OwnerLink&) = delete;
    OwnerLink& operator=(const OwnerLink&) = delete;

    void disconnect()
    {
        BMIDI_Disconnect(cell, linkMode);
        cell = nullptr;
    }
    int send(const Bytes& bytes) const
    {
        return BMIDI_Send(cell, bytes.data(), static_cast<int>(bytes.size()));
    }

    void* cell = nullptr;
    int result = -1;

private:
    int linkMode;
};

struct AppCloser
{
    void operator()(BMIDI_AppConnection* connection) const { BMIDI_AppClose(connection); }
};
using AppConnection = std::unique_ptr<BMIDI_AppConnection, AppCloser>;

inline int write(const AppConnection& writer, const Bytes& bytes)
{
    return BMIDI_AppWrite(writer.get(), bytes.data(), static_cast<int>(bytes.size()));
}

// Messages as a callback received them, with the connection handle of owner-side callbacks.
class MessageLog
{
public:
    void add(const unsigned char* bytes, int count, void* handle = nullptr)
    {
        const std::lock_guard<std::mutex> guard(mutex);
        received.emplace_back(bytes, bytes + count);
        handles.push_back(handle);
        changed.notify_all();
    }

    // The time limit only bounds a failing test; a passing one returns as soon as the count is reached.
    bool waitForCount(std::size_t count, std::chrono::seconds limit = std::chrono::seconds(20))
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, limit, [&] { return received.size() >= count; });
    }

    bool waitForLast(const Bytes& message, std::chrono::milliseconds limit)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, limit, [&] { return !received.empty() && received.back() == message; });
    }

    std::vector<Bytes> messages() const
    {
        const std::lock_guard<std::mutex> guard(mutex);
        return received;
    }

    std::vector<void*> connectionHandles() const
    {
        const std::lock_guard<std::mutex> guard(mutex);
        return handles;
    }

    static void appCallback(const unsigned char* bytes, int32_t count, void* user)
    {
        static_cast<MessageLog*>(user)->add(bytes, count);
    }

    static void ownerCallback(void* connection, const unsigned char* bytes, int32_t count, void* user)
    {
        static_cast<MessageLog*>(user)->add(bytes, count, connection);
    }

    AppConnection openReader(const char* portName)
    {
        int error = -1;
        AppConnection reader(BMIDI_AppOpenReader(portName, appCallback, this, &error));
        EXPECT_EQ(error, BMIDI_OK) << portName;
        return reader;
    }

private:
    mutable std::mutex mutex;
    std::condition_variable changed;
    std::vector<Bytes> received;
    std::vector<void*> handles;
};

// After a burst a reader's queue may still be full, so a marker sent now can be lost: sends
// numbered markers (song position pointers) until the latest one sent is the last one received,
// so that nothing sent is still on its way. Returns how many markers were sent (0 when none came).
inline int sendMarkersUntilOneArrives(const OwnerLink& sender, MessageLog& log, int attempts = 2000)
{
    for (int sent = 1; sent <= attempts; ++sent)
    {
        const Bytes marker{0xF2, static_cast<unsigned char>(sent >> 7 & 0x7F),
                           static_cast<unsigned char>(sent & 0x7F)};
        if (sender.send(marker) != BMIDI_OK)
            return 0;
        if (log.waitForLast(marker, std::chrono::milliseconds(20)))
            return sent;
    }
    return 0;
}

inline bool isMarker(const Bytes& message)
{
    return !message.empty() && message[0] == 0xF2;
}

inline AppConnection openWriter(const char* portName)
{
    int error = -1;
    AppConnection writer(BMIDI_AppOpenWriter(portName, &error));
    EXPECT_EQ(error, BMIDI_OK) << portName;
    return writer;
}

} // namespace bustest
