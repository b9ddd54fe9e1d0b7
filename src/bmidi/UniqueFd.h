// Ownership of one file descriptor, closed exactly once.
#pragma once

#include <unistd.h>
#include <utility>

namespace bmidi
{

// Holds one descriptor number, with -1 for none; a move hands the number over and leaves -1
// behind, so the moved-from object closes nothing.
class UniqueFd
{
public:
    UniqueFd() = default;
    explicit UniqueFd(int descriptor)
        : fd(descriptor)
    {
    }
    UniqueFd(UniqueFd&& other) noexcept
        : fd(std::exchange(other.fd, -1))
    {
    }
    UniqueFd& operator=(UniqueFd&& other) noexcept
    {
        // Emptying the other side first lets a self-move keep its descriptor: fd is already -1
        // inside reset, so nothing is closed.
        reset(std::exchange(other.fd, -1));
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { reset(); }

    int get() const { return fd; }
    explicit operator bool() const { return fd >= 0; }

    void reset(int descriptor = -1)
    {
        if (fd >= 0)
            ::close(fd);
        fd = descriptor;
    }

private:
    int fd = -1;
};

} // namespace bmidi
