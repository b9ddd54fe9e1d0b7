#pragma once

#include <algorithm>
#include <vector>

/** The listeners of one kind of change, called in the order they were added, on the thread that
    makes the change (the message thread). A listener may add or remove listeners, itself
    included, while it is being called: one removed is not called again, not even later in the
    same round; one added is called from the next round on. */
template<typename Listener>
class Listeners
{
public:
    void add(Listener* listener)
    {
        if (listener != nullptr && !contains(listener))
            list.push_back(listener);
    }

    void remove(Listener* listener)
    {
        list.erase(std::remove(list.begin(), list.end(), listener), list.end());
    }

    bool contains(Listener* listener) const
    {
        return std::find(list.begin(), list.end(), listener) != list.end();
    }
    int size() const { return (int)list.size(); }

    template<typename Function>
    void call(Function&& function)
    {
        const auto round = list;
        for (auto* listener : round)
            if (contains(listener))
                function(*listener);
    }

private:
    std::vector<Listener*> list;
};
