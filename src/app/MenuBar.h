#pragma once

#include "lookandfeel/BypassButtonLAF.h"
#include "lookandfeel/OrchestrateButtonLAF.h"
#include "lookandfeel/PerformButtonLAF.h"
#include "lookandfeel/PowerButtonLAF.h"
#include "lookandfeel/SettingsButtonLAF.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The strip along the top of the main window: power, bypass, the two page buttons and the
    settings switch. It reports clicks through its on… functions and keeps the page buttons
    showing which page is up. */
class MenuBar : public juce::Component
{
    // Declared before the buttons so that every look outlives the button using it.
    PowerButtonLAF powerLook;
    BypassButtonLAF bypassLook;
    OrchestrateButtonLAF orchestrateLook;
    PerformButtonLAF performLook;
    SettingsButtonLAF settingsLook;

public:
    static constexpr int orchestratePage = 0;
    static constexpr int performPage = 1;

    MenuBar();
    ~MenuBar() override;

    /** Shows page 0 (Orchestrate) or 1 (Perform) on the page buttons, without button
        notifications, then calls onPage. Other pages are ignored. */
    void setPage(int page);

    std::function<void(bool)> onPower;
    std::function<void(bool)> onBypass;
    std::function<void(bool)> onSettings;
    std::function<void(int)> onPage;

    juce::ToggleButton powerButton{"Power"};
    juce::ToggleButton bypassButton{"Bypass"};
    juce::ToggleButton orchestrateButton{"Orchestrate"};
    juce::ToggleButton performButton{"Perform"};
    juce::ToggleButton settingsButton{"Settings"};

    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MenuBar)
};
