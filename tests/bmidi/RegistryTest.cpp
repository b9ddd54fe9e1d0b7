/*
 * Drives the port registry through the library's C calls: ports are added, removed, counted,
 * looked up and listed. A port is addressed by its owner and an index, which is a place in that
 * owner's list and not a lasting id, so a removal shifts the ports after it. Two helpers turn the
 * tab-separated port info back into names, so a test can compare all of an owner's ports at once.
 * The last test also sends messages, to see which port a shared name opens.
 */
#include "BusTestSupport.h"

#include <string>
#include <vector>

using namespace bustest;

namespace
{

std::string portInfo(const char* owner, int index)
{
    // The buffer is not cleared here, so the call has to end the text itself, also for an index
    // without a port, which gives an empty string.
    char buffer[BMIDI_PORT_INFO_SIZE];
    BMIDI_GetPortInfo(owner, index, buffer);
    return buffer;
}

std::vector<std::string> namesOf(const char* owner)
{
    std::vector<std::string> names;
    for (int i = 0; i < BMIDI_GetPortCount(owner); ++i)
    {
        const std::string info = portInfo(owner, i);
        // The name lies between the second and the third tab. With owner Owner, index 1 and name b
        // the tabs are at 5, 7 and 9, so the name starts at 8 and is one character long.
        const auto nameStart = info.find('\t', info.find('\t') + 1) + 1;
        names.push_back(info.substr(nameStart, info.find('\t', nameStart) - nameStart));
    }
    return names;
}

using RegistryTest = BusTest;

TEST_F(RegistryTest, PortsAreIndexedPerOwnerInCreationOrderAndFoundByName)
{
    EXPECT_EQ(addPort("Marvolanto", "Marvolanto Port 01"), 0);
    EXPECT_EQ(addPort("Keys", "Bridge"), 0);
    // The port of Keys added in between takes no index from this owner, so the result is 1 and not
    // 2.
    EXPECT_EQ(addPort("Marvolanto", "Marvolanto Loopback", "Marvolanto Loopback"), 1);

    EXPECT_EQ(BMIDI_GetPortCount("Marvolanto"), 2);
    EXPECT_EQ(BMIDI_GetPortCount("Keys"), 1);
    EXPECT_EQ(BMIDI_GetPortCount("Nobody"), 0);
    EXPECT_EQ(BMIDI_GetPortIndexByName("Marvolanto", "Marvolanto Loopback"), 1);
    EXPECT_EQ(BMIDI_GetPortIndexByName("Keys", "Bridge"), 0);
    EXPECT_LT(BMIDI_GetPortIndexByName("Marvolanto", "Bridge"), 0);
    EXPECT_LT(BMIDI_GetPortIndexByName("Marvolanto", "Marvolanto Port 02"), 0);
    EXPECT_EQ(portInfo("Marvolanto", 1), "Marvolanto\t1\tMarvolanto Loopback\tMarvolanto Loopback");
    EXPECT_EQ(portInfo("Marvolanto", 0), "Marvolanto\t0\tMarvolanto Port 01\t");
    EXPECT_EQ(portInfo("Marvolanto", 2), "");
}

TEST_F(RegistryTest, RemovalClosesUpTheIndexesAfterTheRemovedPort)
{
    struct Case
    {
        int removed;
        std::vector<std::string> left;
    };
    const Case cases[] = {{0, {"b", "c"}}, {1, {"a", "c"}}, {2, {"a", "b"}}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE("removing index " + std::to_string(c.removed));
        for (const char* name : {"a", "b", "c"})
            addPort("Owner", name);
        addPort("Other", "b");

        EXPECT_EQ(BMIDI_RemovePort("Owner", c.removed), BMIDI_OK);

        EXPECT_EQ(namesOf("Owner"), c.left);
        // Both places after the removal are checked, by list and by name: with index 1 removed, c
        // has moved from 2 to 1.
        EXPECT_EQ(BMIDI_GetPortIndexByName("Owner", c.left[1].c_str()), 1);
        EXPECT_EQ(namesOf("Other"), std::vector<std::string>{"b"});
        // Two ports of Owner and one of Other are left in each round. They have to go, or the next
        // round's adds would be refused as duplicates.
        BMIDI_RemovePort("Owner", 0);
        BMIDI_RemovePort("Owner", 0);
        BMIDI_RemovePort("Other", 0);
    }
}

TEST_F(RegistryTest, RemovingAPortThatIsNotThereChangesNothing)
{
    addPort("Owner", "a");
    // One index below the range and one just past the only port.
    for (int index : {-1, 1})
        EXPECT_EQ(BMIDI_RemovePort("Owner", index), BMIDI_ERR_NO_PORT) << index;
    EXPECT_EQ(BMIDI_RemovePort("Nobody", 0), BMIDI_ERR_NO_PORT);
    EXPECT_EQ(namesOf("Owner"), std::vector<std::string>{"a"});
}

TEST_F(RegistryTest, AddingRefusesDuplicatesAndNamesTheRegistryCannotHold)
{
    addPort("Owner", "a");
    struct Case
    {
        const char* owner;
        const char* name;
        int expected;
    };
    // Tab and newline separate the registry's fields and records, so a name holding one would
    // break the file. A lone \xe9 is not UTF-8, and \xc0\xaf is a two-byte form of the slash,
    // which UTF-8 forbids. \xc2\x9b is well-formed but encodes a control character.
    const Case refused[] = {{"Owner", "a", BMIDI_ERR_EXISTS},
                            {"Owner", "tab\there", BMIDI_ERR_ARGUMENT},
                            {"Owner", "line\nbreak", BMIDI_ERR_ARGUMENT},
                            {"Owner", "", BMIDI_ERR_ARGUMENT},
                            {"Owner", "escape\x1b[2J", BMIDI_ERR_ARGUMENT},
                            {"Owner", "delete\x7f", BMIDI_ERR_ARGUMENT},
                            {"Owner", "latin-1 \xe9t\xe9", BMIDI_ERR_ARGUMENT},
                            {"Owner", "overlong \xc0\xaf", BMIDI_ERR_ARGUMENT},
                            {"Owner", "C1 control \xc2\x9b", BMIDI_ERR_ARGUMENT},
                            {"", "b", BMIDI_ERR_ARGUMENT},
                            {nullptr, "b", BMIDI_ERR_ARGUMENT},
                            {"Owner", nullptr, BMIDI_ERR_ARGUMENT}};
    for (const auto& c : refused)
    {
        int index = 7;
        EXPECT_EQ(BMIDI_AddPort(c.owner, c.name, "", &index), c.expected) << (c.name ? c.name : "(null)");
        EXPECT_EQ(index, -1);
    }
    EXPECT_EQ(namesOf("Owner"), std::vector<std::string>{"a"});
    EXPECT_EQ(addPort("Other", "a"), 0) << "names are unique per owner only";
    // The name has characters of two, three and four bytes.
    EXPECT_EQ(addPort("Other", "Caf\xc3\xa9 \xe2\x99\xab \xf0\x9f\x8e\xb9"), 1)
        << "any clean UTF-8 is a name";
}

TEST_F(RegistryTest, ApplicationsSeeOwnersInNameOrderAndOpenTheFirstMatch)
{
    addPort("Zeta", "Shared");
    addPort("Alpha", "Only");
    addPort("Alpha", "Shared");

    std::vector<std::string> listed;
    const int count = BMIDI_AppListPorts(
        [](const char* owner, int index, const char* name, void* user)
        {
            static_cast<std::vector<std::string>*>(user)->push_back(std::string(owner) + "/" +
                                                                    std::to_string(index) + "/" + name);
        },
        &listed);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(listed, (std::vector<std::string>{"Alpha/0/Only", "Alpha/1/Shared", "Zeta/0/Shared"}));

    MessageLog log;
    const auto reader = log.openReader("Shared");
    OwnerLink zeta("Zeta", 0, BMIDI_MODE_SEND);
    OwnerLink alpha("Alpha", 1, BMIDI_MODE_SEND);
    zeta.send({0x90, 1, 1});
    // Zeta sends first, so a reader that had opened Zeta's port would have note 1 at the front of
    // its log instead of note 2.
    alpha.send({0x90, 2, 2});
    ASSERT_TRUE(log.waitForCount(1));
    EXPECT_EQ(log.messages().front(), (Bytes{0x90, 2, 2}));
}

} // namespace
