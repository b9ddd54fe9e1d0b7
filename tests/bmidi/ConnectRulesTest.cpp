/*
 * Checks which connections a port accepts, and what the caller gets back when one is refused or
 * the port has been removed. Most steps go through OwnerLink, whose result and cell hold the
 * outcome and whose scope decides when the port is released. The order of declarations and blocks
 * is therefore part of each test: a link that lived longer would change the answer to the next
 * connection.
 */
#include "BusTestSupport.h"

using namespace bustest;

namespace
{

// Fills the callback argument where no message matters. The table below passes it for sending
// connections too, and they are accepted with it.
void ignoreMessage(void*, const unsigned char*, int32_t, void*) {}

using ConnectRulesTest = BusTest;

TEST_F(ConnectRulesTest, APortCarriesDataOneWayAtATime)
{
    struct Case
    {
        const char* name;
        int heldMode;
        int secondMode;
        int expected;
    };
    const Case cases[] = {
        {"senders share a port", BMIDI_MODE_SEND, BMIDI_MODE_SEND, BMIDI_OK},
        {"receiving is exclusive", BMIDI_MODE_RECEIVE, BMIDI_MODE_RECEIVE, BMIDI_ERR_REFUSED},
        {"no sending while received", BMIDI_MODE_RECEIVE, BMIDI_MODE_SEND, BMIDI_ERR_REFUSED},
        {"no receiving while sent", BMIDI_MODE_SEND, BMIDI_MODE_RECEIVE, BMIDI_ERR_REFUSED}};
    addPort("Marvolanto", "Marvolanto Port 05");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        OwnerLink held("Marvolanto", 0, c.heldMode, ignoreMessage);
        ASSERT_EQ(held.result, BMIDI_OK);
        {
            // The second link has a block of its own, so that in the row where it succeeds it is
            // gone before the port is tried again.
            OwnerLink second("Marvolanto", 0, c.secondMode, ignoreMessage);
            EXPECT_EQ(second.result, c.expected);
            // The cell must be null exactly when the connection was refused.
            EXPECT_EQ(second.cell == nullptr, c.expected != BMIDI_OK);
        }
        // Clears the cell as well, so the destructor's later disconnect passes null instead of the
        // old handle.
        held.disconnect();
        OwnerLink afterRelease("Marvolanto", 0, c.secondMode, ignoreMessage);
        EXPECT_EQ(afterRelease.result, BMIDI_OK) << "the holder's disconnect frees the port";
    }
}

TEST_F(ConnectRulesTest, AReaderIsRefusedOnlyWhileTheOwnerReceives)
{
    addPort("Keys", "Held Keys");
    MessageLog log;
    int error = -1;
    {
        OwnerLink receiving("Keys", 0, BMIDI_MODE_RECEIVE, ignoreMessage);
        ASSERT_EQ(receiving.result, BMIDI_OK);
        EXPECT_EQ(BMIDI_AppOpenReader("Held Keys", MessageLog::appCallback, &log, &error), nullptr);
        EXPECT_EQ(error, BMIDI_ERR_REFUSED);
    }

    // Connects only after the block above has ended the receiving link, since a port being
    // received refuses a sender.
    OwnerLink sending("Keys", 0, BMIDI_MODE_SEND);
    const auto reader = log.openReader("Held Keys");
    ASSERT_NE(reader, nullptr) << "the owner's release frees the port for readers";
    ASSERT_EQ(sending.send({0x90, 60, 100}), BMIDI_OK);
    ASSERT_TRUE(log.waitForCount(1));
    EXPECT_EQ(log.messages().at(0), (Bytes{0x90, 60, 100}));
    // The sender has to go first, because sending would refuse the receiving link below. The
    // reader stays open, and that is the point of the last check.
    sending.disconnect();
    OwnerLink receivingAgain("Keys", 0, BMIDI_MODE_RECEIVE, ignoreMessage);
    EXPECT_EQ(receivingAgain.result, BMIDI_OK) << "a reader does not keep the owner from receiving";
}

TEST_F(ConnectRulesTest, MalformedConnectionsAreRefused)
{
    addPort("Marvolanto", "Marvolanto Port 01");
    struct Case
    {
        const char* name;
        int index;
        int mode;
        BMIDI_ReceiveCallback callback;
        int expected;
    };
    // The port added above has index 0, so index 1 is the first one past the end.
    const Case cases[] = {
        {"index past the end", 1, BMIDI_MODE_SEND, nullptr, BMIDI_ERR_NO_PORT},
        {"negative index", -1, BMIDI_MODE_SEND, nullptr, BMIDI_ERR_NO_PORT},
        {"unknown mode", 0, 3, ignoreMessage, BMIDI_ERR_ARGUMENT},
        {"receiving without a callback", 0, BMIDI_MODE_RECEIVE, nullptr, BMIDI_ERR_ARGUMENT}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Starts as a non-null value by pointing at itself, so the null check below proves that
        // the failed call cleared it.
        void* cell = &cell;
        EXPECT_EQ(BMIDI_Connect("Marvolanto", c.index, c.mode, c.callback, nullptr, &cell), c.expected);
        EXPECT_EQ(cell, nullptr);
    }
    EXPECT_EQ(BMIDI_Connect("Marvolanto", 0, BMIDI_MODE_SEND, nullptr, nullptr, nullptr), BMIDI_ERR_ARGUMENT);
    OwnerLink unknownOwner("Nobody", 0, BMIDI_MODE_SEND);
    EXPECT_EQ(unknownOwner.result, BMIDI_ERR_NO_PORT);
}

TEST_F(ConnectRulesTest, ARemovedPortCarriesNothingMore)
{
    addPort("Marvolanto", "Marvolanto Port 01");
    addPort("Marvolanto", "Marvolanto Loopback");
    MessageLog log;
    OwnerLink sender("Marvolanto", 0, BMIDI_MODE_SEND);
    const auto writer = openWriter("Marvolanto Loopback");
    // With an owner receiving, the write below is accepted; without one it would be refused before
    // any port was removed.
    OwnerLink receiver("Marvolanto", 1, BMIDI_MODE_RECEIVE, MessageLog::ownerCallback, &log);
    // These two successes show that the errors further down come from the removal.
    ASSERT_EQ(sender.send({0x90, 60, 100}), BMIDI_OK);
    ASSERT_EQ(write(writer, {0x90, 60, 100}), BMIDI_OK);

    // Removes the higher index first, so neither call depends on whether the remaining ports are
    // renumbered.
    BMIDI_RemovePort("Marvolanto", 1);
    BMIDI_RemovePort("Marvolanto", 0);

    EXPECT_EQ(sender.send({0x80, 60, 0}), BMIDI_ERR_NO_PORT);
    EXPECT_EQ(write(writer, {0x80, 60, 0}), BMIDI_ERR_NO_PORT);
    EXPECT_EQ(BMIDI_AppOpenReader("Marvolanto Port 01", MessageLog::appCallback, &log, nullptr), nullptr);
}

} // namespace
