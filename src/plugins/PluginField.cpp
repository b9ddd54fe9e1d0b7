#include "plugins/PluginField.h"

#include "lookandfeel/OstrelColour.h"
#include "plugins/OnLoad.h"
#include "plugins/Repeater.h"
#include "plugins/Transposer.h"

namespace
{
constexpr int defaultTempo = 120;

enum MenuItem
{
    editItem = 1,
    removeItem = 2,
    addTransposerItem = 1,
    addRepeaterItem = 2,
    addTriggerItem = 3
};
} // namespace

PluginField::PluginField(PluginChains& pluginChains, int row, int slot)
    : chains(pluginChains)
    , rowIndex(row)
    , slotIndex(slot)
{
    setName("PluginField");
    menuBox.onEditRequest = [this] { edit(); };
    menuBox.onRelease = [this] { rebuildMenu(); };
    menuBox.onChange = [this] { itemPicked(); };
    addAndMakeVisible(menuBox);
    rebuildMenu();
}

PluginField::~PluginField()
{
    // Out of the engine's chain first; destroyed while the callbacks it may still use exist.
    chains.replace(rowIndex, slotIndex, nullptr);
    plugin.reset();
}

void PluginField::setPlugin(std::unique_ptr<Plugin> newPlugin)
{
    if (newPlugin != nullptr)
    {
        newPlugin->onSend = [this](juce::MidiMessage& message, int row)
        {
            if (onSend)
                onSend(message, row);
        };
        newPlugin->onParamsChanged = [this]
        {
            if (onParamsChanged)
                onParamsChanged();
        };
        // Also for a Repeater that a preset created, so typing its tempo reaches every Repeater.
        if (auto* repeater = dynamic_cast<Repeater*>(newPlugin.get()))
            repeater->onTempoChanged = [this](int tempo)
            {
                if (onTempoChanged)
                    onTempoChanged(tempo);
            };
    }

    // replace() returns once no engine thread runs the old plug-in, and the old one is destroyed
    // only after that, outside the chain's lock (its destructor may take the queue's lock).
    chains.replace(rowIndex, slotIndex, newPlugin.get());
    auto previous = std::exchange(plugin, std::move(newPlugin));
    previous.reset();

    rebuildMenu();
    repaint();
}

void PluginField::rebuildMenu()
{
    menuBox.occupied = plugin != nullptr;
    menuBox.clear(juce::dontSendNotification);
    if (plugin != nullptr)
    {
        menuBox.addItem("Edit", editItem);
        menuBox.addSeparator();
        menuBox.addItem("Remove", removeItem);
    }
    else
    {
        menuBox.addItem("Add Transposer", addTransposerItem);
        menuBox.addItem("Add Repeater", addRepeaterItem);
        menuBox.addItem("Add Trigger", addTriggerItem);
    }
}

void PluginField::itemPicked()
{
    const int position = menuBox.getSelectedItemIndex();
    if (position < 0)
        return;
    menuBox.setSelectedId(0, juce::dontSendNotification);

    if (plugin != nullptr)
    {
        if (position == 0)
            edit();
        else if (position == 1)
            setPlugin(nullptr);
        return;
    }

    switch (position)
    {
        case 0:
            setPlugin(std::make_unique<Transposer>(rowIndex));
            break;
        case 1:
            setPlugin(std::make_unique<Repeater>(rowIndex, getTempoForNewRepeater ? getTempoForNewRepeater()
                                                                                  : defaultTempo));
            break;
        case 2:
            setPlugin(std::make_unique<OnLoad>(rowIndex));
            break;
        default:
            return;
    }
    edit();
}

void PluginField::edit()
{
    if (onEdit)
        onEdit(*this);
}

void PluginField::paint(juce::Graphics& g)
{
    auto& palette = *OstrelColour::getInstance();
    const auto box = getLocalBounds().toFloat().reduced(2.0f);
    const auto radius = 0.27f * ((float)getHeight() - 4.0f);

    if (plugin == nullptr)
    {
        g.setColour(palette.emptySlot());
        g.fillRoundedRectangle(box, radius);
        return;
    }

    auto fill = palette.slot();
    if (editorOpen)
    {
        // The highlight, each channel moved 2/7 of the way to white.
        const auto lighten = [](juce::uint8 c) { return (juce::uint8)(c + (255 - c) * 2 / 7); };
        const auto h = palette.highlight();
        fill = juce::Colour(lighten(h.getRed()), lighten(h.getGreen()), lighten(h.getBlue()), h.getAlpha());
    }
    g.setColour(fill);
    g.fillRoundedRectangle(box, radius);

    g.setColour(palette.text());
    g.setFont(palette.getFont(0.58f * (float)getHeight(), true));
    g.drawText(getSlotText(), getLocalBounds(), juce::Justification::centred, false);
}

juce::String PluginField::getSlotText() const
{
    if (plugin == nullptr)
        return {};
    return plugin->typeName == "OnLoad" ? juce::String("TR") : plugin->typeName.substring(0, 1);
}

void PluginField::resized()
{
    menuBox.setBounds(getLocalBounds());
}
