#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <optional>
#include <utility>
#include <vector>

/** A remote message's body: one value tree in the framework's binary stream form. Writing is the
    framework's own. Reading is ours: the framework's reader believes every count it reads (a child
    count of two billion reserves that many children, deep nesting recurses until the stack ends),
    and the body comes from whoever connected. This reader accepts only the value types of the
    protocol (int, bool, string) and text in UTF-8, checks every count against the bytes left,
    limits the nesting and the number of properties and children, and yields nothing for a body
    that is not a tree.

    What the client sends is read as a message, which makes nothing from the names in it: in a
    tree, every type and property name would become a name in the framework's global pool (kept
    for half a minute, each new one inserted in a sorted list), so a client sending fresh names
    would make the pool, and every search of it, grow without end. */
namespace RemoteTreeCodec
{
/** Deeper trees are refused; the protocol's own are two levels deep. */
constexpr int maxDepth = 64;
/** Per tree; the largest message of the protocol has 6. */
constexpr int maxProperties = 32;
/** Per tree; the perform sync has 100, one per quick-load slot. */
constexpr int maxChildren = 128;
/** Trees in one body, the root included; the perform sync has 101. */
constexpr int maxTrees = 256;

/** A body that is a tree, as the server acts on it. */
struct Message
{
    /** The root's properties in their order; a name given twice keeps its first place and its
        last value, as in a tree. */
    std::vector<std::pair<juce::String, juce::var>> properties;
    /** The body as the framework writes the tree read from it. */
    juce::MemoryBlock body;

    /** A property of the root; void (0, false, empty) when it has none of that name. */
    juce::var operator[](const char* name) const;
};

juce::MemoryBlock toBody(const juce::ValueTree& tree);
std::optional<Message> readMessage(const void* data, size_t size);
inline std::optional<Message> readMessage(const juce::MemoryBlock& block)
{
    return readMessage(block.getData(), block.getSize());
}
/** The tree a message's body holds, checked whole before a name is made. */
std::optional<juce::ValueTree> fromBody(const void* data, size_t size);
inline std::optional<juce::ValueTree> fromBody(const juce::MemoryBlock& block)
{
    return fromBody(block.getData(), block.getSize());
}
} // namespace RemoteTreeCodec
