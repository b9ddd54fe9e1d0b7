// The website, updates and store addresses come from the environment; they reach the browser as
// one argument of the desktop's opener, never through a shell.
#include "remote/RemoteSetupOverlay.h"
#include "settings/SettingsComponent.h"
#include "settings/UpdateChecker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace
{
/** An xdg-open of the test's own, first on the PATH, that writes each of its arguments on a line
    of its own, then "end". */
struct RecordingOpener
{
    juce::File bin = juce::File::getSpecialLocation(juce::File::tempDirectory)
                         .getNonexistentChildFile("marvolanto-recording-opener", "", false);
    juce::File record = bin.getChildFile("arguments.txt");
    juce::String previousPath = std::getenv("PATH");

    RecordingOpener()
    {
        bin.createDirectory();
        const auto script = bin.getChildFile("xdg-open");
        script.replaceWithText("#!/bin/sh\nprintf '%s\\n' \"$@\" end >> '" + record.getFullPathName() + "'\n",
                               false, false, "\n");
        script.setExecutePermission(true);
        setenv("PATH", (bin.getFullPathName() + ":" + previousPath).toRawUTF8(), 1);
    }
    ~RecordingOpener()
    {
        setenv("PATH", previousPath.toRawUTF8(), 1);
        bin.deleteRecursively();
    }

    /** The arguments of the first run, once it has written them all. */
    juce::StringArray waitForArguments() const
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline)
        {
            auto lines = juce::StringArray::fromLines(record.loadFileAsString());
            if (const int end = lines.indexOf("end"); end >= 0)
            {
                lines.removeRange(end, lines.size());
                return lines;
            }
            juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
        }
        return {"(the opener never ran)"};
    }
};

TEST(AddressOpening, QuotesAndCommandsInAnAddressRunNothing)
{
    const auto trap = juce::File::getSpecialLocation(juce::File::tempDirectory)
                          .getNonexistentChildFile("marvolanto-injected", "", false);
    const auto address =
        "http://x\"$(touch " + trap.getFullPathName() + ")\"`touch " + trap.getFullPathName() + "`";

    struct EntryPoint
    {
        const char* what;
        const char* variable;
        std::function<void()> click;
    };
    EngineSettings engine;
    SettingsState settings{engine};
    InputSelection selection;
    SettingsComponent page{settings, selection};
    RemoteSetupOverlay overlay;
    UpdateChecker checker({juce::URL("http://127.0.0.1:9/version.html"), juce::URL(address)});
    const EntryPoint entryPoints[] = {
        {"the website link", "MARVOLANTO_WEBSITE_URL", [&] { page.getWebsiteLink().onClick(); }},
        {"the store button", "MARVOLANTO_REMOTE_STORE_URL", [&] { overlay.getStoreButton().onClick(); }},
        {"the updates page", nullptr, [&] { checker.onOpenUpdatesPage(juce::URL(address)); }},
    };
    for (const auto& entryPoint : entryPoints)
    {
        SCOPED_TRACE(entryPoint.what);
        const RecordingOpener opener;
        if (entryPoint.variable != nullptr)
            setenv(entryPoint.variable, address.toRawUTF8(), 1);
        entryPoint.click();
        // The opener writes its arguments after whatever a shell would have expanded before it.
        EXPECT_EQ(opener.waitForArguments().joinIntoString("\n"), address);
        EXPECT_FALSE(trap.exists());
        if (entryPoint.variable != nullptr)
            unsetenv(entryPoint.variable);
        trap.deleteFile();
    }
}
} // namespace
