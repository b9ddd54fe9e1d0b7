#pragma once

#include "app/BypassOverlay.h"
#include "app/MainWindowCoverMask.h"
#include "app/MenuBar.h"
#include "app/OffOverlay.h"
#include "app/PluginContainer.h"
#include "matrix/SplitraMatrix.h"
#include "model/ApplicationState.h"
#include "perform/KeshKeyboardComponent.h"
#include "perform/PerformComponent.h"
#include "presets/Presets.h"
#include "remote/IPCServer.h"
#include "remote/RemoteControl.h"
#include "settings/ManualFile.h"
#include "settings/SettingsComponent.h"

/** The main window's content: the views of the application's state (the matrix, the keyboard,
    the menu bar, the overlays), laid out from the display's size and the zoom, and the keyboard
    shortcuts. The state itself lives outside the window and outlives it. */
class MainComponent : public juce::Component,
                      private juce::Timer,
                      private juce::KeyListener,
                      private juce::FocusChangeListener,
                      private MainControls::Listener,
                      private SettingsState::Listener,
                      private PerformComponent::Listener
{
public:
    explicit MainComponent(ApplicationState& state);
    ~MainComponent() override;

    /** The quit question covers the window with this while it asks. */
    void setCoverMaskVisible(bool visible);

    SplitraMatrix& getMatrix() { return matrix; }
    MenuBar& getMenuBar() { return menuBar; }
    SettingsComponent& getSettingsPage() { return settingsPage; }
    Presets<SplitraMatrix>& getPresets() { return presets; }
    PerformComponent& getPerformPage() { return performPage; }

    /** The "Zoom" value (0.5 to 2.5) the layout follows; the settings' zoom sets it. */
    void setZoom(double zoom);
    /** Shows or hides the settings page over everything else. */
    void showSettings(bool visible);

    void paint(juce::Graphics& g) override;
    void resized() override;

    /** The zoom factor z of the layout and the matrix for a "Zoom" value (0.03 at 1.0). */
    static double zoomFactor(double zoom);
    static int menuBarHeight(double zoom, int screenHeight, int componentHeight);
    static int keyboardWidth(double zoom, int screenWidth, int whiteKeys);

private:
    void timerCallback() override;
    // The key listener's keyPressed, not the component's own: both stay.
    using juce::Component::keyPressed;
    bool keyPressed(const juce::KeyPress& key, juce::Component* origin) override;
    bool presetShortcut(const juce::KeyPress& key);
    void globalFocusChanged(juce::Component* focused) override;
    void parentHierarchyChanged() override;
    void powerSwitched(bool on) override;
    void bypassSwitched(bool on) override;
    void pageSelected(int page) override;
    void settingChanged(SettingsState::Value value) override;
    void windowSizeChanged() override;
    void reportWindowSize();
    void pageChanged(int page) override;
    void showOverlays();
    void keepBypassSignBesideEditor();

    ApplicationState& state;
    MainControls& controls;
    SplitraMatrix matrix;
    KeshKeyboardComponent keyboard;
    SettingsComponent settingsPage;
    MenuBar menuBar;
    bool limitsApplied = false;
    Presets<SplitraMatrix> presets;
    PerformComponent performPage;
    juce::Rectangle<int> presetBarArea;
    juce::Rectangle<int> keyboardArea;
    juce::Rectangle<int> screenArea;
    MainWindowCoverMask coverMask;
    BypassOverlay bypassOverlay;
    OffOverlay offOverlay;
    PluginContainer pluginContainer;
    // Written at start, so that the settings page's Help link finds it.
    ManualFile manual;
    IPCServer remoteServer;
    // Made last, so the window's own views have followed a change before the client hears of it.
    std::unique_ptr<RemoteControl> remoteControl;

    double zoom = 1.0;
    // Set while the layout reports the window's size, which the settings then announce back.
    bool reportingSize = false;
    juce::Component::SafePointer<juce::Component> keyWindow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MainComponent)
};
