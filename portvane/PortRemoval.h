// How Portvane clears one owner's ports, written against a count and a remove operation so that a
// test can drive it with a fake bus.
#pragma once

namespace portvane
{

// The count is asked again before every removal while the index keeps rising, so a pass skips the
// ports whose indexes moved down; passes repeat until the owner has none left. removePort answers
// whether to go on: false when the bus as a whole refuses (locked by another process for seconds,
// or damaged), where every further attempt would only fail the same way. Returns false then.
template<typename CountPorts, typename RemovePort>
bool removeAllPorts(CountPorts countPorts, RemovePort removePort)
{
    for (int before = countPorts(); before > 0;)
    {
        for (int index = 0; index < countPorts(); ++index)
            if (!removePort(index))
                return false;
        const int after = countPorts();
        // Bound: a pass that ends with no fewer ports than it began with ends the passes (a bus
        // refusing removals), so a bus that removes is never cut short.
        if (after >= before)
            return true;
        before = after;
    }
    return true;
}

} // namespace portvane
