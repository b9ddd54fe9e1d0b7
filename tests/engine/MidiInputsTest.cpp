/*
 * Puts ports on the BMIDI bus, lets an InputManager open them and feed a MidiProcessor, and checks
 * which notes come out at the live input. A test sets the rows of `inputs`, calls updateInputs()
 * to open and close ports to match, then plays through a Keyboard or a loopback writer. The
 * listener appends to `heard` under a mutex, and waitForNotes() blocks on it. `heard` is never
 * cleared within a test, so each wait names the total expected so far, not the number of new
 * notes. The device name test stands apart and needs no bus.
 */
#include "BusFixture.h"
#include "InvalidUtf8.h"
#include "NoteListenerFunction.h"

#include "engine/InputKeys.h"
#include "engine/InputManager.h"
#include "engine/StandaloneModels.h"

namespace
{
/** A processor on the real bus and its input manager, whose inputs are other programs' bus ports. */
struct InputsTest : BusFixture, StandaloneModels
{
    // Declared before the processor, which is given a pointer to it: members are destroyed in
    // reverse order, so the queue outlives its user.
    DelayedMidiMessageTimer queue{EngineClock::steppedByCaller};
    std::unique_ptr<MidiProcessor> processor;
    std::unique_ptr<InputManager> inputManager;

    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<int> heard;
    std::vector<int> heardSizes;
    // Records note-ons and note-offs alike, by number only: a key pressed and released shows up as
    // {60, 60}.
    NoteListenerFunction keyboard{liveInput, [this](const juce::MidiMessage& m)
                                  {
                                      std::lock_guard<std::mutex> lock(mutex);
                                      heard.push_back(m.getNoteNumber());
                                      heardSizes.push_back(m.getRawDataSize());
                                      arrived.notify_all();
                                  }};

    InputsTest()
    {
        int index = -1;
        // Added against alphabetical order, so that the list test can tell a sorted list from one
        // in order of adding.
        BMIDI_AddPort("Keys", "Test Keys", "", &index);
        BMIDI_AddPort("Keys", "Second Keys", "", &index);

        MidiProcessor::Options options;
        options.queue = &queue;
        options.voiceClock = EngineClock::steppedByCaller;
        processor = std::make_unique<MidiProcessor>(models(), options);

        InputManager::Options inputOptions;
        // With the machine's own devices left out, the known inputs are just the ports a test
        // adds, whatever is plugged in.
        inputOptions.includeSystemDevices = false;
        inputManager = std::make_unique<InputManager>(
            inputs,
            [this](const juce::MidiMessage& m, juce::uint64 input)
            { processor->processInputMessage(m, input); },
            inputOptions);
        // Hands on the number of the closed input, so the processor can let go of the keys and
        // pedal of that input alone. The unplugging test relies on this link.
        inputManager->onInputClosed = [this](juce::uint64 input) { processor->releaseInput(input); };
    }

    // The inputs must close while everything their callbacks use still exists. Left to member
    // order, the listener, its vectors and the mutex would be destroyed before the input manager.
    ~InputsTest() override { inputManager.reset(); }

    // Returns all of `heard`, not just `count` notes. The predicate is tested before sleeping, so
    // notes already there cost no wait, and after a timeout the short list is returned and fails
    // the caller's comparison instead of hanging the test.
    std::vector<int> waitForNotes(size_t count, int timeoutMs = 5000)
    {
        std::unique_lock<std::mutex> lock(mutex);
        arrived.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return heard.size() >= count; });
        return heard;
    }
};

/** Owns a port of another program and plays into it. */
struct Keyboard
{
    void* connection = nullptr;

    // The named port must already be on the bus, as its index is looked up here. EXPECT is used
    // because gtest's ASSERT macros return from the function, which a constructor does not allow.
    explicit Keyboard(const char* name)
    {
        EXPECT_EQ(BMIDI_Connect("Keys", BMIDI_GetPortIndexByName("Keys", name), BMIDI_MODE_SEND, nullptr,
                                nullptr, &connection),
                  BMIDI_OK);
    }
    ~Keyboard() { BMIDI_Disconnect(connection, BMIDI_MODE_SEND); }

    void play(int note)
    {
        // A note-on on channel 1 with velocity 100. No note-off follows, so the key stays held
        // until something else releases it.
        const unsigned char bytes[] = {0x90, (unsigned char)note, 100};
        BMIDI_Send(connection, bytes, 3);
    }

    // One call is one packet, which lets a test choose exactly where the byte stream is cut.
    void send(const std::vector<unsigned char>& bytes)
    {
        BMIDI_Send(connection, bytes.data(), (int)bytes.size());
    }
};
} // namespace

TEST_F(InputsTest, TheInputListHoldsOtherProgramsPortsSortedAndNeverOurOwn)
{
    int changes = 0;
    // Set before the first refresh, so that going from no names to two counts as change 1.
    inputManager->onInputDevicesChanged = [&] { ++changes; };

    inputManager->refreshInputList();
    EXPECT_EQ(inputManager->getKnownInputNames(), juce::StringArray("Second Keys", "Test Keys"));
    EXPECT_EQ(changes, 1);

    inputManager->refreshInputList();
    EXPECT_EQ(changes, 1) << "an unchanged list is not reported again";

    int index = -1;
    BMIDI_AddPort("Keys", "Marvolanto Bridge", "", &index);
    inputManager->refreshInputList();
    EXPECT_EQ(changes, 1) << "a name containing Marvolanto is never offered";
}

TEST_F(InputsTest, ASwitchedOnInputPlaysIntoTheEngineUntilSwitchedOff)
{
    inputs.rows = {{"Test Keys", true}, {"Second Keys", false}};
    inputManager->updateInputs();
    EXPECT_EQ(inputManager->getOpenInputNames(), juce::StringArray("Test Keys"));

    Keyboard keys("Test Keys");
    keys.play(60);
    EXPECT_EQ(waitForNotes(1), std::vector<int>{60});

    inputManager->updateInputs();
    EXPECT_EQ(inputManager->getOpenInputNames().size(), 1) << "an open input is not opened twice";

    inputs.rows[0].on = false;
    inputManager->updateInputs();
    EXPECT_TRUE(inputManager->getOpenInputNames().isEmpty());
}

TEST_F(InputsTest, AnInputThatCannotBeOpenedIsReportedAndSwitchedOff)
{
    int failures = 0;
    std::vector<int> switchedOff;
    inputManager->onInputOpenFailed = [&] { ++failures; };
    inputs.onRowSwitchedOff = [&](int row) { switchedOff.push_back(row); };
    // No port is called "Gone Keys", so row 1 fails, while row 0 must open all the same.
    inputs.rows = {{"Test Keys", true}, {"Gone Keys", true}};

    inputManager->updateInputs();

    EXPECT_EQ(failures, 1);
    EXPECT_EQ(switchedOff, std::vector<int>{1});
    EXPECT_FALSE(inputs.rows[1].on);
    EXPECT_EQ(inputManager->getOpenInputNames(), juce::StringArray("Test Keys"));
}

TEST_F(InputsTest, TheLoopbackPortPlaysIntoTheEngineWhenSwitchedOn)
{
    processor->setLoopbackEnabled(true);
    int error = 0;
    auto* writer = BMIDI_AppOpenWriter("Marvolanto Loopback", &error);
    ASSERT_NE(writer, nullptr);
    const unsigned char bytes[] = {0x90, 64, 100};
    BMIDI_AppWrite(writer, bytes, 3);
    EXPECT_EQ(waitForNotes(1), std::vector<int>{64});
    // No note-off was written, so key 64 is still held here. The second 64 expected below is the
    // engine's own release of it.
    BMIDI_AppClose(writer);

    processor->setLoopbackEnabled(false);
    EXPECT_EQ(waitForNotes(2), (std::vector<int>{64, 64})) << "switched off, it lets go of its key";
    EXPECT_EQ(processor->getHeldInputNotes(), 0);
}

// A byte stream is cut into packets wherever the transport likes: running status and a message
// begun in one packet carry over into the next, on a bus input and on the loopback alike.
TEST_F(InputsTest, RunningStatusAndUnfinishedMessagesCarryOverBetweenPackets)
{
    inputs.rows = {{"Test Keys", true}};
    inputManager->updateInputs();
    processor->setLoopbackEnabled(true);
    int error = 0;
    auto* loopback = BMIDI_AppOpenWriter("Marvolanto Loopback", &error);
    ASSERT_NE(loopback, nullptr);
    Keyboard keys("Test Keys");

    const std::vector<std::vector<unsigned char>> stream = {
        {0x90, 0x3c, 0x64},
        {0x3c, 0x00}, // a note-off by running status, as hardware sends it
        {0x90, 0x3e},
        {0x64}, // a note-on cut after its note
        {0x80},
        {0x3e, 0x40}, // a note-off cut after its status
        {0x90, 0x40, 0xf8},
        {0xfe, 0x64}, // real-time bytes inside leave it whole
        {0x40, 0x00}, // and leave running status standing
        {0x90, 0x41, 0x64, 0xf6},
        {0x41, 0x00}, // a system common message ends running status
        {0x80, 0x41, 0x00},
    };
    // Four keys, each heard as press and release: 0x3c is 60, 0x3e is 62, 0x40 is 64 and 0x41 is
    // 65. The packet {0x41, 0x00} after 0xf6 has no status to go by and adds nothing; key 65 is
    // released by the last packet.
    const std::vector<int> notes = {60, 60, 62, 62, 64, 64, 65, 65};

    for (auto& packet : stream)
        keys.send(packet);
    // Waiting for all eight before the loopback starts keeps the notes of the two inputs from
    // mixing.
    EXPECT_EQ(waitForNotes(notes.size()), notes) << "a bus input";

    for (auto& packet : stream)
        BMIDI_AppWrite(loopback, packet.data(), (int)packet.size());
    auto twice = notes;
    twice.insert(twice.end(), notes.begin(), notes.end());
    EXPECT_EQ(waitForNotes(twice.size()), twice) << "the loopback";
    // The note numbers alone do not tell a press from a release; the count of held keys does.
    EXPECT_EQ(liveInput.heldNotes.load(), 0) << "every key pressed was released";
    BMIDI_AppClose(loopback);
}

TEST_F(InputsTest, PacketsArriveAsWholeMessagesAndBrokenOnesAreDropped)
{
    inputs.rows = {{"Test Keys", true}};
    inputManager->updateInputs();
    processor->setLoopbackEnabled(true);
    int error = 0;
    auto* loopback = BMIDI_AppOpenWriter("Marvolanto Loopback", &error);
    ASSERT_NE(loopback, nullptr);

    Keyboard keys("Test Keys");
    auto write = [&](const std::vector<unsigned char>& bytes)
    { BMIDI_AppWrite(loopback, bytes.data(), (int)bytes.size()); };

    // Running status, then a note-on cut short, then a marker that everything before it arrived.
    keys.send({0x90, 0x3c, 0x64, 0x3e, 0x64});
    // Dropped when the next packet opens with a status of its own. Were it completed by mistake,
    // an extra 60 would be heard before the 64.
    keys.send({0x90, 0x3c});
    keys.send({0x90, 0x40, 0x64});
    EXPECT_EQ(waitForNotes(3), (std::vector<int>{60, 62, 64}));

    write({0x80, 0x3c, 0x00, 0x3e, 0x00});
    // Note 65 never gets its velocity: the clock byte that comes next leaves it waiting, and the
    // 0x90 after that discards it. Only 0x45, which is 69, is heard.
    write({0x90, 0x41});
    write({0xf8, 0x90, 0xf8, 0x45, 0x64}); // clock bytes may fall between a message's bytes
    EXPECT_EQ(waitForNotes(6), (std::vector<int>{60, 62, 64, 60, 62, 69}));
    // Running status is written out again and clock bytes are taken out, so each note message has
    // its full three bytes.
    EXPECT_EQ(heardSizes, (std::vector<int>{3, 3, 3, 3, 3, 3}));
    BMIDI_AppClose(loopback);
}

TEST(DeviceNames, ASystemDevicesNameIsReadAsUtf8AndShownReplacedWhereItIsNot)
{
    // As the framework reads a name the system gives: each byte one character.
    const auto asTheFrameworkReadsIt = [](const std::string& bytes)
    {
        // The two bytes 0xc3 0xa9 become two characters here, and deviceName() must turn them back
        // into one "é". The bytes are read as unsigned, since a plain char above 0x7f may be
        // negative.
        juce::String name;
        for (const unsigned char byte : bytes)
            name += juce::String::charToString((juce::juce_wchar)byte);
        return name;
    };
    for (const auto& s : invalidutf8::invalidSequences())
        EXPECT_EQ(MidiInputSource::deviceName(asTheFrameworkReadsIt(s.bytes)),
                  juce::String::fromUTF8(s.shown.c_str()))
            << s.what;
    for (const auto& [what, bytes] : invalidutf8::validSequences())
        EXPECT_EQ(MidiInputSource::deviceName(asTheFrameworkReadsIt(bytes)),
                  juce::String::fromUTF8(bytes.c_str()))
            << what;
}

TEST_F(InputsTest, AKeyboardThatGoesAwayHasItsKeysReleasedAndComesBackOn)
{
    // The rows are brought up to date before updateInputs() acts on them, so a single
    // refreshInputList() also closes a port that left and reopens one that returned.
    inputManager->onInputDevicesChanged = [this]
    {
        inputs.refresh(inputManager->getKnownInputNames());
        inputManager->updateInputs();
    };
    inputManager->refreshInputList();
    inputs.rows[1].on = true; // "Test Keys"
    inputManager->updateInputs();
    ASSERT_EQ(inputManager->getOpenInputNames(), juce::StringArray("Test Keys"));

    {
        Keyboard keys("Test Keys");
        // Key and sustain pedal go down in one packet, and neither is lifted before the port is
        // removed.
        keys.send({0x90, 60, 100, 0xb0, 64, 127});
        ASSERT_EQ(waitForNotes(1), std::vector<int>{60});
    }
    // Hearing the note does not yet mean it is counted as held, so other threads get a bounded
    // number of turns to catch up.
    for (int i = 0; i < 500 && processor->getHeldInputNotes() == 0; ++i)
        std::this_thread::yield();
    ASSERT_EQ(processor->getHeldInputNotes(), 1);

    // Unplugged with the key and the pedal down.
    ASSERT_EQ(BMIDI_RemovePort("Keys", BMIDI_GetPortIndexByName("Keys", "Test Keys")), BMIDI_OK);
    inputManager->refreshInputList();
    EXPECT_TRUE(inputManager->getOpenInputNames().isEmpty());
    EXPECT_EQ(waitForNotes(2), (std::vector<int>{60, 60})) << "the key's release reaches the engine";
    EXPECT_EQ(processor->getHeldInputNotes(), 0);
    EXPECT_EQ(liveInput.heldNotes.load(), 0);
    EXPECT_EQ(liveInput.sustainValue.load(), 0) << "its pedal is up too";

    // Plugged in again: the player switched it on, so it is on.
    int index = -1;
    ASSERT_EQ(BMIDI_AddPort("Keys", "Test Keys", "", &index), BMIDI_OK);
    inputManager->refreshInputList();
    EXPECT_EQ(inputManager->getOpenInputNames(), juce::StringArray("Test Keys"));
    // The returning port takes up its old row, still switched on, instead of adding a third.
    ASSERT_EQ(inputs.rows.size(), 2u);
    EXPECT_TRUE(inputs.rows[1].on);

    Keyboard keys("Test Keys");
    keys.play(62);
    EXPECT_EQ(waitForNotes(3), (std::vector<int>{60, 60, 62}));
}

TEST_F(InputsTest, AtMostTheInputsTheEngineTracksAreOpenAtOnce)
{
    // Each open input has its own key tracking: one past the bound is refused, not merged.
    int failures = 0;
    inputManager->onInputOpenFailed = [&] { ++failures; };
    inputs.rows.clear();
    // The loop runs up to and including the bound, so there is one port and one switched-on row
    // too many. The rows open in order, and the last is the one refused.
    for (int i = 0; i <= InputManager::maxOpenInputs; ++i)
    {
        const auto name = "Many " + juce::String(i).paddedLeft('0', 3);
        int index = -1;
        ASSERT_EQ(BMIDI_AddPort("Many", name.toRawUTF8(), "", &index), BMIDI_OK);
        inputs.rows.push_back({name, true});
    }
    inputManager->updateInputs();

    EXPECT_EQ(inputManager->getOpenInputNames().size(), InputManager::maxOpenInputs);
    EXPECT_EQ(failures, 1);
    EXPECT_FALSE(inputs.rows.back().on);
    EXPECT_LT(InputManager::maxOpenInputs + 2, InputKeys::maxInputs) << "room for the loopbacks too";

    // Two separate updates: the first closes an input, and only then does the second ask for the
    // place it left.
    inputs.rows.front().on = false;
    inputManager->updateInputs();
    inputs.rows.back().on = true;
    inputManager->updateInputs();
    EXPECT_EQ(failures, 1) << "a place closed is free for the next";
    EXPECT_EQ(inputManager->getOpenInputNames().size(), InputManager::maxOpenInputs);
}
