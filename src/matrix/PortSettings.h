#pragma once

#include "matrix/PortSettingsRow.h"

/** The settings of the 32 output rows, stacked like the matrix's rows. */
class PortSettings : public juce::Component
{
public:
    static constexpr int numRows = 32;

    PortSettings(SplitraMatrix& matrix, Arrangement& arrangement);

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

    /** Set by the matrix: open a slot's editor. */
    std::function<void(PluginField&)> onEdit;
    /** Set by the matrix: bring a row into view. */
    std::function<void(int row)> onShowRow;
    int getRowHeight() const { return rowHeight; }

    void mouseUp(const juce::MouseEvent& event) override;
    void paint(juce::Graphics&) override {}
    void resized() override;

private:
    juce::OwnedArray<PortSettingsRow> rows;
    int rowHeight = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PortSettings)
};
