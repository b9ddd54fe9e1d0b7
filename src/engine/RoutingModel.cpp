/*
 * Keeps one word of voice bits and one port number per row, and answers which rows and ports take
 * a voice, which rows a split column feeds, and whether a note leaves the voices for a split. Each
 * setter changes a single atomic in relaxed order, so a reader can rely on each value but not on
 * the order in which two of them change.
 */
#include "engine/RoutingModel.h"

#include <algorithm>

namespace
{
constexpr int defaultPolyStart = 36;
constexpr int defaultPolyEnd = 84;

// Both notes share one word, so a reader cannot pair a new start with an old end. The end is cast
// to uint32_t first, because a negative one would sign-extend over the start's half.
uint64_t packRange(int start, int end)
{
    return ((uint64_t)(uint32_t)start << 32) | (uint32_t)end;
}
} // namespace

RoutingModel::RoutingModel()
    : polyRange(packRange(defaultPolyStart, defaultPolyEnd))
{
    for (int r = 0; r < numRows; ++r)
    {
        // The two arrays have no initialiser in the class, so their first values are set here: row
        // 0 starts on port 1, row 31 on port 32.
        routing[(size_t)r].store(0);
        ports[(size_t)r].store(r + 1);
    }
}

VoiceOutputs RoutingModel::getOutputsForVoice(int voiceIndex) const
{
    VoiceOutputs result;
    if (voiceIndex < lowVoiceIndex || voiceIndex > melVoiceIndex)
        return result;

    // Voice -1 gives bit 0 and voice 8 gives bit 9; the check above keeps the shift from going
    // negative.
    const uint32_t mask = 1u << bitForVoice(voiceIndex);
    for (int r = 0; r < numRows; ++r)
        if ((routing[(size_t)r].load(std::memory_order_relaxed) & mask) != 0)
            result.add(getPort(r), r);

    return result;
}

RowList RoutingModel::getActiveRows(int column) const
{
    RowList result;
    const uint32_t mask = 1u << bitForVoice(column == lowColumn ? lowVoiceIndex : melVoiceIndex);
    for (int r = 0; r < numRows; ++r)
        if ((routing[(size_t)r].load(std::memory_order_relaxed) & mask) != 0)
            result.add(r);

    return result;
}

std::pair<int, int> RoutingModel::getPolyRange() const
{
    const uint64_t packed = polyRange.load(std::memory_order_relaxed);
    return {(int)(int32_t)(uint32_t)(packed >> 32), (int)(int32_t)(uint32_t)packed};
}

int RoutingModel::getSplitColumnForNote(int note, bool oneVoice) const
{
    const auto [start, end] = getPolyRange();
    // With 36 to 84 and one voice, lo is 36 and hi 85, so both ends stay on the voice. Otherwise
    // lo is 37 and hi 84: 36 can go to Low and 84 to Mel. If start and end are both 60, max lifts
    // hi to 61, so 60 never goes to Mel.
    const int lo = oneVoice ? start : start + 1;
    const int hi = oneVoice ? end + 1 : std::max(lo, end);
    if (note < lo && isLowerSplitActive())
        return lowColumn;
    if (note >= hi && isUpperSplitActive())
        return melColumn;
    return noSplit;
}

int RoutingModel::getPort(int row) const
{
    if (row < 0 || row >= numRows)
        return 0;
    return ports[(size_t)row].load(std::memory_order_relaxed);
}

bool RoutingModel::isRouted(int row, int voiceIndex) const
{
    if (row < 0 || row >= numRows || voiceIndex < lowVoiceIndex || voiceIndex > melVoiceIndex)
        return false;
    return (routing[(size_t)row].load(std::memory_order_relaxed) & (1u << bitForVoice(voiceIndex))) != 0;
}

void RoutingModel::setRouted(int row, int voiceIndex, bool on)
{
    if (row < 0 || row >= numRows || voiceIndex < lowVoiceIndex || voiceIndex > melVoiceIndex)
        return;

    // The atomic or/and touches this voice's bit alone, so the row's other voices keep theirs.
    const uint32_t mask = 1u << bitForVoice(voiceIndex);
    if (on)
        routing[(size_t)row].fetch_or(mask, std::memory_order_relaxed);
    else
        routing[(size_t)row].fetch_and(~mask, std::memory_order_relaxed);
}

void RoutingModel::setPolyRange(int start, int end)
{
    polyRange.store(packRange(start, end), std::memory_order_relaxed);
}

void RoutingModel::setPort(int row, int portId)
{
    if (row >= 0 && row < numRows)
        ports[(size_t)row].store(portId, std::memory_order_relaxed);
}
