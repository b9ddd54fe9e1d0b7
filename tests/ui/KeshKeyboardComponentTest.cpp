/*
 * Drives a real keyboard component, without a window, through its inputs: live notes, the
 * arrangement's split settings, the slider's drag callbacks and mouse events. Results are read
 * from the keys' own flags and bounds, from rendered snapshots, and from the two callbacks that
 * the fixture records. Live notes only reach the keys through the keyboard's timer, so those tests
 * must run the message loop before they look. The drag and mouse tests expect their effect as soon
 * as the call returns.
 */
#include "perform/KeshKeyboardComponent.h"
#include "engine/LiveInputState.h"
#include "lookandfeel/OstrelColour.h"
#include "matrix/PolyRangeSlider.h"
#include "model/Arrangement.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

namespace
{
class KeyboardTest : public testing::Test
{
protected:
    static constexpr int width = 1040; // 52 white keys of 20 pixels
    static constexpr int height = 101;

    // The callbacks are set before setBounds, so the first layout already reports into positions;
    // the key centre test relies on that and never lays out again.
    KeyboardTest()
    {
        keyboard.onKeyPositions = [this](const juce::Array<juce::Point<int>>& points) { positions = points; };
        keyboard.onKeyMessage = [this](juce::MidiMessage& message) { sent.push_back(message); };
        keyboard.setBounds(0, 0, width, height);
        keyboard.setVisible(true);
    }

    // The note must lie within 21 to 109: getKey gives null outside that range, and the result is
    // dereferenced unchecked.
    Key<KeshKeyboardComponent>& key(int note) { return *keyboard.getKey(note); }

    /** Runs the message loop until the condition holds (bounded). */
    static bool waitUntil(const std::function<bool()>& condition)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + 5000;
        while (!condition() && juce::Time::getMillisecondCounter() < deadline)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
        // Asked once more after the loop, so a condition that came true in the last dispatch
        // before the deadline still counts.
        return condition();
    }

    // Reads the flags directly without running the message loop, so it shows the state of this
    // moment. Notes come out in ascending order, which lets tests compare with a plain list.
    std::vector<int> litNotes()
    {
        std::vector<int> notes;
        for (int note = KeshKeyboardComponent::firstNote; note <= KeshKeyboardComponent::lastNote; ++note)
            if (key(note).isLit)
                notes.push_back(note);
        return notes;
    }

    // Builds a left button event as the framework would deliver it to origin, the key where the
    // press began. Callers give the position in keyboard coordinates.
    juce::MouseEvent mouseAt(Key<KeshKeyboardComponent>& origin, juce::Point<int> keyboardPosition)
    {
        // Event positions are relative to the origin key. With C4 at x 460, a drag to the centre
        // of F4 at (530, 90) becomes (70, 90), well outside the 20 pixel wide key.
        const auto position = (keyboardPosition - origin.getPosition()).toFloat();
        return {juce::Desktop::getInstance().getMainMouseSource(),
                position,
                juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier),
                juce::MouseInputSource::defaultPressure,
                0.0f,
                0.0f,
                0.0f,
                0.0f,
                &origin,
                &origin,
                juce::Time::getCurrentTime(),
                position,
                juce::Time::getCurrentTime(),
                1,
                true};
    }

    // The order matters: the slider refers to the arrangement, and the keyboard to all three
    // members above it, so they must be built before it and destroyed after it.
    Arrangement arrangement;
    PolyRangeSlider slider{arrangement};
    LiveInputState input;
    KeshKeyboardComponent keyboard{input, arrangement, slider};
    juce::Array<juce::Point<int>> positions;
    std::vector<juce::MidiMessage> sent;
};

// The range 21 to 109 is seven octaves and a bit: 52 white and 37 black keys make 89, the last
// black one being the C# above the top C.
TEST_F(KeyboardTest, HasEightyNineKeysNamedFromA)
{
    EXPECT_EQ(keyboard.getNumWhiteKeys(), 52);
    EXPECT_EQ(keyboard.getNumBlackKeys(), 37);
    EXPECT_EQ(key(21).getName(), "A");
    EXPECT_EQ(key(60).getName(), "C");
    EXPECT_EQ(key(108).getName(), "C");
    EXPECT_EQ(key(109).getName(), "C#");
    EXPECT_TRUE(key(109).isBlack);
    EXPECT_EQ(keyboard.getKey(20), nullptr);
    EXPECT_EQ(keyboard.getKey(110), nullptr);
}

TEST_F(KeyboardTest, LaysKeysOutByTruncatedWhiteKeyWidth)
{
    struct Case
    {
        int width;
        int whiteWidth;
        int blackWidth;
        // The offset is taken from the truncated white edge, then truncated itself: 20 - 7.4 =
        // 12.6 gives 12, and 19 - 7.1 = 11.9 gives 11.
        int firstBlackX; // note 22, on the right edge of note 21
    };
    // 1040 is a multiple of 52; 1000 gives 19.23 pixels per white key, truncated to 19, with
    // the black keys still placed by the exact width (0.37 x 19.23 and 0.74 x 19.23).
    for (const auto& c : {Case{1040, 20, 14, 12}, Case{1000, 19, 14, 11}})
    {
        SCOPED_TRACE(c.width);
        keyboard.setSize(c.width, height);

        // White keys must abut without gaps, so x grows by the truncated width. At 1000 pixels
        // they end at 52 x 19 = 988, and the remaining 12 pixels stay free on the right.
        int x = 0;
        for (int note = 21; note <= 108; ++note)
        {
            if (key(note).isBlack)
                continue;
            EXPECT_EQ(key(note).getBounds(), juce::Rectangle<int>(x, 0, c.whiteWidth, height)) << note;
            x += c.whiteWidth;
        }
        EXPECT_EQ(key(22).getBounds(), juce::Rectangle<int>(c.firstBlackX, 0, c.blackWidth, 70));
        EXPECT_EQ(key(25).getX(), c.firstBlackX + 2 * c.whiteWidth); // C# after A, B, C
    }
}

TEST_F(KeyboardTest, ReportsKeyCentresWithTheHiddenLastKeyAtOrigin)
{
    // The index is the note minus 21, with black and white keys in one sequence, so the hidden
    // note 109 comes last at 88.
    ASSERT_EQ(positions.size(), 89);
    EXPECT_EQ(positions[0], juce::Point<int>(10, 50));    // note 21: 20 wide, 101 high
    EXPECT_EQ(positions[1], juce::Point<int>(19, 35));    // note 22: (12, 0, 14, 70)
    EXPECT_EQ(positions[87], juce::Point<int>(1030, 50)); // note 108, the last white key
    EXPECT_EQ(positions[88], juce::Point<int>(0, 0));
    EXPECT_TRUE(key(109).getBounds().isEmpty());
}

TEST_F(KeyboardTest, ColoursKeysBySplitZone)
{
    struct Case
    {
        int voices;
        bool low;
        bool mel;
        int start;
        int end;
    };
    auto& palette = *OstrelColour::getInstance();
    // The zones are where the engine sends the keys: one voice keeps the range's ends, the poly
    // allocator sends the start note to Low and the end note to Mel.
    for (const auto& c :
         {Case{3, true, false, 47, 84}, Case{3, false, false, 47, 84}, Case{3, false, true, 47, 84},
          Case{3, true, true, 60, 61}, Case{1, true, true, 47, 84}, Case{1, true, true, 60, 61}})
    {
        SCOPED_TRACE(testing::Message() << c.voices << " voices, low " << c.low << " mel " << c.mel
                                        << " range " << c.start << "-" << c.end);
        arrangement.setNumVoices(c.voices);
        arrangement.setLowerSplitActive(c.low);
        arrangement.setUpperSplitActive(c.mel);
        arrangement.setPolyRange(c.start, c.end);
        // States the expected zones independently of the keyboard's code. For the range 60-61 with
        // both splits on, three voices put 60 in Low and 61 in Mel, while one voice leaves both
        // keys normal.
        const auto zoneOf = [&](int note)
        {
            const bool oneVoice = c.voices == 1;
            if (c.low && (oneVoice ? note < c.start : note <= c.start))
                return palette.low();
            // The start note never counts as Mel here, even if the range began and ended on the
            // same key: Mel would then begin one key higher.
            if (c.mel && (oneVoice ? note > c.end : note >= std::max(c.start + 1, c.end)))
                return palette.mel();
            return palette.normalKey();
        };

        // Unlit: black keys show a zone in their marker strip, white keys stay white.
        for (int note = 21; note <= 108; ++note)
            key(note).isLit = false;
        // The flags are set by hand and drawn at once. The message loop doesn't run in between, so
        // the keyboard's timer can't overwrite them.
        auto image = keyboard.createComponentSnapshot(keyboard.getLocalBounds());
        for (int note = 21; note <= 108; ++note)
        {
            const auto bounds = key(note).getBounds();
            if (key(note).isBlack)
            {
                // Outside the zones an unlit strip has the marker colour, not the normal key
                // colour that zoneOf returns.
                const auto expected = zoneOf(note) == palette.normalKey() ? palette.marker() : zoneOf(note);
                EXPECT_EQ(image.getPixelAt(bounds.getCentreX(), bounds.getBottom() - 4), expected) << note;
            }
            else
            {
                // Black keys are 70 pixels high, so row 78 lies below them and meets only the
                // white key, even near its left edge.
                EXPECT_EQ(image.getPixelAt(bounds.getX() + 2, 78), palette.whiteKey()) << note;
            }
        }

        // Lit: every key is filled with its zone colour.
        for (int note = 21; note <= 108; ++note)
            key(note).isLit = true;
        image = keyboard.createComponentSnapshot(keyboard.getLocalBounds());
        for (int note = 21; note <= 108; ++note)
        {
            const auto bounds = key(note).getBounds();
            // For a black key the probe moves up to row 30, away from the strip at its lower end,
            // to show that the body is filled too.
            const auto probe = key(note).isBlack ? juce::Point<int>(bounds.getCentreX(), 30)
                                                 : juce::Point<int>(bounds.getX() + 2, 78);
            EXPECT_EQ(image.getPixelAt(probe.x, probe.y), zoneOf(note)) << note;
        }
    }
}

TEST_F(KeyboardTest, InputNotesLightTheirKeysFromAnyThread)
{
    // Each step builds on the ones before it, and lit is the whole set expected afterwards, not
    // just the change.
    struct Step
    {
        juce::MidiMessage message;
        std::vector<int> lit;
    };
    // Note 110 has no key and the controller is no note, so both leave the set alone. A note-on
    // with velocity 0 counts as a note-off and puts out 109.
    const Step steps[] = {
        {juce::MidiMessage::noteOn(1, 60, (juce::uint8)100), {60}},
        {juce::MidiMessage::noteOn(3, 110, (juce::uint8)100), {60}},
        {juce::MidiMessage::noteOn(1, 109, (juce::uint8)100), {60, 109}},
        {juce::MidiMessage::controllerEvent(1, 64, 127), {60, 109}},
        {juce::MidiMessage::noteOff(1, 60, (juce::uint8)64), {109}},
        {juce::MidiMessage::noteOn(1, 109, (juce::uint8)0), {}},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.message.getDescription());
        const auto before = litNotes();
        // As the processor calls it: on a MIDI input thread, which leaves the keyboard alone.
        std::thread inputThread([&] { input.noteReceived(step.message); });
        // Joining blocks the message thread, so no timer callback can run before the next check; a
        // key that changed by then was changed by the input thread.
        inputThread.join();
        EXPECT_EQ(litNotes(), before) << "the input thread changed a key";
        EXPECT_TRUE(waitUntil([&] { return litNotes() == step.lit; })) << "the keyboard's timer shows it";
    }
}

TEST_F(KeyboardTest, APressShorterThanARefreshStillLightsItsKey)
{
    std::thread inputThread(
        [&]
        {
            input.noteReceived(juce::MidiMessage::noteOn(1, 64, (juce::uint8)100));
            input.noteReceived(juce::MidiMessage::noteOff(1, 64, (juce::uint8)0));
        });
    inputThread.join();
    // Both notes arrived before any refresh, so the press has to be remembered past its release.
    // Waiting for the light first matters: the key starts unlit, and the second wait alone would
    // pass at once.
    EXPECT_TRUE(waitUntil([&] { return key(64).isLit.load(); }));
    EXPECT_TRUE(waitUntil([&] { return !key(64).isLit.load(); })) << "and goes out on the next refresh";
}

// The message loop never runs here, so the held note 72 isn't picked up by the timer, and the
// marks must come from the slider's callbacks themselves.
TEST_F(KeyboardTest, MarksSplitKeysWhileTheRangeIsDragged)
{
    input.noteReceived(juce::MidiMessage::noteOn(1, 72, (juce::uint8)100));
    arrangement.setLowerSplitActive(true);

    slider.onRangeDragged(48, 84);
    // Only the Low split is on, so the start of the range is marked and its end, 84, is not.
    EXPECT_EQ(litNotes(), std::vector<int>{48});

    arrangement.setUpperSplitActive(true);
    slider.onRangeDragged(50, 84);
    // Moving the start from 48 to 50 must also clear the old mark.
    EXPECT_EQ(litNotes(), (std::vector<int>{50, 84}));

    slider.onDragReleased();
    EXPECT_TRUE(litNotes().empty());
}

TEST_F(KeyboardTest, GlissandoPressesAndReleasesEachKeyInTurn)
{
    // Along the lower part of the white keys, below the black ones: C4, D4, E4, F4.
    const int y = 90;
    // A drag keeps going to the key where it began, so every event is sent to C4, and the keyboard
    // has to find the key under the pointer from the position.
    auto& origin = key(60);
    const auto centreOf = [&](int note) { return juce::Point<int>(key(note).getBounds().getCentreX(), y); };

    origin.mouseDown(mouseAt(origin, centreOf(60)));
    for (int note : {62, 64, 65})
        origin.mouseDrag(mouseAt(origin, centreOf(note)));
    EXPECT_TRUE(key(65).isPressed);
    origin.mouseUp(mouseAt(origin, centreOf(65)));

    // Each key must be released before the next is pressed, and the last by mouseUp: on 60, off
    // 60, on 62, off 62 and so on, eight messages in all.
    std::vector<std::pair<bool, int>> expected;
    for (int note : {60, 62, 64, 65})
    {
        expected.emplace_back(true, note);
        expected.emplace_back(false, note);
    }
    std::vector<std::pair<bool, int>> actual;
    for (const auto& message : sent)
    {
        EXPECT_EQ(message.getChannel(), 1);
        // Note-offs are held to the same velocity as note-ons.
        EXPECT_EQ(message.getVelocity(), 95);
        actual.emplace_back(message.isNoteOn(), message.getNoteNumber());
    }
    EXPECT_EQ(actual, expected);
    for (int note : {60, 62, 64, 65})
        EXPECT_FALSE(key(note).isPressed) << note;
}
} // namespace
