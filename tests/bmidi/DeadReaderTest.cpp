#include "BusTestSupport.h"

#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

using namespace bustest;

namespace
{

// Sockets of readers in the port folders: a dead reader's stays until a sender clears it away.
int readerSocketsOnTheBus(const std::filesystem::path& bus)
{
    int sockets = 0;
    for (const auto& folder : std::filesystem::directory_iterator(bus))
        if (folder.is_directory())
            for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
                if (entry.path().filename().string().front() == 'r')
                    ++sockets;
    return sockets;
}

struct ChildPipes
{
    int toParent;
    int toSelf;
};

void reportMessage(const unsigned char*, int32_t, void* user)
{
    const auto* pipes = static_cast<const ChildPipes*>(user);
    (void)!::write(pipes->toParent, "M", 1);
    (void)!::write(pipes->toSelf, "m", 1);
}

// Forks a process that opens a reader, reports 'R', reports 'M' for every message, and dies
// without closing once it has received the given number of messages.
pid_t startReaderThatDies(int messagesBeforeDeath, int& reportFd)
{
    int parentPipe[2];
    if (::pipe(parentPipe) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child == 0)
    {
        int selfPipe[2];
        if (::pipe(selfPipe) != 0)
            ::_exit(3);
        ChildPipes pipes{parentPipe[1], selfPipe[1]};
        if (BMIDI_AppOpenReader("Marvolanto Port 01", reportMessage, &pipes, nullptr) == nullptr)
            ::_exit(2);
        (void)!::write(pipes.toParent, "R", 1);
        char message;
        for (int i = 0; i < messagesBeforeDeath; ++i)
            (void)!::read(selfPipe[0], &message, 1);
        ::_exit(0);
    }
    ::close(parentPipe[1]);
    reportFd = parentPipe[0];
    return child;
}

char nextReport(int fd)
{
    char report = 0;
    return ::read(fd, &report, 1) == 1 ? report : 0;
}

using DeadReaderTest = BusTest;

TEST_F(DeadReaderTest, ADeadReadersSocketIsClearedAwayAndNeverHoldsTheSender)
{
    struct Case
    {
        const char* name;
        int messagesBeforeDeath;
    };
    // The sender meets the dead reader on its first look at the folder, or on a connection it
    // already has.
    const Case cases[] = {{"died before anything was sent", 0}, {"died after receiving", 1}};
    addPort("Marvolanto", "Marvolanto Port 01");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Connected before the fork, so this process has no thread when the child starts.
        OwnerLink sender("Marvolanto", 0, BMIDI_MODE_SEND);
        int reports = -1;
        const pid_t child = startReaderThatDies(c.messagesBeforeDeath, reports);
        ASSERT_GT(child, 0);
        ASSERT_EQ(nextReport(reports), 'R');
        for (int i = 0; i < c.messagesBeforeDeath; ++i)
        {
            ASSERT_EQ(sender.send({0x90, 60, 100}), BMIDI_OK);
            ASSERT_EQ(nextReport(reports), 'M');
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        ::close(reports);
        ASSERT_EQ(readerSocketsOnTheBus(busDirectory()), 1) << "the dead reader left its socket";

        // Cleared only when the sender tells a dead reader from one that is merely slow, which
        // it would wait for.
        ASSERT_EQ(sender.send({0x80, 60, 0}), BMIDI_OK);
        EXPECT_EQ(readerSocketsOnTheBus(busDirectory()), 0);
    }
}

} // namespace
