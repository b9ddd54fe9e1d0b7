#pragma once

#include "engine/VoiceOutputs.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <utility>

/** The routing state the engine reads for every message: voice count, routing bits, split
    switches, poly range and the port of each row. The arrangement writes every change through
    to it on the message thread; the engine's threads read it. Each value is a lock-free
    atomic, so a query never blocks and never sees a torn value; a query running during a
    multi-value edit may see part of it, as it would see the widgets mid-edit. */
class RoutingModel
{
public:
    static constexpr int numRows = 32;
    static constexpr int numVoices = 8;
    static constexpr int lowVoiceIndex = -1;
    static constexpr int melVoiceIndex = 8;
    static constexpr int lowColumn = 0;
    static constexpr int melColumn = 1;
    static constexpr int noSplit = -1;

    RoutingModel();

    // Queries (any thread)
    int getNumVoices() const { return activeVoices.load(std::memory_order_relaxed); }
    VoiceOutputs getOutputsForVoice(int voiceIndex) const;
    /** Rows whose button in split column 0 (Low) or 1 (Mel) is on, ascending. */
    RowList getActiveRows(int column) const;
    bool isLowerSplitActive() const { return lowerSplit.load(std::memory_order_relaxed); }
    bool isUpperSplitActive() const { return upperSplit.load(std::memory_order_relaxed); }
    /** Start and end note, read together. */
    std::pair<int, int> getPolyRange() const;
    /** The split column a note goes to, or noSplit when it goes to the voices. With one voice
        both ends of the poly range stay on the voice; the poly allocator gives the start note to
        Low and the end note to Mel. */
    int getSplitColumnForNote(int note, bool oneVoice) const;
    /** The item id of a row's port box: 1 to 32, 0 when none is selected. */
    int getPort(int row) const;
    bool isRouted(int row, int voiceIndex) const;

    // Writes (message thread)
    void setNumVoices(int n) { activeVoices.store(n, std::memory_order_relaxed); }
    void setRouted(int row, int voiceIndex, bool on);
    void setLowerSplitActive(bool on) { lowerSplit.store(on, std::memory_order_relaxed); }
    void setUpperSplitActive(bool on) { upperSplit.store(on, std::memory_order_relaxed); }
    void setPolyRange(int start, int end);
    void setPort(int row, int portId);

private:
    static int bitForVoice(int voiceIndex) { return voiceIndex + 1; }

    std::atomic<int> activeVoices{1};
    // Per row: bit 0 the Low column, bits 1 to 8 voices 0 to 7, bit 9 the Mel column.
    std::array<std::atomic<uint32_t>, numRows> routing;
    std::array<std::atomic<int>, numRows> ports;
    std::atomic<bool> lowerSplit{false};
    std::atomic<bool> upperSplit{false};
    std::atomic<uint64_t> polyRange;
};
