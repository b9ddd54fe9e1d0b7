/*
 * Drives the quick-load slots through their public calls and checks which file gets loaded, which
 * slot carries the loaded or the waiting mark, and what text a slot shows. A recorder stands in
 * for the real load and notes file names, while the fixture listens for selection changes. Tests
 * write heldNotes and sustainValue directly to play held keys and pedal: a request made meanwhile
 * waits until loadWaiting is called after the release. The presets are real files, saved by
 * PresetFile into the fixture's temporary folder.
 */
#include "FifoWatchdog.h"
#include "PresetTestSupport.h"

#include "presets/FactoryPresets.h"
#include "presets/PresetFile.h"
#include "presets/QuickLoadSlots.h"

#include <map>

namespace
{
/** Slots over a folder of presets, loading through a recorder, with the hands in the test's
    control. */
struct SlotsFixture : ::testing::Test, QuickLoadSlots::Listener
{
    TemporaryFolder temporary;
    LiveInputState hands;
    juce::StringArray loads;
    std::vector<bool> selections;
    // Declared after the folder, the hands and the recorder's list because its initialiser uses
    // them; members are destroyed in reverse order, so the slots go before what they refer to.
    QuickLoadSlots slots{hands,
                         [this](const juce::File& file)
                         {
                             loads.add(file.getFileNameWithoutExtension());
                             // True reports a load that worked, so the tests here run only the
                             // path of a successful load.
                             return true;
                         },
                         temporary.folder.getChildFile("Factory Presets")};

    SlotsFixture() { slots.addSlotListener(this); }
    // The destructor's body runs before the members are destroyed, so the slots still exist when
    // the listener is taken off.
    ~SlotsFixture() override { slots.removeSlotListener(this); }

    void selectionChanged(bool loaded) override { selections.push_back(loaded); }

    // Saves a new arrangement under the given name and returns its file. Saving a name again
    // replaces the contents, which the tests with loops use to start each pass afresh. Rows beyond
    // the end of names get an empty name, as a StringArray gives an empty string for an index out
    // of range.
    juce::File preset(const juce::String& name, int voices = 2, bool lower = false, bool upper = false,
                      const juce::StringArray& names = {})
    {
        ArrangementFixture f;
        f.arrangement.setNumVoices(voices);
        f.arrangement.setLowerSplitActive(lower);
        f.arrangement.setUpperSplitActive(upper);
        for (int row = 0; row < 32; ++row)
            f.arrangement.setName(row, names[row]);
        const auto file = temporary.folder.getChildFile(name + ".xml");
        EXPECT_TRUE(PresetFile::save(f.arrangement, file).wasOk());
        return file;
    }

    // The slots that carry one kind of mark, in rising order, so a test can compare the whole set
    // and also notice a mark left behind on another slot.
    std::vector<int> marked(bool waiting) const
    {
        std::vector<int> result;
        for (int i = 0; i < QuickLoadSlots::numSlots; ++i)
            if (waiting ? slots.isWaiting(i) : slots.isLoaded(i))
                result.push_back(i);
        return result;
    }
};
} // namespace

TEST_F(SlotsFixture, AClickWithFreeHandsLoadsAtOnceAndMovesTheLoadedMark)
{
    slots.setPresetPath(2, preset("Strings"));
    slots.setPresetPath(5, preset("Brass"));
    slots.requestLoad(2);
    slots.requestLoad(5);
    EXPECT_EQ(loads, juce::StringArray({"Strings", "Brass"}));
    // Slot 2 was loaded too, but the mark has moved on: only the latest load keeps it. The
    // listener still heard of both.
    EXPECT_EQ(marked(false), std::vector<int>{5});
    EXPECT_EQ(marked(true), std::vector<int>{});
    EXPECT_EQ(selections, (std::vector<bool>{true, true}));
}

TEST_F(SlotsFixture, WhileKeysOrThePedalAreHeldTheLastRequestWaitsForTheRelease)
{
    struct Case
    {
        const char* what;
        int heldNotes;
        int sustain;
    };
    // Notes alone, the pedal alone and both together, since either one is enough to hold a load
    // back.
    for (const auto& c :
         {Case{"a chord", 3, 0}, Case{"the pedal", 0, 127}, Case{"a key and the pedal", 1, 1}})
    {
        SCOPED_TRACE(c.what);
        slots.setPresetPath(3, preset("Three"));
        slots.setPresetPath(7, preset("Seven"));
        // The list outlives the pass; without this the second pass would find "Seven" in it twice.
        loads.clear();
        hands.heldNotes = c.heldNotes;
        hands.sustainValue = c.sustain;

        slots.requestLoad(3);
        // There is one waiting place, not a queue: this request takes it from slot 3, whose preset
        // is then never loaded.
        slots.requestLoad(7);
        EXPECT_TRUE(loads.isEmpty());
        EXPECT_EQ(marked(true), std::vector<int>{7});
        EXPECT_FALSE(slots.loadWaiting()) << "the engine's call comes too early: still held";
        EXPECT_EQ(marked(true), std::vector<int>{7});

        hands.heldNotes = 0;
        hands.sustainValue = 0;
        // The release alone loads nothing here. The waiting request is carried out by this call,
        // which returns true for it and false once nothing waits.
        EXPECT_TRUE(slots.loadWaiting());
        EXPECT_EQ(loads, juce::StringArray({"Seven"}));
        EXPECT_EQ(marked(false), std::vector<int>{7});
        EXPECT_EQ(marked(true), std::vector<int>{});
        EXPECT_FALSE(slots.loadWaiting()) << "nothing is left waiting";
    }
}

TEST_F(SlotsFixture, SlotsWithoutAUsableFileNeverLoad)
{
    const auto gone = preset("Gone");
    slots.setPresetPath(0, gone);
    // The path was set while the file existed, so the slot has to look at the disk again when
    // asked.
    gone.deleteFile();
    temporary.folder.getChildFile("Folder.xml").createDirectory();
    slots.setPresetPath(1, temporary.folder.getChildFile("Folder.xml"));
    // One name of 10000 characters is far beyond the 255 bytes a file name may have, so the system
    // cannot even look it up.
    slots.setPresetPath(2, juce::File("/" + juce::String::repeatedString("x", 10000)));
    // Slot 3 was never given a path and -1 is no slot at all; both must behave like an empty slot.
    // The hands are free, so a load would happen at once if one were let through.
    for (int slot : {0, 1, 2, 3, -1, 100})
    {
        slots.requestLoad(slot);
        EXPECT_FALSE(slots.hasUsableFile(slot)) << slot;
        EXPECT_EQ(slots.getDisplayName(slot), "") << slot;
    }
    EXPECT_TRUE(loads.isEmpty());
    EXPECT_EQ(slots.getPresetPath(0), gone.getFullPathName()) << "a vanished file keeps its path";
}

TEST_F(SlotsFixture, SummariesComeFromTheFile)
{
    slots.setPresetPath(0, preset("Split", 3, true, false, {"Violins", "", "Cellos"}));
    slots.setPresetPath(1, preset("Both", 8, true, true, {juce::String::repeatedString("n", 40)}));
    const auto notAPreset = temporary.folder.getChildFile("Broken.xml");
    notAPreset.replaceWithText("<SaveTree><Properties");
    slots.setPresetPath(2, notAPreset);

    // The lower split puts an L before the voice count and the upper split an M after it; a split
    // that is off leaves its side blank. Three voices with only the lower split give "L | 3 |".
    EXPECT_EQ(slots.getVoiceSummary(0), "L | 3 |");
    // The empty second name is passed over and leaves no doubled comma.
    EXPECT_EQ(slots.getInstrumentSummary(0), "Violins, Cellos");
    EXPECT_EQ(slots.getVoiceSummary(1), "L | 8 | M");
    // The name has 40 letters, of which 30 are shown.
    EXPECT_EQ(slots.getInstrumentSummary(1), juce::String::repeatedString("n", 30));
    EXPECT_EQ(slots.getVoiceSummary(2), "");
    EXPECT_EQ(slots.getInstrumentSummary(2), "");
    EXPECT_EQ(slots.getDisplayName(0), "Split");
}

TEST_F(SlotsFixture, APresetWithTensOfThousandsOfNamesGivesNoSummary)
{
    // Each name would cost the summary a walk along the ones before it: the file is refused.
    juce::MemoryOutputStream text;
    text << "<SaveTree><Properties NumActiveVoices=\"2\"/><InstrumentNames";
    // The names N0 to N29999 all differ because XML allows an attribute only once in an element;
    // the file is well formed and can be refused only for its size or its number of names.
    for (int i = 0; i < 30000; ++i)
        text << " N" << i << "=\"x\"";
    text << "/></SaveTree>";
    const auto crowded = temporary.folder.getChildFile("Crowded.xml");
    ASSERT_TRUE(crowded.replaceWithData(text.getData(), text.getDataSize()));
    slots.setPresetPath(0, crowded);
    // The voice count stands before the names and could be read, yet it is not shown either: a
    // refused file gives no part of a summary.
    EXPECT_EQ(slots.getVoiceSummary(0), "");
    EXPECT_TRUE(slots.getInstrumentSummary(0).isEmpty());
}

TEST_F(SlotsFixture, AFifoOnASlotGivesNoSummaryWithoutWaitingForAWriter)
{
    const auto file = temporary.folder.getChildFile("Fifo.xml");
    FifoWatchdog fifo(file);
    ASSERT_TRUE(fifo.wasMade());
    slots.setPresetPath(0, file);
    // An ordinary open of a fifo for reading blocks until another process opens it for writing,
    // which would hang the thread that sets the path. The watchdog is asked before anything else
    // reads the slot.
    EXPECT_FALSE(fifo.hadToRelease()) << "the summary's read waited for a writer";
    EXPECT_EQ(slots.getVoiceSummary(0), "");
}

TEST_F(SlotsFixture, RenamingMovesTheFileAndRepointsEverySlotThatUsedIt)
{
    const auto old = preset("Old");
    slots.setPresetPath(0, old);
    slots.setPresetPath(9, juce::File(old.getFullPathName().toUpperCase().replace("OLD.XML", "old.xml")));
    // Only the file name is in capitals. Where the file system tells case apart this path names no
    // file, yet the slot must follow the rename.
    slots.setPresetPath(4, juce::File(old.getParentDirectory().getFullPathName() + "/OLD.XML"));
    slots.setPresetPath(5, preset("Other"));

    EXPECT_EQ(slots.rename(0, "Strings"), QuickLoadSlots::RenameResult::renamed);
    const auto strings = temporary.folder.getChildFile("Strings.xml");
    EXPECT_TRUE(strings.existsAsFile());
    EXPECT_FALSE(old.exists());
    EXPECT_EQ(slots.getPresetPath(0), strings.getFullPathName());
    EXPECT_EQ(slots.getPresetPath(4), strings.getFullPathName()) << "matched in any letter case";
    EXPECT_EQ(slots.getPresetPath(5), temporary.folder.getChildFile("Other.xml").getFullPathName());
    EXPECT_EQ(slots.getDisplayName(0), "Strings");
}

TEST_F(SlotsFixture, RenamingOntoAnotherPresetAsksFirst)
{
    for (bool answer : {false, true})
    {
        SCOPED_TRACE(answer ? "Yes" : "No");
        // Both files are saved anew in each pass, since a Yes removes one and overwrites the
        // other. Their 2 and 5 voices tell later whose contents lie under which name.
        const auto mine = preset("Mine", 2);
        const auto theirs = preset("Theirs", 5);
        slots.setPresetPath(0, mine);
        // Stays an empty file if the question is never put, so the comparison below also proves
        // that it was asked.
        juce::File asked;
        slots.confirmOverwrite = [&](const juce::File& existing)
        {
            asked = existing;
            return answer;
        };

        const auto result = slots.rename(0, "Theirs");
        EXPECT_EQ(asked, theirs);
        EXPECT_EQ(result,
                  answer ? QuickLoadSlots::RenameResult::renamed : QuickLoadSlots::RenameResult::declined);
        EXPECT_EQ(mine.existsAsFile(), !answer);
        EXPECT_EQ(slots.getPresetPath(0), (answer ? theirs : mine).getFullPathName());
        // Two voices in both cases: after a No the slot still points at Mine, and after a Yes
        // Mine's contents lie under the name Theirs.
        EXPECT_EQ(slots.getVoiceSummary(0), "| 2 |") << "the slot shows the preset it had";
        std::unique_ptr<juce::XmlElement> tree;
        ASSERT_TRUE(PresetFile::read(theirs, tree).wasOk());
        EXPECT_EQ(tree->getChildByName("Properties")->getStringAttribute("NumActiveVoices"),
                  answer ? "2" : "5");
    }
}

TEST_F(SlotsFixture, NamesThatWouldLeaveTheFolderOrBreakTheFileAreRefused)
{
    const auto old = preset("Old");
    slots.setPresetPath(0, old);
    // Counted through all subfolders, so a stray file or a new "sub" folder shows as well as a
    // missing preset.
    const auto before = temporary.folder.findChildFiles(juce::File::findFilesAndDirectories, true).size();
    for (const auto& name :
         {juce::String("../Escaped"), juce::String("sub/dir"), juce::String("a\\b"), juce::String(".."),
          juce::String(""), juce::String("   "), juce::String::repeatedString("n", 300)})
    {
        EXPECT_EQ(slots.rename(0, name), QuickLoadSlots::RenameResult::refused) << name;
        EXPECT_EQ(slots.getPresetPath(0), old.getFullPathName());
    }
    EXPECT_TRUE(old.existsAsFile());
    EXPECT_EQ(temporary.folder.findChildFiles(juce::File::findFilesAndDirectories, true).size(), before);
    EXPECT_FALSE(temporary.folder.getParentDirectory().getChildFile("Escaped.xml").exists());
    // The name it already has is neither refused nor treated as an overwrite of itself.
    EXPECT_EQ(slots.rename(0, "Old"), QuickLoadSlots::RenameResult::unchanged);
}

TEST_F(SlotsFixture, TheFirstRunGivesTheFactoryPresetsTheirSlotsByKind)
{
    const auto factory = temporary.folder.getChildFile("Factory Presets");
    // The slots were given this folder before it existed; it has to be filled before the
    // assignment, which looks for the presets in it.
    ASSERT_TRUE(FactoryPresets::install(factory).wasOk());
    slots.assignFirstRunPresets();

    std::map<int, juce::String> assigned;
    for (int i = 0; i < QuickLoadSlots::numSlots; ++i)
        if (slots.hasUsableFile(i))
            assigned[i] = slots.getDisplayName(i);
    // One slot for one voice, three for 3 voices, two for 4 and one for 5 make 7. An assertion,
    // because the map's operator[] below would quietly add an empty entry for a slot that is
    // missing.
    ASSERT_EQ(assigned.size(), 7u);
    EXPECT_TRUE(assigned[0].startsWith("1 voice"));
    for (int slot : {4, 5, 6})
        EXPECT_TRUE(assigned[slot].startsWith("3 voices")) << slot;
    for (int slot : {8, 9})
        EXPECT_TRUE(assigned[slot].startsWith("4 voices")) << slot;
    EXPECT_TRUE(assigned[12].startsWith("5 voices"));
    for (const auto& [slot, name] : assigned)
        EXPECT_FALSE(name.contains("full orch")) << slot;
}

TEST_F(SlotsFixture, MenuChoicesAssignOrEmptyASlot)
{
    const auto picked = preset("Picked");
    slots.assignLoaded(6, picked);
    // The slot is marked as loaded without any requestLoad, since the preset was loaded before it
    // was assigned.
    EXPECT_EQ(marked(false), std::vector<int>{6});
    EXPECT_EQ(slots.getDisplayName(6), "Picked");

    slots.assignSaved(6, {});
    EXPECT_EQ(slots.getPresetPath(6), picked.getFullPathName()) << "a cancelled save leaves the slot";

    slots.clear(6);
    EXPECT_EQ(slots.getPresetPath(6), "");
    // Emptying the slot also takes away its loaded mark.
    EXPECT_EQ(marked(false), std::vector<int>{});
    EXPECT_TRUE(picked.existsAsFile()) << "the file is not touched";
}
