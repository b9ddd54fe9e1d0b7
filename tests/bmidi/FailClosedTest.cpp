// The bus is shared by every program of the user: a damaged registry, a stale or foreign entry in
// the bus folder, a process holding the lock or a folder another user could reach must never cost
// another program its ports, hang a client, or expose the user's traffic.

#include "BusTestSupport.h"

#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace bustest;

namespace
{

std::string readText(const std::filesystem::path& path)
{
    // A file that cannot be opened reads as an empty string; no error is raised.
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

void writeText(const std::filesystem::path& path, const std::string& text)
{
    // The temporary stream replaces the old content and is closed at the end of this statement, so
    // the whole text is in the file before the next library call looks at it.
    std::ofstream(path, std::ios::binary) << text;
}

std::string lastError()
{
    return BMIDI_GetLastError();
}

class FailClosedTest : public BusTest
{
protected:
    void SetUp() override
    {
        BusTest::SetUp();
        // A fatal failure in SetUp makes the framework skip the test body, so the tests below can
        // count on a working bus folder when they put their own files into it.
        ASSERT_NE(BMIDI_IsBusInstalled(), 0);
    }
    std::filesystem::path registry() const { return busDirectory() / "registry"; }
};

// Each text takes the place of the registry and is then met by calls that change it, calls that
// read it and a connect. All of them have to refuse, even where some records are still readable.
TEST_F(FailClosedTest, ARegistryThatDoesNotReadBackIsNeverRewritten)
{
    struct Case
    {
        const char* name;
        std::string text;
        const char* reason; // part of the error text
    };
    const Case cases[] = {
        {"another first line", "my notes\n1\tKeys\tBridge\t\n", "header"},
        {"an unknown version", "bmidi-registry 2 5\n1\tKeys\tBridge\t\n", "another version"},
        {"a damaged next id", "bmidi-registry 1 x7\n1\tKeys\tBridge\t\n", "next port id"},
        {"a record with a field missing", "bmidi-registry 1 3\n1\tKeys\tBridge\t\n2\tKeys\n", "line 3"},
        {"an id used twice", "bmidi-registry 1 3\n1\tKeys\tBridge\t\n1\tSynth\tIn\t\n", "repeats port id"},
        {"a name with a control character", "bmidi-registry 1 3\n1\tKeys\tBri\x1b[2Jdge\t\n", "line 2"},
        {"a name that is not UTF-8", "bmidi-registry 1 3\n1\tKeys\tBr\xff\xfe\t\n", "line 2"},
        {"a last line cut short", "bmidi-registry 1 3\n1\tKeys\tBridge\t", "complete line"},
        {"an empty file", "", "complete line"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        writeText(registry(), c.text);

        // Starts at a value the call should not leave behind, so the -1 below proves that the
        // failed add wrote its result.
        int index = 7;
        EXPECT_EQ(BMIDI_AddPort("Marvolanto", "Marvolanto Port 01", "", &index), BMIDI_ERR_DAMAGED);
        EXPECT_EQ(index, -1);
        EXPECT_NE(lastError().find(registry().string()), std::string::npos) << lastError();
        EXPECT_NE(lastError().find(c.reason), std::string::npos) << lastError();
        EXPECT_EQ(BMIDI_RemovePort("Keys", 0), BMIDI_ERR_DAMAGED);
        // The count reports damage as no ports, while the listing for applications answers -1,
        // which differs from an empty list.
        EXPECT_EQ(BMIDI_GetPortCount("Keys"), 0);
        EXPECT_EQ(BMIDI_AppListPorts(nullptr, nullptr), -1);
        void* cell = nullptr;
        EXPECT_EQ(BMIDI_Connect("Keys", 0, BMIDI_MODE_SEND, nullptr, nullptr, &cell), BMIDI_ERR_DAMAGED);
        EXPECT_EQ(readText(registry()), c.text) << "left exactly as it was";
    }
}

TEST_F(FailClosedTest, ANewPortsIdIsAboveEveryIdInUseAndAStaleFolderIsSkipped)
{
    addPort("Keys", "Bridge");
    addPort("Keys", "Pads");
    // Another program's records with a next id that went back (written by hand, or by an older
    // tool): the next add must not reuse their ids, or its folder would be theirs.
    const std::string text = readText(registry());
    // Keeps the newline and the records after it, so only the first line is replaced.
    const auto firstLineEnd = text.find('\n');
    // With ids 1 and 2 in use and a next id of 1, the first id above both is 3. A folder already
    // has the name p3 and a plain file the name p4, so the new port ends up in p5.
    writeText(registry(), "bmidi-registry 1 1" + text.substr(firstLineEnd));
    // Something already has the name of the folder the next id would take.
    std::filesystem::create_directory(busDirectory() / "p3");
    writeText(busDirectory() / "p4", "not a folder");

    // The result is the index among the owner's own ports, so it is 0 although the port's id is 5.
    EXPECT_EQ(addPort("Marvolanto", "Marvolanto Port 01"), 0);
    EXPECT_TRUE(std::filesystem::exists(busDirectory() / "p5" / "state"));
    EXPECT_TRUE(std::filesystem::is_empty(busDirectory() / "p3")) << "the stale folder is left alone";

    MessageLog bridge, ours;
    const auto bridgeReader = bridge.openReader("Bridge");
    const auto ourReader = ours.openReader("Marvolanto Port 01");
    OwnerLink keys("Keys", 0, BMIDI_MODE_SEND);
    OwnerLink marvolanto("Marvolanto", 0, BMIDI_MODE_SEND);
    // Notes 60 and 61 tell the two owners apart: a shared folder would show up as the wrong note,
    // or as both notes, in a log.
    ASSERT_EQ(marvolanto.send({0x90, 60, 100}), BMIDI_OK);
    ASSERT_EQ(keys.send({0x90, 61, 100}), BMIDI_OK);
    ASSERT_TRUE(ours.waitForCount(1) && bridge.waitForCount(1));
    EXPECT_EQ(ours.messages(), std::vector<Bytes>{(Bytes{0x90, 60, 100})})
        << "our output reaches our port only";
    EXPECT_EQ(bridge.messages(), std::vector<Bytes>{(Bytes{0x90, 61, 100})});

    // Removing our port touches none of the other owner's.
    EXPECT_EQ(BMIDI_RemovePort("Marvolanto", 0), BMIDI_OK);
    EXPECT_EQ(BMIDI_GetPortCount("Keys"), 2);
    // This link was opened before the removal and is used again without reconnecting.
    ASSERT_EQ(keys.send({0x80, 61, 0}), BMIDI_OK);
    EXPECT_TRUE(bridge.waitForCount(2));
}

// The four foreign entries differ in what a clean-up might go by: a folder with a file in it, an
// empty one, one with a longer name, and one holding a file called state, as the library's own
// port folders do.
TEST_F(FailClosedTest, RemovalsDeleteOnlyFoldersTheLibraryMade)
{
    // A bus folder pointed at a folder with the user's own things in it.
    std::filesystem::create_directory(busDirectory() / "x1");
    writeText(busDirectory() / "x1" / "letter.txt", "keep me");
    std::filesystem::create_directory(busDirectory() / "x2");
    std::filesystem::create_directory(busDirectory() / "xfiles");
    std::filesystem::create_directory(busDirectory() / "x9");
    writeText(busDirectory() / "x9" / "state", "a file of the user's that happens to be called state");

    addPort("Marvolanto", "Marvolanto Port 01");
    addPort("Marvolanto", "Marvolanto Port 02");
    EXPECT_EQ(BMIDI_RemovePort("Marvolanto", 0), BMIDI_OK);
    // The first removal moved the second port down to index 0, so the same call removes both in
    // turn.
    EXPECT_EQ(BMIDI_RemovePort("Marvolanto", 0), BMIDI_OK);

    EXPECT_EQ(readText(busDirectory() / "x1" / "letter.txt"), "keep me");
    EXPECT_TRUE(std::filesystem::is_directory(busDirectory() / "x2"));
    EXPECT_TRUE(std::filesystem::is_directory(busDirectory() / "xfiles"));
    EXPECT_TRUE(std::filesystem::exists(busDirectory() / "x9" / "state"));
    for (const auto& entry : std::filesystem::directory_iterator(busDirectory()))
    {
        const auto name = entry.path().filename().string();
        // Port folders are named p and the id, like p5 in the test above, and the user's entries
        // here all begin with x.
        EXPECT_FALSE(name[0] == 'p') << "the removed ports' folders are gone: " << name;
    }
}

TEST_F(FailClosedTest, AFifoInPlaceOfTheRegistryOrItsLockHangsNoOne)
{
    for (const char* name : {"registry", "registry.lock"})
    {
        SCOPED_TRACE(name);
        // mkfifo fails if the name is taken, so a file already there has to go first. Removing a
        // name that does not exist is no error.
        std::filesystem::remove(busDirectory() / name);
        ASSERT_EQ(::mkfifo((busDirectory() / name).c_str(), 0600), 0);
        // A plain open of a FIFO for reading waits for a writer, and none comes here. That these
        // calls return at all is the main thing tested.
        EXPECT_EQ(BMIDI_GetPortCount("Marvolanto"), 0);
        EXPECT_NE(BMIDI_AddPort("Marvolanto", "Marvolanto Port 01", "", nullptr), BMIDI_OK);
        EXPECT_NE(lastError().find(name), std::string::npos) << lastError();
        EXPECT_NE(BMIDI_RemovePort("Marvolanto", 0), BMIDI_OK);
        // Leaves only one FIFO in the folder in the second round, so the error there can be put
        // down to the lock.
        std::filesystem::remove(busDirectory() / name);
    }
}

TEST_F(FailClosedTest, AProcessHoldingTheLockMakesAnAddFailAfterSecondsNamingTheLock)
{
    // The open below does not create the lock file, so it has to exist by then.
    addPort("Keys", "Bridge");
    const auto lockPath = busDirectory() / "registry.lock";
    // Another open file description conflicts like another process would.
    const int holder = ::open(lockPath.c_str(), O_RDWR);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);

    // This call blocks until the library gives up waiting for the lock, so the test takes that
    // long.
    EXPECT_EQ(BMIDI_AddPort("Marvolanto", "Marvolanto Port 01", "", nullptr), BMIDI_ERR_BUSY);
    EXPECT_NE(lastError().find(lockPath.string()), std::string::npos) << lastError();
    EXPECT_EQ(BMIDI_GetPortCount("Keys"), 1) << "reading needs no lock";

    ::close(holder);
    // Closing the only descriptor gave the lock back. Index 0 shows that the add that failed left
    // no record behind.
    EXPECT_EQ(addPort("Marvolanto", "Marvolanto Port 01"), 0);
}

using BusFolderSafetyTest = BusTest;

TEST_F(BusFolderSafetyTest, AFolderOthersCouldReachIsRefusedWhereverItIs)
{
    struct Case
    {
        const char* name;
        std::function<void(const std::filesystem::path&)> make;
        const char* reason;
    };
    const auto folderWithMode = [](mode_t mode)
    {
        return [mode](const std::filesystem::path& path)
        {
            // The umask can take bits away from the mode of a new folder, so chmod sets the exact
            // one afterwards.
            std::filesystem::create_directory(path);
            ::chmod(path.c_str(), mode);
        };
    };
    std::vector<Case> cases{
        {"writable by everyone", folderWithMode(0777), "written by other users"},
        {"writable by the group", folderWithMode(0770), "written by other users"},
        {"a symbolic link to the user's own folder",
         [this](const std::filesystem::path& path)
         {
             std::filesystem::create_directory(root / "real");
             ::chmod((root / "real").c_str(), 0700);
             std::filesystem::create_directory_symlink(root / "real", path);
         },
         "symbolic link"},
    };
    // Giving a folder to another user takes root's rights, so other runs leave this case out.
    if (::getuid() == 0)
        cases.push_back({"made by another user",
                         [](const std::filesystem::path& path)
                         {
                             std::filesystem::create_directory(path);
                             ::chmod(path.c_str(), 0700);
                             (void)!::chown(path.c_str(), 65534, 65534);
                         },
                         "another user"});
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto path = root / c.name;
        c.make(path);
        ::setenv("BMIDI_BUS_DIR", path.c_str(), 1);
        EXPECT_EQ(BMIDI_IsBusInstalled(), 0);
        // The variable changes from round to round within one process, and the error has to name
        // the path of this round.
        EXPECT_NE(lastError().find(path.string()), std::string::npos) << lastError();
        EXPECT_NE(lastError().find(c.reason), std::string::npos) << lastError();
        EXPECT_EQ(BMIDI_AddPort("Marvolanto", "Marvolanto Port 01", "", nullptr), BMIDI_ERR_NO_BUS);
        EXPECT_EQ(BMIDI_AppListPorts(nullptr, nullptr), -1);
        // For the symbolic link this looks through to the real folder, which must have stayed
        // empty as well.
        EXPECT_TRUE(std::filesystem::is_empty(path)) << "nothing was put there";
    }
}

TEST_F(BusFolderSafetyTest, EverythingTheBusMakesIsTheUsersAloneWhateverTheUmask)
{
    // With a umask of 0 nothing is masked off, so the modes found below are the ones the library
    // itself asked for.
    const mode_t previous = ::umask(0);
    addPort("Marvolanto", "Marvolanto Port 01");
    addPort("Marvolanto", "Marvolanto Loopback");
    MessageLog log;
    const auto reader = log.openReader("Marvolanto Port 01");
    // The reader and this receiver stay open during the walk, so what they put in the folder is
    // checked too.
    OwnerLink receiver("Marvolanto", 1, BMIDI_MODE_RECEIVE, MessageLog::ownerCallback, &log);
    ::umask(previous);

    int checked = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(busDirectory()))
    {
        struct stat info = {};
        // lstat looks at the entry itself and would not follow a link to its target.
        ASSERT_EQ(::lstat(entry.path().c_str(), &info), 0);
        // 077 covers the rights of group and others: 0700 leaves 0, while 0750 would leave 050.
        EXPECT_EQ(info.st_mode & 077, 0u) << entry.path() << " mode " << std::oct << (info.st_mode & 0777);
        ++checked;
    }
    // A walk that found nothing would pass the loop, so a least number of entries is required.
    EXPECT_GE(checked, 8) << "folders, files and sockets";
}

} // namespace
