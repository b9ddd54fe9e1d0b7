/*
 * Runs the engine against a real JACK server and checks what arrives at its ports. A second
 * process, the probe, owns the JACK ports at the far end: it plays into the engine and records
 * what comes out, one text command and one answer at a time. Each test starts the server first,
 * then the engine, then the probe, and they are destroyed in reverse, so the server outlives its
 * clients. Ports and messages appear asynchronously, so the tests poll with a time limit instead
 * of sleeping for a fixed time.
 */
#include "JackServer.h"

#include "bmidi/bmidilib2.h"
#include "engine/InputManager.h"
#include "engine/StandaloneModels.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <map>
#include <mutex>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
using Bytes = std::vector<unsigned char>;

// A limit, not a delay: waitUntil returns as soon as its condition holds, so a generous value
// costs time only when a test fails.
constexpr auto patience = std::chrono::seconds(30);

template<typename Condition>
bool waitUntil(Condition condition)
{
    // The condition is tested before the deadline, so it runs at least once, and a steady clock
    // keeps changes to the system time out of the limit. The condition may be called many times
    // and has to bear repetition.
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

/** The JACK client of the test (jack_test_client beside this program), driven through pipes. */
class Probe
{
public:
    // Starts the child with its standard input and output on two pipes and waits for its greeting.
    // If a pipe cannot be made, or the program cannot be started, no "ready" arrives and isOpen()
    // stays false.
    Probe()
    {
        int toChild[2], fromChild[2];
        if (pipe(toChild) != 0 || pipe(fromChild) != 0)
            return;
        // The path is worked out before the fork, so the child has little to do between fork and
        // exec.
        const auto program = juce::File::getSpecialLocation(juce::File::currentExecutableFile)
                                 .getSiblingFile("jack_test_client")
                                 .getFullPathName()
                                 .toStdString();
        pid = fork();
        if (pid == 0)
        {
            dup2(toChild[0], STDIN_FILENO);
            dup2(fromChild[1], STDOUT_FILENO);
            // The child must not keep the writing end of its own input, or it would never see
            // end-of-file when the parent closes its side.
            close(toChild[1]);
            close(fromChild[0]);
            execl(program.c_str(), program.c_str(), (char*)nullptr);
            // Reached only if execl fails. _exit skips the exit handlers and stdio buffers copied
            // from the test process, which a plain exit would run and flush a second time.
            _exit(127);
        }
        // The parent drops the child's ends. If it kept the writing end of the answers, readLine
        // would wait forever on a child that has died, instead of getting end-of-file.
        close(toChild[0]);
        close(fromChild[1]);
        commands = fdopen(toChild[1], "w");
        answers = fdopen(fromChild[0], "r");
        open = readLine() == "ready";
    }

    ~Probe()
    {
        // Closing the commands comes first: it gives the child end-of-file on its input. waitpid
        // then blocks until the child has gone, so that no zombie is left.
        if (commands != nullptr)
            fclose(commands);
        if (answers != nullptr)
            fclose(answers);
        if (pid > 0)
            waitpid(pid, nullptr, 0);
    }

    bool isOpen() const { return open; }

    // One line out, one line back. Without the flush the command could stay in the stdio buffer
    // while readLine waits for its answer. Call it only once isOpen() is true, and from one thread
    // at a time, since answers are matched to commands by order alone.
    std::string ask(const std::string& line)
    {
        std::fprintf(commands, "%s\n", line.c_str());
        std::fflush(commands);
        return readLine();
    }

    bool hasPort(const std::string& name) { return ask("has " + name) == "yes"; }
    bool connect(const std::string& source, const std::string& destination)
    {
        // A tab separates the two names because JACK port names may contain spaces, as
        // "Marvolanto:Port 01" does.
        return ask("connect " + source + "\t" + destination) == "ok";
    }
    void send(const std::string& output, const Bytes& message)
    {
        // Bytes go as hexadecimal without padding: {0x91, 5, 100} on "keys" becomes "send keys 91
        // 5 64". ask waits for the answer, so messages are handed over in the order of the calls.
        std::string line = "send " + output;
        for (auto byte : message)
            line += " " + juce::String::toHexString((int)byte).toStdString();
        ask(line);
    }

    std::vector<Bytes> receivedOn(const std::string& input)
    {
        std::vector<Bytes> messages;
        const auto answer = ask("received " + input);
        // The messages follow the first space, separated by semicolons, their bytes by commas:
        // "90,3c,64;80,3c,0" gives two messages of three bytes. With no space, find returns npos,
        // npos + 1 wraps to 0 and the whole answer is read. The tests poll this and count on each
        // answer holding everything received so far.
        const auto space = answer.find(' ');
        for (auto& text : juce::StringArray::fromTokens(answer.substr(space + 1), ";", ""))
        {
            Bytes message;
            for (auto& byte : juce::StringArray::fromTokens(text, ",", ""))
                message.push_back((unsigned char)byte.getHexValue32());
            if (!message.empty())
                messages.push_back(message);
        }
        return messages;
    }

private:
    std::string readLine()
    {
        // An answer has to fit in 65,535 characters. The longest list here, 720 messages of about
        // 9 characters, takes some 6,500. End-of-file and an empty line both come back as an empty
        // string.
        char line[1 << 16];
        if (answers == nullptr || std::fgets(line, sizeof line, answers) == nullptr)
            return {};
        std::string text(line);
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        return text;
    }

    pid_t pid = -1;
    FILE* commands = nullptr;
    FILE* answers = nullptr;
    bool open = false;
};

struct JackEnginePathTest : testing::Test
{
    juce::TemporaryFile folder;

    JackEnginePathTest()
    {
        // The temporary name becomes a folder, and the bus directory is named inside it before a
        // test builds its processor.
        folder.getFile().createDirectory();
        setenv("BMIDI_BUS_DIR", folder.getFile().getChildFile("bus").getFullPathName().toRawUTF8(), 1);
    }
    ~JackEnginePathTest() override { folder.getFile().deleteRecursively(); }
};

/** The notes of one channel in the order they arrived, note-ons and note-offs apart (note-offs
    leave later, through the delay queue's thread). */
std::map<int, std::array<std::vector<int>, 2>> notesByChannel(const std::vector<Bytes>& messages)
{
    std::map<int, std::array<std::vector<int>, 2>> notes;
    // The mask 0xe0 drops the bit in which 0x80 and 0x90 differ, so both kinds of note message
    // pass and a controller (0xb0) does not. 0x91 is filed under channel 2, index 0; 0x81 under
    // channel 2, index 1.
    for (auto& m : messages)
        if (m.size() == 3 && (m[0] & 0xe0) == 0x80)
            notes[(m[0] & 0x0f) + 1][(m[0] & 0xf0) == 0x90 ? 0 : 1].push_back(m[1]);
    return notes;
}
} // namespace

TEST_F(JackEnginePathTest, EveryInputThreadAndTheDelayQueueReachTheJackPortsInOrder)
{
    // Long periods: the server waits for a late client (see JackServer), and a sanitizer's slow
    // clients would make nearly every short period late.
    JackServer server(1024);
    ASSERT_TRUE(server.isRunning()) << "jackd (package jackd2) did not start";

    StandaloneModels models;
    models.switches.setBypass(true);
    MidiProcessor processor(models.models());
    // This brings up the "Loopback" port that probe:keys is connected to further down.
    processor.setLoopbackEnabled(true);
    auto* jack = processor.getJackClient();
    ASSERT_NE(jack, nullptr);
    InputManager::Options inputOptions;
    inputOptions.includeSystemDevices = false;
    // The callback refers to the processor and runs on input threads, so the processor has to
    // outlive the input manager. Declaring the manager later ensures that, as it is destroyed
    // first.
    InputManager inputManager(
        models.inputs,
        [&](const juce::MidiMessage& m, juce::uint64 input) { processor.processInputMessage(m, input); },
        inputOptions, jack);

    Probe probe;
    ASSERT_TRUE(probe.isOpen());
    // The probe's ports must exist before they can be connected.
    for (auto command : {"input first", "input last", "output keys", "output source"})
        ASSERT_EQ(probe.ask(command), "ok") << command;
    ASSERT_TRUE(probe.connect("Marvolanto:Port 01", "probe:first"));
    ASSERT_TRUE(probe.connect("Marvolanto:Port 32", "probe:last"));
    ASSERT_TRUE(probe.connect("probe:keys", "Marvolanto:Loopback"));

    // A JACK source switched on in the engine's input list.
    ASSERT_TRUE(waitUntil(
        [&]
        {
            // The source appears some time after the probe registers it, so the list is refreshed
            // on each try.
            inputManager.refreshInputList();
            return inputManager.getKnownInputNames().contains("probe:source (JACK)");
        }));
    // The row must carry the name as the input list shows it, with its " (JACK)" ending.
    // updateInputs then opens the input, and the engine's own port for it, "From probe:source",
    // can take a moment longer to appear.
    models.inputs.rows.push_back({"probe:source (JACK)", true});
    inputManager.updateInputs();
    ASSERT_EQ(inputManager.getOpenInputNames(), juce::StringArray("probe:source (JACK)"));
    ASSERT_TRUE(waitUntil([&] { return probe.hasPort("Marvolanto:From probe:source"); }));

    int error = 0;
    auto* busKeys = BMIDI_AppOpenWriter("Marvolanto Loopback", &error);
    ASSERT_NE(busKeys, nullptr);

    // Channel 1 from the bus's receive thread, 2 through JACK's "Loopback", 3 from the JACK
    // source: three input threads at once, and every note-off through the delay queue's thread.
    constexpr int notes = 120;
    std::thread busPlayer(
        [&]
        {
            // 120 notes stay within the MIDI range of 0 to 127, and each number is used once per
            // channel, so a lost, repeated or swapped note shows in the sequence. The pause
            // spreads the bus's notes out while the main thread plays the other two channels.
            for (int n = 0; n < notes; ++n)
            {
                const unsigned char on[] = {0x90, (unsigned char)n, 100};
                const unsigned char off[] = {0x80, (unsigned char)n, 0};
                BMIDI_AppWrite(busKeys, on, 3);
                BMIDI_AppWrite(busKeys, off, 3);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    for (int n = 0; n < notes; ++n)
    {
        probe.send("keys", {0x91, (unsigned char)n, 100});
        probe.send("keys", {0x81, (unsigned char)n, 0});
        probe.send("source", {0x92, (unsigned char)n, 100});
        probe.send("source", {0x82, (unsigned char)n, 0});
    }
    busPlayer.join();

    // 120 notes, on and off, on three channels: 720 messages at each of the two ports.
    const size_t expected = (size_t)notes * 2 * 3;
    for (std::string input : {"first", "last"})
    {
        ASSERT_TRUE(waitUntil([&] { return probe.receivedOn(input).size() >= expected; }))
            << "JACK port " << input << " got " << probe.receivedOn(input).size() << " of " << expected;
        const auto notesSeen = notesByChannel(probe.receivedOn(input));
        std::vector<int> ascending(notes);
        for (int n = 0; n < notes; ++n)
            ascending[(size_t)n] = n;
        // Threads may interleave freely, so order is checked within a channel, and for note-ons
        // and note-offs separately.
        for (int channel : {1, 2, 3})
        {
            EXPECT_EQ(notesSeen.at(channel)[0], ascending) << "note-ons of channel " << channel;
            EXPECT_EQ(notesSeen.at(channel)[1], ascending) << "note-offs of channel " << channel;
        }
    }
    EXPECT_EQ(jack->getDroppedCount(), 0u);

    BMIDI_AppClose(busKeys);
    // Row 0 is the source added above. Its JACK port disappears asynchronously, hence the wait.
    models.inputs.rows[0].on = false;
    inputManager.updateInputs();
    EXPECT_TRUE(inputManager.getOpenInputNames().isEmpty());
    EXPECT_TRUE(waitUntil([&] { return !probe.hasPort("Marvolanto:From probe:source"); }));
}

TEST_F(JackEnginePathTest, TheLoopbackInputExistsWhileTheLoopbackIsOn)
{
    JackServer server;
    ASSERT_TRUE(server.isRunning()) << "jackd (package jackd2) did not start";
    StandaloneModels models;
    MidiProcessor processor(models.models());

    Probe probe;
    ASSERT_TRUE(probe.isOpen());
    // Once the last numbered port is visible, the engine's client is up, and a missing "Loopback"
    // cannot be blamed on a slow start.
    ASSERT_TRUE(waitUntil([&] { return probe.hasPort("Marvolanto:Port 32"); }));
    // The second true checks that the port can come back after it has been removed.
    for (bool on : {true, false, true})
    {
        processor.setLoopbackEnabled(on);
        EXPECT_TRUE(waitUntil([&] { return probe.hasPort("Marvolanto:Loopback") == on; })) << on;
    }
}

// A JACK source that cuts its stream into events the way a cable's bytes come (running status, a
// message over two events) is read as one stream.
TEST_F(JackEnginePathTest, AJackSourcesRunningStatusCarriesOverFromEventToEvent)
{
    JackServer server(1024);
    ASSERT_TRUE(server.isRunning()) << "jackd (package jackd2) did not start";

    StandaloneModels models;
    models.switches.setBypass(true);
    MidiProcessor processor(models.models());
    auto* jack = processor.getJackClient();
    ASSERT_NE(jack, nullptr);
    InputManager::Options inputOptions;
    inputOptions.includeSystemDevices = false;
    InputManager inputManager(
        models.inputs,
        [&](const juce::MidiMessage& m, juce::uint64 input) { processor.processInputMessage(m, input); },
        inputOptions, jack);

    Probe probe;
    ASSERT_TRUE(probe.isOpen());
    for (auto command : {"input first", "output source"})
        ASSERT_EQ(probe.ask(command), "ok") << command;
    ASSERT_TRUE(probe.connect("Marvolanto:Port 01", "probe:first"));
    ASSERT_TRUE(waitUntil(
        [&]
        {
            inputManager.refreshInputList();
            return inputManager.getKnownInputNames().contains("probe:source (JACK)");
        }));
    models.inputs.rows.push_back({"probe:source (JACK)", true});
    inputManager.updateInputs();
    ASSERT_TRUE(waitUntil([&] { return probe.hasPort("Marvolanto:From probe:source"); }));

    // Read as one stream this is 90 3c 64 (note 60 on), 3c 00 under the running status 90
    // (velocity 0, so 60 off), 90 3e 64 over two events (62 on) and 80 3e 40 over two events (62
    // off).
    for (const Bytes& event : {Bytes{0x90, 0x3c, 0x64}, Bytes{0x3c, 0x00}, Bytes{0x90, 0x3e}, Bytes{0x64},
                               Bytes{0x80}, Bytes{0x3e, 0x40}})
        probe.send("source", event);

    // Note-ons and note-offs apart, each in the order port 01 got them: note-offs leave later.
    auto notes = [&]
    {
        std::array<std::vector<int>, 2> seen;
        // Unlike notesByChannel, this files a note-on with velocity 0 under the note-offs, which
        // is how 60 ends in this stream.
        for (auto& m : probe.receivedOn("first"))
            if (m.size() == 3 && (m[0] & 0xe0) == 0x80)
                seen[(m[0] & 0xf0) == 0x90 && m[2] > 0 ? 0 : 1].push_back(m[1]);
        return seen;
    };
    const std::array<std::vector<int>, 2> expected = {std::vector<int>{60, 62}, std::vector<int>{60, 62}};
    // The note-offs leave last, so once both are in, the note-ons can be compared as well.
    EXPECT_TRUE(waitUntil([&] { return notes()[1].size() >= 2; }));
    EXPECT_EQ(notes(), expected);
}

TEST_F(JackEnginePathTest, ASourceWhoseNameIsNotUtf8IsLeftOutOfTheInputs)
{
    JackServer server;
    ASSERT_TRUE(server.isRunning()) << "jackd (package jackd2) did not start";
    JackClient jack([](const juce::MidiMessage&) {});
    InputSelection selection;
    InputManager::Options inputOptions;
    inputOptions.includeSystemDevices = false;
    InputManager inputManager(
        selection, [](const juce::MidiMessage&, juce::uint64) {}, inputOptions, &jack);

    // Such a name once made the input list write past a heap buffer (this server cuts full port
    // names at 255 bytes).
    Probe probe;
    ASSERT_TRUE(probe.isOpen());
    // A lone 0x80 is a continuation byte with nothing to continue. It is a literal of its own
    // because A is a hexadecimal digit and would be read as part of the escape. With "probe:" in
    // front, the name has 207 bytes and stays under the server's limit.
    const std::string invalidName = "\x80" + std::string(200, 'A');
    // ed a0 80 would encode the surrogate U+D800, which UTF-8 does not allow; "fine" is the
    // control that must get through.
    for (const auto& name : {invalidName, std::string("\xed\xa0\x80"), std::string("fine")})
        ASSERT_EQ(probe.ask("output " + name), "ok");
    // The client has to list the invalid name too. Otherwise its absence from the input list below
    // would prove nothing about the input manager.
    ASSERT_TRUE(waitUntil(
        [&]
        {
            const auto sources = jack.getSources();
            return std::find(sources.begin(), sources.end(), "probe:fine") != sources.end() &&
                   std::find(sources.begin(), sources.end(), "probe:" + invalidName) != sources.end();
        }));
    // Repeated refreshes must give the same single entry, neither letting an invalid name in later
    // nor adding "fine" twice.
    for (int refresh = 0; refresh < 3; ++refresh)
    {
        inputManager.refreshInputList();
        EXPECT_EQ(inputManager.getKnownInputNames(), juce::StringArray("probe:fine (JACK)"));
    }
}
