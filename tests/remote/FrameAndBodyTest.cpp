/*
 * Checks both layers of the remote protocol: FrameReader cuts a byte stream into bodies, and
 * RemoteTreeCodec turns a body into a tree and back. A frame is an 8-byte header, the magic and
 * then the body's length, each with the lowest byte first, followed by the body. Many bodies are
 * put together by hand from bytes and text, so the codec is held against fixed bytes and not just
 * against its own output. The limits are tried from both sides, at the last value allowed and one
 * past it.
 */
#include "remote/FrameReader.h"
#include "remote/RemoteTreeCodec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
juce::MemoryBlock bytes(const std::vector<int>& values)
{
    juce::MemoryBlock block;
    // Copies the first byte of each int, which on a little-endian machine is its lowest, so values
    // from 0 to 255 come out as written.
    for (auto value : values)
        block.append(&value, 1);
    return block;
}

juce::MemoryBlock text(const std::string& value)
{
    // The string's own size counts, so a zero byte inside it is kept. Callers add the zero that
    // ends a name themselves, as in std::string("T") + '\0'.
    return juce::MemoryBlock(value.data(), value.size());
}

juce::MemoryBlock operator+(juce::MemoryBlock first, const juce::MemoryBlock& second)
{
    first.append(second.getData(), second.getSize());
    return first;
}

juce::MemoryBlock header(juce::uint32 magic, juce::uint32 length)
{
    juce::MemoryOutputStream out;
    // writeInt puts the lowest byte first, as the frame's header has it.
    out.writeInt((int)magic);
    out.writeInt((int)length);
    return out.getMemoryBlock();
}

/** "T" with one property (the name's bytes, then the value's: size, marker, content) and no
    children. */
juce::MemoryBlock oneProperty(const juce::MemoryBlock& name, const juce::MemoryBlock& value)
{
    // Counts are compressed ints: a size byte, then that many value bytes. 0x01 0x01 is therefore
    // a count of one property, and the single 0x00 at the end a count of no children.
    return text(std::string("T") + '\0') + bytes({0x01, 0x01}) + name + bytes({0x00}) + value + bytes({0x00});
}

/** A tree with properties p0, p1, ... and the children given. */
juce::ValueTree shaped(int numProperties, int numChildren = 0,
                       const juce::ValueTree& child = juce::ValueTree("C"))
{
    juce::ValueTree tree("T");
    for (int i = 0; i < numProperties; ++i)
        tree.setProperty("p" + juce::String(i), i, nullptr);
    for (int i = 0; i < numChildren; ++i)
        tree.appendChild(child.createCopy(), nullptr);
    return tree;
}

/** A tree with levels below it, one tree on each. */
juce::ValueTree chain(int levels)
{
    // Gives levels + 1 trees: chain(2) is a root, its child and one grandchild, each named T.
    return levels == 0 ? shaped(0) : shaped(0, 1, chain(levels - 1));
}

/** The root, its children (as many as allowed) and as many grandchildren as given. */
juce::ValueTree withGrandchildren(int numGrandchildren)
{
    // The whole holds 1 + maxChildren + numGrandchildren trees. Each grandchild goes under a child
    // of its own, so there can be no more of them than children.
    auto root = shaped(0, RemoteTreeCodec::maxChildren);
    for (int i = 0; i < numGrandchildren; ++i)
        root.getChild(i).appendChild(shaped(0), nullptr);
    return root;
}

struct Fed
{
    FrameReader::Result result = FrameReader::Result::ok;
    std::vector<juce::MemoryBlock> bodies;
};

// Feeds a new reader one piece after another, the last one shorter if need be, and stops at the
// first result that is not ok, as a connection would have to. Bodies delivered before that stay in
// the list.
Fed feedInPieces(const juce::MemoryBlock& stream, size_t pieceSize)
{
    FrameReader reader;
    Fed fed;
    for (size_t at = 0; at < stream.getSize() && fed.result == FrameReader::Result::ok; at += pieceSize)
        fed.result = reader.feed(static_cast<const char*>(stream.getData()) + at,
                                 std::min(pieceSize, stream.getSize() - at),
                                 [&fed](juce::MemoryBlock body) { fed.bodies.push_back(std::move(body)); });
    return fed;
}

// The protocol's worked example: "PowerTree" with state true.
const juce::MemoryBlock powerTreeBody = text(std::string("PowerTree") + '\0') + bytes({0x01, 0x02}) +
                                        text(std::string("ActionID") + '\0') + bytes({0x01, 0x13, 0x05}) +
                                        text(std::string("PowerSyncFromHost") + '\0') +
                                        text(std::string("state") + '\0') + bytes({0x01, 0x01, 0x02, 0x00});
} // namespace

TEST(FrameReader, FramesArriveWholeWhateverThePieces)
{
    const auto body = powerTreeBody;
    // Exactly the largest size allowed, filled with zeros, so the cap itself is shown to be within
    // bounds.
    const auto big = juce::MemoryBlock(FrameReader::maxBodySize, true);
    const auto stream = FrameReader::frame(body) + FrameReader::frame({}) + FrameReader::frame(big);
    // The length 0x34 is 52: 10 bytes of type name, 2 of property count, 9 + 3 + 18 for ActionID
    // and its text, 6 + 3 for state and 1 for the child count.
    EXPECT_EQ(FrameReader::frame(body), bytes({0x2C, 0x9E, 0xB4, 0xF2, 0x34, 0x00, 0x00, 0x00}) + body);
    // Everything in one call, then byte by byte, then cuts at odd places. The first frame takes 8
    // + 52 = 60 bytes, so a piece of 61 ends one byte into the next header.
    for (size_t pieceSize : {stream.getSize(), (size_t)1, (size_t)3, (size_t)61})
    {
        const auto fed = feedInPieces(stream, pieceSize);
        EXPECT_EQ(fed.result, FrameReader::Result::ok) << pieceSize;
        ASSERT_EQ(fed.bodies.size(), 3u) << pieceSize;
        EXPECT_EQ(fed.bodies[0], body);
        EXPECT_EQ(fed.bodies[1].getSize(), 0u);
        EXPECT_EQ(fed.bodies[2], big);
    }
}

TEST(FrameReader, RefusesAWrongMagicAndAnOversizedLengthAtTheHeader)
{
    struct Case
    {
        const char* what;
        juce::MemoryBlock stream;
        FrameReader::Result expected;
        size_t bodiesBefore;
    };
    // The bad headers have no body after them, so the refusal must come from the header alone.
    // 0x80000000 would be negative as a signed int and could slip under a signed comparison with
    // the cap. The last magic differs from the right one only in its lowest bit, and the good
    // frame before it must still be delivered.
    const Case cases[] = {
        {"2 GiB", header(FrameReader::magic, 0x80000000u), FrameReader::Result::tooLarge, 0},
        {"one byte over the cap", header(FrameReader::magic, FrameReader::maxBodySize + 1),
         FrameReader::Result::tooLarge, 0},
        {"wrong magic", header(0x12345678u, 0), FrameReader::Result::wrongMagic, 0},
        {"wrong magic after a good frame", FrameReader::frame(powerTreeBody) + header(0xF2B49E2Du, 1),
         FrameReader::Result::wrongMagic, 1},
    };
    for (const auto& c : cases)
    {
        const auto fed = feedInPieces(c.stream, 1);
        EXPECT_EQ(fed.result, c.expected) << c.what;
        EXPECT_EQ(fed.bodies.size(), c.bodiesBefore) << c.what;
    }
}

TEST(RemoteTreeCodec, WritesAndReadsTheWorkedExample)
{
    juce::ValueTree tree("PowerTree");
    tree.setProperty("ActionID", "PowerSyncFromHost", nullptr);
    tree.setProperty("state", true, nullptr);
    // Properties are written in the order they were set, so ActionID has to be set before state
    // for the bytes to match.
    EXPECT_EQ(RemoteTreeCodec::toBody(tree), powerTreeBody);
    const auto read = RemoteTreeCodec::fromBody(powerTreeBody);
    ASSERT_TRUE(read.has_value());
    EXPECT_TRUE(read->isEquivalentTo(tree));
    EXPECT_EQ(RemoteTreeCodec::toBody(*read), powerTreeBody);
}

TEST(RemoteTreeCodec, RefusesBodiesThatAreNoTreeWithoutBelievingTheirCounts)
{
    // Whole, but one level deeper than allowed: each tree has no property and one child.
    auto deep = juce::MemoryBlock();
    // Writes maxDepth + 1 trees that each announce one child; the tree added after the loop, with
    // no children, closes the chain one level too deep.
    for (int i = 0; i <= RemoteTreeCodec::maxDepth; ++i)
        deep = deep + text(std::string("T") + '\0') + bytes({0x00, 0x01, 0x01});
    deep = deep + text(std::string("T") + '\0') + bytes({0x00, 0x00});
    // A value is a size, a marker and the content, and the size counts the marker: an int of 3
    // bytes has size 4, where a proper one has 5. Most of these bodies differ from a valid one in
    // a single place, so each case reaches the check it is named for.
    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        {"empty", {}},
        {"no end of the type name", text("PowerTree")},
        {"empty type name", bytes({0x00, 0x00, 0x00})},
        {"property count beyond the bytes",
         text(std::string("T") + '\0') + bytes({0x84, 0xff, 0xff, 0xff, 0x7f})},
        {"child count of two billion",
         text(std::string("T") + '\0') + bytes({0x00, 0x04, 0x00, 0x00, 0x00, 0x80})},
        {"a compressed int of 5 bytes", text(std::string("T") + '\0') + bytes({0x05, 1, 0, 0, 0, 0})},
        {"an int of 3 bytes", oneProperty(text("a"), bytes({0x01, 0x04, 0x01, 1, 2, 3}))},
        {"a double", oneProperty(text("a"), bytes({0x01, 0x09, 0x04, 0, 0, 0, 0, 0, 0, 0, 0}))},
        {"a value longer than the body", oneProperty(text("a"), bytes({0x01, 0x50, 0x05, 0x41}))},
        {"an empty property name", oneProperty({}, bytes({0x01, 0x01, 0x02}))},
        {"a name that is not UTF-8", oneProperty(bytes({0xff}), bytes({0x01, 0x01, 0x02}))},
        {"a string that is not UTF-8", oneProperty(text("a"), bytes({0x01, 0x03, 0x05, 0xc3, 0x00}))},
        {"an overlong form", oneProperty(text("a"), bytes({0x01, 0x04, 0x05, 0xc1, 0x9f, 0x00}))},
        {"a missing child", text(std::string("T") + '\0') + bytes({0x00, 0x01, 0x01})},
        {"nested too deep", deep},
    };
    for (const auto& [what, body] : cases)
        EXPECT_FALSE(RemoteTreeCodec::fromBody(body).has_value()) << what;

    // The same shapes with sound values are trees.
    for (const auto& value : {bytes({0x01, 0x01, 0x02}), bytes({0x01, 0x05, 0x01, 1, 2, 3, 4}),
                              bytes({0x01, 0x04, 0x05, 0xc3, 0xa9, 0x00})})
        EXPECT_TRUE(RemoteTreeCodec::fromBody(oneProperty(text("a"), value)).has_value());
}

// The server acts on the root's properties and echoes the body as it writes the tree it reads.
TEST(RemoteTreeCodec, AMessageHoldsTheRootsPropertiesAndTheBodyWrittenAgain)
{
    // A property count with a needless zero byte, "a" set twice, text that goes on after its 0
    // byte, and a byte after the tree.
    const auto body = text(std::string("T") + '\0') + bytes({0x02, 0x03, 0x00}) +
                      text(std::string("a") + '\0') + bytes({0x01, 0x05, 0x01, 0x07, 0x00, 0x00, 0x00}) +
                      text(std::string("b") + '\0') + bytes({0x01, 0x05, 0x05, 'x', 0x00, 'y', 'z'}) +
                      text(std::string("a") + '\0') + bytes({0x01, 0x01, 0x02, 0x00, 0x99});
    juce::ValueTree tree("T");
    tree.setProperty("a", true, nullptr);
    tree.setProperty("b", "x", nullptr);

    const auto message = RemoteTreeCodec::readMessage(body);
    ASSERT_TRUE(message.has_value());
    // Three properties were sent, but "a" came twice: it keeps its first place and takes its last
    // value, true.
    ASSERT_EQ(message->properties.size(), 2u);
    EXPECT_EQ(message->properties[0].first, "a");
    EXPECT_EQ(message->properties[1].first, "b");
    EXPECT_EQ((*message)["a"], juce::var(true));
    EXPECT_EQ((*message)["b"], juce::var("x"));
    EXPECT_TRUE((*message)["c"].isVoid());
    // The echoed body is in plain form: the count is 0x01 0x02 and not 0x02 0x03 0x00, "b" ends at
    // its zero byte, and the 0x99 after the tree is gone.
    EXPECT_EQ(message->body, RemoteTreeCodec::toBody(tree));
    const auto read = RemoteTreeCodec::fromBody(body);
    ASSERT_TRUE(read.has_value());
    EXPECT_TRUE(read->isEquivalentTo(tree));
}

TEST(RemoteTreeCodec, ReadsATreeAtEachLimitAndRefusesOnePast)
{
    using namespace RemoteTreeCodec;
    // For the trees, 1 + maxChildren + (maxTrees - 1 - maxChildren) is exactly maxTrees, and the
    // second shape has one more.
    const struct
    {
        const char* limit;
        juce::ValueTree at, past;
    } cases[] = {
        {"depth", chain(maxDepth), chain(maxDepth + 1)},
        {"properties", shaped(maxProperties), shaped(maxProperties + 1)},
        {"children", shaped(0, maxChildren), shaped(0, maxChildren + 1)},
        {"trees", withGrandchildren(maxTrees - 1 - maxChildren), withGrandchildren(maxTrees - maxChildren)},
    };
    for (const auto& c : cases)
    {
        const auto read = fromBody(toBody(c.at));
        ASSERT_TRUE(read.has_value()) << c.limit;
        EXPECT_TRUE(read->isEquivalentTo(c.at)) << c.limit;
        EXPECT_FALSE(fromBody(toBody(c.past)).has_value()) << c.limit;
    }
}

// Every name a tree carries enters the framework's global pool of names, and each property set
// searches the ones set before: a body of a megabyte holding as many distinct names as it can took
// the message thread most of a minute. It is refused before a single name is made.
TEST(RemoteTreeCodec, RefusesAMegabyteOfDistinctNamesAtOnce)
{
    // Each property takes 7 bytes, 4 for the name with its zero and 3 for the value, so the body
    // has 2 + 4 + 149000 * 7 + 1 = 1043007 bytes.
    constexpr int numNames = 149000;
    const std::string digits = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    juce::MemoryOutputStream out;
    out.write("T", 2);
    out.writeCompressedInt(numNames);
    for (int i = 0; i < numNames; ++i)
    {
        const auto at = (size_t)i;
        // The index as three base-62 digits, lowest first: 62 gives "010". There are 238328 such
        // names, so none repeats, and the top digit stays at 38 or below and needs no remainder.
        const char name[] = {digits[at % 62], digits[at / 62 % 62], digits[at / (62 * 62)], 0};
        out.write(name, sizeof(name));
        out.write("\x01\x01\x02", 3);
    }
    out.writeByte(0);
    const auto body = out.getMemoryBlock();
    // FrameReader stops a larger body at its header, so only one that fits shows what the codec
    // has to refuse by itself.
    ASSERT_LE(body.getSize(), (size_t)FrameReader::maxBodySize);

    const auto start = juce::Time::getMillisecondCounterHiRes();
    EXPECT_FALSE(RemoteTreeCodec::fromBody(body).has_value());
    // The limit is in milliseconds of real time, wide enough for a slow machine and far below what
    // making all the names would take.
    EXPECT_LT(juce::Time::getMillisecondCounterHiRes() - start, 1000.0);
}
