// Arbitrary bytes as a remote client could send them: through the frame reader, every body it
// completes through the body reader. A body that reads as a tree must be written again as bytes
// that read back to the same tree, and the body of a message (the echo) must read as the same.
#include "remote/FrameReader.h"
#include "remote/RemoteTreeCodec.h"

#include <cstdint>
#include <cstdlib>
#include <iostream>

namespace
{
void checkBody(const juce::MemoryBlock& body)
{
    if (const auto message = RemoteTreeCodec::readMessage(body))
    {
        const auto again = RemoteTreeCodec::readMessage(message->body);
        if (!again || again->body != message->body)
        {
            std::cerr << "the body of a message does not read as the same\n";
            std::abort();
        }
    }
    const auto tree = RemoteTreeCodec::fromBody(body);
    if (!tree)
        return;
    const auto again = RemoteTreeCodec::fromBody(RemoteTreeCodec::toBody(*tree));
    if (!again || !again->isEquivalentTo(*tree))
    {
        std::cerr << "a tree read from a body does not read back the same\n";
        std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The bytes as a body of their own, and as a stream of frames.
    checkBody(juce::MemoryBlock(data, size));
    FrameReader reader;
    reader.feed(data, size, [](juce::MemoryBlock body) { checkBody(body); });
    return 0;
}
