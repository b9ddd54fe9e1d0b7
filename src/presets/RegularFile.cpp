#include "presets/RegularFile.h"

#include "engine/ExternalText.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
juce::Result systemFailure(int error)
{
    return juce::Result::fail(ExternalText::decodeForDisplay(std::strerror(error)));
}

juce::String sizeText(juce::int64 bytes)
{
    constexpr juce::int64 megabyte = 1024 * 1024;
    return bytes % megabyte == 0 ? juce::String(bytes / megabyte) + " MB" : juce::String(bytes) + " bytes";
}

/** A file opened for reading when it is a regular one, closed with the object. */
struct Descriptor
{
    int fd = -1;
    juce::Result outcome = juce::Result::ok();
    struct stat status = {};

    explicit Descriptor(const juce::File& file)
    {
        const auto path = file.getFullPathName();
        // Anything else is not even opened (opening some devices has effects of its own); the
        // open file is looked at again, for the path may name another file by then.
        if (::stat(path.toRawUTF8(), &status) != 0)
            outcome = systemFailure(errno);
        else if (S_ISREG(status.st_mode))
        {
            fd = ::open(path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
            if (fd < 0 || ::fstat(fd, &status) != 0)
                outcome = systemFailure(errno);
        }
        if (outcome.wasOk() && !S_ISREG(status.st_mode))
            outcome = juce::Result::fail("it is not a file");
    }
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
};
} // namespace

juce::Result RegularFile::read(const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& bytes)
{
    bytes.reset();
    const Descriptor opened(file);
    if (opened.outcome.failed())
        return opened.outcome;
    const auto& status = opened.status;
    if (status.st_size > maxBytes)
        return juce::Result::fail("it is larger than " + sizeText(maxBytes));
    // Regular files never make a read wait for long; a file system that honours the flag
    // anyway would answer "try again" instead of reading.
    ::fcntl(opened.fd, F_SETFL, ::fcntl(opened.fd, F_GETFL) & ~O_NONBLOCK);

    // Up to one byte past the limit: a file growing meanwhile is caught too.
    const auto limit = (size_t)maxBytes + 1;
    juce::MemoryBlock read(juce::jmin((size_t)status.st_size + 1, limit));
    size_t total = 0;
    while (total < limit)
    {
        if (total == read.getSize())
            read.setSize(juce::jmin(read.getSize() * 2, limit));
        const auto got =
            ::read(opened.fd, static_cast<char*>(read.getData()) + total, read.getSize() - total);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return systemFailure(errno);
        if (got == 0)
            break;
        total += (size_t)got;
    }
    if (total > (size_t)maxBytes)
        return juce::Result::fail("it is larger than " + sizeText(maxBytes));
    read.setSize(total);
    bytes.swapWith(read);
    return juce::Result::ok();
}

std::optional<juce::int64> RegularFile::sizeOf(const juce::File& file)
{
    const Descriptor opened(file);
    if (opened.outcome.failed())
        return std::nullopt;
    return (juce::int64)opened.status.st_size;
}
