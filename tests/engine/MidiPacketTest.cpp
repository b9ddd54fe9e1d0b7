/*
 * Runs raw packets through MidiPacket::forEachMessage() and compares the messages that come out,
 * byte for byte. The table fixes the rules for running status, interrupted messages and system
 * exclusive; incomplete messages vanish without disturbing the ones after them.
 */
#include "engine/MidiPacket.h"

#include <gtest/gtest.h>

namespace
{
using Bytes = std::vector<juce::uint8>;

// Collects the messages in the order the callback gets them.
std::vector<Bytes> split(const Bytes& packet)
{
    std::vector<Bytes> messages;
    MidiPacket::forEachMessage(packet.data(), (int)packet.size(),
                               [&](const juce::MidiMessage& m) {
                                   messages.emplace_back(m.getRawData(), m.getRawData() + m.getRawDataSize());
                               });
    return messages;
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
    // In the clock case 0xf8 comes out first, being complete at once, while the note-on around it
    // still waits for its data. A clock byte leaves the running status alone, but 0xf6 clears it,
    // so the 61, 1 that follow belong to nothing and are dropped.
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
