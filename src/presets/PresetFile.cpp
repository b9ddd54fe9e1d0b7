#include "presets/PresetFile.h"

#include "presets/PresetTree.h"
#include "presets/SafeFileWriter.h"

#include <cstring>

namespace
{
bool startsWith(const char* p, const char* end, const char* prefix)
{
    const auto length = std::strlen(prefix);
    return (size_t)(end - p) >= length && std::memcmp(p, prefix, length) == 0;
}

const char* find(const char* p, const char* end, const char* what)
{
    const auto length = std::strlen(what);
    for (; (size_t)(end - p) >= length; ++p)
        if (std::memcmp(p, what, length) == 0)
            return p;
    return nullptr;
}

/** What the framework's parser must not see: it follows document type declarations (entities
    expanding into each other) and recurses once per nesting level, so a hostile file could
    exhaust the stack. The scan errs towards counting too deep, never too shallow. */
juce::String screen(const char* p, const char* end)
{
    int depth = 0;
    while (p < end)
    {
        if (*p != '<')
        {
            ++p;
            continue;
        }

        const char* close = nullptr;
        if (startsWith(p, end, "<!--"))
            close = find(p + 4, end, "-->");
        else if (startsWith(p, end, "<![CDATA["))
            close = find(p + 9, end, "]]>");
        else if (startsWith(p, end, "<!"))
            return "it holds a document type declaration";
        else if (startsWith(p, end, "<?"))
            close = find(p + 2, end, "?>");
        else if (startsWith(p, end, "</"))
        {
            depth = juce::jmax(0, depth - 1);
            close = find(p + 2, end, ">");
        }
        else
        {
            char quote = 0;
            const char* q = p + 1;
            for (; q < end && (quote != 0 || *q != '>'); ++q)
                if (quote == 0 && (*q == '"' || *q == '\''))
                    quote = *q;
                else if (*q == quote)
                    quote = 0;
            if (q < end && q[-1] != '/' && ++depth > PresetFile::maxDepth)
                return "its elements nest deeper than " + juce::String(PresetFile::maxDepth) + " levels";
            close = q < end ? q : nullptr;
        }

        // Unterminated: the parser reports it.
        if (close == nullptr)
            break;
        p = close + 1;
    }
    return {};
}

juce::String quoted(const juce::File& file)
{
    return "\"" + file.getFullPathName() + "\"";
}
} // namespace

juce::String PresetFile::toText(const juce::XmlElement& root)
{
    // The framework's default format is the stored layout (checked byte for byte by the tests).
    return root.toString();
}

juce::Result PresetFile::parse(const void* data, size_t size, std::unique_ptr<juce::XmlElement>& out)
{
    out.reset();
    const auto* text = static_cast<const char*>(data);
    if ((juce::int64)size > maxBytes)
        return juce::Result::fail("it is larger than " + juce::String(maxBytes / (1024 * 1024)) + " MB");
    if (std::memchr(text, 0, size) != nullptr || !juce::CharPointer_UTF8::isValidString(text, (int)size))
        return juce::Result::fail("it is not a text file");
    if (const auto reason = screen(text, text + size); reason.isNotEmpty())
        return juce::Result::fail(reason);

    juce::XmlDocument document(juce::String::fromUTF8(text, (int)size));
    out = document.getDocumentElement();
    if (out == nullptr)
    {
        const auto error = document.getLastParseError();
        return juce::Result::fail("it is not well-formed XML" +
                                  (error.isNotEmpty() ? " (" + error + ")" : ""));
    }
    return juce::Result::ok();
}

juce::Result PresetFile::read(const juce::File& file, std::unique_ptr<juce::XmlElement>& out)
{
    out.reset();
    auto fail = [&file](const juce::String& reason)
    { return juce::Result::fail("Could not open " + quoted(file) + ": " + reason + "."); };

    juce::FileInputStream stream(file);
    if (stream.failedToOpen())
        return fail(stream.getStatus().getErrorMessage());
    if (!file.existsAsFile())
        return fail("it is not a file");
    if (stream.getTotalLength() > maxBytes)
        return fail("it is larger than " + juce::String(maxBytes / (1024 * 1024)) + " MB");

    // Read up to one byte past the limit: a file growing meanwhile is caught too.
    juce::MemoryBlock bytes;
    stream.readIntoMemoryBlock(bytes, maxBytes + 1);
    if (const auto parsed = parse(bytes.getData(), bytes.getSize(), out); parsed.failed())
        return fail(parsed.getErrorMessage());
    return juce::Result::ok();
}

juce::Result PresetFile::write(const juce::File& file, const juce::XmlElement& root)
{
    const auto text = toText(root);
    return replaceFileContents(file, text.toRawUTF8(), text.getNumBytesAsUTF8());
}

std::unique_ptr<juce::XmlElement> PresetFile::makePresetTree(const Arrangement& arrangement,
                                                             const juce::File& file)
{
    auto tree = std::make_unique<juce::XmlElement>("SaveTree");
    tree->setAttribute("PresetName", file.getFileNameWithoutExtension());
    writePresetTree(arrangement, *tree);
    return tree;
}

juce::Result PresetFile::save(const Arrangement& arrangement, const juce::File& file)
{
    return write(file, *makePresetTree(arrangement, file));
}

juce::Result PresetFile::load(Arrangement& arrangement, const juce::File& file, juce::String& displayInfo)
{
    std::unique_ptr<juce::XmlElement> tree;
    if (const auto read = PresetFile::read(file, tree); read.failed())
        return read;

    arrangement.resetMatrix();
    readPresetTree(arrangement, *tree);
    displayInfo = presetDisplayInfo(*tree, arrangement.getNumVoices());
    return juce::Result::ok();
}
