#include "PortSockets.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

namespace bmidi
{
namespace
{

// Bytes a sender may have in flight to one receiver. The kernel caps the request at
// net.core.wmem_max (then doubles it): 425,984 bytes on a default system, about 550 short
// messages, which a receiver that is alive drains long before it fills.
constexpr int sendBufferBytes = 512 * 1024;

// A socket path must fit sockaddr_un (108 bytes); deep bus folders are reached through the
// folder's descriptor instead.
bool makeAddress(const PortFolder& folder, const std::string& name, sockaddr_un& address)
{
    address = {};
    address.sun_family = AF_UNIX;
    const std::string full = folder.path() + "/" + name;
    int length = 0;
    if (full.size() < sizeof address.sun_path)
        length = std::snprintf(address.sun_path, sizeof address.sun_path, "%s", full.c_str());
    else
        length = std::snprintf(address.sun_path, sizeof address.sun_path, "/proc/self/fd/%d/%s", folder.fd(),
                               name.c_str());
    return length > 0 && static_cast<std::size_t>(length) < sizeof address.sun_path;
}

} // namespace

UniqueFd listenAs(const PortFolder& folder, const std::string& name)
{
    const std::string temporary = PortFolder::temporaryPrefix + name;
    sockaddr_un address;
    if (!makeAddress(folder, temporary, address))
        return {};
    UniqueFd socketFd(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!socketFd)
        return {};
    ::unlinkat(folder.fd(), temporary.c_str(), 0);
    if (::bind(socketFd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return {};
    // A socket takes its mode from the umask; only the user's processes may connect to it.
    if (::fchmodat(folder.fd(), temporary.c_str(), 0600, 0) != 0 ||
        ::listen(socketFd.get(), SOMAXCONN) != 0 ||
        ::renameat(folder.fd(), temporary.c_str(), folder.fd(), name.c_str()) != 0)
    {
        ::unlinkat(folder.fd(), temporary.c_str(), 0);
        return {};
    }
    return socketFd;
}

UniqueFd connectTo(const PortFolder& folder, const std::string& name, int& error)
{
    sockaddr_un address;
    if (!makeAddress(folder, name, address))
    {
        error = ENAMETOOLONG;
        return {};
    }
    UniqueFd socketFd(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!socketFd)
    {
        error = errno;
        return {};
    }
    ::setsockopt(socketFd.get(), SOL_SOCKET, SO_SNDBUF, &sendBufferBytes, sizeof sendBufferBytes);
    int result;
    do
        result = ::connect(socketFd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
    while (result != 0 && errno == EINTR);
    if (result != 0)
    {
        error = errno;
        return {};
    }
    return socketFd;
}

} // namespace bmidi
