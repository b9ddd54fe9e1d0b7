/*
 * Turns arrangements into XML files and back. On the way in, read fetches the bytes under the size
 * limit and parse screens them before the framework's parser builds a tree. On the way out, the
 * tree becomes text that replaceFileContents puts in place. Failures travel up as results: parse
 * gives a bare reason, and read wraps it in a sentence with the file's path.
 */
#include "presets/PresetFile.h"

#include "engine/ExternalText.h"
#include "presets/PresetTree.h"
#include "presets/RegularFile.h"
#include "presets/SafeFileWriter.h"
#include "presets/XmlScreen.h"

#include <cstring>

namespace
{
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
    // An empty fault means the bytes passed. notTextFault is told apart so that binary data gets a
    // plain message without XML detail.
    if (const auto fault = findXmlFault(text, size, {maxDepth, maxAttributes, maxNames});
        fault == notTextFault)
        return juce::Result::fail("it is not a text file");
    else if (fault.isNotEmpty())
        return juce::Result::fail("it is not well-formed XML (" + fault + ")");

    const auto decoded = ExternalText::decode(text, size);
    if (!decoded)
        return juce::Result::fail("it is not a text file");
    juce::XmlDocument document(*decoded);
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
    // Reasons arrive as fragments without a full stop, giving for example: Could not open
    // "/home/a/x.xml": it is not a text file.
    auto fail = [&file](const juce::String& reason)
    { return juce::Result::fail("Could not open " + quoted(file) + ": " + reason + "."); };

    juce::MemoryBlock bytes;
    if (const auto opened = RegularFile::read(file, maxBytes, bytes); opened.failed())
        return fail(opened.getErrorMessage());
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
    // Saving to "Solo.xml" stores "Solo", whatever name the preset was loaded under.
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

    // The reset waits until the tree is in hand, since a failed read has returned by now with the
    // arrangement untouched. The voice count is taken last, after the tree has been applied.
    arrangement.resetMatrix();
    readPresetTree(arrangement, *tree);
    displayInfo = presetDisplayInfo(*tree, arrangement.getNumVoices());
    return juce::Result::ok();
}
