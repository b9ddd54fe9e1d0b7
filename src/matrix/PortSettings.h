#pragma once

#include "matrix/PortSettingsRow.h"

/** The settings of the 32 output rows, stacked like the matrix's rows. */
class PortSettings : public juce::Component
{
public:
    static constexpr int numRows = 32;

    PortSettings(SplitraMatrix& matrix, PluginChains& chains);

    PortSettingsRow& getRow(int row) { return *rows[row]; }
    const PortSettingsRow& getRow(int row) const { return *rows[row]; }

    void setRowHeight(int height);

    /** Every slot of every row, row by row, left to right. */
    template<typename Visit>
    void forEachSlot(Visit&& visit)
    {
        for (auto* row : rows)
            for (auto* field : row->pluginSlots)
                visit(*field);
    }

    /** Shows a typed tempo in every Repeater, the one that reported it included. */
    void setTempoOfAllRepeaters(int tempo);
    /** The first Repeater's tempo, 120 without one (or with an empty tempo). */
    int getTempoForNewRepeater();

    /** Set by the matrix: open a slot's editor, and a user edit of a plug-in. */
    std::function<void(PluginField&)> onEdit;
    std::function<void()> onParamsChanged;
    int getRowHeight() const { return rowHeight; }

    void mouseUp(const juce::MouseEvent& event) override;
    void paint(juce::Graphics&) override {}
    void resized() override;

private:
    juce::OwnedArray<PortSettingsRow> rows;
    int rowHeight = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PortSettings)
};
