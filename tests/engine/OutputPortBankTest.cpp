/*
 * Opens banks of output ports on a private bus folder and looks at the result from outside,
 * through readers, a writer and the bus registry. A bank makes its ports when it is constructed,
 * so a test has to prepare the environment or the obstacle first and ask for the outcome
 * afterwards. The ports stay on the bus when the bank is gone, and several tests use this by
 * opening one bank in an inner scope and another after it. Delivery runs on other threads, which
 * is why received messages are waited for and not simply read.
 */
#include "BusFixture.h"

#include "engine/EngineLog.h"
#include "engine/OutputPortBank.h"

#include <thread>

namespace
{
using Bytes = std::vector<unsigned char>;

juce::MidiMessage noteOn(int note)
{
    return juce::MidiMessage::noteOn(1, note, (juce::uint8)100);
}

using PortBankTest = BusFixture;
} // namespace

TEST_F(PortBankTest, AFirstStartCreatesTheThirtyThreePortsAndASecondCreatesNone)
{
    const auto trace = folder.getFile().getChildFile("trace");
    // Set before the first bank exists, so that its calls to add ports are in the trace.
    setenv("BMIDI_TRACE", trace.getFullPathName().toRawUTF8(), 1);
    {
        OutputPortBank first;
        EXPECT_EQ(first.getOpenOutcome(), OutputPortBank::success);
        EXPECT_EQ(portCount(), 33);
        EXPECT_EQ(indexOf("Marvolanto Port 01"), 0);
        EXPECT_EQ(indexOf("Marvolanto Port 32"), 31);
        EXPECT_EQ(indexOf("Marvolanto Loopback"), 32);
    }
    // Proves that the trace records added ports at all. Otherwise finding none after the second
    // start would mean nothing.
    ASSERT_TRUE(trace.loadFileAsString().contains("BMIDI_AddPort"));
    const int linesBefore = juce::StringArray::fromLines(trace.loadFileAsString()).size();

    OutputPortBank second;
    EXPECT_EQ(second.getOpenOutcome(), OutputPortBank::success);
    EXPECT_EQ(portCount(), 33) << "the ports outlive the program that made them";

    auto lines = juce::StringArray::fromLines(trace.loadFileAsString());
    // Drops what the first start wrote, so that the loop judges the second start alone.
    lines.removeRange(0, linesBefore);
    for (auto& line : lines)
        EXPECT_FALSE(line.startsWith("BMIDI_AddPort")) << "a second start adds nothing: " << line;
}

TEST_F(PortBankTest, SendsReachTheNumberedPortAndNumbersOutsideTheBankAreIgnored)
{
    OutputPortBank bank;
    PortReader first("Marvolanto Port 01");
    PortReader last("Marvolanto Port 32");
    ASSERT_TRUE(first.isOpen() && last.isOpen());

    // The numbers outside 0 to 31 are sent first. If one of them were wrongly delivered to the
    // first or last port, it would arrive ahead of the expected note and spoil the comparison.
    bank.send(-1, noteOn(1));
    bank.send(32, noteOn(2));
    bank.send(0, noteOn(60));
    bank.send(31, noteOn(61));

    EXPECT_EQ(first.waitFor(1), (std::vector<Bytes>{{0x90, 60, 100}}));
    EXPECT_EQ(last.waitFor(1), (std::vector<Bytes>{{0x90, 61, 100}}));
}

TEST_F(PortBankTest, LoopbackMessagesReachTheHandlerOnlyWhileEnabled)
{
    OutputPortBank bank;
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<int> notes;
    bank.loopbackHandler = [&](const juce::MidiMessage& m)
    {
        // The handler runs on a thread other than the test's, so the list is locked here and again
        // where the test reads it.
        std::lock_guard<std::mutex> lock(mutex);
        notes.push_back(m.getNoteNumber());
        arrived.notify_all();
    };

    int error = 0;
    auto* writer = BMIDI_AppOpenWriter("Marvolanto Loopback", &error);
    ASSERT_NE(writer, nullptr);
    const unsigned char ignored[] = {0x90, 50, 90};
    const unsigned char heard[] = {0x90, 52, 90};
    BMIDI_AppWrite(writer, ignored, 3);
    // Delivery is asynchronous: the first message has been turned away once the bank counts it.
    for (int waited = 0; bank.getIgnoredLoopbackCount() < 1 && waited < 5000; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(bank.getIgnoredLoopbackCount(), 1);
    bank.setLoopbackEnabled(true);
    BMIDI_AppWrite(writer, heard, 3);

    std::unique_lock<std::mutex> lock(mutex);
    // The condition is checked before waiting, so a note that arrived earlier is not missed. The
    // five seconds are a limit for the failing case.
    arrived.wait_for(lock, std::chrono::seconds(5), [&] { return !notes.empty(); });
    // Note 50, written while loopback was off, must not be delivered late once it is on.
    EXPECT_EQ(notes, std::vector<int>{52});
    BMIDI_AppClose(writer);
}

// Ports are connected in order, and the first refusal ends the work. With port 05 refusing, 01 to
// 04 can be used, 05 disappears from the bus, and 06 to 32 stay listed but carry nothing.
TEST_F(PortBankTest, APortThatRefusesItsConnectionIsRemovedAndThePortsAfterItStayUnconnected)
{
    {
        // Made and closed at once: this puts port 05 on the bus so that it can be occupied before
        // the bank under test starts.
        OutputPortBank creator;
    }
    // Someone else holds port 05 for receiving, so it refuses to be sent into.
    void* holder = nullptr;
    ASSERT_EQ(BMIDI_Connect(
                  "Marvolanto", indexOf("Marvolanto Port 05"), BMIDI_MODE_RECEIVE,
                  [](void*, const unsigned char*, int32_t, void*) {}, nullptr, &holder),
              BMIDI_OK);

    OutputPortBank bank;
    EXPECT_EQ(bank.getOpenOutcome(), OutputPortBank::connectFailed);
    EXPECT_LT(indexOf("Marvolanto Port 05"), 0) << "the refusing port was removed";
    EXPECT_EQ(portCount(), 32);

    PortReader port04("Marvolanto Port 04");
    PortReader port06("Marvolanto Port 06");
    // Port 04 has index 3 and so receives note 63. The sends to the removed port and to the ones
    // after it must be dropped without harm.
    for (int p = 0; p < 32; ++p)
        bank.send(p, noteOn(60 + p));
    EXPECT_EQ(port04.waitFor(1), (std::vector<Bytes>{{0x90, 63, 100}}));
    EXPECT_TRUE(port06.waitFor(1, 300).empty());

    BMIDI_Disconnect(holder, BMIDI_MODE_RECEIVE);
}

TEST_F(PortBankTest, AMissingLibraryOrBusOpensNothing)
{
    OutputPortBank noLibrary("libbmidilib2-absent.so");
    EXPECT_EQ(noLibrary.getOpenOutcome(), OutputPortBank::libraryMissing);
    EXPECT_EQ(portCount(), 0);
    // A bank that opened nothing still accepts sends and ignores them.
    noLibrary.send(0, noteOn(60));

    // A plain file stands where a folder is needed, so the bus folder below it can't be created.
    const auto blocker = folder.getFile().getChildFile("not-a-folder");
    blocker.replaceWithText("x");
    setenv("BMIDI_BUS_DIR", blocker.getChildFile("bus").getFullPathName().toRawUTF8(), 1);
    OutputPortBank noBus;
    EXPECT_EQ(noBus.getOpenOutcome(), OutputPortBank::busNotInstalled);
    noBus.send(0, noteOn(60));
}

TEST_F(PortBankTest, ShutdownIsReportedInThreeSteps)
{
    // Flushed before the capture so that earlier log lines stay out of it, and again before
    // reading so that the bank's own lines are in it.
    EngineLog::get().flush();
    testing::internal::CaptureStdout();
    {
        OutputPortBank bank;
    }
    EngineLog::get().flush();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Shutting down 1\nShutting down 2\nShutting down 3\n");
}

// A registry that can't be read must stop the bank without being rewritten, because it also lists
// the ports of other programs. The text is therefore compared before and after.
TEST_F(PortBankTest, ADamagedBusLeavesTheProgramWithoutPortsSayingWhy)
{
    folder.getFile().getChildFile("bus").createDirectory();
    const auto registry = folder.getFile().getChildFile("bus").getChildFile("registry");
    registry.replaceWithText("bmidi-registry 1 3\n1\tKeys\tBridge\t\n1\tSynth\tIn\t\n");
    const auto before = registry.loadFileAsString();

    EngineLog::get().flush();
    testing::internal::CaptureStdout();
    {
        OutputPortBank bank;
        EXPECT_NE(bank.getOpenOutcome(), OutputPortBank::success);
        bank.send(0, noteOn(60));
    }
    EngineLog::get().flush();
    const auto out = testing::internal::GetCapturedStdout();

    EXPECT_NE(out.find("Marvolanto cannot add its ports: the bus registry " +
                       registry.getFullPathName().toStdString() + " is damaged"),
              std::string::npos)
        << out;
    EXPECT_EQ(registry.loadFileAsString(), before) << "other programs' ports are left alone";
}

TEST(BmidiLibraryTest, ABareNameIsFoundInTheProgramsOwnLibraryFolderFirst)
{
    const auto program = juce::File::getSpecialLocation(juce::File::currentExecutableFile);
    // The library is looked for in a lib folder next to the program's own folder: a program in
    // x/bin finds it in x/lib.
    const auto besideProgram =
        program.getParentDirectory().getSiblingFile("lib").getChildFile(BmidiLibrary::defaultFileName);
    ASSERT_TRUE(besideProgram.existsAsFile());
    EXPECT_EQ(juce::File(BmidiLibrary::resolve(BmidiLibrary::defaultFileName)), besideProgram);
    // A bare name not found there comes back unchanged, which leaves the search to the system's
    // loader. A full path is returned as it is.
    EXPECT_EQ(BmidiLibrary::resolve("libbmidilib2-absent.so"), "libbmidilib2-absent.so");
    EXPECT_EQ(BmidiLibrary::resolve("/opt/elsewhere/libbmidilib2.so"), "/opt/elsewhere/libbmidilib2.so");
    EXPECT_TRUE(BmidiLibrary::isPresent());
}
