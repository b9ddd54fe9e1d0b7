#include "Trace.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace bmidi::trace
{
namespace
{

struct Target
{
    std::string path;
    int fd;
};

// Each file named so far stays open for the life of the process (a thread may still be writing
// to the previous one while another switches): only tests switch, a handful of times.
std::atomic<const Target*> current{nullptr};
std::mutex switching;

int traceFile()
{
    const char* path = std::getenv("BMIDI_TRACE");
    if (path == nullptr || path[0] == '\0')
        return -1;
    const Target* target = current.load(std::memory_order_acquire);
    if (target != nullptr && target->path == path)
        return target->fd;
    const std::lock_guard<std::mutex> guard(switching);
    target = current.load(std::memory_order_acquire);
    if (target == nullptr || target->path != path)
    {
        target = new Target{path, ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644)};
        current.store(target, std::memory_order_release);
    }
    return target->fd;
}

} // namespace

bool enabled()
{
    return traceFile() >= 0;
}

void write(const char* call, const std::string& arguments)
{
    const int fd = traceFile();
    if (fd < 0)
        return;
    // One write per line: with O_APPEND, lines from several threads and processes never mix.
    const std::string line = std::string(call) + "\t" + arguments + "\n";
    while (::write(fd, line.data(), line.size()) < 0 && errno == EINTR)
    {
    }
}

std::string text(Bytes bytes)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string hex;
    for (int i = 0; bytes.data != nullptr && i < bytes.count; ++i)
    {
        if (i > 0)
            hex += ' ';
        hex += digits[bytes.data[i] >> 4];
        hex += digits[bytes.data[i] & 0x0F];
    }
    return hex;
}

} // namespace bmidi::trace
