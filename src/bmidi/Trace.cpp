#include "Trace.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace bmidi::trace
{
namespace
{

int traceFile()
{
    static const int fd = []
    {
        const char* path = std::getenv("BMIDI_TRACE");
        if (path == nullptr || path[0] == '\0')
            return -1;
        return ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    }();
    return fd;
}

} // namespace

bool enabled()
{
    return traceFile() >= 0;
}

void write(const char* call, const std::string& arguments)
{
    // One write per line: with O_APPEND, lines from several threads and processes never mix.
    const std::string line = std::string(call) + "\t" + arguments + "\n";
    while (::write(traceFile(), line.data(), line.size()) < 0 && errno == EINTR)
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
