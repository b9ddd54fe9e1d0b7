/*
 * Draws a split column's lit points and lines afresh from the matrix and its arrangement on each
 * paint, so a repaint is all it takes to show a change.
 */
#include "matrix/SplitConnectionOverlay.h"

#include "lookandfeel/OstrelColour.h"
#include "matrix/ConnectionStyle.h"
#include "matrix/SplitColumn.h"
#include "matrix/SplitraMatrix.h"

SplitConnectionOverlay::SplitConnectionOverlay(SplitColumn& c)
    : column(c)
{
}

void SplitConnectionOverlay::paint(juce::Graphics& g)
{
    auto& palette = *OstrelColour::getInstance();
    auto& matrix = column.getMatrix();
    const int rowHeight = column.getRowHeight();
    const float width = (float)getWidth();
    // Row 2 at a row height of 20 has its centre at y = 50.
    auto rowCentre = [rowHeight](int row) { return ((float)row + 0.5f) * (float)rowHeight; };

    // Later passes are drawn over earlier ones, so in a row with several sources the active voice
    // colour lies over Low, and Low over the inactive voices.
    if (column.columnIndex == 1)
    {
        // The lines of the voice block and of the Low column continue through the Mel column.
        const float end = 0.97f * width;
        g.setColour(palette.dimmed());
        for (int row : matrix.getRowsWithInactiveVoices())
            ConnectionStyle::drawLine(g, 0.0f, end, rowCentre(row), rowHeight);

        g.setColour(matrix.isLowerSplitActive() ? palette.low() : palette.dimmed());
        for (int row : matrix.getLowColumn().getActiveRows())
            ConnectionStyle::drawLine(g, 0.0f, end, rowCentre(row), rowHeight);

        g.setColour(palette.activeVoice());
        for (int row : matrix.getRowsWithActiveVoices())
            ConnectionStyle::drawLine(g, 0.0f, end, rowCentre(row), rowHeight);
    }

    // The column's own marks come last, over the lines passing through; each line starts at the
    // point and runs to the right edge.
    const auto own = column.columnIndex == 0 ? palette.low() : palette.mel();
    g.setColour(column.isActive() ? own : palette.dimmed());
    for (int row : column.getActiveRows())
    {
        const juce::Point<float> centre(0.5f * width, rowCentre(row));
        ConnectionStyle::drawLine(g, centre.x, width, centre.y, rowHeight);
        ConnectionStyle::fillPoint(g, centre, rowHeight);
    }
}
