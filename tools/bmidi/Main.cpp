// bmidi: the command-line face of the bus.

#include "Commands.h"
#include "ExitCodes.h"
#include "bmidilib2.h"

#include <cstdio>
#include <cstring>
#include <map>

namespace
{

// Printed on stdout when help is asked for and on stderr when no command is given. It repeats by
// hand what the command table in main and ExitCodes.h define, so a change to a command or an exit
// status has to be made here as well.
constexpr const char* usage =
    "usage: bmidi list [OWNER]          one line per port: OWNER<TAB>INDEX<TAB>NAME\n"
    "       bmidi monitor PORT...       one line per message the ports' owners send:\n"
    "                                   MICROSECONDS<TAB>PORT<TAB>HEX BYTES, where MICROSECONDS is\n"
    "                                   CLOCK_MONOTONIC time, comparable across processes; says\n"
    "                                   \"ready\" on stderr once reading, and on stderr how many\n"
    "                                   messages it lost when it read too slowly; runs until SIGINT\n"
    "                                   or SIGTERM\n"
    "       bmidi send PORT HEX...      writes one message (hex byte pairs: 90 3C 64, at most 65536\n"
    "                                   bytes) to the port's receiving owner\n"
    "       bmidi add OWNER PORT        adds a port\n"
    "       bmidi remove OWNER INDEX    removes a port\n"
    "       bmidi COMMAND --help        the usage of one command\n"
    "       bmidi --version             the versions of bmidi and of the bus library\n"
    "The bus is $BMIDI_BUS_DIR, else $XDG_RUNTIME_DIR/bmidi, else /tmp/bmidi-<uid>.\n"
    "Exit status: 0 done, 1 the bus or port could not do it, 2 bad command line.\n";

// Compares the whole argument, so "--helpful" does not count.
bool asksForHelp(const char* argument)
{
    return std::strcmp(argument, "-h") == 0 || std::strcmp(argument, "--help") == 0;
}

} // namespace

int main(int argc, char** argv)
{
    using namespace bmidi::tool;
    // Help for the whole program needs to be the sole argument: "bmidi --help list" goes on to the
    // command lookup and ends as an unknown command with status 2.
    if (argc == 2 && asksForHelp(argv[1]))
    {
        std::fputs(usage, stdout);
        return exitSuccess;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0)
    {
        // The version comes packed in decimal, two digits each for the last two parts: 20103
        // prints as 2.1.3.
        const int library = BMIDI_GetVersion();
        std::printf("bmidi %s (bus library %d.%d.%d)\n", MARVOLANTO_VERSION, library / 10000,
                    library / 100 % 100, library % 100);
        return exitSuccess;
    }
    // Has to come before the lookup, which builds a std::string from argv[1]; with no arguments
    // that pointer is null.
    if (argc < 2)
    {
        std::fputs(usage, stderr);
        return exitBadInput;
    }
    // The usage strings leave out "usage: " because the help loop below prints it in front.
    const std::map<std::string, Command> commands{
        {"list",
         {listCommand,
          "bmidi list [OWNER]\nLists the ports on the bus, or the owner's: OWNER<TAB>INDEX<TAB>NAME."}},
        {"monitor",
         {monitorCommand,
          "bmidi monitor PORT...\nPrints what the ports' owners send until SIGINT or SIGTERM: "
          "MICROSECONDS<TAB>PORT<TAB>HEX BYTES."}},
        {"send",
         {sendCommand, "bmidi send PORT HEX...\nWrites one message of at most 65536 bytes (hex byte "
                       "pairs: 90 3C 64) to the port's receiving owner."}},
        {"add", {addCommand, "bmidi add OWNER PORT\nAdds a port."}},
        {"remove", {removeCommand, "bmidi remove OWNER INDEX\nRemoves the owner's port with that index."}}};
    const auto command = commands.find(argv[1]);
    if (command == commands.end())
        return complain(exitBadInput,
                        std::string("unknown command \"") + argv[1] + "\" (bmidi --help lists them)");
    // Help is asked for anywhere on a command's line, before anything reaches the bus.
    for (int i = 2; i < argc; ++i)
    {
        // A help flag wins over every other argument, even where a port name is expected: "bmidi
        // add OWNER -h" adds nothing and returns success.
        if (asksForHelp(argv[i]))
        {
            std::printf("usage: %s\n", command->second.usage);
            return exitSuccess;
        }
    }
    // argc is at least 2 here, so the range is valid and is empty for a bare command. "bmidi send
    // P 90 3C" passes {P, 90, 3C}; each command checks its own argument count.
    return command->second.run(Arguments(argv + 2, argv + argc));
}
