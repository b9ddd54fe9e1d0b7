#include "../engine/InvalidUtf8.h"

#include "presets/PresetFile.h"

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
} // namespace
