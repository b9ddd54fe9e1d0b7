/*
 * Turns bodies into frames and an arriving byte stream back into bodies. The reader alternates
 * between collecting a header and filling a body, and its position survives between calls, so a
 * frame may be split at any byte and one call may finish several.
 */
#include "remote/FrameReader.h"

juce::MemoryBlock FrameReader::frame(const juce::MemoryBlock& body)
{
    juce::MemoryOutputStream out(body.getSize() + headerSize);
    out.writeInt((int)magic);
    out.writeInt((int)body.getSize());
    out.write(body.getData(), body.getSize());
    return out.getMemoryBlock();
}

FrameReader::Result FrameReader::headerComplete()
{
    const auto announcedMagic = juce::ByteOrder::littleEndianInt(header);
    const auto length = juce::ByteOrder::littleEndianInt(header + 4);
    if (announcedMagic != magic)
        return Result::wrongMagic;
    if (length > maxBodySize)
        return Result::tooLarge;
    body.setSize(length, false);
    bodyFill = 0;
    readingBody = true;
    return Result::ok;
}

FrameReader::Result FrameReader::feed(const void* data, size_t size,
                                      const std::function<void(juce::MemoryBlock)>& onBody)
{
    auto* bytes = static_cast<const juce::uint8*>(data);
    while (fault == Result::ok)
    {
        if (!readingBody)
        {
            if (size == 0)
                break;
            // With 5 header bytes held and 10 arriving, 3 complete the header and 7 remain for the
            // body.
            const auto take = std::min(size, headerSize - headerFill);
            std::memcpy(header + headerFill, bytes, take);
            headerFill += take;
            bytes += take;
            size -= take;
            if (headerFill < headerSize)
                break;
            fault = headerComplete();
            if (fault != Result::ok)
                break;
        }
        // A length of 0 takes nothing here, passes the check below and hands over an empty body,
        // even when no input is left.
        const auto take = std::min(size, body.getSize() - bodyFill);
        if (take > 0)
            body.copyFrom(bytes, (int)bodyFill, take);
        bodyFill += take;
        bytes += take;
        size -= take;
        if (bodyFill < body.getSize())
            break;
        // Reset before the callback, which therefore already sees the reader between frames.
        readingBody = false;
        headerFill = 0;
        onBody(std::move(body));
        body = {};
    }
    return fault;
}
