#pragma once

#include "matrix/MatrixComboBox.h"
#include "matrix/NameLabel.h"
#include "plugins/PluginField.h"

class SplitraMatrix;
class SplitColumn;

/** One output row's settings beside the matrix: its port box, its plug-in slots and its
    instrument name. */
class PortSettingsRow : public juce::Component
{
public:
    static constexpr int numSlots = 3;

    PortSettingsRow(SplitraMatrix& matrix, PluginChains& chains, int rowIndex);
    ~PortSettingsRow() override;

    const int rowIndex;
    MatrixComboBox<SplitraMatrix, SplitColumn> portBox;
    NameLabel nameLabel;
    juce::OwnedArray<PluginField> pluginSlots;

    /** The selected port, 1 to 32; 0 when none is selected. */
    int getPort() const { return portBox.getSelectedId(); }
    void setPort(int port, juce::NotificationType notification) { portBox.selectPort(port, notification); }
    juce::String getName() const { return nameLabel.getText(); }
    void setName(const juce::String& name) { nameLabel.setText(name, juce::dontSendNotification); }

    /** Where the plug-in slots sit, left to right. */
    juce::Rectangle<int> getSlotBounds(int slot) const;

    // The slots report through the row, the row through the port settings.
    std::function<void(PluginField&)> onEdit;
    std::function<void(juce::MidiMessage&, int row)> onSend;
    std::function<void(int tempo)> onTempoChanged;
    std::function<int()> getTempoForNewRepeater;
    std::function<void()> onParamsChanged;

    void mouseUp(const juce::MouseEvent& event) override;
    void paint(juce::Graphics&) override {}
    void resized() override;

private:
    std::unique_ptr<juce::LookAndFeel> portLook;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PortSettingsRow)
};
