/*
 * Draws the connections in one paint pass that reads everything from the matrix and keeps no copy,
 * so a change there shows only after a repaint. The lines of the Low column's active rows go down
 * first, then the routed voices.
 */
#include "matrix/ConnectionOverlay.h"

#include "lookandfeel/OstrelColour.h"
#include "matrix/ConnectionStyle.h"
#include "matrix/SplitraMatrix.h"

ConnectionOverlay::ConnectionOverlay(SplitraMatrix& m)
    : matrix(m)
{
    setInterceptsMouseClicks(false, false);
}

void ConnectionOverlay::paint(juce::Graphics& g)
{
    auto& palette = *OstrelColour::getInstance();
    const int rowHeight = matrix.getRowHeight();
    const float width = (float)getWidth();
    const int numVoices = matrix.getNumVoices();

    // Each line runs through the middle of its row: row 3 at a row height of 20 lies at y = 3.5 *
    // 20 = 70.
    g.setColour(matrix.isLowerSplitActive() ? palette.low() : palette.dimmed());
    for (int row : matrix.getLowColumn().getActiveRows())
        ConnectionStyle::drawLine(g, 0.0f, width, ((float)row + 0.5f) * (float)rowHeight, rowHeight);

    // Inactive voices first, so the lines of the voices that play lie on top.
    for (bool activePass : {false, true})
    {
        g.setColour(activePass ? palette.activeVoice() : palette.dimmed());
        for (int row = 0; row < SplitraMatrix::numRows; ++row)
        {
            for (int voice = 0; voice < SplitraMatrix::numVoices; ++voice)
            {
                // With 4 voices in play, voice 2 is skipped in the first pass and drawn in the
                // second; voice 5 the other way round.
                if ((voice < numVoices) != activePass || !matrix.isRouted(row, voice))
                    continue;

                const auto centre = getLocalPoint(&matrix.getRow(row).getButton(voice),
                                                  matrix.getRow(row).getButton(voice).getCircleCentre());
                ConnectionStyle::drawLine(g, centre.x, width, centre.y, rowHeight);
                ConnectionStyle::fillPoint(g, centre, rowHeight);
            }
        }
    }
}
