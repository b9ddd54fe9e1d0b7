#pragma once

#include <algorithm>
#include <array>
#include <cstddef>

/** Rows in ascending order, fixed capacity. */
struct RowList
{
    std::array<int, 32> rows{};
    int size = 0;

    void add(int row) { rows[(size_t)size++] = row; }
    const int* begin() const { return rows.data(); }
    const int* end() const { return rows.data() + size; }
    bool operator==(const RowList& other) const
    {
        return std::equal(begin(), end(), other.begin(), other.end());
    }
};

/** The rows, and their port numbers, that take one voice: two arrays of equal length.
    Fixed capacity (one entry per row at most), so asking the matrix allocates nothing. */
struct VoiceOutputs
{
    static constexpr int maxEntries = 32;

    std::array<int, maxEntries> ports{};
    std::array<int, maxEntries> rows{};
    int size = 0;

    void add(int port, int row)
    {
        ports[(size_t)size] = port;
        rows[(size_t)size] = row;
        ++size;
    }

    bool isEmpty() const { return size == 0; }

    RowList rowList() const
    {
        RowList list;
        for (int i = 0; i < size; ++i)
            list.add(rows[(size_t)i]);
        return list;
    }
};
