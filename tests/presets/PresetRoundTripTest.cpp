/*
 * Checks that a preset survives being saved and loaded, and that its text keeps a fixed layout.
 * One arrangement is filled with unusual values, saved and loaded into a second, untouched one;
 * their states must agree, and the file must equal a stored sample byte for byte. A second test
 * makes the text of the start-up state without writing a file and looks at its defaults, line ends
 * and empty slots.
 */
#include "PresetTestSupport.h"

#include "engine/OnLoadProcessor.h"
#include "engine/RepeaterProcessor.h"
#include "engine/TransposerProcessor.h"
#include "presets/PresetFile.h"

namespace
{
/** Every kind of state an arrangement holds, none of it at its start-up value, and names that
    need every escape of the format. */
void fillEveryKindOfState(Arrangement& a)
{
    a.setPolyRange(30, 90);
    a.setNumVoices(5);
    a.setLowerSplitActive(true);
    a.setUpperSplitActive(true);
    // Gives each row one route, one column further right per row and back to column 0 after
    // numVoices. The next call adds a second route to row 3.
    for (int r = 0; r < Arrangement::numRows; ++r)
        a.setRouted(r, r % Arrangement::numVoices, true);
    a.setRouted(3, 0, true);
    a.setRouted(1, Arrangement::lowVoiceIndex, true);
    a.setRouted(4, Arrangement::lowVoiceIndex, true);
    a.setRouted(2, Arrangement::melVoiceIndex, true);
    a.setRouted(31, Arrangement::melVoiceIndex, true);
    // 32 is the highest port, and 0 stands for a row without one.
    a.setPort(0, 32);
    a.setPort(5, 0);
    a.setPort(7, 7);
    a.setName(0, "Vl. I & \"II\" ^up `B` <a> 'x'");
    // Characters of two, three and four bytes in UTF-8.
    a.setName(1, juce::String::fromUTF8("Fl\xc3\xb6te \xe2\x99\xaa \xf0\x9f\x8e\xbb"));
    // An XML parser turns a bare tab or line feed inside an attribute into a space, so these
    // survive only if written as character references.
    a.setName(2, "Tab\there,\nnew line");
    a.setName(3, "A very long instrument name that makes the names line wrap at once");

    // The casts here are unchecked, so the type text given to addPlugin must match the class. Slot
    // 1 of row 0 stays empty, which puts a gap between two plug-ins.
    auto& transposer = static_cast<TransposerProcessor&>(*a.addPlugin(0, 0, "Transpose"));
    transposer.setTranspositionText("-7");

    auto& repeater = static_cast<RepeaterProcessor&>(*a.addPlugin(0, 2, "Repeater"));
    repeater.setTempoText("97");
    repeater.setNumSteps(12);
    repeater.setStepOn(3, false);
    repeater.setStepVelocity(2, 0.25);
    repeater.selectDivision(2);
    repeater.selectModifier(2);
    repeater.setNoteLength(0.6);
    repeater.chooseVelocityViaController();
    repeater.setStepperOut(true);
    repeater.setInputControllerText("20");
    repeater.setOutputControllerText("21");

    // The three rows differ in kind: row 0 is enabled, row 1 is enabled in controller mode, and
    // row 2 has only a name that needs escapes.
    auto& trigger = static_cast<OnLoadProcessor&>(*a.addPlugin(31, 1, "OnLoad"));
    trigger.setRowEnabled(0, true);
    trigger.selectRowNote(0, 48);
    trigger.selectRowVelocity(0, 100);
    trigger.setRowEnabled(1, true);
    trigger.setRowControllerMode(1, true);
    trigger.selectRowNote(1, 6);
    trigger.selectRowVelocity(1, 126);
    trigger.setRowName(2, "Kick & \"snare\"");
}
} // namespace

TEST(PresetRoundTrip, SavingAndLoadingReproducesEveryItemAndTheFileTextIsTheStoredLayout)
{
    TemporaryFolder temp;
    ArrangementFixture saved, loaded;
    fillEveryKindOfState(saved.arrangement);
    // The preset's name in the text comes from the file name, so this has to match the name in the
    // stored sample.
    const auto file = temp.folder.getChildFile("EveryKind.xml");

    ASSERT_TRUE(PresetFile::save(saved.arrangement, file).wasOk());
    juce::String info;
    ASSERT_TRUE(PresetFile::load(loaded.arrangement, file, info).wasOk());

    EXPECT_EQ(stateText(loaded.arrangement.getState()), stateText(saved.arrangement.getState()));
    EXPECT_EQ(info, "L | 5 | M");
    const auto& state = loaded.arrangement.getState();
    // stateText passes the names through XML itself, so they are compared directly as well.
    EXPECT_EQ(state.rows[0].name, saved.arrangement.getName(0));
    EXPECT_EQ(state.rows[1].name, saved.arrangement.getName(1));
    EXPECT_EQ(state.rows[0].slots[2].params.size(), saved.arrangement.getPlugin(0, 2)->getParams().size());

    // The text other programs read: compared byte for byte, CR LF and escapes included.
    const auto expected = juce::File(PRESET_TEST_DATA).getChildFile("EveryKind.xml");
    juce::MemoryBlock written, wanted;
    file.loadFileAsData(written);
    expected.loadFileAsData(wanted);
    EXPECT_TRUE(written == wanted) << "the saved text differs from " << expected.getFullPathName()
                                   << "; it was:\n"
                                   << written.toString();
}

TEST(PresetRoundTrip, TheStartUpStateWritesTheDocumentedDefaults)
{
    ArrangementFixture fixture;
    const auto text =
        PresetFile::toText(*PresetFile::makePresetTree(fixture.arrangement, juce::File("/x/Start.xml")));

    EXPECT_TRUE(text.startsWith(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<SaveTree PresetName=\"Start\">\r\n"));
    EXPECT_TRUE(text.endsWith("</SaveTree>\r\n"));
    EXPECT_TRUE(
        text.contains("  <Properties NumActiveVoices=\"1\" LowerSplitActive=\"0\" UpperSplitActive=\"0\"\r\n"
                      "              PolyRangeStart=\"36\" PolyRangeEnd=\"84\"/>\r\n"));
    EXPECT_TRUE(text.contains("OutPort_0=\"1\"") && text.contains("OutPort_31=\"32\""));
    EXPECT_TRUE(text.contains("Name_0=\"Name\"") && text.contains("Name_31=\"Name\""));
    EXPECT_EQ(text.indexOf("Button_0=\"1\""), -1);
    // With the CR LF pairs taken out, a CR or LF that is left stood alone.
    EXPECT_FALSE(text.replace("\r\n", "").containsAnyOf("\r\n")) << "every line ends with CR LF";
    int emptySlots = 0;
    // Each search starts one character after the last hit. The 96 hits are 32 rows of 3 slots.
    for (int i = text.indexOf("Type=\"Empty\""); i >= 0; i = text.indexOf(i + 1, "Type=\"Empty\""))
        ++emptySlots;
    EXPECT_EQ(emptySlots, 96);
}
