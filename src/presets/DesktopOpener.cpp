/*
 * Starts the desktop's opener as a child process and reports failure in two stages: a failed start
 * comes back as the Result, while the opener's own failure arrives later through a callback. The
 * three public functions all end in startOpener.
 */
#include "presets/DesktopOpener.h"

#include "engine/ExternalText.h"
#include "presets/SafeFileWriter.h"

#include <juce_events/juce_events.h>

#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace
{
constexpr const char* opener = "xdg-open";

juce::Result startOpener(std::string item, std::function<void()> onOpenerFailed)
{
    // posix_spawnp takes writable argument strings, hence a copy of the name; the list must end in
    // null.
    std::string program(opener);
    char* arguments[] = {program.data(), item.data(), nullptr};
    pid_t pid = 0;
    // The error number is the return value here; errno is not the place to look.
    const int error = ::posix_spawnp(&pid, opener, nullptr, nullptr, arguments, environ);
    if (error != 0)
        return juce::Result::fail(error == ENOENT
                                      ? juce::String("the desktop's opener (") + opener + ") is not installed"
                                      : ExternalText::decodeForDisplay(std::strerror(error)));

    // The opener hands the item to an application and ends; someone must collect it, and its
    // verdict reaches the caller on the message thread.
    std::thread(
        [pid, onOpenerFailed = std::move(onOpenerFailed)]
        {
            int status = 0;
            // A signal can interrupt the wait. Without the retry the child would stay uncollected
            // and its status unread.
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR)
                continue;
            // An opener ended by a signal has no exit code, so it counts as failed too.
            if (onOpenerFailed && (!WIFEXITED(status) || WEXITSTATUS(status) != 0))
                juce::MessageManager::callAsync(onOpenerFailed);
        })
        .detach();
    return juce::Result::ok();
}
} // namespace

juce::Result openWithDesktop(const juce::File& item, std::function<void()> onOpenerFailed)
{
    return startOpener(item.getFullPathName().toStdString(), std::move(onOpenerFailed));
}

juce::Result openAddressWithDesktop(const juce::URL& address)
{
    return startOpener(address.toString(true).toStdString(), {});
}

juce::Result showFolderInFileManager(const juce::File& folder,
                                     std::function<void(const juce::String&)> onFailure)
{
    if (!folder.isDirectory())
        createPrivateFolder(folder);

    const auto notShown = "The folder \"" + folder.getFullPathName() + "\" could not be shown: ";
    std::function<void()> onOpenerFailed;
    // Wrapped only when there is a callback, since startOpener tests for an empty function.
    if (onFailure)
        onOpenerFailed = [onFailure = std::move(onFailure), notShown]
        { onFailure(notShown + opener + " found no file manager to show it."); };

    const auto started = openWithDesktop(folder, std::move(onOpenerFailed));
    if (started.failed())
        return juce::Result::fail(notShown + started.getErrorMessage() + ".");
    return started;
}
