/*
 * Checks the permission bits of what the program writes: new files come out as 0600, new folders
 * as 0700, and a replaced file keeps its earlier mode without the set-id and sticky bits. Each
 * test first sets a umask of 022, under which default modes would be readable by others, so a lost
 * restriction shows. It then writes inside a TemporaryFolder and compares the modes read back
 * through modeOf.
 */
#include "PresetTestSupport.h"

#include "engine/InputSelection.h"
#include "engine/LiveInputState.h"
#include "presets/GlobalSettings.h"
#include "presets/QuickLoadSlots.h"
#include "presets/SafeFileWriter.h"

#include <sys/stat.h>

namespace
{
mode_t modeOf(const juce::File& file)
{
    struct stat status = {};
    // lstat looks at the link itself and not at its target, so a link left in place would not pass
    // for the file meant to replace it.
    EXPECT_EQ(::lstat(file.getFullPathName().toRawUTF8(), &status), 0) << file.getFullPathName();
    // The mask drops the file type and keeps the set-id and sticky bits along with the nine
    // permission bits.
    return status.st_mode & 07777;
}

void setMode(const juce::File& file, mode_t mode)
{
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EQ(::chmod(file.getFullPathName().toRawUTF8(), mode), 0);
}

/** The usual umask, which lets others read what is made with the default modes. */
struct UsualUmask
{
    // The umask belongs to the whole process, so the old one is kept and put back, or it would
    // leak into later tests.
    mode_t previous = ::umask(022);
    ~UsualUmask() { ::umask(previous); }
};

juce::Result write(const juce::File& file)
{
    return replaceFileContents(file, "<SaveTree/>", 11);
}

TEST(PrivateFiles, ANewFileIsTheUsersAloneAndAnOldOneKeepsItsModeWithoutSetIdBits)
{
    const UsualUmask umask;
    TemporaryFolder folder;
    const auto file = folder.folder.getChildFile("Preset.xml");
    ASSERT_TRUE(write(file).wasOk());
    EXPECT_EQ(modeOf(file), 0600u);

    struct Case
    {
        const char* what;
        mode_t before;
        mode_t after;
    };
    const Case cases[] = {
        {"a mode the user chose", 0640, 0640},
        {"set-user-id", 04755, 0755},
        {"set-group-id and sticky", 03664, 0664},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        setMode(file, c.before);
        ASSERT_TRUE(write(file).wasOk());
        EXPECT_EQ(modeOf(file), c.after);
    }
}

TEST(PrivateFiles, AFileInPlaceOfASymlinkTakesNothingFromTheLinksTarget)
{
    const UsualUmask umask;
    TemporaryFolder folder;
    const auto elsewhere = folder.folder.getChildFile("elsewhere");
    ASSERT_TRUE(elsewhere.replaceWithText("someone else's"));
    // A mode unlike 0600 in every part, so that anything copied from the target would show in the
    // new file.
    setMode(elsewhere, 04755);
    const auto link = folder.folder.getChildFile("Preset.xml");
    ASSERT_TRUE(elsewhere.createSymbolicLink(link, true));

    ASSERT_TRUE(write(link).wasOk());
    EXPECT_FALSE(link.isSymbolicLink());
    EXPECT_EQ(modeOf(link), 0600u);
    EXPECT_EQ(modeOf(elsewhere), 04755u);
    EXPECT_EQ(elsewhere.loadFileAsString(), "someone else's");
}

TEST(PrivateFiles, FoldersTheProgramMakesAreTheUsersAlone)
{
    const UsualUmask umask;
    TemporaryFolder folder;
    const auto nested = folder.folder.getChildFile("Application Support/Quenfold/Marvolanto");
    ASSERT_TRUE(write(nested.getChildFile("Preset.xml")).wasOk());
    // Walks up from Marvolanto over Quenfold to Application Support and stops before the folder
    // that was there already.
    for (auto made = nested; made != folder.folder; made = made.getParentDirectory())
        EXPECT_EQ(modeOf(made), 0700u) << made.getFullPathName();
    EXPECT_EQ(modeOf(folder.folder), 0755u) << "a folder that was there is left as it was";

    const auto plugins = folder.folder.getChildFile("Plugins/Repeater/Presets");
    ASSERT_TRUE(createPrivateFolder(plugins).wasOk());
    EXPECT_EQ(modeOf(plugins), 0700u);
    EXPECT_EQ(modeOf(plugins.getParentDirectory().getParentDirectory()), 0700u);
    EXPECT_TRUE(createPrivateFolder(plugins).wasOk()) << "one that is there is fine";
    const auto file = folder.folder.getChildFile("a file");
    ASSERT_TRUE(file.replaceWithText("x"));
    EXPECT_TRUE(createPrivateFolder(file).failed());
    EXPECT_TRUE(createPrivateFolder(file.getChildFile("below")).failed());
}

TEST(PrivateFiles, TheSettingsFileAndItsFolderAreTheUsersAlone)
{
    const UsualUmask umask;
    TemporaryFolder folder;
    TemporaryFolder factory;
    EngineSettings engine;
    SettingsState settings{engine};
    InputSelection inputs;
    LiveInputState hands;
    QuickLoadSlots slots(hands, nullptr, factory.folder);
    const auto file = folder.folder.getChildFile("Application Support/GlobalSave.xml");
    {
        // The object's life ends with this block, so a write left to its destructor is also on
        // disk before the checks.
        GlobalSettings global({settings, inputs, slots}, GlobalSettings::UserArea{1920, 1040}, file);
    }
    ASSERT_TRUE(file.existsAsFile());
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_EQ(modeOf(file.getParentDirectory()), 0700u);
}
} // namespace
