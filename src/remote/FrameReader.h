#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** The remote connection's framing: a 4-byte magic number and a 4-byte body length, both
    little-endian, then the body. The reader takes the bytes as the socket delivers them, in any
    pieces, and hands over each complete body. It refuses a wrong magic number and a length above
    the cap before anything is allocated, so a hostile header costs nothing; the caller then drops
    the connection. */
class FrameReader
{
public:
    static constexpr juce::uint32 magic = 0xF2B49E2C;
    static constexpr size_t headerSize = 8;
    /** The largest real message, the perform sync of 100 slots, is some kilobytes. */
    static constexpr juce::uint32 maxBodySize = 1024 * 1024;

    enum class Result
    {
        ok,
        wrongMagic,
        tooLarge
    };

    /** Header and body as one block, ready to be written. */
    static juce::MemoryBlock frame(const juce::MemoryBlock& body);

    /** Consumes the bytes; calls onBody for every body completed. Stops at the first fault and
        stays faulty. */
    Result feed(const void* data, size_t size, const std::function<void(juce::MemoryBlock)>& onBody);

    struct Taken
    {
        Result result;
        size_t used;
    };

    /** As feed, but stops after the first body completed: a reader that hands bodies on can stop
        there, with the rest of its bytes kept for later. */
    Taken feedUntilBody(const void* data, size_t size, const std::function<void(juce::MemoryBlock)>& onBody);

    /** Some bytes of a frame have come and its end has not. */
    bool isInsideFrame() const { return headerFill > 0; }

private:
    Result headerComplete();

    juce::uint8 header[headerSize]{};
    size_t headerFill = 0;
    juce::MemoryBlock body;
    size_t bodyFill = 0;
    bool readingBody = false;
    Result fault = Result::ok;
};
