/*
 * Holds test bytes for UTF-8 handling in two tables: sequences to be refused or shown repaired,
 * and sequences that must come through unchanged. Each table is a static built on the first call
 * and returned by const reference, so callers share it and may keep references to its entries. A
 * label in each entry lets a test name the failing case.
 */
#pragma once

#include <string>
#include <utility>
#include <vector>

/** Byte sequences that are not UTF-8, and some that are, for every entry point that turns bytes
    from outside into text. */
namespace invalidutf8
{
inline const std::string fffd = "\xef\xbf\xbd";

struct Sequence
{
    const char* what;
    // Filled from plain literals, which stop at a zero byte; an entry with a real NUL would need
    // its length given.
    std::string bytes;
    /** As shown, for an invalid one: every ill-formed piece one U+FFFD. */
    std::string shown;
};

/** Byte sequences that are not UTF-8, each inside text so that the gate must find it there. */
inline const std::vector<Sequence>& invalidSequences()
{
    // A piece is a cut-short start of a possible character, or else a single byte: \xe2\x82 could
    // still become a character and gives one U+FFFD, while \xe0 cannot be followed by \x80, so
    // \xe0\x80\xaf gives three. The z shows that decoding picks up again after the bad bytes and,
    // being no hex digit, ends the \x escape before it.
    static const std::vector<Sequence> sequences{
        {"a lone continuation byte", "a\x80z", "a" + fffd + "z"},
        {"the last continuation byte alone", "a\xbfz", "a" + fffd + "z"},
        {"two continuation bytes", "a\x80\x80z", "a" + fffd + fffd + "z"},
        {"an overlong slash (C0)", "a\xc0\xafz", "a" + fffd + fffd + "z"},
        {"an overlong NUL (C0 80)", "a\xc0\x80z", "a" + fffd + fffd + "z"},
        {"an overlong two-byte form (C1)", "a\xc1\xbfz", "a" + fffd + fffd + "z"},
        {"an overlong three-byte form", "a\xe0\x80\xafz", "a" + fffd + fffd + fffd + "z"},
        {"the largest overlong three-byte form", "a\xe0\x9f\xbfz", "a" + fffd + fffd + fffd + "z"},
        {"an overlong four-byte form", "a\xf0\x80\x80\xafz", "a" + fffd + fffd + fffd + fffd + "z"},
        {"the first surrogate D800", "a\xed\xa0\x80z", "a" + fffd + fffd + fffd + "z"},
        {"the last surrogate DFFF", "a\xed\xbf\xbfz", "a" + fffd + fffd + fffd + "z"},
        {"a surrogate pair", "a\xed\xa0\xbd\xed\xb8\x80z",
         "a" + fffd + fffd + fffd + fffd + fffd + fffd + "z"},
        {"U+110000, past the last code point", "a\xf4\x90\x80\x80z", "a" + fffd + fffd + fffd + fffd + "z"},
        {"F5", "a\xf5\x80\x80\x80z", "a" + fffd + fffd + fffd + fffd + "z"},
        {"FE", "a\xfez", "a" + fffd + "z"},
        {"FF", "a\xffz", "a" + fffd + "z"},
        {"a two-byte sequence cut short", "a\xc3z", "a" + fffd + "z"},
        {"a three-byte sequence cut short", "a\xe2\x82z", "a" + fffd + "z"},
        {"a four-byte sequence cut short", "a\xf0\x9f\x8fz", "a" + fffd + "z"},
        {"a sequence cut short by the end", "a\xe2\x82", "a" + fffd},
        {"a lead byte at the end", "a\xf0", "a" + fffd},
        {"a port name as it was found", "evil:\x80" + std::string(300, 'A'),
         "evil:" + fffd + std::string(300, 'A')},
    };
    return sequences;
}

inline const std::vector<std::pair<const char*, std::string>>& validSequences()
{
    // Neighbours such as \x7f and \xc2\x80 sit on both sides of a change of length. U+FFFD is
    // listed because finding it in decoded text does not prove the input ill-formed.
    static const std::vector<std::pair<const char*, std::string>> sequences{
        {"nothing", ""},
        {"ASCII", "Port 01"},
        {"the last one-byte character", "\x7f"},
        {"the first two-byte character", "\xc2\x80"},
        {"a two-byte character", "Synth \xc3\xa9t\xc3\xa9"},
        {"the last two-byte character", "\xdf\xbf"},
        {"the first three-byte character", "\xe0\xa0\x80"},
        {"the last before the surrogates", "\xed\x9f\xbf"},
        {"the first after the surrogates", "\xee\x80\x80"},
        {"U+FFFD itself", fffd},
        {"the last three-byte character", "\xef\xbf\xbf"},
        {"the first four-byte character", "\xf0\x90\x80\x80"},
        {"an emoji", "keys \xf0\x9f\x8e\xb9"},
        {"the last code point", "\xf4\x8f\xbf\xbf"},
    };
    return sequences;
}
} // namespace invalidutf8
