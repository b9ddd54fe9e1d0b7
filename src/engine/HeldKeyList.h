#pragma once

#include <array>

/** The notes held on a row, in order of pressing and without duplicates, in fixed storage so the
    engine's threads never allocate. Not thread-safe: its owner locks it. */
class HeldKeyList
{
public:
    bool isEmpty() const noexcept { return count == 0; }
    int size() const noexcept { return count; }
    /** The earliest held note; -1 when none is held. */
    int first() const noexcept { return count > 0 ? keys[0] : -1; }

    bool contains(int note) const noexcept { return indexOf(note) >= 0; }

    void add(int note) noexcept
    {
        if (note < 0 || note >= capacity || contains(note))
            return;
        keys[(size_t)count++] = (unsigned char)note;
    }

    void remove(int note) noexcept
    {
        const int index = indexOf(note);
        if (index < 0)
            return;
        for (int i = index + 1; i < count; ++i)
            keys[(size_t)(i - 1)] = keys[(size_t)i];
        --count;
    }

private:
    int indexOf(int note) const noexcept
    {
        for (int i = 0; i < count; ++i)
            if (keys[(size_t)i] == note)
                return i;
        return -1;
    }

    static constexpr int capacity = 128;
    std::array<unsigned char, capacity> keys{};
    int count = 0;
};
