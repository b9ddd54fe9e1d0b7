/*
 * Feeds raw bytes to MidiPacket and compares the messages that come out byte for byte. split()
 * reads one packet on its own through forEachMessage(), while read() passes a series of packets
 * through a single Reader, which remembers what the last packet left unfinished. Most tests are
 * tables of cases run through one of these two helpers.
 */
#include "engine/MidiPacket.h"

#include <gtest/gtest.h>

namespace
{
using Bytes = std::vector<juce::uint8>;

// Keeps a copy of each message's raw bytes, so a status left out by running status must appear in
// the result.
std::vector<Bytes> split(const Bytes& packet)
{
    std::vector<Bytes> messages;
    MidiPacket::forEachMessage(packet.data(), (int)packet.size(),
                               [&](const juce::MidiMessage& m) {
                                   messages.emplace_back(m.getRawData(), m.getRawData() + m.getRawDataSize());
                               });
    return messages;
}

/** What one reader makes of packets that follow each other on one input. */
std::vector<Bytes> read(const std::vector<Bytes>& packets)
{
    // One reader for all the packets, as its memory between them is what is tested, and a new one
    // for each call, so that no case affects the next.
    MidiPacket::Reader reader;
    std::vector<Bytes> messages;
    for (auto& packet : packets)
        reader.read(packet.data(), (int)packet.size(),
                    [&](const juce::MidiMessage& m)
                    { messages.emplace_back(m.getRawData(), m.getRawData() + m.getRawDataSize()); });
    return messages;
}

// Needs a length of at least 2, for the start and end bytes. The filler is below 0x80 and so
// counts as data: nothing inside ends the message early.
Bytes sysexOfLength(int length)
{
    Bytes bytes((size_t)length, 0x11);
    bytes.front() = 0xf0;
    bytes.back() = 0xf7;
    return bytes;
}
} // namespace

TEST(MidiPacket, APacketIsReadAsTheWholeMessagesItHolds)
{
    struct Case
    {
        const char* what;
        Bytes packet;
        std::vector<Bytes> messages;
    };
    // Messages are listed in the order they are completed. In {0x90, 0xf8, 60, 100} the clock byte
    // comes out first, ahead of the note-on it interrupts. A program change takes one data byte,
    // so {0xc0, 5, 6} holds two messages.
    const Case cases[] = {
        {"one note-on", {0x90, 60, 100}, {{0x90, 60, 100}}},
        {"running status", {0x90, 60, 100, 62, 0}, {{0x90, 60, 100}, {0x90, 62, 0}}},
        {"two statuses", {0x90, 60, 100, 0xb0, 64, 127}, {{0x90, 60, 100}, {0xb0, 64, 127}}},
        {"running status with one data byte", {0xc0, 5, 6}, {{0xc0, 5}, {0xc0, 6}}},
        {"cut short by the packet's end", {0x90, 60}, {}},
        {"cut short by another status", {0x90, 60, 0x80, 60, 0}, {{0x80, 60, 0}}},
        {"data without a status", {60, 100, 0x90, 61, 1}, {{0x90, 61, 1}}},
        {"a clock byte inside a message", {0x90, 0xf8, 60, 100}, {{0xf8}, {0x90, 60, 100}}},
        {"system common ends running status", {0x90, 60, 1, 0xf6, 61, 1}, {{0x90, 60, 1}, {0xf6}}},
        {"song position", {0xf2, 1, 2}, {{0xf2, 1, 2}}},
        {"system exclusive", {0xf0, 1, 2, 3, 0xf7, 0x90, 1, 2}, {{0xf0, 1, 2, 3, 0xf7}, {0x90, 1, 2}}},
        {"system exclusive without its end", {0xf0, 1, 2}, {}},
        {"a stray end of system exclusive", {0xf7, 0x90, 1, 2}, {{0x90, 1, 2}}},
        {"an empty packet", {}, {}},
    };

    for (const auto& c : cases)
        EXPECT_EQ(split(c.packet), c.messages) << c.what;
}

TEST(MidiPacket, AnInputsStreamCarriesOverFromPacketToPacket)
{
    struct Case
    {
        const char* what;
        std::vector<Bytes> packets;
        std::vector<Bytes> messages;
    };
    // Unlike a lone packet, where an unfinished message is lost, these wait for their remaining
    // bytes. The system exclusive sent as {0xf0, 1}, {2}, {3, 0xf7, ...} comes out once, whole,
    // when 0xf7 arrives; a clock byte within one is passed on first and left out of it.
    const Case cases[] = {
        {"running status into the next packet", {{0x90, 60, 100}, {60, 0}}, {{0x90, 60, 100}, {0x90, 60, 0}}},
        {"a message cut after its status", {{0x80}, {60, 64}}, {{0x80, 60, 64}}},
        {"a message cut after its first data byte", {{0x90, 60}, {100}}, {{0x90, 60, 100}}},
        {"one byte a packet", {{0xb0}, {64}, {127}, {64}, {0}}, {{0xb0, 64, 127}, {0xb0, 64, 0}}},
        {"running status with one data byte", {{0xc0, 5}, {6}}, {{0xc0, 5}, {0xc0, 6}}},
        {"real-time bytes keep running status",
         {{0x90, 60, 100, 0xf8}, {0xfe, 61, 100}},
         {{0x90, 60, 100}, {0xf8}, {0xfe}, {0x90, 61, 100}}},
        {"system common ends running status", {{0x90, 60, 100, 0xf6}, {61, 100}}, {{0x90, 60, 100}, {0xf6}}},
        {"a system common message across packets", {{0xf2, 1}, {2}}, {{0xf2, 1, 2}}},
        {"another status cuts a message short", {{0x90, 60}, {0x80, 60, 0}}, {{0x80, 60, 0}}},
        {"a system exclusive across packets",
         {{0xf0, 1}, {2}, {3, 0xf7, 0x90}, {1, 2}},
         {{0xf0, 1, 2, 3, 0xf7}, {0x90, 1, 2}}},
        {"a clock inside a system exclusive", {{0xf0, 1, 0xf8, 2, 0xf7}}, {{0xf8}, {0xf0, 1, 2, 0xf7}}},
        {"a system exclusive cut short by a status", {{0xf0, 1}, {2, 0x90, 60, 1}}, {{0x90, 60, 1}}},
        {"a system exclusive ends running status",
         {{0x90, 60, 1, 0xf0, 1, 0xf7}, {61, 1}},
         {{0x90, 60, 1}, {0xf0, 1, 0xf7}}},
    };

    for (const auto& c : cases)
        EXPECT_EQ(read(c.packets), c.messages) << c.what;
}

TEST(MidiPacket, ASystemExclusiveThatWaitsForItsEndIsBounded)
{
    // The limit counts the start and end bytes too: a message of exactly `limit` bytes passes, and
    // one byte more is dropped.
    constexpr int limit = MidiPacket::Reader::maxSysexBytes;
    for (const int length : {limit, limit + 1})
    {
        const Bytes whole = sysexOfLength(length);
        // Cut after ten bytes, so the reader has to store the beginning until the rest arrives.
        const Bytes first(whole.begin(), whole.begin() + 10);
        const Bytes rest(whole.begin() + 10, whole.end());
        // The note-on follows in both cases: after dropping a message that is too long, the reader
        // must still read what comes next.
        const auto expected =
            length <= limit ? std::vector<Bytes>{whole, {0x90, 1, 2}} : std::vector<Bytes>{{0x90, 1, 2}};
        EXPECT_EQ(read({first, rest, {0x90, 1, 2}}), expected) << length << " bytes";
    }
    EXPECT_EQ(split(sysexOfLength(4 * limit)), std::vector<Bytes>{sysexOfLength(4 * limit)})
        << "within one packet a system exclusive is passed on as it came, whatever its length";
}

TEST(MidiPacket, AResetReaderStartsAFreshStream)
{
    MidiPacket::Reader reader;
    int messages = 0;
    auto count = [&](const juce::MidiMessage&) { ++messages; };
    const Bytes begun = {0x90, 60};
    // Without the reset, 100 would complete the note-on for 60, and 61, 100 would make a second
    // one by running status. After it, all three are data without a status, so the count stays 0.
    const Bytes rest = {100, 61, 100};
    reader.read(begun.data(), (int)begun.size(), count);
    reader.reset();
    reader.read(rest.data(), (int)rest.size(), count);
    EXPECT_EQ(messages, 0);
}
