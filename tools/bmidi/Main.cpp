// bmidi: the command-line face of the bus.

#include "Commands.h"
#include "ExitCodes.h"

#include <cstdio>
#include <cstring>
#include <map>

namespace
{

constexpr const char* usage =
    "usage: bmidi list [OWNER]          one line per port: OWNER<TAB>INDEX<TAB>NAME\n"
    "       bmidi monitor PORT...       one line per message the ports' owners send:\n"
    "                                   MICROSECONDS<TAB>PORT<TAB>HEX BYTES, where MICROSECONDS is\n"
    "                                   CLOCK_MONOTONIC time, comparable across processes; says\n"
    "                                   \"ready\" on stderr once reading; runs until SIGINT or SIGTERM\n"
    "       bmidi send PORT HEX...      writes one message (hex byte pairs: 90 3C 64) to the port's\n"
    "                                   receiving owner\n"
    "       bmidi add OWNER PORT        adds a port\n"
    "       bmidi remove OWNER INDEX    removes a port\n"
    "The bus is $BMIDI_BUS_DIR, else $XDG_RUNTIME_DIR/bmidi, else /tmp/bmidi-<uid>.\n"
    "Exit status: 0 done, 1 the bus or port could not do it, 2 bad command line.\n";

} // namespace

int main(int argc, char** argv)
{
    using namespace bmidi::tool;
    if (argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0))
    {
        std::fputs(usage, stdout);
        return exitSuccess;
    }
    if (argc < 2)
    {
        std::fputs(usage, stderr);
        return exitBadInput;
    }
    const std::map<std::string, int (*)(const Arguments&)> commands{{"list", listCommand},
                                                                    {"monitor", monitorCommand},
                                                                    {"send", sendCommand},
                                                                    {"add", addCommand},
                                                                    {"remove", removeCommand}};
    const auto command = commands.find(argv[1]);
    if (command == commands.end())
        return complain(exitBadInput,
                        std::string("unknown command \"") + argv[1] + "\" (bmidi --help lists them)");
    return command->second(Arguments(argv + 2, argv + argc));
}
