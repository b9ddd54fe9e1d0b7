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

FrameReader::Taken FrameReader::feedUntilBody(const void* data, size_t size,
                                              const std::function<void(juce::MemoryBlock)>& onBody)
{
    auto* bytes = static_cast<const juce::uint8*>(data);
    size_t used = 0;
    if (fault != Result::ok)
        return {fault, used};
    if (!readingBody)
    {
        used = std::min(size, headerSize - headerFill);
        std::memcpy(header + headerFill, bytes, used);
        headerFill += used;
        if (headerFill < headerSize)
            return {fault, used};
        fault = headerComplete();
        if (fault != Result::ok)
            return {fault, used};
    }
    const auto take = std::min(size - used, body.getSize() - bodyFill);
    if (take > 0)
        body.copyFrom(bytes + used, (int)bodyFill, take);
    bodyFill += take;
    used += take;
    if (bodyFill < body.getSize())
        return {fault, used};
    readingBody = false;
    headerFill = 0;
    onBody(std::move(body));
    body = {};
    return {fault, used};
}

FrameReader::Result FrameReader::feed(const void* data, size_t size,
                                      const std::function<void(juce::MemoryBlock)>& onBody)
{
    auto* bytes = static_cast<const juce::uint8*>(data);
    // Every pass takes at least one byte, or stops at a fault.
    for (size_t used = 0; used < size && fault == Result::ok;)
        used += feedUntilBody(bytes + used, size - used, onBody).used;
    return fault;
}
