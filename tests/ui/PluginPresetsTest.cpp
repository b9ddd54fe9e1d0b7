/*
 * Saves, lists and loads presets through the selectors of two plugin editors, using real files in
 * the program's folder. The fixture deletes both preset folders, builds the editors and then
 * replaces each selector's file chooser and message box with functions that return chosen and
 * append to told, so no dialog waits for an answer. A test sets chosen, triggers an entry with
 * onChoice() or calls the selector directly, and then compares the menu, the file's text, the
 * processor's settings or the messages.
 */
#include "../presets/FifoWatchdog.h"
#include "engine/OnLoadProcessor.h"
#include "engine/RepeaterProcessor.h"
#include "plugins/OnLoad.h"
#include "plugins/Repeater.h"
#include "presets/PresetFolders.h"

#include <gtest/gtest.h>

namespace
{
/** A Repeater's and a Trigger's editor with their selectors, over folders emptied for each test;
    the file the user would choose is given in advance. */
struct PluginPresetsTest : testing::Test
{
    // The queue is given to the processors and the processors to the editors, so this order
    // destroys each object before the one it was given.
    DelayedMidiMessageTimer queue{EngineClock::steppedByCaller};
    RepeaterProcessor repeater{0, 120, queue};
    OnLoadProcessor trigger{1, queue};
    std::unique_ptr<Repeater> repeaterEditor;
    std::unique_ptr<OnLoad> triggerEditor;
    juce::File chosen;
    juce::StringArray told;

    PluginPresetsTest()
    {
        // This has to come before the editors are built: a new selector lists what its folder
        // holds, and would otherwise offer the presets of an earlier test.
        for (auto name : {"Repeater", "Trigger"})
            PresetFolders::pluginPresets(name).deleteRecursively();
        repeaterEditor = std::make_unique<Repeater>(repeater);
        triggerEditor = std::make_unique<OnLoad>(trigger);
        answer(repeaterSelector());
        answer(triggerSelector());
    }

    template<typename T>
    void answer(PluginPresets<T>& selector)
    {
        // chosen is read when the selector asks for a file, not now, so a test can set it just
        // before it picks the save entry.
        selector.chooseFile = [this] { return chosen; };
        selector.showMessage = [this](const juce::String& title, const juce::String& message)
        { told.add(title + ": " + message); };
    }

    PluginPresets<Repeater>& repeaterSelector() { return repeaterEditor->getPresets(); }
    PluginPresets<OnLoad>& triggerSelector() { return triggerEditor->getPresets(); }

    template<typename T>
    static juce::StringArray menu(PluginPresets<T>& selector)
    {
        juce::StringArray items;
        auto& box = selector.getBox();
        for (int i = 0; i < box.getNumItems(); ++i)
            items.add(box.getItemText(i));
        return items;
    }
};
} // namespace

TEST_F(PluginPresetsTest, ANewInstallationOffersOnlyTheSaveEntry)
{
    EXPECT_TRUE(PresetFolders::pluginPresets("Repeater").isDirectory());
    EXPECT_EQ(repeaterSelector().presetFolder.getFullPathName(),
              PresetFolders::applicationFolder().getFullPathName() + "/Plugins/Repeater/Presets");
    // The OnLoad editor keeps its presets under the name Trigger, which is also the name the
    // fixture deletes.
    EXPECT_EQ(triggerSelector().presetFolder,
              PresetFolders::applicationFolder().getChildFile("Plugins/Trigger/Presets"));
    EXPECT_EQ(menu(repeaterSelector()), juce::StringArray("<Save as new preset...>"));
    EXPECT_EQ(repeaterSelector().getName(), "PresetsComponent");
    EXPECT_EQ(repeaterSelector().getBox().getTextWhenNothingSelected(), "Presets");
}

TEST_F(PluginPresetsTest, SavingAsNewWritesTheParametersListsThePresetAndShowsIt)
{
    repeater.setTempoText("88");
    chosen = repeaterSelector().presetFolder.getChildFile("Slow.xml");
    repeaterSelector().getBox().onChoice(PluginPresets<Repeater>::saveItem);

    const auto text = chosen.loadFileAsString();
    // Only the beginning is compared, but that includes the CR LF line ends and the order of the
    // attributes, BPM before NumSteps.
    EXPECT_TRUE(text.startsWith(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<RepeaterParams BPM=\"88\" NumSteps=\"8\""))
        << text;
    EXPECT_EQ(menu(repeaterSelector()), juce::StringArray({"<Save as new preset...>", "Slow"}));
    EXPECT_EQ(repeaterSelector().getDisplayName(), "Slow");
    // Id 0 means that no entry is selected: after a save the preset's name comes from
    // getDisplayName(), not from a selection in the box.
    EXPECT_EQ(repeaterSelector().getBox().getSelectedId(), 0);

    // Loading it back replaces every setting, the tempo included.
    repeater.setTempoText("140");
    // Tempo and steps now both differ from the saved 88 and 8, so a load that did nothing would be
    // noticed.
    repeater.setNumSteps(3);
    // Choice 2 is the first preset, right after the save entry.
    repeaterSelector().getBox().onChoice(2);
    EXPECT_EQ(repeater.getTempoText(), "88");
    EXPECT_EQ(repeater.getNumSteps(), 8);
}

TEST_F(PluginPresetsTest, PresetsInSubfoldersAndOfTheOtherTypeAreOfferedAndReadByPosition)
{
    const auto folder = repeaterSelector().presetFolder;
    folder.getChildFile("Drums").createDirectory();
    // The capitals in the extension, the subfolder, the foreign root tag and the child element
    // must not matter: the preset is listed as Groove and its two values are loaded.
    folder.getChildFile("Drums/Groove.XML")
        .replaceWithText("<Whatever BPM=\"100\" NumSteps=\"4\"><Child/></Whatever>");
    // The file was written without the selector, so the list has to be read again before the menu
    // shows it.
    repeaterSelector().refreshList();
    EXPECT_EQ(menu(repeaterSelector()), juce::StringArray({"<Save as new preset...>", "Groove"}));
    repeaterSelector().getBox().onChoice(2);
    EXPECT_EQ(repeater.getTempoText(), "100");
    EXPECT_EQ(repeater.getNumSteps(), 4);

    // A Trigger's list is read again only when it is rebuilt.
    trigger.setRowEnabled(0, true);
    chosen = triggerSelector().presetFolder.getChildFile("Kick.xml");
    triggerSelector().getBox().onChoice(PluginPresets<OnLoad>::saveItem);
    ASSERT_TRUE(chosen.existsAsFile());
    // A Trigger writes the same root tag as a Repeater, so the tag cannot tell the two kinds of
    // preset apart.
    EXPECT_TRUE(chosen.loadFileAsString().contains("<RepeaterParams Row_0_State=\"1\""));

    // A second processor whose row 0 has not been switched on by the test; its editor is built
    // after the save and therefore lists Kick.
    OnLoadProcessor other{2, queue};
    OnLoad otherEditor{other};
    EXPECT_EQ(menu(otherEditor.getPresets()), juce::StringArray({"<Save as new preset...>", "Kick"}));
    otherEditor.getPresets().loadFromFile(chosen);
    EXPECT_TRUE(other.getRow(0).enabled);
}

TEST_F(PluginPresetsTest, ACancelledSaveShowsUntitledAndABadFileChangesNothing)
{
    // chosen is still an empty juce::File, which stands for a cancelled dialog.
    repeaterSelector().getBox().onChoice(PluginPresets<Repeater>::saveItem);
    EXPECT_EQ(repeaterSelector().getDisplayName(), "");
    EXPECT_EQ(repeaterSelector().presetFolder.getNumberOfChildFiles(juce::File::findFiles), 0);

    const auto bad = repeaterSelector().presetFolder.getChildFile("Broken.xml");
    // Cut off inside an attribute, so it cannot be parsed as XML. The tempo of 77 set next must
    // survive the attempt to load it.
    bad.replaceWithText("<RepeaterParams BPM=");
    repeater.setTempoText("77");
    repeaterSelector().loadFromFile(bad);
    EXPECT_EQ(repeater.getTempoText(), "77");
    // The one message comes from the broken file; the cancelled save has told the user nothing.
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].contains(bad.getFullPathName()));

    // A file that cannot be written: its folder's place is taken by a file.
    chosen = bad.getChildFile("Inner.xml");
    // A failed save returns an empty File, and unlike a cancelled one it adds a message.
    EXPECT_EQ(repeaterSelector().saveAsNew(), juce::File());
    EXPECT_EQ(told.size(), 2);
}

TEST_F(PluginPresetsTest, AFifoAmongThePresetsIsRefusedWithoutWaitingForAWriter)
{
    const auto file = repeaterSelector().presetFolder.getChildFile("Fifo.xml");
    // Opening a FIFO for reading normally blocks until somebody opens it for writing.
    // hadToRelease() tells below whether the load got stuck that way.
    FifoWatchdog fifo(file);
    ASSERT_TRUE(fifo.wasMade());
    repeater.setTempoText("77");
    repeaterSelector().loadFromFile(file);
    EXPECT_FALSE(fifo.hadToRelease()) << "the open waited for a writer";
    EXPECT_EQ(repeater.getTempoText(), "77");
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].contains("it is not a file")) << told[0];
}
