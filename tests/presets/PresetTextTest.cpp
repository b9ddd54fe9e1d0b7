#include "../engine/InvalidUtf8.h"

#include "PresetTestSupport.h"

#include "engine/LiveInputState.h"
#include "presets/FactoryPresets.h"
#include "presets/FolderListing.h"
#include "presets/PresetFile.h"
#include "presets/PresetFolders.h"
#include "presets/QuickLoadSlots.h"

#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

namespace
{
std::string preset(const std::string& name)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SaveTree PresetName=\"" + name + "\"/>\n";
}

// Presets, plug-in presets and the settings file are all read through here.
TEST(PresetText, AFileThatIsNotUtf8IsRefusedAsNoText)
{
    for (const auto& s : invalidutf8::invalidSequences())
    {
        SCOPED_TRACE(s.what);
        const auto bytes = preset(s.bytes);
        std::unique_ptr<juce::XmlElement> tree;
        const auto parsed = PresetFile::parse(bytes.data(), bytes.size(), tree);
        EXPECT_EQ(parsed.getErrorMessage(), "it is not a text file");
        EXPECT_EQ(tree, nullptr);
    }
    for (const auto& [what, name] : invalidutf8::validSequences())
    {
        SCOPED_TRACE(what);
        // XML allows no U+FFFF.
        if (name == "\xef\xbf\xbf")
            continue;
        const auto bytes = preset(name);
        std::unique_ptr<juce::XmlElement> tree;
        ASSERT_TRUE(PresetFile::parse(bytes.data(), bytes.size(), tree).wasOk());
        EXPECT_EQ(std::string(tree->getStringAttribute("PresetName").toRawUTF8()), name);
    }
}

/** Files whose names are not UTF-8, beside the factory presets (the folder's listing once decoded
    such names blindly); removed again without the framework, which would decode them too. */
struct FilesNamedWithInvalidBytes
{
    std::vector<std::string> paths;

    explicit FilesNamedWithInvalidBytes(const juce::File& folder)
    {
        // A long rest after the invalid bytes, within the 255 bytes a name may have.
        constexpr size_t longestName = 250;
        for (const auto& s : invalidutf8::invalidSequences())
        {
            const auto name =
                ("1 " + s.bytes + std::string(longestName, 'A')).substr(0, longestName - 4) + ".xml";
            paths.push_back(folder.getFullPathName().toStdString() + "/" + name);
            const int fd = ::open(paths.back().c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
            EXPECT_GE(fd, 0) << s.what;
            ::close(fd);
        }
    }
    ~FilesNamedWithInvalidBytes()
    {
        for (const auto& path : paths)
            ::unlink(path.c_str());
    }
};

TEST(PresetText, FilesNamedWithBytesThatAreNotUtf8AreLeftOutOfTheFolderListings)
{
    TemporaryFolder factory;
    const FilesNamedWithInvalidBytes invalid(factory.folder);
    ASSERT_TRUE(FactoryPresets::install(factory.folder).wasOk());
    EXPECT_EQ(filesInFolder(factory.folder, ".xml").size(), (int)FactoryPresets::all().size());

    LiveInputState hands;
    QuickLoadSlots slots(hands, nullptr, factory.folder);
    slots.assignFirstRunPresets();
    for (int slot = 0; slot < QuickLoadSlots::numSlots; ++slot)
        EXPECT_FALSE(slots.getPresetPath(slot).contains("AAAAAAAAAA")) << slot;
}
} // namespace

TEST(PresetText, TheDesktopsFolderListThatIsNotUtf8LeavesTheApplicationFolderWhereItIs)
{
    // The desktop's list of the user's folders, in the user's configuration folder; the
    // framework's own reading of it decodes it blindly.
    const auto home = juce::File::getSpecialLocation(juce::File::userHomeDirectory);
    const auto list = home.getChildFile(".config/user-dirs.dirs");
    ASSERT_TRUE(list.getParentDirectory().createDirectory().wasOk());
    const auto expected = home.getChildFile(".config/Application Support/Quenfold/Marvolanto");
    const auto elsewhere = home.getChildFile("elsewhere");
    ASSERT_TRUE(elsewhere.createDirectory().wasOk());
    for (const auto& s : invalidutf8::invalidSequences())
    {
        SCOPED_TRACE(s.what);
        const auto text = "XDG_MUSIC_DIR=\"$HOME/M" + s.bytes + std::string(300, 'A') +
                          "\"\nXDG_CONFIG_HOME=\"$HOME/elsewhere\"\n";
        ASSERT_TRUE(list.replaceWithData(text.data(), text.size()));
        EXPECT_EQ(PresetFolders::applicationFolder(), expected);
    }
    // Read as the framework reads it when it is text.
    const std::string text = "XDG_MUSIC_DIR=\"$HOME/M\xc3\xbasica\"\n  XDG_CONFIG_HOME=\"$HOME/elsewhere\"\n";
    ASSERT_TRUE(list.replaceWithData(text.data(), text.size()));
    EXPECT_EQ(PresetFolders::applicationFolder(),
              elsewhere.getChildFile("Application Support/Quenfold/Marvolanto"));
    list.deleteFile();
    elsewhere.deleteRecursively();
}
