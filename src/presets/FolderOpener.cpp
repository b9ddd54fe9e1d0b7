#include "presets/FolderOpener.h"

#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace
{
constexpr const char* opener = "xdg-open";
}

juce::Result showFolderInFileManager(const juce::File& folder)
{
    if (!folder.isDirectory())
        folder.createDirectory();

    auto path = folder.getFullPathName().toStdString();
    std::string program(opener);
    char* arguments[] = {program.data(), path.data(), nullptr};
    pid_t pid = 0;
    const int error = ::posix_spawnp(&pid, opener, nullptr, nullptr, arguments, environ);
    if (error != 0)
        return juce::Result::fail("The folder \"" + folder.getFullPathName() + "\" could not be shown: " +
                                  (error == ENOENT
                                       ? juce::String("no file manager opener (") + opener + ") is installed"
                                       : juce::String::fromUTF8(std::strerror(error))) +
                                  ".");

    // The opener hands the folder to the file manager and ends; someone must collect it.
    std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
    return juce::Result::ok();
}
