/*
 * Stores the ports in a text file: a header line with a magic word, a version and the next id,
 * then one line of four tab-separated fields per port. read loads the whole file, and parse turns
 * it into records or describes the first fault it meets. update takes the lock, reads, lets the
 * caller's function edit the contents in memory, then writes a temporary file and renames it over
 * the registry. A failure before the rename leaves the registry as it was.
 */
#include "Registry.h"

#include "BusFile.h"
#include "FileLock.h"
#include "LastError.h"
#include "bmidilib2.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace bmidi
{
namespace
{

constexpr const char* registryFile = "registry";
constexpr const char* registryTemporary = "registry.new";
// The lock is a file of its own because each update replaces the registry file: a lock on the
// registry itself would stay with the old file while another process locked the new one.
constexpr const char* registryLock = "registry.lock";
constexpr std::string_view magic = "bmidi-registry";
constexpr std::string_view version = "1";
// Far beyond any real bus (a record is well under 1 KB); a larger file is not ours.
constexpr off_t largestRegistry = 16 * 1024 * 1024;

bool writeWholeFile(int fd, const std::string& text)
{
    std::size_t done = 0;
    // write may take fewer bytes than asked, so each round goes on from done. A result of 0 counts
    // as failure, which keeps the loop from spinning.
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

// Decimal digits only, no sign, no leading zero, above zero.
std::optional<std::uint64_t> parseId(std::string_view text)
{
    // Nineteen digits are at most 9,999,999,999,999,999,999, which fits in 64 bits, so neither the
    // parsed value nor the id + 1 in freshId can overflow.
    if (text.empty() || text[0] == '0' || text.size() > 19)
        return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character that is not a digit: "12x" yields 12 with end before
    // the x, and is refused here.
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Keeps empty fields, and an empty line gives one empty field, so the result has at least one
// element and parse may use lines[0] unchecked. The views point into the caller's text, which must
// outlive them.
std::vector<std::string_view> split(std::string_view line, char separator)
{
    std::vector<std::string_view> fields;
    for (std::size_t start = 0;;)
    {
        const std::size_t at = line.find(separator, start);
        fields.push_back(
            line.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos)
            return fields;
        start = at + 1;
    }
}

// Empty when the text is a registry this library wrote, else what is wrong with it.
std::string parse(std::string_view text, RegistryContents& contents)
{
    if (text.empty() || text.back() != '\n')
        return "it does not end with a complete line";
    // Without this, split would return an extra empty line after the last newline, and it would be
    // refused as a port record.
    text.remove_suffix(1);
    const auto lines = split(text, '\n');
    const auto header = split(lines[0], ' ');
    if (header.size() < 2 || header[0] != magic)
        return "its first line is not a bus registry header";
    // Compared before the next id is looked at, so a header of another version with a different
    // number of fields is reported as a version mismatch and not as a bad id.
    if (header[1] != version)
        return "it was written by another version of the bus (registry version " + std::string(header[1]) +
               ", this library reads version " + std::string(version) + ")";
    const auto nextId = header.size() == 3 ? parseId(header[2]) : std::nullopt;
    if (!nextId)
        return "its first line holds no valid next port id";
    contents.nextId = *nextId;

    std::set<std::uint64_t> ids;
    // Keyed by owner and name together: two owners may each have a port of the same name.
    std::set<std::pair<std::string_view, std::string_view>> names;
    for (std::size_t i = 1; i < lines.size(); ++i)
    {
        const std::string where = "line " + std::to_string(i + 1);
        const auto fields = split(lines[i], '\t');
        if (fields.size() != 4)
            return where + " is not a port record";
        const auto id = parseId(fields[0]);
        if (!id)
            return where + " has no valid port id";
        // The fourth field may be empty, but the tab before it must be there, or the line splits
        // into three fields and is refused above.
        if (fields[1].empty() || fields[2].empty() || !isValidText(fields[1]) || !isValidText(fields[2]) ||
            !isValidText(fields[3]))
            return where + " has an owner or port name that is empty or not clean UTF-8";
        if (!ids.insert(*id).second)
            return where + " repeats port id " + std::to_string(*id);
        if (!names.insert({fields[1], fields[2]}).second)
            return where + " repeats a port name of its owner";
        contents.ports.push_back(
            {*id, std::string(fields[1]), std::string(fields[2]), std::string(fields[3])});
    }
    return {};
}

// Writes the layout parse reads. Names are not checked here: a tab inside one would give five
// fields and the next read would refuse the whole file, so names must pass isValidText before they
// are added.
std::string format(const RegistryContents& contents)
{
    std::string text(magic);
    text += ' ';
    text += version;
    text += ' ' + std::to_string(contents.nextId) + '\n';
    for (const auto& port : contents.ports)
        text +=
            std::to_string(port.id) + '\t' + port.owner + '\t' + port.name + '\t' + port.secondName + '\n';
    return text;
}

// BMIDI_OK with the file's text (exists false when there is no file yet), else BMIDI_ERR_DAMAGED.
int readRegistryText(int busFd, const std::string& path, std::string& text, bool& exists)
{
    // O_NONBLOCK keeps the open from waiting for a writer if the name is a FIFO, and O_NOFOLLOW
    // refuses a symbolic link.
    UniqueFd file(::openat(busFd, registryFile, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    // Only ENOENT means there is no registry yet. Any other failure counts as an existing file, so
    // update does not take an unreadable registry for an empty one and replace it.
    exists = file || errno != ENOENT;
    if (!exists)
        return BMIDI_OK;
    if (!file)
    {
        setLastError("the bus registry " + path + " cannot be opened (" + std::strerror(errno) +
                     "); it is left as it is");
        return BMIDI_ERR_DAMAGED;
    }
    struct stat info = {};
    if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > largestRegistry)
    {
        setLastError("the bus registry " + path + " is not a registry file; it is left as it is");
        return BMIDI_ERR_DAMAGED;
    }
    char chunk[8192];
    for (;;)
    {
        const ssize_t got = ::read(file.get(), chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
        {
            setLastError("the bus registry " + path + " cannot be read (" + std::strerror(errno) + ")");
            return BMIDI_ERR_DAMAGED;
        }
        if (got == 0)
            return BMIDI_OK;
        text.append(chunk, static_cast<std::size_t>(got));
    }
}

std::size_t utf8SequenceLength(unsigned char lead)
{
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    // Not a valid first byte: a continuation byte, 0xC0 or 0xC1 (which could only start overlong
    // forms), or 0xF5 and above, which would pass U+10FFFF.
    return 0;
}

} // namespace

std::uint64_t RegistryContents::freshId() const
{
    // With ports 2 and 7, a next id of 3 gives 8 and a next id of 10 gives 10. A next id of 0 is
    // raised to 1, because parseId refuses 0.
    std::uint64_t id = std::max<std::uint64_t>(nextId, 1);
    for (const auto& port : ports)
        id = std::max(id, port.id + 1);
    return id;
}

Registry::Registry(std::string busDirectory)
    : directory(std::move(busDirectory))
{
}

int Registry::read(RegistryContents& contents) const
{
    contents = {};
    const std::string path = directory + "/" + registryFile;
    UniqueFd busFd(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!busFd)
    {
        setLastError("the bus folder " + directory + " cannot be opened (" + std::strerror(errno) + ")");
        return BMIDI_ERR_NO_BUS;
    }
    std::string text;
    bool exists = false;
    if (const int result = readRegistryText(busFd.get(), path, text, exists); result != BMIDI_OK)
        return result;
    // No file means an empty bus, but a file of zero bytes goes on to parse and is refused as
    // damaged.
    if (!exists)
        return BMIDI_OK;
    const std::string problem = parse(text, contents);
    if (!problem.empty())
    {
        // parse may have stored some records before it met the fault; the caller must not see part
        // of a list.
        contents = {};
        setLastError("the bus registry " + path + " is damaged: " + problem +
                     "; it is left as it is, and no port can be added or removed until it is repaired or "
                     "removed");
        return BMIDI_ERR_DAMAGED;
    }
    return BMIDI_OK;
}

int Registry::update(const std::function<int(RegistryContents&)>& change) const
{
    UniqueFd busFd(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!busFd)
        return BMIDI_ERR_NO_BUS;
    const std::string lockPath = directory + "/" + registryLock;
    bool heldElsewhere = false;
    // Held until the function returns, so reading, changing and renaming form one step. Otherwise
    // two processes could start from the same list, and the later rename would discard the other's
    // change.
    const UniqueFd lock =
        lockFile(busFd.get(), registryLock, lockPath, LockKind::exclusive, lockPatience, &heldElsewhere);
    if (!lock)
    {
        if (!heldElsewhere)
            return BMIDI_ERR_SYSTEM;
        setLastError("another process has held the bus lock " + lockPath + " for " +
                     std::to_string(lockPatience.count() / 1000) + " s; nothing was changed");
        return BMIDI_ERR_BUSY;
    }

    RegistryContents contents;
    if (const int result = read(contents); result != BMIDI_OK)
        return result;
    // change edits only the copy in memory, so any result but BMIDI_OK drops its edits with
    // nothing written.
    const int result = change(contents);
    if (result != BMIDI_OK)
        return result;

    // Readers take no lock: they open either the old file or the renamed new one. No fsync: the
    // bus is runtime state that does not outlive the processes using it.
    const std::string temporaryPath = directory + "/" + registryTemporary;
    ::unlinkat(busFd.get(), registryTemporary, 0);
    // O_EXCL demands a new file, so a temporary one left by an interrupted update has to be
    // unlinked first, as above.
    UniqueFd temporary =
        openBusFile(busFd.get(), registryTemporary, O_WRONLY | O_CREAT | O_EXCL, temporaryPath);
    if (!temporary || !writeWholeFile(temporary.get(), format(contents)))
        return BMIDI_ERR_SYSTEM;
    temporary.reset();
    if (::renameat(busFd.get(), registryTemporary, busFd.get(), registryFile) != 0)
    {
        setLastError("the bus registry " + directory + "/" + registryFile + " cannot be replaced (" +
                     std::strerror(errno) + ")");
        return BMIDI_ERR_SYSTEM;
    }
    return BMIDI_OK;
}

bool isValidText(std::string_view text)
{
    // Empty text passes, which the optional second name needs; parse checks for an empty owner or
    // name itself.
    for (std::size_t i = 0; i < text.size();)
    {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x20 || lead == 0x7F)
            return false;
        if (lead < 0x80)
        {
            ++i;
            continue;
        }
        const std::size_t length = utf8SequenceLength(lead);
        if (length == 0 || i + length > text.size())
            return false;
        // Keeps the lead byte's payload bits: the mask is 0x1F for two bytes, 0x0F for three and
        // 0x07 for four. For C3 A9, 0xC3 gives 3, and the loop makes it 3 << 6 | 0x29 = 0xE9.
        std::uint32_t point = lead & (0xFF >> (length + 1));
        for (std::size_t k = 1; k < length; ++k)
        {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            point = point << 6 | (next & 0x3F);
        }
        // The smallest code point that needs each length, indexed by length. E0 80 AF decodes to
        // 0x2F, below 0x800, so this overlong form is refused. Surrogates and the control
        // characters 0x80 to 0x9F are refused as well.
        const std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (point < smallest[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF) ||
            (point >= 0x80 && point <= 0x9F))
            return false;
        i += length;
    }
    return true;
}

std::vector<const PortRecord*> portsOf(const RegistryContents& contents, std::string_view owner)
{
    // The pointers lead into contents.ports, so they are valid only while contents lives and its
    // vector is not changed.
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
    // The sort must be stable: records of one owner compare equal, and their creation order is
    // their index order. Owners compare byte by byte, so "Zeta" comes before "alpha".
    std::stable_sort(ports.begin(), ports.end(),
                     [](const PortRecord* a, const PortRecord* b) { return a->owner < b->owner; });
    return ports;
}

} // namespace bmidi
