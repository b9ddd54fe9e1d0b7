/*
 * Reads a tree body with its own bounds-checked parser and writes each checked part out again, so
 * that the framework's reader only sees bytes its own writer made. fromBody goes through
 * readMessage, which runs one BodyReader over the data and keeps the rewritten bytes along with
 * the root's properties. The reader is a cursor that moves forward only, and a failure at any
 * depth ends the whole read.
 */
#include "remote/RemoteTreeCodec.h"

#include "engine/ExternalText.h"

#include <algorithm>

namespace
{
// The framework's markers for the value types the protocol uses.
constexpr juce::uint8 intMarker = 1;
// A bool has no content bytes: which of the two markers stands there is the value.
constexpr juce::uint8 trueMarker = 2;
constexpr juce::uint8 falseMarker = 3;
constexpr juce::uint8 stringMarker = 5;

using Properties = std::vector<std::pair<juce::String, juce::var>>;

/** Reads a tree and writes it again as the framework writes the tree it would make of it, without
    making anything from the names. */
class BodyReader
{
public:
    // Keeps a pointer into the caller's bytes, which must outlive the reader. The cursor and the
    // tree count are not reset, so a reader serves one body.
    BodyReader(const void* data, size_t size)
        : bytes(static_cast<const juce::uint8*>(data))
        , left(size)
    {
    }

    /** False when the bytes are no tree; out then holds a part of it. */
    bool read(juce::OutputStream& out, Properties& rootProperties)
    {
        return readTree(0, out, &rootProperties);
    }

private:
    // Follows the stream's order: type, property count, properties, child count, children, each
    // child being a whole tree again. Only the root passes keptProperties.
    bool readTree(int depth, juce::OutputStream& out, Properties* keptProperties)
    {
        // The root has depth 0. numTrees runs over the whole body, not one branch: the 256th tree
        // passes, the 257th is refused.
        if (depth > RemoteTreeCodec::maxDepth || ++numTrees > RemoteTreeCodec::maxTrees)
            return false;
        const auto type = readName();
        if (!type || type->isEmpty())
            return false;

        const auto numProperties = readCount(RemoteTreeCodec::maxProperties);
        if (!numProperties)
            return false;
        // Collected before anything is written, because the count comes first in the stream and
        // repeated names lower it: a=1, b=2, a=3 is written as count 2, a=3, b=2.
        Properties properties;
        for (int i = 0; i < *numProperties; ++i)
        {
            auto name = readName();
            if (!name || name->isEmpty())
                return false;
            auto value = readValue();
            if (!value)
                return false;
            const auto same = std::find_if(properties.begin(), properties.end(),
                                           [&](const auto& property) { return property.first == *name; });
            if (same != properties.end())
                same->second = std::move(*value);
            else
                properties.emplace_back(std::move(*name), std::move(*value));
        }
        out.writeString(*type);
        out.writeCompressedInt((int)properties.size());
        for (const auto& [name, value] : properties)
        {
            out.writeString(name);
            value.writeToStream(out);
        }

        const auto numChildren = readCount(RemoteTreeCodec::maxChildren);
        if (!numChildren)
            return false;
        // The count can be written ahead of the children, since one that fails makes the whole
        // body fail.
        out.writeCompressedInt(*numChildren);
        for (int i = 0; i < *numChildren; ++i)
            if (!readTree(depth + 1, out, nullptr))
                return false;
        // Moved only after the properties were written and every child passed, so a refused body
        // leaves the caller's list untouched.
        if (keptProperties != nullptr)
            *keptProperties = std::move(properties);
        return true;
    }

    // Takes the text up to its 0 byte and moves past that byte too. Without a 0 in the bytes left
    // there is no name.
    std::optional<juce::String> readName()
    {
        const auto* end = static_cast<const juce::uint8*>(std::memchr(bytes, 0, left));
        if (end == nullptr)
            return std::nullopt;
        auto text = ExternalText::decode(bytes, (size_t)(end - bytes));
        skip((size_t)(end - bytes) + 1);
        return text;
    }

    // The size byte holds the number of magnitude bytes in its low 7 bits and the sign in the top
    // one; the magnitude follows, lowest byte first. 02 2c 01 is 300, 82 2c 01 is -300, and a lone
    // 00 is 0.
    std::optional<int> readCompressedInt()
    {
        if (left < 1)
            return std::nullopt;
        const auto sizeByte = bytes[0];
        const size_t numBytes = sizeByte & 0x7f;
        // More than 4 bytes would shift past the 32 bits of magnitude.
        if (numBytes > 4 || left < 1 + numBytes)
            return std::nullopt;
        juce::uint32 magnitude = 0;
        for (size_t i = 0; i < numBytes; ++i)
            magnitude |= (juce::uint32)bytes[1 + i] << (8 * i);
        skip(1 + numBytes);
        // In 64 bits the negation cannot overflow. An unsigned-looking 0x80000000 becomes a
        // negative int in the cast, which both callers refuse.
        const auto value = (juce::int64)magnitude;
        return (int)((sizeByte & 0x80) != 0 ? -value : value);
    }

    /** A count can never exceed the bytes left either: every item takes at least one. */
    std::optional<int> readCount(int limit)
    {
        // left no longer includes the count's own bytes here: a count of 5 with 3 bytes behind it
        // is refused.
        const auto count = readCompressedInt();
        if (!count || *count < 0 || *count > limit || (size_t)*count > left)
            return std::nullopt;
        return count;
    }

    std::optional<juce::var> readValue()
    {
        // The length covers the marker and the content, so an int has length 5. A length of 0 has
        // no marker and is refused.
        const auto numBytes = readCompressedInt();
        if (!numBytes || *numBytes < 1 || (size_t)*numBytes > left)
            return std::nullopt;
        const auto* content = bytes + 1;
        const auto contentSize = (size_t)*numBytes - 1;
        const auto marker = bytes[0];
        // Moves by the stated length whatever the type, so the next read starts behind the value;
        // content still points at the bytes passed over.
        skip((size_t)*numBytes);
        switch (marker)
        {
            case intMarker:
                if (contentSize != 4)
                    return std::nullopt;
                return juce::var((int)juce::ByteOrder::littleEndianInt(content));
            case trueMarker:
            case falseMarker:
                if (contentSize != 0)
                    return std::nullopt;
                return juce::var(marker == trueMarker);
            case stringMarker:
            {
                // The text ends at its 0 byte, as the framework reads it.
                const auto* end = static_cast<const juce::uint8*>(std::memchr(content, 0, contentSize));
                const auto length = end != nullptr ? (size_t)(end - content) : contentSize;
                const auto text = ExternalText::decode(content, length);
                if (!text)
                    return std::nullopt;
                return juce::var(*text);
            }
            default:
                return std::nullopt;
        }
    }

    // The caller must have checked count against left, which is unsigned and would wrap round to a
    // huge size.
    void skip(size_t count)
    {
        bytes += count;
        left -= count;
    }

    const juce::uint8* bytes;
    size_t left;
    int numTrees = 0;
};
} // namespace

juce::MemoryBlock RemoteTreeCodec::toBody(const juce::ValueTree& tree)
{
    juce::MemoryOutputStream out;
    tree.writeToStream(out);
    return out.getMemoryBlock();
}

juce::var RemoteTreeCodec::Message::operator[](const char* name) const
{
    for (const auto& [propertyName, value] : properties)
        if (propertyName == name)
            return value;
    return {};
}

std::optional<RemoteTreeCodec::Message> RemoteTreeCodec::readMessage(const void* data, size_t size)
{
    if (data == nullptr || size == 0)
        return std::nullopt;
    juce::MemoryOutputStream out;
    Message message;
    // On failure the partly written output and the message are both dropped here.
    if (!BodyReader(data, size).read(out, message.properties))
        return std::nullopt;
    message.body = out.getMemoryBlock();
    return message;
}

std::optional<juce::ValueTree> RemoteTreeCodec::fromBody(const void* data, size_t size)
{
    const auto message = readMessage(data, size);
    if (!message)
        return std::nullopt;
    // Written by the framework from what passed every check: its own reader reads it as it is.
    return juce::ValueTree::readFromData(message->body.getData(), message->body.getSize());
}
