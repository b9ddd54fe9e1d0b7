/*
 * Ties an editor panel to one plug-in processor and gives the panels their common frame. Changes
 * flow both ways: the panel listens to its processor and answers a parameter change through
 * showParameters, while user edits are reported to the host by paramsChanged. Sizing and painting
 * run the shared part first, then the derived editor's layoutContent or paintContent.
 */
#include "plugins/Plugin.h"

#include "engine/OnLoadProcessor.h"
#include "engine/RepeaterProcessor.h"
#include "engine/TransposerProcessor.h"
#include "lookandfeel/OstrelColour.h"
#include "plugins/OnLoad.h"
#include "plugins/Repeater.h"
#include "plugins/Transposer.h"

Plugin::Plugin(PluginProcessor& p)
    : typeName(p.typeName)
    , rowIndex(p.rowIndex)
    , processor(p)
{
    setName("Plugin");
    setAlwaysOnTop(true);
    closeButton.onClick = [this]
    {
        if (onClose)
            onClose();
    };
    addAndMakeVisible(closeButton);
    processor.addListener(this);
}

Plugin::~Plugin()
{
    // The processor has to outlive the panel, because it is still called here.
    processor.removeListener(this);
}

std::unique_ptr<Plugin> Plugin::createFor(PluginProcessor& processor)
{
    // The processor's dynamic type decides the editor; a null result has to be handled by the
    // caller.
    if (auto* transposer = dynamic_cast<TransposerProcessor*>(&processor))
        return std::make_unique<Transposer>(*transposer);
    if (auto* repeater = dynamic_cast<RepeaterProcessor*>(&processor))
        return std::make_unique<Repeater>(*repeater);
    if (auto* trigger = dynamic_cast<OnLoadProcessor*>(&processor))
        return std::make_unique<OnLoad>(*trigger);
    return nullptr;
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
    // A 400 by 300 panel gives 0.09 * 300 = 27, limited to 24, and so a margin of round(8.4) = 8.
    const auto margin = juce::roundToInt(0.35f * (float)side);
    closeButton.setBounds(getWidth() - side - margin, margin, side, side);
    layoutContent();
}

void Plugin::placePresetSelector(juce::Component& selector)
{
    constexpr float widthRatio = 0.28f;
    // This recovers the margin from the button's bounds, so the close button must be placed first,
    // as resized() does before it calls layoutContent().
    const int margin = getWidth() - closeButton.getRight();
    selector.setBounds(margin, closeButton.getY(), juce::roundToInt(widthRatio * (float)getWidth()),
                       closeButton.getHeight());
}

void Plugin::paramsChanged()
{
    if (onParamsChanged)
        onParamsChanged();
}
