#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <optional>

/** A remote message's body: one value tree in the framework's binary stream form. Writing is the
    framework's own. Reading is ours: the framework's reader believes every count it reads (a child
    count of two billion reserves that many children, deep nesting recurses until the stack ends),
    and the body comes from whoever connected. This reader accepts only the value types of the
    protocol (int, bool, string) and text in UTF-8, checks every count against the bytes left,
    limits the nesting, and yields nothing for a body that is not a tree. */
namespace RemoteTreeCodec
{
/** Deeper trees are refused; the protocol's own are two levels deep. */
constexpr int maxDepth = 64;

juce::MemoryBlock toBody(const juce::ValueTree& tree);
std::optional<juce::ValueTree> fromBody(const void* data, size_t size);
inline std::optional<juce::ValueTree> fromBody(const juce::MemoryBlock& block)
{
    return fromBody(block.getData(), block.getSize());
}
} // namespace RemoteTreeCodec
