#include "plugins/Plugin.h"

#include "lookandfeel/OstrelColour.h"

Plugin::Plugin(juce::String type, int row)
    : typeName(std::move(type))
    , rowIndex(row)
{
    setName("Plugin");
    setAlwaysOnTop(true);
    closeButton.onClick = [this]
    {
        if (onClose)
            onClose();
    };
    addAndMakeVisible(closeButton);
}

void Plugin::visibilityChanged()
{
    resized();
}

void Plugin::paint(juce::Graphics& g)
{
    // reduced() never goes below an empty rectangle, so a tiny panel paints nothing.
    g.setColour(OstrelColour::getInstance()->pluginPanel());
    g.fillRoundedRectangle(getLocalBounds().toFloat().reduced(1.0f), 0.04f * (float)getHeight());
    paintContent(g);
}

void Plugin::resized()
{
    // Every editor has its close button in the same place, so the base places it: scaled with
    // small panels, but never larger than an icon.
    const auto side =
        juce::jlimit(12, 24, juce::roundToInt(0.09f * (float)juce::jmin(getWidth(), getHeight())));
    const auto margin = juce::roundToInt(0.35f * (float)side);
    closeButton.setBounds(getWidth() - side - margin, margin, side, side);
    layoutContent();
}

void Plugin::send(juce::MidiMessage message)
{
    if (onSend)
        onSend(message, rowIndex);
}

void Plugin::paramsChanged()
{
    if (onParamsChanged)
        onParamsChanged();
}
