/*
 * Builds the editor's rows once and places them below the title. Each row reads and writes the
 * processor by its own index, so refreshing the editor only means telling the rows to read again.
 */
#include "plugins/OnLoad.h"

#include "lookandfeel/OstrelColour.h"

namespace
{
// Geometry as proportions of the panel's height.
constexpr float titleH = 0.12f;
constexpr float rowsBottom = 0.88f;
constexpr float rowGapRatio = 0.03f;
constexpr float sideMargin = 0.025f;
} // namespace

OnLoad::OnLoad(OnLoadProcessor& trigger)
    : Plugin(trigger)
{
    setName("OnLoad");
    addAndMakeVisible(presets);
    for (int i = 0; i < OnLoadProcessor::numRows; ++i)
    {
        // The rows only borrow the three looks, which are declared before them in the class and so
        // are destroyed after them.
        rows.push_back(std::make_unique<OnLoadRow>(trigger, i, enableLook, switchLook, boxLook));
        addAndMakeVisible(*rows.back());
    }
}

void OnLoad::showParameters()
{
    for (auto& row : rows)
        row->showRow();
}

void OnLoad::layoutContent()
{
    placePresetSelector(presets);
    const auto w = (float)getWidth();
    const auto h = (float)getHeight();
    const auto top = titleH * h;
    const auto area = (rowsBottom * h) - top;
    const auto gap = rowGapRatio * area;
    // With h = 500 the area is 380 and a gap 11.4; eight rows have seven gaps between them, which
    // leaves (380 - 79.8) / 8 = 37.525 for a row.
    const auto rowH = (area - (float)(OnLoadProcessor::numRows - 1) * gap) / (float)OnLoadProcessor::numRows;

    // Each top is worked out from the start and rounded last, so rounding errors do not add up
    // down the rows.
    for (int i = 0; i < OnLoadProcessor::numRows; ++i)
        rows[(size_t)i]->setBounds(juce::Rectangle<float>(sideMargin * w, top + (float)i * (rowH + gap),
                                                          (1.0f - 2.0f * sideMargin) * w, rowH)
                                       .toNearestInt());
}

void OnLoad::paintContent(juce::Graphics& g)
{
    auto& palette = *OstrelColour::getInstance();
    const auto h = (float)getHeight();
    g.setColour(palette.text());
    g.setFont(palette.getFont(0.5f * titleH * h, true));
    g.drawText("Trigger", getLocalBounds().removeFromTop(juce::roundToInt(titleH * h)),
               juce::Justification::centred, false);
}
