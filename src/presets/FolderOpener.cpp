/*
 * Shows a folder by starting xdg-open as a child process, then leaves a detached thread to wait
 * for its exit. A failed start is returned straight away as a complete message; a later failure is
 * posted to the message thread as a call of onFailure.
 */
#include "presets/FolderOpener.h"

#include <juce_events/juce_events.h>

#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace
{
constexpr const char* opener = "xdg-open";
}

juce::Result showFolderInFileManager(const juce::File& folder,
                                     std::function<void(const juce::String&)> onFailure)
{
    if (!folder.isDirectory())
        folder.createDirectory();

    auto path = folder.getFullPathName().toStdString();
    std::string program(opener);
    // The argument list takes writable character pointers and must end with a null, hence the
    // local strings.
    char* arguments[] = {program.data(), path.data(), nullptr};
    pid_t pid = 0;
    const int error = ::posix_spawnp(&pid, opener, nullptr, nullptr, arguments, environ);
    // The spawn call gives back the error number directly, so errno is not consulted here.
    if (error != 0)
        return juce::Result::fail("The folder \"" + folder.getFullPathName() + "\" could not be shown: " +
                                  (error == ENOENT
                                       ? juce::String("no file manager opener (") + opener + ") is installed"
                                       : juce::String::fromUTF8(std::strerror(error))) +
                                  ".");

    // The opener hands the folder to the file manager and ends; someone must collect it, and
    // its verdict reaches the user on the message thread.
    std::thread(
        [pid, folder, onFailure = std::move(onFailure)]
        {
            int status = 0;
            // Only an interruption by a signal repeats the wait.
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR)
                continue;
            // Anything but a normal exit with status 0 counts as failure. The wait above happens
            // even without a callback, so the ended child does not linger as a zombie.
            if (onFailure && (!WIFEXITED(status) || WEXITSTATUS(status) != 0))
                juce::MessageManager::callAsync(
                    [onFailure, folder]
                    {
                        onFailure("The folder \"" + folder.getFullPathName() +
                                  "\" could not be shown: " + opener + " found no file manager to show it.");
                    });
        })
        .detach();
    return juce::Result::ok();
}
