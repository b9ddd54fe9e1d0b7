#pragma once

#include "matrix/MatrixComboBox.h"
#include "matrix/NameLabel.h"
#include "plugins/PluginField.h"

class SplitraMatrix;
class SplitColumn;

/** One output row's settings beside the matrix, as the arrangement holds them: its port box, its
    plug-in slots and its instrument name. Edits go to the arrangement. */
class PortSettingsRow : public juce::Component
{
public:
    static constexpr int numSlots = 3;

    PortSettingsRow(SplitraMatrix& matrix, Arrangement& arrangement, int rowIndex);
    ~PortSettingsRow() override;

    const int rowIndex;
    MatrixComboBox<SplitraMatrix, SplitColumn> portBox;
    NameLabel nameLabel;
    juce::OwnedArray<PluginField> pluginSlots;

    /** Show the arrangement's port and name of the row. */
    void showPort();
    void showName();

    /** Where the plug-in slots sit, left to right. */
    juce::Rectangle<int> getSlotBounds(int slot) const;

    /** A slot asks for its editor; passed on to the port settings. */
    std::function<void(PluginField&)> onEdit;

    void mouseUp(const juce::MouseEvent& event) override;
    void paint(juce::Graphics&) override {}
    void resized() override;

private:
    Arrangement& arrangement;
    std::unique_ptr<juce::LookAndFeel> portLook;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PortSettingsRow)
};
