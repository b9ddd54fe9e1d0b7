/*
 * Starts a jackd process of its own for the test and stops it again. The constructor publishes the
 * server's name, forks, then tries to open a client every 20 ms until one succeeds, the process
 * ends or 10 s have passed; running is set only in the first case. The destructor asks the process
 * to end and kills it when that takes longer than 10 s.
 */
#include "JackServer.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
constexpr auto startLimit = std::chrono::seconds(10);
constexpr auto stopLimit = std::chrono::seconds(10);

void quiet(const char*) {}
} // namespace

JackServer::JackServer(int periodFrames)
    : name("marvolanto-test-" + std::to_string(getpid()))
{
    jack_set_error_function(&quiet);
    jack_set_info_function(&quiet);
    setenv("JACK_DEFAULT_SERVER", name.c_str(), 1);

    // In a network namespace of its own the server reaches no network, whatever its driver; its
    // sockets are files, so the test's clients still find it. A user who is not root keeps their
    // own id, after which libjack names the server's files.
    const auto period = std::to_string(periodFrames);
    std::vector<std::string> command{"unshare"};
    if (geteuid() != 0)
        command.emplace_back("--map-current-user");
    // The first -n belongs to unshare and asks for the network namespace; the second belongs to
    // jackd and gives the server's name.
    command.insert(command.end(), {"-n", "jackd", "--no-mlock", "--sync", "-n", name, "-d", "dummy", "-r",
                                   "48000", "-p", period});
    // The pointers lead into the strings of command, which must not change or go away before
    // execvp.
    std::vector<char*> argv;
    for (auto& word : command)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    pid = fork();
    if (pid == 0)
    {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execvp(argv[0], argv.data());
        _exit(127);
    }

    const auto deadline = std::chrono::steady_clock::now() + startLimit;
    while (!running && std::chrono::steady_clock::now() < deadline)
    {
        // A child that has ended is reaped here, and pid goes back to -1 so that the destructor
        // does not signal a process that has since been given the same id.
        if (waitpid(pid, nullptr, WNOHANG) == pid)
        {
            pid = -1;
            return;
        }
        if (auto* client = openClient("probe-start"))
        {
            jack_client_close(client);
            running = true;
        }
        else
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
}

JackServer::~JackServer()
{
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + stopLimit;
    while (waitpid(pid, nullptr, WNOHANG) != pid)
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

jack_client_t* JackServer::openClient(const char* clientName) const
{
    jack_status_t status{};
    return jack_client_open(clientName, (jack_options_t)(JackNoStartServer | JackServerName), &status,
                            name.c_str());
}
