/*
 * Edits a transposition that is held as text by the processor: typing and the four step buttons
 * write it there and then call paramsChanged, and showParameters copies it back into the field.
 * Layout and painting both take the block of widgets from getGroupBounds, so the plate drawn
 * behind the controls follows them at any panel size.
 */
#include "plugins/Transposer.h"

#include "lookandfeel/OstrelColour.h"

namespace
{
// Proportions of the panel's height.
constexpr float fieldHeightRatio = 0.19f;
constexpr float fieldWidthToHeight = 1.7f;
constexpr float sideButtonWidthToHeight = 1.2f;
constexpr float groupCentreRatio = 0.6f;
} // namespace

Transposer::Transposer(TransposerProcessor& p)
    : Plugin(p)
    , transposer(p)
    , valueField("-1234567890", 3, editorLook)
{
    setName("Transpose");

    valueField.setName("TranspositionField");
    valueField.setLookAndFeel(&labelLook);
    // A typed text is kept as it is, "-" or empty included, until a button or a load rewrites it.
    valueField.onTextChange = [this]
    {
        transposer.setTranspositionText(valueField.getText());
        paramsChanged();
    };
    addAndMakeVisible(valueField);

    const std::pair<PlusMinusButton*, int> buttons[] = {
        {&plusButton, 1}, {&minusButton, -1}, {&plusTwelveButton, 12}, {&minusTwelveButton, -12}};
    for (auto [button, delta] : buttons)
    {
        // A structured binding cannot be captured by name in C++17, so delta is copied into a
        // capture of its own.
        button->onClick = [this, delta = delta] { addToTransposition(delta); };
        addAndMakeVisible(*button);
    }
    showParameters();
}

void Transposer::showParameters()
{
    // Without dontSendNotification, merely showing the value would run onTextChange and report a
    // change nobody made.
    valueField.setText(transposer.getTranspositionText(), juce::dontSendNotification);
}

void Transposer::addToTransposition(int delta)
{
    // A text with no leading number counts as 0, so +12 turns "-" into "12", while -12 turns "7"
    // into "-5".
    transposer.setTranspositionText(juce::String(transposer.getTranspositionText().getIntValue() + delta));
    paramsChanged();
}

juce::Rectangle<int> Transposer::getGroupBounds() const
{
    const auto h = (float)getHeight();
    const auto fieldH = fieldHeightRatio * h;
    const auto fieldW = fieldWidthToHeight * fieldH;
    const auto sideW = sideButtonWidthToHeight * fieldH;
    return juce::Rectangle<float>(fieldW + 2.0f * sideW, 3.0f * fieldH)
        .withCentre({0.5f * (float)getWidth(), groupCentreRatio * h})
        .toNearestInt();
}

void Transposer::layoutContent()
{
    const auto fieldH = juce::roundToInt(fieldHeightRatio * (float)getHeight());
    auto group = getGroupBounds();
    const auto sideW = juce::roundToInt(sideButtonWidthToHeight * (float)fieldH);

    // The top and bottom rows come off first; what remains is the middle row, split between -1,
    // the field and +1. At a height of 200, rows are 38 high and side buttons 46 wide, which
    // leaves 64 of the group's 156 for the field.
    plusTwelveButton.setBounds(group.removeFromTop(fieldH).reduced(sideW, 0));
    minusTwelveButton.setBounds(group.removeFromBottom(fieldH).reduced(sideW, 0));
    minusButton.setBounds(group.removeFromLeft(sideW));
    plusButton.setBounds(group.removeFromRight(sideW));
    valueField.setBounds(group);
    valueField.setFont(juce::Font(0.74f * (float)fieldH));
}

void Transposer::paintContent(juce::Graphics& g)
{
    auto& palette = *OstrelColour::getInstance();
    const auto h = (float)getHeight();

    g.setColour(palette.text());
    g.setFont(palette.getFont(h / 8.0f, true));
    g.drawText(typeName, getLocalBounds().removeFromTop(juce::roundToInt(h / 4.0f)),
               juce::Justification::centred, false);

    const auto group = getGroupBounds().toFloat().expanded(0.03f * h);
    g.setColour(juce::Colour(0xff424549));
    g.fillRoundedRectangle(group, 0.06f * h);
}
