#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <optional>

/** A remote message's body: one value tree in the framework's binary stream form. Writing is the
    framework's own. Reading is ours: the framework's reader believes every count it reads (a child
    count of two billion reserves that many children, deep nesting recurses until the stack ends),
    and the body comes from whoever connected. This reader accepts only the value types of the
    protocol (int, bool, string) and text in UTF-8, checks every count against the bytes left,
    limits the nesting and the number of properties and children, and yields nothing for a body
    that is not a tree. Every property name and type becomes a name in the framework's global pool
    (kept for half a minute, each new one inserted in a sorted list), and each property set searches
    those of its tree: so the whole body is checked before the first name is made, and the limits
    keep the names of one body to some thousands. */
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

juce::MemoryBlock toBody(const juce::ValueTree& tree);
std::optional<juce::ValueTree> fromBody(const void* data, size_t size);
inline std::optional<juce::ValueTree> fromBody(const juce::MemoryBlock& block)
{
    return fromBody(block.getData(), block.getSize());
}
} // namespace RemoteTreeCodec
