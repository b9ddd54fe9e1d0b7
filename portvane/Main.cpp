// Portvane: removes the ports Marvolanto leaves on the bus. Arguments are ignored; it prints
// nothing and exits 0, unless the bus cannot be used (a folder of another user's, open to other
// users, a symbolic link, not a folder) or as a whole refuses removals (locked by another process
// or damaged): then it says why on stderr and exits 1.

#include "PortRemoval.h"
#include "bmidilib2.h"

#include <cstdio>
#include <initializer_list>

int main()
{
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
