// Portvane: removes the ports Marvolanto leaves on the bus. Arguments are ignored; it prints
// nothing and exits 0, unless the bus as a whole refuses removals (locked by another process or
// damaged): then it says why on stderr and exits 1.

#include "PortRemoval.h"
#include "bmidilib2.h"

#include <cstdio>
#include <initializer_list>

int main()
{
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
