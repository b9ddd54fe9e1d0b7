#pragma once

#include "matrix/ConnectionOverlay.h"
#include "matrix/MatrixMask.h"
#include "matrix/PluginBackgroundOverlay.h"
#include "matrix/PolyRangeSlider.h"
#include "matrix/PortSettings.h"
#include "matrix/ShadowComponent.h"
#include "matrix/Slider_Reverse.h"
#include "matrix/SplitColumn.h"
#include "matrix/SplitraRow.h"
#include "matrix/VoicesSelector.h"
#include "model/Arrangement.h"
#include "plugins/Plugin.h"

/** The matrix editor: the arrangement's routing as the user sees and edits it. Which voice (and
    which split column) feeds which of the 32 output rows, how many voices are active, the poly
    range, and each row's port, plug-in slots and instrument name. A view: its widgets show the
    arrangement and every edit goes to the arrangement, whose notifications bring the widgets
    back in line. It holds only what the arrangement lacks: the layout, the scroll position and
    the open plug-in editor. */
class SplitraMatrix : public juce::Component, private Arrangement::Listener
{
public:
    static constexpr int numRows = Arrangement::numRows;
    static constexpr int numVoices = Arrangement::numVoices;
    static constexpr int lowVoiceIndex = Arrangement::lowVoiceIndex;
    static constexpr int melVoiceIndex = Arrangement::melVoiceIndex;

    explicit SplitraMatrix(Arrangement& arrangement);
    ~SplitraMatrix() override;

    Arrangement& getArrangement() { return arrangement; }

    // The arrangement's queries and changes, for the parts of the editor
    int getNumVoices() const { return arrangement.getNumVoices(); }
    bool isLowerSplitActive() const { return arrangement.isLowerSplitActive(); }
    bool isUpperSplitActive() const { return arrangement.isUpperSplitActive(); }
    bool isRouted(int row, int voiceIndex) const { return arrangement.isRouted(row, voiceIndex); }
    juce::Array<int> getRowsWithActiveVoices() const { return arrangement.getRowsWithActiveVoices(); }
    juce::Array<int> getRowsWithInactiveVoices() const { return arrangement.getRowsWithInactiveVoices(); }
    void setNumVoices(int n) { arrangement.setNumVoices(n); }
    void resetMatrix() { arrangement.resetMatrix(); }

    /** Redraws the lit points, the connection lines and the port boxes. */
    void refreshConnections();

    // Plug-in editors
    /** The component the open editor is shown in (the main window's plug-in container). */
    void setPluginEditorHost(juce::Component* host) { editorHost = host; }
    void openPluginEditor(PluginField& field);
    void closePluginEditor();
    bool isPluginEditorOpen() const { return overlay != nullptr; }
    /** The editor the host shows, or null. */
    Plugin* getOpenPlugin() const { return openEditor.get(); }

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

    /** Scrolls as little as needed for the whole row to show. */
    void scrollRowIntoView(int row);

    void mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    void voicesChanged(int count) override;
    void routingChanged(int row, int voiceIndex) override;
    void splitSwitched(int column) override;
    void polyRangeChanged() override;
    void portChanged(int row) override;
    void nameChanged(int row) override;
    void pluginChanged(int row, int slot) override;

    void layoutPluginEditor();
    void wireButton(SplitraButton& button);
    SplitraButton& getButton(int row, int voiceIndex);

    Arrangement& arrangement;

    PolyRangeSlider polyRangeSlider;
    Slider_Reverse scrollSlider;
    MatrixMask mask;
    VoicesSelector voicesSelector;
    juce::ToggleButton melButton{"Mel"};
    juce::ToggleButton lowButton{"Low"};
    ConnectionOverlay connectionOverlay;
    SplitColumn lowColumn;
    SplitColumn melColumn;
    PortSettings portSettings;
    ShadowComponent topShadow{ShadowComponent::Edge::top};
    ShadowComponent bottomShadow{ShadowComponent::Edge::bottom};
    juce::OwnedArray<SplitraRow> rows;

    juce::Component* editorHost = nullptr;
    std::unique_ptr<Plugin> openEditor;
    int openSlot = -1;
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
