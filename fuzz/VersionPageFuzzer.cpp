// Arbitrary bytes as the update check's version page, as whoever answers its address could send
// them. A version is read only from a page that is UTF-8 throughout, and is what stands after its
// first "<h1>"; the comparison never finds a version newer than itself, nor two versions each
// newer than the other.
#include "settings/VersionPage.h"

#include "engine/ExternalText.h"

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string_view>

namespace
{
[[noreturn]] void fail(const char* what, const juce::String& version)
{
    std::cerr << what << ": \"" << version << "\"\n";
    std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto version = VersionPage::versionIn(data, size);
    const std::string_view page(reinterpret_cast<const char*>(data), size);
    if (version.isNotEmpty())
    {
        if (!ExternalText::isValidUtf8(data, size))
            fail("a version read from a page that is not UTF-8", version);
        const auto start = page.find("<h1>");
        const std::string_view bytes(version.toRawUTF8(), version.getNumBytesAsUTF8());
        if (start == std::string_view::npos || page.substr(start + 4, bytes.size()) != bytes)
            fail("a version that is not the first heading's text", version);
    }

    constexpr const char* running = "1.0.1";
    if (VersionPage::isNewerVersion(version, version))
        fail("a version newer than itself", version);
    if (VersionPage::isNewerVersion(version, running) && VersionPage::isNewerVersion(running, version))
        fail("two versions each newer than the other", version);
    return 0;
}
