// Arbitrary bytes through the UTF-8 gate, checked against a reading of RFC 3629 written the other
// way round (decode the code point first, then ask whether it was allowed), and for what each
// entry point promises: decode gives back the very bytes, the display form is always UTF-8.
#include "engine/ExternalText.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>

namespace
{
bool referenceIsValid(const std::uint8_t* p, std::size_t size)
{
    for (std::size_t i = 0; i < size;)
    {
        const std::uint8_t lead = p[i];
        std::size_t length = 0;
        std::uint32_t point = 0;
        if (lead < 0x80)
            length = 1, point = lead;
        else if ((lead & 0xe0) == 0xc0)
            length = 2, point = lead & 0x1f;
        else if ((lead & 0xf0) == 0xe0)
            length = 3, point = lead & 0x0f;
        else if ((lead & 0xf8) == 0xf0)
            length = 4, point = lead & 0x07;
        else
            return false;
        if (i + length > size)
            return false;
        for (std::size_t k = 1; k < length; ++k)
        {
            if ((p[i + k] & 0xc0) != 0x80)
                return false;
            point = point << 6 | (p[i + k] & 0x3f);
        }
        const std::uint32_t shortest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (point < shortest[length] || point > 0x10ffff || (point >= 0xd800 && point <= 0xdfff))
            return false;
        i += length;
    }
    return true;
}

[[noreturn]] void fail(const char* what)
{
    std::cerr << what << "\n";
    std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const bool valid = ExternalText::isValidUtf8(data, size);
    if (valid != referenceIsValid(data, size))
        fail("the gate and the reference disagree");

    const bool holdsNul = size > 0 && std::memchr(data, 0, size) != nullptr;
    const auto decoded = ExternalText::decode(data, size);
    if (decoded.has_value() != (valid && !holdsNul))
        fail("decode refuses what is valid, or takes what is not");
    if (decoded && (decoded->getNumBytesAsUTF8() != size ||
                    (size > 0 && std::memcmp(decoded->toRawUTF8(), data, size) != 0)))
        fail("decoded text is not the bytes that came");

    const auto shown = ExternalText::decodeForDisplay(data, size);
    const auto shownBytes = shown.getNumBytesAsUTF8();
    if (!ExternalText::isValidUtf8(shown.toRawUTF8(), shownBytes) ||
        (shownBytes > 0 && std::memchr(shown.toRawUTF8(), 0, shownBytes) != nullptr))
        fail("the display form is not clean UTF-8");
    if (decoded && shown != *decoded)
        fail("the display form changes valid text");
    // Each byte becomes at most one replacement character of three bytes.
    if (shownBytes > 3 * size)
        fail("the display form grew beyond three bytes per byte");
    return 0;
}
