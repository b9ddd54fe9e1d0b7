/*
 * Checks that constructing a ManualFile puts the manual carried in the binary at Manual.pdf in the
 * program's folder, and that open() hands it to the desktop's opener. The fixture deletes the
 * parent of the program's folder before and after each test, so a test prepares the disk first and
 * constructs the ManualFile afterwards. Results are read back from the disk as bytes, inode,
 * modification time and directory listings. Opening is observed through a script called xdg-open
 * at the front of the PATH, which appends to a file that the test polls.
 */
#include "settings/ManualFile.h"

#include "BinaryData.h"
#include "presets/PresetFolders.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sys/stat.h>
#include <thread>

namespace
{
// Asked anew each time: the test's own home is set after static initialisation.
juce::File programFolder()
{
    return PresetFolders::applicationFolder();
}
juce::File manualPath()
{
    return programFolder().getChildFile("Manual.pdf");
}

juce::MemoryBlock carried()
{
    return {BinaryData::Manual_pdf, (size_t)BinaryData::Manual_pdfSize};
}

// A missing file gives an empty block and no error, so it shows up as a failed comparison in the
// test.
juce::MemoryBlock contents(const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData(block);
    return block;
}

struct ManualFileTest : testing::Test
{
    const juce::File folder = programFolder();
    const juce::File manual = manualPath();

    ManualFileTest() { folder.getParentDirectory().deleteRecursively(); }
    ~ManualFileTest() override { folder.getParentDirectory().deleteRecursively(); }
};

TEST_F(ManualFileTest, TheCarriedManualIsWrittenWhenMissingOrOfAnotherSize)
{
    struct Case
    {
        const char* name;
        // Puts the disk into the state the case names; the loop runs it after deleting the parent
        // folder.
        std::function<void()> before;
    };
    const Case cases[] = {
        {"a first start, without the program's folder", [] {}},
        {"the folder without a manual", [this] { folder.createDirectory(); }},
        {"the manual of another version", [this] { manual.replaceWithText("an older, shorter manual"); }},
        {"a manual one byte longer",
         [this]
         {
             // The same bytes with one more at the end: a check that looked only for a missing or
             // shorter file would keep this one.
             auto longer = carried();
             longer.append("x", 1);
             manual.getParentDirectory().createDirectory();
             manual.replaceWithData(longer.getData(), longer.getSize());
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        folder.getParentDirectory().deleteRecursively();
        c.before();

        // The constructor does all the work; the file must be in place as soon as it returns.
        const ManualFile written;

        EXPECT_EQ(written.getFile(), manual);
        EXPECT_TRUE(contents(manual) == carried());
        // Folders and hidden entries are counted too, so a temporary file left behind would make
        // the count 2.
        EXPECT_EQ(folder
                      .findChildFiles(juce::File::findFilesAndDirectories, false, "*",
                                      juce::File::FollowSymlinks::no)
                      .size(),
                  1)
            << "nothing is left beside the manual";
    }
}

TEST_F(ManualFileTest, AFileOfTheCarriedSizeIsLeftAlone)
{
    // Same size, other bytes: only the size decides, and the file is not even rewritten.
    juce::MemoryBlock zeros((size_t)BinaryData::Manual_pdfSize, true);
    folder.createDirectory();
    manual.replaceWithData(zeros.getData(), zeros.getSize());
    struct stat before = {};
    ASSERT_EQ(::stat(manual.getFullPathName().toRawUTF8(), &before), 0);

    const ManualFile kept;

    struct stat after = {};
    ASSERT_EQ(::stat(manual.getFullPathName().toRawUTF8(), &after), 0);
    // Writing a temporary file and renaming it would change the inode, and writing in place would
    // change the modification time, so the two checks together rule out both ways of rewriting.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_TRUE(contents(manual) == zeros);
}

TEST_F(ManualFileTest, AWriteThatFailsIsSilentAndLeavesNothingBehind)
{
    struct Case
    {
        const char* name;
        std::function<void()> before;
        // The entry that stands in the way of the write. Its parent is listed before and after,
        // and the two lists must be equal.
        juce::File leftAlone;
    };
    const Case cases[] = {
        {"the program's folder is a file",
         [this]
         {
             // With a file in the folder's place, neither the folder nor anything inside it can be
             // created.
             folder.getParentDirectory().createDirectory();
             folder.replaceWithText("not a folder");
         },
         folder},
        // The temporary file is written here, and the rename over the folder then fails.
        {"the manual's name is a folder", [this] { manual.getChildFile("keep").create(); }, manual},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        folder.getParentDirectory().deleteRecursively();
        c.before();
        // Listed after before() has run, so that the case's own set-up is not taken for something
        // left behind.
        const auto siblingsBefore = c.leftAlone.getParentDirectory().findChildFiles(
            juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no);

        const ManualFile unwritten;

        EXPECT_EQ(c.leftAlone.getParentDirectory().findChildFiles(juce::File::findFilesAndDirectories, false,
                                                                  "*", juce::File::FollowSymlinks::no),
                  siblingsBefore);
        // In the second case the path still exists, but as a folder, for which existsAsFile() is
        // false.
        EXPECT_FALSE(manual.existsAsFile());
    }
}

/** An xdg-open of the test's own, first on the PATH, that writes down what it was asked to open
    and the request it answers (MARVOLANTO_TEST_REQUEST in its environment). */
struct FakeOpener
{
    // This only picks a free name; the constructor creates the folder.
    juce::File bin = juce::File::getSpecialLocation(juce::File::tempDirectory)
                         .getNonexistentChildFile("marvolanto-fake-opener", "", false);
    juce::File record = bin.getChildFile("opened.txt");
    // Read while the members are initialised, before the constructor's body changes the PATH, so
    // the destructor can put the old value back.
    juce::String previousPath = std::getenv("PATH");

    FakeOpener()
    {
        bin.createDirectory();
        const auto script = bin.getChildFile("xdg-open");
        // The framework's text writer ends lines with CR LF unless told otherwise.
        script.replaceWithText("#!/bin/sh\nprintf '%s %s\\n' \"$MARVOLANTO_TEST_REQUEST\" \"$1\" >> '" +
                                   record.getFullPathName() + "'\n",
                               false, false, "\n");
        // A search along the PATH passes over a file that may not be executed.
        script.setExecutePermission(true);
        setenv("PATH", (bin.getFullPathName() + ":" + previousPath).toRawUTF8(), 1);
    }
    ~FakeOpener()
    {
        setenv("PATH", previousPath.toRawUTF8(), 1);
        bin.deleteRecursively();
    }

    /** What was opened, once the request named so has been answered. */
    juce::StringArray waitForRequest(const juce::String& request) const
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        juce::StringArray lines;
        // The opener is a process of its own and may write after open() has returned, hence the
        // polling. Until the record exists it reads as empty. After 20 s the lines found so far
        // are returned, and the test's comparison fails on them.
        while (std::chrono::steady_clock::now() < deadline)
        {
            lines = juce::StringArray::fromLines(record.loadFileAsString().trimEnd());
            lines.removeEmptyStrings();
            // All lines are returned, not just the matching one: had the opener also been started
            // for "fifo", the result would be two lines and differ from the single "present" line
            // expected.
            for (const auto& line : lines)
                if (line.startsWith(request + " "))
                    return lines;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return lines;
    }
};

TEST_F(ManualFileTest, OpenHandsTheManualToTheDesktopsOpenerOnlyWhenItIsARegularFile)
{
    const FakeOpener opener;
    const ManualFile manualFile;
    // The constructor has just written the manual, so it has to go before the missing file can be
    // tried.
    ASSERT_TRUE(manual.deleteFile());
    // The opener inherits the environment, so each recorded line tells which open() call started
    // it.
    setenv("MARVOLANTO_TEST_REQUEST", "missing", 1);
    manualFile.open();
    // A viewer would wait on a FIFO for a writer, as this program once did.
    ASSERT_EQ(::mkfifo(manual.getFullPathName().toRawUTF8(), 0600), 0);
    setenv("MARVOLANTO_TEST_REQUEST", "fifo", 1);
    manualFile.open();
    ASSERT_TRUE(manual.deleteFile());

    // The marker: once the manual is back, the opener is started with it.
    manual.replaceWithText("a manual");
    setenv("MARVOLANTO_TEST_REQUEST", "present", 1);
    manualFile.open();
    unsetenv("MARVOLANTO_TEST_REQUEST");

    EXPECT_EQ(opener.waitForRequest("present").joinIntoString("\n").toStdString(),
              ("present " + manual.getFullPathName()).toStdString());
}
} // namespace
