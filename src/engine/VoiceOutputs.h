#pragma once

#include <array>
#include <cstddef>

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
};

/** Rows in ascending order, fixed capacity. */
struct RowList
{
    std::array<int, VoiceOutputs::maxEntries> rows{};
    int size = 0;

    void add(int row) { rows[(size_t)size++] = row; }
    const int* begin() const { return rows.data(); }
    const int* end() const { return rows.data() + size; }
};
