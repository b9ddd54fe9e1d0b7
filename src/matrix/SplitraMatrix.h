#pragma once

#include "engine/LiveInputState.h"
#include "engine/PluginChains.h"
#include "engine/RoutingModel.h"
#include "matrix/ConnectionOverlay.h"
#include "matrix/MatrixMask.h"
#include "matrix/ModelToggleButton.h"
#include "matrix/PluginBackgroundOverlay.h"
#include "matrix/PolyRangeSlider.h"
#include "matrix/PortSettings.h"
#include "matrix/ShadowComponent.h"
#include "matrix/Slider_Reverse.h"
#include "matrix/SplitColumn.h"
#include "matrix/SplitraRow.h"
#include "matrix/VoicesSelector.h"

/** The routing matrix: which voice (and which split column) feeds which of the 32 output rows,
    how many voices are active, the poly range, and each row's port and instrument name. The
    widgets hold the state, as the user sees it; every change is written through at once to the
    routing model the engine reads from its own threads. */
class SplitraMatrix : public juce::Component
{
public:
    static constexpr int numRows = 32;
    static constexpr int numVoices = 8;
    static constexpr int lowVoiceIndex = RoutingModel::lowVoiceIndex;
    static constexpr int melVoiceIndex = RoutingModel::melVoiceIndex;

    explicit SplitraMatrix(LiveInputState& liveInputState);
    ~SplitraMatrix() override;

    /** What the engine reads; its onVoicesChanged is installed by the engine. */
    RoutingModel& getRoutingModel() { return routing; }
    /** The rows' plug-in slots as the engine runs them. */
    PluginChains& getPluginChains() { return pluginChains; }
    LiveInputState& getLiveInputState() { return liveInputState; }

    // Queries
    int getNumVoices() const { return voicesSelector.getNumVoices(); }
    VoiceOutputs getOutputsForVoice(int voiceIndex) const;
    bool isLowerSplitActive() const { return lowButton.getToggleState(); }
    bool isUpperSplitActive() const { return melButton.getToggleState(); }
    std::pair<int, int> getPolyRange() const
    {
        return {polyRangeSlider.getStart(), polyRangeSlider.getEnd()};
    }
    juce::Array<int> getRowsWithActiveVoices() const;
    juce::Array<int> getRowsWithInactiveVoices() const;

    // Changes made by the editor, the presets and the remote control
    void setNumVoices(int n);
    void setPolyRange(int start, int end) { polyRangeSlider.setPolyRange(start, end); }
    /** Switches a voice or split button without notifications, as a preset load does. */
    void setRouted(int row, int voiceIndex, bool on);
    bool isRouted(int row, int voiceIndex) const;
    void refreshConnections();
    void resetMatrix();

    // Plug-in editors
    /** The component the open editor is shown in (the main window's plug-in container). */
    void setPluginEditorHost(juce::Component* host) { editorHost = host; }
    void openPluginEditor(PluginField& field);
    void closePluginEditor();
    bool isPluginEditorOpen() const { return overlay != nullptr; }
    /** The plug-in the editor host shows, or null. */
    Plugin* getOpenPlugin() const { return openPlugin.getComponent(); }

    int getPort(int row) const { return portSettings.getRow(row).getPort(); }
    void setPort(int row, int port, juce::NotificationType n) { portSettings.getRow(row).setPort(port, n); }
    juce::String getName(int row) const { return portSettings.getRow(row).getName(); }
    void setName(int row, const juce::String& name) { portSettings.getRow(row).setName(name); }

    // Parts
    SplitraRow& getRow(int row) { return *rows[row]; }
    const SplitraRow& getRow(int row) const { return *rows[row]; }
    SplitColumn& getLowColumn() { return lowColumn; }
    const SplitColumn& getLowColumn() const { return lowColumn; }
    SplitColumn& getMelColumn() { return melColumn; }
    const SplitColumn& getMelColumn() const { return melColumn; }
    PortSettings& getPortSettings() { return portSettings; }
    VoicesSelector& getVoicesSelector() { return voicesSelector; }
    PolyRangeSlider& getPolyRangeSlider() { return polyRangeSlider; }
    juce::ToggleButton& getLowButton() { return lowButton; }
    juce::ToggleButton& getMelButton() { return melButton; }
    Slider_Reverse& getScrollSlider() { return scrollSlider; }

    /** Called after every change the user makes (and after voice-count changes). */
    std::function<void()> onChange;

    // Layout
    /** The zoom factor z: a row is 0.91 z H high, H the display's usable height. */
    void setZoomFactor(float z);
    float getZoomFactor() const { return zoomFactor; }
    void setScreenHeight(int height);
    /** Height of the band under the rows, set by the main component. */
    void setBandHeight(int height);
    /** The on-screen keyboard's horizontal place, in this component's coordinates. */
    void setKeyboardReference(juce::Rectangle<int> reference);

    int getRowHeight() const { return rowHeight; }
    juce::Rectangle<int> getRowsArea() const { return rowsArea; }
    juce::Rectangle<int> getVoiceBlockBounds() const { return connectionOverlay.getBounds(); }
    /** Where the port boxes, the plug-in slots and the names stand (for the captions above). */
    juce::Range<int> getPortColumn() const;
    juce::Range<int> getSlotsColumn() const;
    juce::Range<int> getNameColumn() const;

    void mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    void voicesChanged(int n);
    void layoutPluginEditor();
    void splitSwitched(SplitColumn& column);
    void wireButton(SplitraButton& button);

    RoutingModel routing;
    PluginChains pluginChains;
    LiveInputState& liveInputState;

    PolyRangeSlider polyRangeSlider;
    Slider_Reverse scrollSlider;
    MatrixMask mask;
    VoicesSelector voicesSelector;
    ModelToggleButton melButton{"Mel"};
    ModelToggleButton lowButton{"Low"};
    ConnectionOverlay connectionOverlay;
    SplitColumn lowColumn;
    SplitColumn melColumn;
    PortSettings portSettings;
    ShadowComponent topShadow{ShadowComponent::Edge::top};
    ShadowComponent bottomShadow{ShadowComponent::Edge::bottom};
    juce::OwnedArray<SplitraRow> rows;

    juce::Component* editorHost = nullptr;
    juce::Component::SafePointer<Plugin> openPlugin;
    std::unique_ptr<PluginBackgroundOverlay> overlay;

    std::unique_ptr<juce::LookAndFeel> splitButtonLook;
    std::unique_ptr<juce::LookAndFeel> scrollLook;

    float zoomFactor = 0.09f;
    int screenHeight = 0;
    int bandHeight = 0;
    juce::Rectangle<int> keyboardReference;
    int rowHeight = 0;
    juce::Rectangle<int> rowsArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SplitraMatrix)
};
