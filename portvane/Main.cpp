// Portvane: removes the ports Marvolanto leaves on the bus. It prints nothing and exits 0, unless
// the bus cannot be used (a folder of another user's, open to other users, a symbolic link, not a
// folder) or as a whole refuses removals (locked by another process or damaged): then it says why
// on stderr and exits 1. --help and --version answer and remove nothing; other arguments are
// ignored.

#include "PortRemoval.h"
#include "bmidilib2.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
        {
            std::fputs("usage: Portvane\n"
                       "Removes every port Marvolanto left on the bus ($BMIDI_BUS_DIR, else\n"
                       "$XDG_RUNTIME_DIR/bmidi, else /tmp/bmidi-<uid>); other programs' ports stay.\n"
                       "Exit status: 0 done (also when there was nothing to remove), 1 the bus refused.\n",
                       stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0)
        {
            std::printf("Portvane %s\n", MARVOLANTO_VERSION);
            return 0;
        }
    }
    // A bus that is not there yet is made (empty); one that may not be used would read as empty.
    if (BMIDI_IsBusInstalled() == 0)
    {
        std::fprintf(stderr, "Portvane: %s\n", BMIDI_GetLastError());
        return 1;
    }
    // Both owner spellings under which the program's ports may be found.
    for (const char* owner : {"Marvolanto", "MarvoLanto"})
    {
        const bool done = portvane::removeAllPorts(
            [owner] { return BMIDI_GetPortCount(owner); },
            [owner](int index)
            {
                const int result = BMIDI_RemovePort(owner, index);
                if (result != BMIDI_ERR_BUSY && result != BMIDI_ERR_DAMAGED && result != BMIDI_ERR_NO_BUS)
                    return true;
                std::fprintf(stderr, "Portvane: %s\n", BMIDI_GetLastError());
                return false;
            });
        if (!done)
            return 1;
    }
    return 0;
}
