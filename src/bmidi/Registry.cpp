#include "Registry.h"

#include "FileLock.h"
#include "bmidilib2.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bmidi
{
namespace
{

constexpr const char* registryFile = "registry";
constexpr const char* registryTemporary = "registry.new";
constexpr const char* registryLock = "registry.lock";
constexpr std::string_view header = "bmidi-registry 1 ";

std::string readWholeFile(const std::string& path)
{
    std::string text;
    UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file)
        return text;
    char chunk[8192];
    for (;;)
    {
        const ssize_t got = ::read(file.get(), chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        text.append(chunk, static_cast<std::size_t>(got));
    }
    return text;
}

bool writeWholeFile(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size())
    {
        const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

std::uint64_t parseNumber(std::string_view text)
{
    std::uint64_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

std::vector<std::string_view> splitFields(std::string_view line)
{
    std::vector<std::string_view> fields;
    for (std::size_t start = 0;;)
    {
        const std::size_t tab = line.find('\t', start);
        fields.push_back(
            line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos)
            return fields;
        start = tab + 1;
    }
}

RegistryContents parse(std::string_view text)
{
    RegistryContents contents;
    const std::size_t firstEnd = text.find('\n');
    if (!text.starts_with(header) || firstEnd == std::string_view::npos)
        return contents;
    contents.nextId =
        std::max<std::uint64_t>(1, parseNumber(text.substr(header.size(), firstEnd - header.size())));
    for (std::size_t start = firstEnd + 1; start < text.size();)
    {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        const auto fields = splitFields(text.substr(start, end - start));
        start = end + 1;
        if (fields.size() != 4)
            continue;
        PortRecord record{parseNumber(fields[0]), std::string(fields[1]), std::string(fields[2]),
                          std::string(fields[3])};
        if (record.id != 0)
            contents.ports.push_back(std::move(record));
    }
    return contents;
}

std::string format(const RegistryContents& contents)
{
    std::string text(header);
    text += std::to_string(contents.nextId) + '\n';
    for (const auto& port : contents.ports)
        text +=
            std::to_string(port.id) + '\t' + port.owner + '\t' + port.name + '\t' + port.secondName + '\n';
    return text;
}

} // namespace

Registry::Registry(std::string busDirectory)
    : directory(std::move(busDirectory))
{
}

RegistryContents Registry::read() const
{
    return parse(readWholeFile(directory + "/" + registryFile));
}

int Registry::update(const std::function<int(RegistryContents&)>& change) const
{
    UniqueFd busFd(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!busFd)
        return BMIDI_ERR_NO_BUS;
    const UniqueFd lock = lockFile(busFd.get(), registryLock, LockKind::exclusive, true);
    if (!lock)
        return BMIDI_ERR_SYSTEM;

    RegistryContents contents = read();
    const int result = change(contents);
    if (result != BMIDI_OK)
        return result;

    // Readers take no lock: they open either the old file or the renamed new one. No fsync: the
    // bus is runtime state that does not outlive the processes using it.
    UniqueFd temporary(
        ::openat(busFd.get(), registryTemporary, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (!temporary || !writeWholeFile(temporary.get(), format(contents)))
        return BMIDI_ERR_SYSTEM;
    temporary.reset();
    if (::renameat(busFd.get(), registryTemporary, busFd.get(), registryFile) != 0)
        return BMIDI_ERR_SYSTEM;
    return BMIDI_OK;
}

bool isStorableText(std::string_view text)
{
    return text.find_first_of(std::string_view("\t\n\r\0", 4)) == std::string_view::npos;
}

std::vector<const PortRecord*> portsOf(const RegistryContents& contents, std::string_view owner)
{
    std::vector<const PortRecord*> ports;
    for (const auto& port : contents.ports)
        if (port.owner == owner)
            ports.push_back(&port);
    return ports;
}

std::vector<const PortRecord*> applicationOrder(const RegistryContents& contents)
{
    std::vector<const PortRecord*> ports;
    for (const auto& port : contents.ports)
        ports.push_back(&port);
    std::stable_sort(ports.begin(), ports.end(),
                     [](const PortRecord* a, const PortRecord* b) { return a->owner < b->owner; });
    return ports;
}

} // namespace bmidi
