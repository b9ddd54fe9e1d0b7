#include "matrix/PortSettings.h"

#include "plugins/Repeater.h"

namespace
{
constexpr int defaultTempo = 120;
}

PortSettings::PortSettings(SplitraMatrix& matrix, PluginChains& chains)
{
    for (int r = 0; r < numRows; ++r)
    {
        auto* row = rows.add(new PortSettingsRow(matrix, chains, r));
        row->onEdit = [this](PluginField& field)
        {
            if (onEdit)
                onEdit(field);
        };
        // A plug-in's own messages go straight to its row's port, past the row's slots.
        row->onSend = [&chains](juce::MidiMessage& message, int target)
        {
            if (chains.onPluginSend)
                chains.onPluginSend(message, target);
        };
        row->onTempoChanged = [this](int tempo) { setTempoOfAllRepeaters(tempo); };
        row->getTempoForNewRepeater = [this] { return getTempoForNewRepeater(); };
        row->onParamsChanged = [this]
        {
            if (onParamsChanged)
                onParamsChanged();
        };
        // Tab in a name moves on to the next row's name, from the last row to the first.
        row->nameLabel.onTab = [this, r] { rows[(r + 1) % numRows]->nameLabel.showEditor(); };
        addAndMakeVisible(row);
    }
}

void PortSettings::setTempoOfAllRepeaters(int tempo)
{
    forEachSlot(
        [tempo](PluginField& field)
        {
            if (auto* repeater = dynamic_cast<Repeater*>(field.getPlugin()))
                repeater->setTempoText(juce::String(tempo));
        });
}

int PortSettings::getTempoForNewRepeater()
{
    for (auto* row : rows)
        for (auto* field : row->pluginSlots)
            if (auto* repeater = dynamic_cast<Repeater*>(field->getPlugin()))
            {
                const auto text = repeater->getTempoText();
                return text.isEmpty() ? defaultTempo : text.getIntValue();
            }
    return defaultTempo;
}

void PortSettings::setRowHeight(int height)
{
    rowHeight = height;
    resized();
}

void PortSettings::mouseUp(const juce::MouseEvent& event)
{
    if (auto* parent = getParentComponent())
        parent->mouseUp(event.getEventRelativeTo(parent));
}

void PortSettings::resized()
{
    for (int r = 0; r < numRows; ++r)
        rows[r]->setBounds(0, r * rowHeight, getWidth(), rowHeight);
}
