#include "JackServer.h"

#include <chrono>
#include <csignal>
#include <cstdio>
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

/** Whether this process runs in the /dev/shm of its own that scripts/private-shm.sh makes (where
    a killed server's entry in JACK's table of servers goes with the namespace). */
bool inPrivateShm()
{
    const char* named = std::getenv("MARVOLANTO_PRIVATE_SHM");
    char link[64] = {};
    const auto length = readlink("/proc/self/ns/mnt", link, sizeof link - 1);
    return named != nullptr && length > 0 && std::string(link, (size_t)length) == named;
}
} // namespace

JackServer::JackServer(int periodFrames)
    : name("marvolanto-test-" + std::to_string(getpid()))
{
    jack_set_error_function(&quiet);
    jack_set_info_function(&quiet);
    setenv("JACK_DEFAULT_SERVER", name.c_str(), 1);
    if (!inPrivateShm())
    {
        std::fprintf(stderr, "no jackd outside a /dev/shm of the test's own: run it through "
                             "scripts/private-shm.sh (ctest does)\n");
        return;
    }

    // In a network namespace of its own the server reaches no network, whatever its driver; its
    // sockets are files, so the test's clients still find it. A user who is not root keeps their
    // own id, after which libjack names the server's files.
    const auto period = std::to_string(periodFrames);
    std::vector<std::string> command{"unshare"};
    if (geteuid() != 0)
        command.emplace_back("--map-current-user");
    command.insert(command.end(), {"-n", "jackd", "--no-mlock", "--sync", "-n", name, "-d", "dummy", "-r",
                                   "48000", "-p", period});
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
