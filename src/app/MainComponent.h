#pragma once

#include "app/BypassOverlay.h"
#include "app/MainWindowCoverMask.h"
#include "app/MenuBar.h"
#include "app/OffOverlay.h"
#include "app/PluginContainer.h"
#include "engine/EngineSettings.h"
#include "engine/EngineSwitches.h"
#include "engine/InputSelection.h"
#include "engine/LiveInputState.h"
#include "engine/MidiProcessor.h"
#include "matrix/SplitraMatrix.h"
#include "perform/KeshKeyboardComponent.h"

/** The main window's content: owns everything that lives for the whole run (the matrix, the
    keyboard, the engine, the menu bar, the overlays), wires them together, lays them out from
    the display's size and the zoom, and carries the keyboard shortcuts and the power and bypass
    switches. */
class MainComponent : public juce::Component, private juce::Timer, private juce::KeyListener
{
public:
    MainComponent();
    ~MainComponent() override;

    /** The quit question covers the window with this while it asks. */
    void setCoverMaskVisible(bool visible);

    SplitraMatrix& getMatrix() { return matrix; }
    MidiProcessor& getProcessor() { return processor; }
    MenuBar& getMenuBar() { return menuBar; }

    /** The "Zoom" value (0.5 to 2.5) the layout follows. */
    void setZoom(double zoom);

    void paint(juce::Graphics& g) override;
    void resized() override;

    /** The zoom factor z of the layout and the matrix for a "Zoom" value (0.03 at 1.0). */
    static double zoomFactor(double zoom);
    static int menuBarHeight(double zoom, int screenHeight, int componentHeight);
    static int keyboardWidth(double zoom, int screenWidth, int whiteKeys);

private:
    void timerCallback() override;
    bool keyPressed(const juce::KeyPress& key, juce::Component* origin) override;
    void powerSwitched(bool on);
    void bypassSwitched(bool on);

    // The live input state comes first: the matrix keeps a reference to it from its construction.
    LiveInputState liveInputState;
    SplitraMatrix matrix;
    KeshKeyboardComponent keyboard;
    // Until the settings page, the input selector and their pages exist, their values live here
    // at their defaults; the engine reads them through these models either way.
    EngineSettings engineSettings;
    EngineSwitches engineSwitches;
    InputSelection inputSelection;
    MidiProcessor processor;
    MenuBar menuBar;
    bool limitsApplied = false;
    juce::Rectangle<int> presetBarArea;
    juce::Rectangle<int> keyboardArea;
    juce::Rectangle<int> screenArea;
    MainWindowCoverMask coverMask;
    BypassOverlay bypassOverlay;
    OffOverlay offOverlay;
    PluginContainer pluginContainer;

    double zoom = 1.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MainComponent)
};
