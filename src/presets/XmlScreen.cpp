/*
 * Reads a document once from front to back without building a tree, and reports the first fault as
 * a text, empty when there is none. The bytes are checked as UTF-8 first, so the later steps can
 * compare single bytes. After that the steps share one read position, p, and each expects it where
 * the step before left it. A step returns false once a fault is noted, and its caller returns at
 * once. Tag and attribute names are views into the caller's text, which must stay in place during
 * the check.
 */
#include "presets/XmlScreen.h"

#include <cstring>
#include <set>
#include <string_view>
#include <vector>

namespace
{
// One object checks one document: p, the names and the fault are not reset, so run is called once.
class Screen
{
public:
    Screen(const char* text, size_t size, const XmlLimits& documentLimits)
        : p(text)
        , end(text + size)
        , limits(documentLimits)
    {
    }

    juce::String run()
    {
        // Looks at the whole text while p is still at its start; a NUL byte is refused here too,
        // so none reaches the steps below.
        if (!characters())
        {
            fail(notTextFault);
            return fault;
        }
        if (startsWith("\xef\xbb\xbf"))
            p += 3;
        if (startsWith("<?xml") && !skipPast("?>"))
            return fault;
        if (!misc())
            return fault;
        if (p >= end || *p != '<')
        {
            fail("no root element");
            return fault;
        }
        if (!element())
            return fault;
        if (!misc())
            return fault;
        if (p < end)
            fail("text after the root element");
        return fault;
    }

private:
    /** Strict UTF-8 of characters XML allows: no overlong forms, no surrogates, nothing past
        U+10FFFF, no control characters but white space. What is read is written back as
        character references, which must read again. */
    bool characters() const
    {
        const auto* q = reinterpret_cast<const unsigned char*>(p);
        const auto* last = reinterpret_cast<const unsigned char*>(end);
        while (q < last)
        {
            const unsigned char lead = *q++;
            // extra counts the bytes that follow the lead, c gathers the code point, and lowest is
            // the smallest one that needs this length. C3 A9 gives 3, then 3 * 64 + 41 = 233, the
            // letter é. E0 80 AF gives 47, below 0x800, and is refused as overlong.
            int extra = 0;
            juce::int64 c = lead;
            juce::int64 lowest = 0;
            if (lead >= 0xF0 && lead <= 0xF4)
                extra = 3, c = lead & 0x07, lowest = 0x10000;
            else if (lead >= 0xE0 && lead <= 0xEF)
                extra = 2, c = lead & 0x0F, lowest = 0x800;
            else if (lead >= 0xC2 && lead <= 0xDF)
                extra = 1, c = lead & 0x1F, lowest = 0x80;
            else if (lead >= 0x80)
                return false;
            for (; extra > 0; --extra)
            {
                if (q >= last || (*q & 0xC0) != 0x80)
                    return false;
                c = (c << 6) | (*q++ & 0x3F);
            }
            // F4 90 80 80 comes to 0x110000 and ED A0 80 to the surrogate 0xD800; isXmlChar
            // refuses both.
            if (c < lowest || !isXmlChar(c))
                return false;
        }
        return true;
    }

    // Keeps the first fault, so a caller adding its own on the way out cannot cover it. The result
    // is always false, so a step can end by returning it.
    bool fail(const juce::String& why)
    {
        if (fault.isEmpty())
            fault = why;
        return false;
    }

    bool startsWith(const char* prefix) const
    {
        // The length is compared first, so memcmp never reads past the end.
        const auto length = std::strlen(prefix);
        return (size_t)(end - p) >= length && std::memcmp(p, prefix, length) == 0;
    }

    // On success p stands just behind the terminator; without one it stays where it was and the
    // fault names what was missing.
    bool skipPast(const char* terminator)
    {
        const std::string_view rest(p, (size_t)(end - p));
        const auto at = rest.find(terminator);
        if (at == std::string_view::npos)
            return fail(juce::String("no closing \"") + terminator + "\"");
        p += at + std::strlen(terminator);
        return true;
    }

    static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
    void skipSpace()
    {
        while (p < end && isSpace(*p))
            ++p;
    }

    static bool isNameStart(unsigned char c)
    {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
    }
    static bool isNameChar(unsigned char c)
    {
        return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
    }

    bool name(std::string_view& result)
    {
        const char* start = p;
        if (p >= end || !isNameStart((unsigned char)*p))
            return fail("a name expected");
        while (p < end && isNameChar((unsigned char)*p))
            ++p;
        result = std::string_view(start, (size_t)(p - start));
        return true;
    }

    static bool isXmlChar(juce::int64 c)
    {
        return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
               (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
    }

    /** After the "&": a predefined entity or a character reference to a character XML allows. */
    bool reference()
    {
        ++p;
        if (p < end && *p == '#')
        {
            ++p;
            const bool hex = p < end && *p == 'x';
            if (hex)
                ++p;
            juce::int64 value = 0;
            int digits = 0;
            for (; p < end && *p != ';'; ++p, ++digits)
            {
                const int digit =
                    juce::CharacterFunctions::getHexDigitValue((juce::juce_wchar)(unsigned char)*p);
                // digits counts those already read, so a tenth digit is refused, leading zeros
                // included. That keeps value far from overflowing: nine hex digits stay below 2 to
                // the power of 36. "x41" gives 4, then 4 * 16 + 1 = 65.
                if (digit < 0 || (!hex && digit > 9) || digits > 8)
                    return fail("a bad character reference");
                value = value * (hex ? 16 : 10) + digit;
            }
            if (p >= end || digits == 0 || !isXmlChar(value))
                return fail("a bad character reference");
            ++p;
            return true;
        }

        std::string_view entity;
        if (!name(entity) || p >= end || *p != ';')
            return fail("a bad entity reference");
        ++p;
        if (entity != "amp" && entity != "lt" && entity != "gt" && entity != "quot" && entity != "apos")
            return fail("an undefined entity");
        return true;
    }

    /** Comments, processing instructions and white space, before and after the root. */
    bool misc()
    {
        // At the end of the text, or at anything it does not skip or refuse, this returns true;
        // run decides whether that is allowed at this place.
        for (;;)
        {
            skipSpace();
            if (startsWith("<!--"))
            {
                if (!skipPast("-->"))
                    return false;
            }
            else if (startsWith("<!"))
                return fail("a document type declaration");
            else if (startsWith("<?"))
            {
                if (!skipPast("?>"))
                    return false;
            }
            else
                return true;
        }
    }

    bool element()
    {
        // Open tags are kept in a list and not on the call stack, so nesting costs no recursion.
        // For "<a><b/></a>" a is pushed, b never is, and "</a>" takes a off, which ends both
        // loops.
        std::vector<std::string_view> open;
        do
        {
            if (!startTag(open))
                return false;
            while (!open.empty())
            {
                if (!content())
                    return false;
                // content also returns true at the end of the text, which is a fault while a tag
                // is open.
                if (p >= end)
                    return fail("unclosed elements");
                if (startsWith("</"))
                {
                    p += 2;
                    std::string_view closing;
                    if (!name(closing))
                        return false;
                    skipSpace();
                    // White space may stand after the name in a closing tag, but the name must be
                    // that of the innermost open element: "<a><b></a>" fails here.
                    if (p >= end || *p != '>' || closing != open.back())
                        return fail("mismatched tags");
                    ++p;
                    open.pop_back();
                }
                else if (!startTag(open))
                    return false;
            }
        } while (!open.empty());
        return true;
    }

    /** "<name attributes>" (pushed on open) or "<name attributes/>". */
    bool startTag(std::vector<std::string_view>& open)
    {
        ++p;
        std::string_view tag;
        if (!name(tag) || !newName(tag))
            return false;

        std::set<std::string_view> attributes;
        for (;;)
        {
            // White space has to come before each attribute: a="1"b="2" is refused at b, whereas
            // none is needed before the closing bracket.
            const bool spaced = p < end && isSpace(*p);
            skipSpace();
            if (p >= end)
                return fail("a tag not closed");
            if (*p == '>' || startsWith("/>"))
                break;
            std::string_view attribute;
            if (!spaced || !name(attribute))
                return fail("a bad attribute");
            // Tested before the insertion: with a limit of 2 the third attribute is refused, even
            // when it repeats an earlier one.
            if ((int)attributes.size() >= limits.attributes)
                return fail("an element with more than " + juce::String(limits.attributes) + " attributes");
            if (!newName(attribute))
                return false;
            if (!attributes.insert(attribute).second)
                return fail("an attribute given twice");
            skipSpace();
            if (p >= end || *p != '=')
                return fail("a bad attribute");
            ++p;
            skipSpace();
            if (p >= end || (*p != '"' && *p != '\''))
                return fail("an attribute value without quotes");
            const char quote = *p++;
            while (p < end && *p != quote)
            {
                if (*p == '<')
                    return fail("a \"<\" in an attribute value");
                if (*p == '&')
                {
                    if (!reference())
                        return false;
                }
                else
                    ++p;
            }
            if (p >= end)
                return fail("an unterminated attribute value");
            ++p;
        }

        // An empty element is a level of its own, to the framework's parser as to anyone.
        if ((int)open.size() >= limits.depth)
            return fail("elements nested deeper than " + juce::String(limits.depth) + " levels");
        // The loop above was left at ">" or "/>", so a slash here surely has its bracket behind
        // it.
        if (*p == '/')
        {
            p += 2;
            return true;
        }
        ++p;
        open.push_back(tag);
        return true;
    }

    // Elements and attributes share one set for the whole document, so a name used as both counts
    // once and a repeated one adds nothing. With a limit of 3 the fourth different name fails.
    bool newName(std::string_view found)
    {
        names.insert(found);
        if ((int)names.size() > limits.names)
            return fail("more than " + juce::String(limits.names) + " different names");
        return true;
    }

    /** Text, comments, CDATA and processing instructions up to the next tag. */
    bool content()
    {
        while (p < end)
        {
            if (startsWith("<!--"))
            {
                if (!skipPast("-->"))
                    return false;
            }
            else if (startsWith("<![CDATA["))
            {
                if (!skipPast("]]>"))
                    return false;
            }
            else if (startsWith("<!"))
                return fail("a document type declaration");
            else if (startsWith("<?"))
            {
                if (!skipPast("?>"))
                    return false;
            }
            else if (*p == '<')
                return true;
            else if (*p == '&')
            {
                if (!reference())
                    return false;
            }
            else
                ++p;
        }
        return true;
    }

    const char* p;
    const char* const end;
    const XmlLimits limits;
    std::set<std::string_view> names;
    juce::String fault;
};
} // namespace

juce::String findXmlFault(const char* text, size_t size, const XmlLimits& limits)
{
    return Screen(text, size, limits).run();
}
