/*
 * Tests the preset bar from its menu down to the files, and the helper that opens a folder on the
 * desktop. The bar loads a file into the arrangement or writes the arrangement to a file, and
 * remembers a current file that decides what a later save does. Dialogs are replaced by callbacks
 * that record what was asked or told and return prepared answers, so no test waits for a user. The
 * fixture also listens to the arrangement, which lets tests count announcements as well as compare
 * state.
 */
#include "presets/Presets.h"
#include "matrix/SplitraMatrix.h"
#include "presets/DesktopOpener.h"
#include "presets/PresetFile.h"

#include <gtest/gtest.h>

namespace
{
/** The preset bar over a matrix of its own, in a folder of its own, with the user's answers
    given in advance and what the user would be told and asked recorded. */
struct PresetsTest : testing::Test, Arrangement::Listener
{
    // Only a free name is chosen here; the folder itself comes into being when the presets are
    // constructed.
    juce::File folder = juce::File::getSpecialLocation(juce::File::userHomeDirectory)
                            .getNonexistentChildFile("marvolanto-presets-bar", "", false);
    DelayedMidiMessageTimer queue{EngineClock::steppedByCaller};
    Arrangement arrangement{queue};
    SplitraMatrix matrix{arrangement};
    Presets<SplitraMatrix> presets{matrix, folder};

    juce::File chosen;
    bool answer = true;
    juce::StringArray asked, told;
    std::vector<juce::StringArray> questions;
    int changes = 0;
    int loads = 0;

    PresetsTest()
    {
        presets.onPresetLoaded = [this] { ++loads; };
        // The chosen file is returned at the time of asking, and an empty File means that the user
        // cancelled. The flag passed along is ignored.
        presets.chooseFile = [this](const juce::String& title, bool)
        {
            asked.add(title);
            return chosen;
        };
        presets.confirm = [this](std::unique_ptr<YesNoDialog> dialog, const juce::String& title)
        {
            asked.add(title);
            questions.push_back(dialog->questionLines);
            return answer;
        };
        presets.showMessage = [this](const juce::String& title, const juce::String& message)
        { told.add(title + ": " + message); };
        arrangement.addListener(this);
    }
    ~PresetsTest() override
    {
        // The fixture is registered as a listener, so it leaves the arrangement before its members
        // are destroyed.
        arrangement.removeListener(this);
        folder.deleteRecursively();
    }
    void arrangementChanged() override { ++changes; }

    // Builds a path without checking that the file exists.
    juce::File factory(const char* name) const { return presets.factoryFolder.getChildFile(name); }
};
} // namespace

TEST_F(PresetsTest, TheMenuAndTheFoldersAtStart)
{
    auto& box = presets.getBox();
    EXPECT_EQ(box.getTextWhenNothingSelected(), "Presets");
    EXPECT_EQ(box.getSelectedId(), 0);
    const std::pair<int, const char*> items[] = {
        {1, "New"}, {2, "Open"}, {3, "Save"}, {4, "Save as"}, {5, "Manage"}};
    // Entries are looked up by ID and not by position, so separators or a new order would not
    // disturb the check.
    for (const auto& [id, text] : items)
        EXPECT_EQ(box.getItemText(box.indexOfItemId(id)), text);
    EXPECT_TRUE(folder.isDirectory());
    EXPECT_EQ(presets.factoryFolder.getNumberOfChildFiles(juce::File::findFiles, "*.xml"), 8);
    EXPECT_EQ(presets.getDisplayName(), "");
}

TEST_F(PresetsTest, LoadingShowsTheFileNameAndTheVoicesAndSplits)
{
    // The stored preset name differs from the file's: the file's is shown.
    EXPECT_EQ(presets.loadPreset(factory("3 voices & mel - 5 parts (3 & 2mel).xml")),
              factory("3 voices & mel - 5 parts (3 & 2mel).xml"));
    EXPECT_EQ(presets.getDisplayName(), "3 voices & mel - 5 parts (3 & 2mel)");
    EXPECT_EQ(presets.getDisplayInfo(), "| 3 | M");
    EXPECT_EQ(presets.getCurrentFile(), factory("3 voices & mel - 5 parts (3 & 2mel).xml"));
    EXPECT_EQ(arrangement.getNumVoices(), 3);
    EXPECT_EQ(loads, 1) << "the engine is reset after a load";

    // These edits alter the arrangement in memory; saving and loading them shows that the "L" and
    // the 4 in the text come back from the file.
    arrangement.setLowerSplitActive(true);
    arrangement.setNumVoices(4);
    const auto both = folder.getChildFile("Both.xml");
    ASSERT_TRUE(PresetFile::save(arrangement, both).wasOk());
    presets.loadPreset(both);
    EXPECT_EQ(presets.getDisplayInfo(), "L | 4 | M");
}

TEST_F(PresetsTest, ABadFileChangesNothingButSaysSoAndStillAnnouncesAChange)
{
    presets.loadPreset(factory("4 voices - 4 parts.xml"));
    const auto bad = folder.getChildFile("Bad.xml");
    bad.replaceWithText("<SaveTree><Properties");
    // Taken after the first load, which announces changes of its own. The load counter is reset
    // for the same reason.
    const int before = changes;
    loads = 0;

    presets.loadPreset(bad);
    EXPECT_EQ(loads, 0);
    EXPECT_EQ(presets.getCurrentFile(), factory("4 voices - 4 parts.xml"));
    EXPECT_EQ(presets.getDisplayName(), "4 voices - 4 parts");
    EXPECT_EQ(arrangement.getNumVoices(), 4);
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].contains(bad.getFullPathName()));
    // Exactly one announcement follows the failed load, although the voices, the name and the
    // current file are as before. Listeners must therefore accept a change that alters nothing.
    EXPECT_EQ(changes, before + 1);
}

TEST_F(PresetsTest, OpenAsksForAFileAndACancelChangesNothing)
{
    // The chosen file is still empty, so this is a cancel: the dialog was asked for, but no file
    // becomes current.
    presets.open();
    EXPECT_EQ(asked, juce::StringArray("Load Preset..."));
    EXPECT_EQ(presets.getCurrentFile(), juce::File());

    chosen = factory("5 voices - 5 parts.xml");
    presets.open();
    EXPECT_EQ(presets.getDisplayInfo(), "| 5 |");
}

TEST_F(PresetsTest, SaveAsWritesTheChosenFileAddsTheExtensionAndShowsIt)
{
    arrangement.setNumVoices(2);
    // The name has no extension; the bar adds ".xml" and treats the completed path as the current
    // file, not the one chosen.
    chosen = folder.getChildFile("Quartet");
    presets.saveAs();
    EXPECT_EQ(asked, juce::StringArray("Save Preset As..."));
    const auto written = folder.getChildFile("Quartet.xml");
    EXPECT_TRUE(written.existsAsFile());
    EXPECT_EQ(presets.getCurrentFile(), written);
    EXPECT_EQ(presets.getDisplayName(), "Quartet");
    EXPECT_EQ(presets.getDisplayInfo(), "| 2 |");
}

TEST_F(PresetsTest, SaveAsksBeforeOverwritingTheCurrentFileEvenAfterNew)
{
    presets.loadPreset(factory("4 voices - 4 parts.xml"));
    const auto original = factory("4 voices - 4 parts.xml").loadFileAsString();

    answer = true;
    // Starting anew empties the arrangement and the name shown but keeps the current file, which
    // is why the save below asks about the old one.
    presets.newPreset();
    EXPECT_EQ(asked, juce::StringArray("Create new?"));
    EXPECT_EQ(questions.back(),
              juce::StringArray({"Create a new, empty preset?", "Unsaved changes will be lost!"}));
    EXPECT_EQ(arrangement.getNumVoices(), 1);
    EXPECT_EQ(presets.getDisplayName(), "");

    answer = false;
    presets.save();
    // Loading asked nothing, so entry 0 is "Create new?" and entry 1 belongs to the save.
    EXPECT_EQ(asked[1], "Overwrite File?");
    EXPECT_EQ(questions.back(),
              juce::StringArray({"Do you really want to overwrite", "4 voices - 4 parts.xml ?"}));
    // The arrangement now has one voice, so a write despite the No would have changed the file's
    // text.
    EXPECT_EQ(factory("4 voices - 4 parts.xml").loadFileAsString(), original);

    answer = true;
    // Seven voices differ from both the file's four and the new preset's one, so finding 7 in the
    // file proves this save wrote it.
    arrangement.setNumVoices(7);
    presets.save();
    EXPECT_TRUE(factory("4 voices - 4 parts.xml").loadFileAsString().contains("NumActiveVoices=\"7\""));
    EXPECT_EQ(presets.getDisplayInfo(), "| 7 |");
}

TEST_F(PresetsTest, SaveWithoutACurrentFileOrWhenItIsGoneAsksForANewOne)
{
    chosen = folder.getChildFile("First.xml");
    presets.save();
    EXPECT_EQ(asked, juce::StringArray("Save Preset As..."));
    ASSERT_TRUE(chosen.existsAsFile());

    // Delete the first file before the variable is pointed at another. The bar still has
    // "First.xml" as its current file, so the save finds it gone and asks for a new place instead
    // of writing it again.
    chosen.deleteFile();
    chosen = folder.getChildFile("Second.xml");
    presets.save();
    EXPECT_EQ(presets.getDisplayName(), "Second");
}

TEST_F(PresetsTest, ManageOpensThePresetFolderOrSaysWhyItCannot)
{
    juce::File opened;
    // Stands in for the desktop's file manager and fails on purpose. It captures a local variable
    // by reference, so it may be called only while this test runs.
    presets.openFolder = [&](const juce::File& f)
    {
        opened = f;
        return juce::Result::fail("no opener");
    };
    presets.getBox().onChoice(Presets<SplitraMatrix>::manageItem);
    EXPECT_EQ(opened, folder);
    EXPECT_EQ(told, juce::StringArray("Presets folder: no opener"));
}

TEST(DesktopOpener, WithoutAnOpenerOnThePathTheMessageSaysWhatIsMissing)
{
    // The value is copied into a String at once, because the pointer from getenv may no longer
    // hold after setenv changes the variable.
    const juce::String previous = std::getenv("PATH");
    const auto empty = juce::File::getSpecialLocation(juce::File::userHomeDirectory)
                           .getNonexistentChildFile("marvolanto-no-opener", "", false);
    empty.createDirectory();
    // With an empty directory as the whole search path, xdg-open cannot be found even where it is
    // installed. The variable applies to the entire process, so it is put back right after the
    // call, before any expectation.
    setenv("PATH", empty.getFullPathName().toRawUTF8(), 1);
    const auto result = showFolderInFileManager(empty);
    setenv("PATH", previous.toRawUTF8(), 1);
    empty.deleteRecursively();

    EXPECT_TRUE(result.failed());
    EXPECT_TRUE(result.getErrorMessage().contains("xdg-open")) << result.getErrorMessage();
    // The directory is already deleted here, but the File still holds its path and the result its
    // own message.
    EXPECT_TRUE(result.getErrorMessage().contains(empty.getFullPathName()));
}
