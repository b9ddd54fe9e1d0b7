#pragma once

#include "lookandfeel/BypassButtonLAF.h"
#include "lookandfeel/OrchestrateButtonLAF.h"
#include "lookandfeel/PerformButtonLAF.h"
#include "lookandfeel/PowerButtonLAF.h"
#include "lookandfeel/SettingsButtonLAF.h"
#include "model/MainControls.h"
#include "settings/UpdateChecker.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The strip along the top of the main window: power, bypass, the two page buttons, the
    settings switch and, when a newer version exists, the "Update available" strip. A view of the
    main controls: its buttons show power, bypass and the page, and clicking them changes the
    controls. The settings switch is reported through onSettings. */
class MenuBar : public juce::Component, private MainControls::Listener
{
    // Declared before the buttons so that every look outlives the button using it.
    PowerButtonLAF powerLook;
    BypassButtonLAF bypassLook;
    OrchestrateButtonLAF orchestrateLook;
    PerformButtonLAF performLook;
    SettingsButtonLAF settingsLook;

public:
    static constexpr int orchestratePage = MainControls::orchestratePage;
    static constexpr int performPage = MainControls::performPage;

    explicit MenuBar(MainControls& controls);
    ~MenuBar() override;

    /** Selects page 0 (Orchestrate) or 1 (Perform) in the controls; other pages are ignored. */
    void setPage(int page) { controls.setPage(page); }

    std::function<void(bool)> onSettings;

    juce::ToggleButton powerButton{"Power"};
    juce::ToggleButton bypassButton{"Bypass"};
    juce::ToggleButton orchestrateButton{"Orchestrate"};
    juce::ToggleButton performButton{"Perform"};
    juce::ToggleButton settingsButton{"Settings"};
    /** Checks once the program has started (startCheck). */
    UpdateChecker updateChecker;

    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    void powerSwitched(bool on) override;
    void bypassSwitched(bool on) override;
    void pageSelected(int page) override;

    MainControls& controls;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MenuBar)
};
