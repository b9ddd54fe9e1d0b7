#include "app/CommandLine.h"

#include <cstdio>
#include <cstring>

namespace
{
constexpr const char* usage = "usage: Marvolanto [--help] [--version]\n"
                              "Starts Marvolanto: its ports appear on the bus and, while a JACK server\n"
                              "runs, as the JACK client \"Marvolanto\". The manual is under Help on the\n"
                              "settings page.\n";
} // namespace

std::optional<int> answerCommandLine(int argc, const char* const* argv)
{
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
        {
            std::fputs(usage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0)
        {
            std::printf("Marvolanto %s\n", MARVOLANTO_VERSION);
            return 0;
        }
    }
    if (argc > 1)
    {
        std::fprintf(stderr, "Marvolanto: unknown argument \"%s\"\n%s", argv[1], usage);
        return 2;
    }
    return std::nullopt;
}
