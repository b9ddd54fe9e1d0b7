/*
 * Checks how PresetFile reads and saves under bad conditions: damaged or oversized files, a FIFO,
 * and a disk that takes no more. The loading tests note the state of an arrangement as text,
 * attempt the load, and expect a refusal that changes neither the state nor the info string. The
 * limits are tried in pairs, at the bound and one past it, so that a limit that shifts in either
 * direction is noticed. The saving test does the same for the file on disk, which must keep its
 * old bytes until a save succeeds.
 */
#include "FifoWatchdog.h"
#include "PresetTestSupport.h"

#include "presets/PresetFile.h"
#include "presets/SafeFileWriter.h"

#include <csignal>
#include <sys/resource.h>

namespace
{
// A kind of damaged file. The bytes come from a function, so the large ones are built when their
// turn comes and released after it.
struct BadFile
{
    const char* what;
    std::function<juce::MemoryBlock()> bytes;
};

juce::MemoryBlock textBlock(const juce::String& text)
{
    return {text.toRawUTF8(), text.getNumBytesAsUTF8()};
}

/** Lowers the largest file this process may write, for one scope: a write beyond it fails as on
    a full disk (with EFBIG instead of its signal), even for root. */
struct FileSizeLimit
{
    rlimit previous{};
    void (*previousHandler)(int);

    explicit FileSizeLimit(rlim_t bytes)
    {
        // By default SIGXFSZ ends the process, so it is ignored before the limit is lowered; a
        // write that is too long then returns an error the code under test can report.
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &previous);
        rlimit lowered = previous;
        // Only the soft limit is lowered. The hard limit stays, for without privileges a process
        // could not raise it again and the destructor could not restore the old value.
        lowered.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit()
    {
        // Undone in reverse order, so the signal is still ignored for as long as the low limit is
        // in force.
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previousHandler);
    }
};
} // namespace

TEST(PresetFile, BadFilesLeaveTheArrangementUnchangedAndTheMessageNamesTheFile)
{
    const std::vector<BadFile> badFiles{
        {"not well-formed",
         [] { return textBlock("<SaveTree><Properties NumActiveVoices='3'></SaveTree>"); }},
        {"empty", [] { return juce::MemoryBlock(); }},
        // Documents the framework's own parser takes as partial elements.
        {"cut off in an attribute", [] { return textBlock("<SaveTree><Properties NumActiveVoices="); }},
        {"an undefined entity", [] { return textBlock("<SaveTree PresetName='&voices;'/>"); }},
        {"mismatched tags", [] { return textBlock("<SaveTree><Properties></Plugins></SaveTree>"); }},
        {"two roots", [] { return textBlock("<SaveTree/><SaveTree/>"); }},
        {"a reference to no character", [] { return textBlock("<SaveTree PresetName='&#0;'/>"); }},
        {"binary",
         []
         {
             juce::MemoryBlock block(4096);
             // The seed is fixed, so every run tests the same bytes.
             juce::Random random(11);
             random.fillBitsRandomly(block.getData(), block.getSize());
             return block;
         }},
        {"deeply nested",
         [] { return textBlock("<SaveTree>" + juce::String::repeatedString("<a>", 100000)); }},
        {"entities expanding into each other",
         []
         {
             // The entity refers to itself twice, so a reader that expanded it would double the
             // text at each step without an end.
             return textBlock("<?xml version=\"1.0\"?><!DOCTYPE s [<!ENTITY a \"&a;&a;\">]><SaveTree "
                              "PresetName=\"&a;\"/>");
         }},
        {"huge",
         []
         {
             juce::MemoryBlock block((size_t)PresetFile::maxBytes + 10, true);
             block.fillWith(' ');
             // The 11 bytes are "<SaveTree/>" without its terminating null. The document is valid
             // apart from its length, so size is the one reason to refuse it.
             block.copyFrom("<SaveTree/>", 0, 11);
             return block;
         }},
    };

    TemporaryFolder temp;
    ArrangementFixture fixture;
    auto& a = fixture.arrangement;
    // Gives the arrangement a voice count, a routing and a name of its own, so that a load that
    // reset it before failing would show in the state.
    a.setNumVoices(4);
    a.setRouted(2, 3, true);
    a.setName(5, "Oboe");
    const auto before = stateText(a.getState());

    for (const auto& bad : badFiles)
    {
        SCOPED_TRACE(bad.what);
        const auto file = temp.folder.getChildFile(juce::String(bad.what) + ".xml");
        const auto bytes = bad.bytes();
        ASSERT_TRUE(file.replaceWithData(bytes.getData(), bytes.getSize()));

        // A marker value: a failed load must leave the caller's string alone, not clear it.
        juce::String info = "unchanged";
        const auto result = PresetFile::load(a, file, info);
        EXPECT_TRUE(result.failed());
        EXPECT_TRUE(result.getErrorMessage().contains(file.getFullPathName())) << result.getErrorMessage();
        EXPECT_EQ(stateText(a.getState()), before);
        EXPECT_EQ(info, "unchanged");
    }

    juce::String info;
    const auto missing = PresetFile::load(a, temp.folder.getChildFile("missing.xml"), info);
    EXPECT_TRUE(missing.failed());
    EXPECT_EQ(stateText(a.getState()), before);
}

TEST(PresetFile, EachLimitHoldsAtItsBoundAndRefusesOnePast)
{
    // Levels count the root; the innermost level is written both ways, for a self-closing
    // element nests as deep as an open one.
    const auto nested = [](int levels, bool selfClosing)
    {
        // The root takes one level, and so does a self-closing innermost element. For 32 levels
        // that means 31 open elements, or 30 and a self-closing one.
        const int inner = levels - (selfClosing ? 2 : 1);
        return textBlock("<SaveTree>" + juce::String::repeatedString("<a>", inner) +
                         (selfClosing ? "<a/>" : "") + juce::String::repeatedString("</a>", inner) +
                         "</SaveTree>");
    };
    const auto sized = [](juce::int64 bytes)
    {
        juce::MemoryBlock block((size_t)bytes);
        block.fillWith(' ');
        block.copyFrom("<SaveTree/>", 0, 11);
        return block;
    };
    const auto withAttributes = [](int count)
    {
        juce::MemoryOutputStream text;
        text << "<SaveTree><InstrumentNames";
        for (int i = 0; i < count; ++i)
            text << " Name_" << i << "=\"Oboe\"";
        text << "/></SaveTree>";
        return text.getMemoryBlock();
    };
    // The root's name and count - 1 attribute names, spread over elements of the root's name.
    const auto withNames = [](int count)
    {
        juce::MemoryOutputStream text;
        text << "<SaveTree>";
        // A new element begins after every 1000 attributes, to stay under the limit for attributes
        // in one element. For 4096 names there are 4095 attributes in five elements, and the
        // root's name, used again for them, is the remaining one.
        for (int i = 0; i < count - 1; ++i)
            text << (i % 1000 == 0 ? (i > 0 ? "/><SaveTree" : "<SaveTree") : "") << " n" << i << "=\"\"";
        text << (count > 1 ? "/>" : "") << "</SaveTree>";
        return text.getMemoryBlock();
    };
    struct Case
    {
        const char* what;
        juce::MemoryBlock bytes;
        const char* refusal; // nullptr: read
    };
    const int depth = PresetFile::maxDepth;
    // The limits come from PresetFile's constants while the messages spell out the numbers, so
    // changing a constant makes this table fail until the text is changed too.
    const Case cases[] = {
        {"nested to the limit", nested(depth, false), nullptr},
        {"nested one past the limit", nested(depth + 1, false), "nested deeper than 32 levels"},
        {"nested to the limit, the innermost self-closing", nested(depth, true), nullptr},
        {"nested one past the limit, the innermost self-closing", nested(depth + 1, true),
         "nested deeper than 32 levels"},
        {"as large as allowed", sized(PresetFile::maxBytes), nullptr},
        {"one byte larger", sized(PresetFile::maxBytes + 1), "larger than 4 MB"},
        {"as many attributes as allowed", withAttributes(PresetFile::maxAttributes), nullptr},
        {"one attribute more", withAttributes(PresetFile::maxAttributes + 1), "more than 1024 attributes"},
        {"as many different names as allowed", withNames(PresetFile::maxNames), nullptr},
        {"one name more", withNames(PresetFile::maxNames + 1), "more than 4096 different names"},
        // Refused for the declaration itself, not for what follows it.
        {"an empty document type declaration",
         textBlock("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<!DOCTYPE SaveTree []>\r\n<SaveTree/>"),
         "a document type declaration"},
    };

    TemporaryFolder temp;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto file = temp.folder.getChildFile("Limit.xml");
        ASSERT_TRUE(file.replaceWithData(c.bytes.getData(), c.bytes.getSize()));
        std::unique_ptr<juce::XmlElement> tree;
        const auto result = PresetFile::read(file, tree);
        if (c.refusal == nullptr)
        {
            EXPECT_TRUE(result.wasOk()) << result.getErrorMessage();
            EXPECT_NE(tree, nullptr);
        }
        else
        {
            // A successful result has an empty message, so this also fails if the file was
            // accepted.
            EXPECT_TRUE(result.getErrorMessage().contains(c.refusal)) << result.getErrorMessage();
            EXPECT_EQ(tree, nullptr);
        }
    }
}

TEST(PresetFile, AFifoIsRefusedWithoutWaitingForAWriter)
{
    TemporaryFolder temp;
    const auto file = temp.folder.getChildFile("Fifo.xml");
    // The watchdog creates the FIFO and must be there before the load: if the load did block, it
    // would be let go after 10 seconds and the test would fail instead of hanging.
    FifoWatchdog fifo(file);
    ASSERT_TRUE(fifo.wasMade());
    ArrangementFixture fixture;
    fixture.arrangement.setName(0, "Oboe");
    const auto before = stateText(fixture.arrangement.getState());

    juce::String info = "unchanged";
    const auto result = PresetFile::load(fixture.arrangement, file, info);

    // Called after the load has returned, because it stops the watching thread and then reports
    // what that thread did.
    EXPECT_FALSE(fifo.hadToRelease()) << "the open waited for a writer";
    EXPECT_TRUE(result.getErrorMessage().contains("it is not a file")) << result.getErrorMessage();
    EXPECT_EQ(stateText(fixture.arrangement.getState()), before);
    EXPECT_EQ(info, "unchanged");
}

TEST(PresetFile, AFailedSaveLeavesTheOldFileAsItWasAndSaysWhy)
{
    TemporaryFolder temp;
    ArrangementFixture fixture;
    const auto file = temp.folder.getChildFile("Strings.xml");
    ASSERT_TRUE(PresetFile::save(fixture.arrangement, file).wasOk());
    const auto old = fileBytes(file);
    // Makes the next text differ from the saved one, so that an overwritten file could not pass
    // for the old one.
    fixture.arrangement.setNumVoices(6);

    {
        // The new text (about 9 KB) does not fit: the disk is "full" after 4 KB.
        const FileSizeLimit limit(4096);
        // The limit applies to the whole process while its scope lasts, so the block holds the one
        // save that should fail and the checks on its message.
        const auto result = PresetFile::save(fixture.arrangement, file);
        ASSERT_TRUE(result.failed());
        EXPECT_TRUE(result.getErrorMessage().contains(file.getFullPathName()));
        EXPECT_TRUE(result.getErrorMessage().contains("too large")) << result.getErrorMessage();
    }
    EXPECT_EQ(fileBytes(file), old);
    // The preset itself is the one entry allowed. Hidden entries are left out here and counted
    // separately below, since a temporary file may have a name that begins with a dot.
    EXPECT_EQ(temp.folder.getNumberOfChildFiles(
                  juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"),
              1);
    EXPECT_EQ(temp.folder.getNumberOfChildFiles(juce::File::findFiles, ".*"), 0)
        << "no temporary file is left";

    // A folder that cannot be made: its place is taken by a file.
    const auto blocked = temp.folder.getChildFile("Strings.xml").getChildFile("Inner.xml");
    // The parent of this path is the preset saved above, so the folder cannot be created, and the
    // attempt must not remove or change that file either.
    const auto result = PresetFile::save(fixture.arrangement, blocked);
    EXPECT_TRUE(result.failed());
    EXPECT_TRUE(result.getErrorMessage().contains(blocked.getFullPathName()));
    EXPECT_EQ(fileBytes(file), old);

    // And when nothing stands in the way, the new text replaces the old one.
    ASSERT_TRUE(PresetFile::save(fixture.arrangement, file).wasOk());
    // Six voices were set before the failed saves, so finding them here shows that a failure does
    // not get in the way of a later save.
    EXPECT_TRUE(fileBytes(file).contains("NumActiveVoices=\"6\""));
}
