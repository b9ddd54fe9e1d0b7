/*
 * Installs the factory presets into temporary folders and checks the files from three sides: read
 * back through PresetFile they match the table from FactoryPresets::all(), their text and loaded
 * values match fixed expectations, and a second install treats deleted, edited and moved files
 * differently. Row and voice indices start at 0 here, while port numbers start at 1.
 */
#include "PresetTestSupport.h"

#include "presets/FactoryPresets.h"
#include "presets/PresetFile.h"

namespace
{
juce::File installed(const juce::File& folder, const char* name)
{
    return folder.getChildFile(name);
}
} // namespace

TEST(FactoryPresets, EachInstalledFileReadsBackAsItsTableRow)
{
    TemporaryFolder temp;
    const auto folder = temp.folder.getChildFile("Factory Presets");
    ASSERT_TRUE(FactoryPresets::install(folder).wasOk());

    ASSERT_EQ(FactoryPresets::all().size(), 8u);
    for (const auto& preset : FactoryPresets::all())
    {
        SCOPED_TRACE(preset.fileName);
        const auto file = folder.getChildFile(preset.fileName);
        ASSERT_TRUE(file.existsAsFile());

        // A new arrangement for each file, so that nothing a previous preset loaded can hide a
        // value this one leaves out.
        ArrangementFixture fixture;
        juce::String info;
        ASSERT_TRUE(PresetFile::load(fixture.arrangement, file, info).wasOk());
        EXPECT_EQ(stateText(fixture.arrangement.getState()), stateText(preset.state));

        std::unique_ptr<juce::XmlElement> tree;
        ASSERT_TRUE(PresetFile::read(file, tree).wasOk());
        EXPECT_EQ(tree->getStringAttribute("PresetName"), preset.presetName);
        // The voice count leads the file name: the quick-load slots place the presets by it.
        EXPECT_EQ(preset.fileName.getIntValue(), preset.state.numActiveVoices);
    }
}

TEST(FactoryPresets, ValuesAsTheMusicianKnowsThem)
{
    TemporaryFolder temp;
    ASSERT_TRUE(FactoryPresets::install(temp.folder).wasOk());
    auto text = [&](const char* name) { return fileBytes(installed(temp.folder, name)); };

    // Looks at the raw bytes, since a parsed file would no longer show the escaped arrow or the
    // CRLF line end.
    EXPECT_TRUE(text("1 voice - 4 parts (unison 8va).xml")
                    .contains("<SaveTree PresetName=\"1 voice -&gt; 4 parts (oct. unison)\">\r\n"));
    EXPECT_TRUE(
        text("4 voices - 4 parts (rhythm).xml")
            .contains("<Params BPM=\"120\" NumSteps=\"6\" Step_0_State=\"1\" Step_0_Velocity=\"0.5\"\r\n"));

    ArrangementFixture orchestra;
    juce::String info;
    ASSERT_TRUE(PresetFile::load(orchestra.arrangement,
                                 installed(temp.folder, "3 voices & mel - full orch (example).xml"), info)
                    .wasOk());
    auto& a = orchestra.arrangement;
    EXPECT_EQ(info, "| 3 | M");
    EXPECT_EQ(a.getName(0), "Picc.");
    EXPECT_EQ(a.getName(31), "D.B.");
    EXPECT_EQ(a.getPort(17), 18);
    EXPECT_EQ(a.getOutputsForVoice(0).size, 10);
    EXPECT_TRUE(a.isRouted(27, Arrangement::melVoiceIndex) && a.isRouted(28, Arrangement::melVoiceIndex));
    EXPECT_EQ(a.getPlugin(0, 0)->getParams()[0].value, "24");
    EXPECT_EQ(a.getPlugin(28, 0)->getParams()[0].value, "-24");
    EXPECT_EQ(a.getPlugin(22, 0)->getParams()[0].value, "0");
    // The parameters run BPM, number of steps, then state and velocity for each step. Step 2
    // therefore has its state at 2 + 2 * 1 = 4, and after 12 steps the first parameter past them
    // is at 2 + 2 * 12 = 26.
    const auto pattern = a.getPlugin(12, 1)->getParams();
    EXPECT_EQ(pattern[1].value, "12");
    EXPECT_EQ(pattern[2 + 2 * 1].value, "0") << "step 2 is off";
    EXPECT_EQ(pattern[2 + 2 * 12].value, "16");
    const auto row29 = a.getPlugin(29, 1)->getParams();
    EXPECT_EQ(row29[0].value, "118");
    EXPECT_EQ(row29[3].value, "0.849854");
}

TEST(FactoryPresets, ADeletedOneReturnsAnEditedOneStaysAndOneInASubfolderBlocksTheTopLevelOne)
{
    TemporaryFolder temp;
    const auto folder = temp.folder;
    ASSERT_TRUE(FactoryPresets::install(folder).wasOk());

    const auto deleted = folder.getChildFile("4 voices - 4 parts.xml");
    const auto edited = folder.getChildFile("3 voices - 3 parts (open position).xml");
    const auto moved = folder.getChildFile("5 voices - 5 parts.xml");
    const auto original = fileBytes(deleted);
    ASSERT_TRUE(deleted.deleteFile());
    ASSERT_TRUE(edited.replaceWithText("edited"));
    // Should the first move fail for want of the folder Mine, the second half creates it and moves
    // again.
    ASSERT_TRUE(moved.moveFileTo(folder.getChildFile("Mine").getChildFile("5 voices - 5 parts.xml")) ||
                (folder.getChildFile("Mine").createDirectory().wasOk() &&
                 moved.moveFileTo(folder.getChildFile("Mine").getChildFile("5 voices - 5 parts.xml"))));

    // The edited file must survive this install, and the copy in Mine must keep the top-level one
    // from coming back, so install may not simply write whatever name is absent from the folder.
    ASSERT_TRUE(FactoryPresets::install(folder).wasOk());

    EXPECT_EQ(fileBytes(deleted), original);
    EXPECT_EQ(fileBytes(edited), "edited");
    EXPECT_FALSE(moved.exists());
}
