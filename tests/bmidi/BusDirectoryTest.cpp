/*
 * Runs the bus under four settings of its two environment variables and checks that the calls
 * agree: either they work in the expected folder, or they report that there is no bus. For each
 * table row the test sets or unsets BMIDI_BUS_DIR and XDG_RUNTIME_DIR, then asks the installed
 * check, adds a port and counts the ports. It ends with the folder's permissions or a refused
 * connection. The fixture supplies a temporary root and sets BMIDI_BUS_DIR anew for each test, so
 * only the runtime variable needs a guard.
 */
#include "BusTestSupport.h"

#include <fstream>
#include <optional>
#include <string>
#include <sys/stat.h>

using namespace bustest;

namespace
{

// Puts XDG_RUNTIME_DIR back as it was, for the tests that run after this one in the process.
class RuntimeVariableGuard
{
public:
    RuntimeVariableGuard()
    {
        const char* value = std::getenv("XDG_RUNTIME_DIR");
        if (value != nullptr)
            saved = value;
    }
    ~RuntimeVariableGuard()
    {
        if (saved)
            ::setenv("XDG_RUNTIME_DIR", saved->c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
    }

private:
    // Empty means the variable was unset, which the destructor restores with unsetenv. The string
    // is a copy because a later setenv may invalidate what getenv returned.
    std::optional<std::string> saved;
};

using BusDirectoryTest = BusTest;

TEST_F(BusDirectoryTest, TheBusIsInstalledWhereverItsFolderCanExist)
{
    // The temporary stream closes at the end of this statement, so the file exists before the
    // first two rows use it.
    std::ofstream(root / "file") << "not a folder";
    struct Case
    {
        const char* name;
        const char* busVariable; // null: unset
        const char* runtimeVariable;
        std::filesystem::path expectedFolder; // empty: no bus
    };
    const Case cases[] = {
        {"under a regular file", "file/bus", nullptr, {}},
        {"a regular file itself", "file", nullptr, {}},
        {"nested folders that do not exist yet", "a/b/bus", nullptr, root / "a/b/bus"},
        {"the runtime folder when no bus folder is named", nullptr, "runtime", root / "runtime/bmidi"},
    };
    const RuntimeVariableGuard restoreRuntimeVariable;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.busVariable != nullptr)
            ::setenv("BMIDI_BUS_DIR", (root / c.busVariable).c_str(), 1);
        else
            ::unsetenv("BMIDI_BUS_DIR");
        if (c.runtimeVariable != nullptr)
        {
            // Creates the runtime folder only; the bmidi folder inside it is left to the library.
            std::filesystem::create_directory(root / c.runtimeVariable);
            ::setenv("XDG_RUNTIME_DIR", (root / c.runtimeVariable).c_str(), 1);
        }

        const bool expected = !c.expectedFolder.empty();
        EXPECT_EQ(BMIDI_IsBusInstalled() != 0, expected);
        int index = 0;
        EXPECT_EQ(BMIDI_AddPort("Marvolanto", "Marvolanto Port 01", "", &index),
                  expected ? BMIDI_OK : BMIDI_ERR_NO_BUS);
        // The count is 1 in both working rows because each has a bus folder of its own.
        EXPECT_EQ(BMIDI_GetPortCount("Marvolanto"), expected ? 1 : 0);
        if (expected)
        {
            struct stat info = {};
            ASSERT_EQ(::stat(c.expectedFolder.c_str(), &info), 0);
            EXPECT_EQ(info.st_mode & 0777, 0700u) << "only the user's processes reach the bus";
        }
        else
        {
            void* cell = nullptr;
            EXPECT_EQ(BMIDI_Connect("Marvolanto", 0, BMIDI_MODE_SEND, nullptr, nullptr, &cell),
                      BMIDI_ERR_NO_BUS);
        }
    }
}

} // namespace
