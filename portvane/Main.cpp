// Portvane: removes the ports Marvolanto leaves on the bus. Arguments are ignored; it prints
// nothing and exits 0.

#include "PortRemoval.h"
#include "bmidilib2.h"

#include <initializer_list>

int main()
{
    // Both owner spellings under which the program's ports may be found.
    for (const char* owner : {"Marvolanto", "MarvoLanto"})
        portvane::removeAllPorts([owner] { return BMIDI_GetPortCount(owner); },
                                 [owner](int index) { BMIDI_RemovePort(owner, index); });
    return 0;
}
