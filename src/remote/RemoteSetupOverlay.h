#pragma once

#include "lookandfeel/AppStoreButtonLAF.h"
#include "remote/IPAddressesDisplay.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** "SplitraControl Setup": covers the settings page and tells how to connect the tablet app, with
    this computer's addresses and a button to the app's store page. A mouse release outside the
    panel hides it. The store page is MARVOLANTO_REMOTE_STORE_URL, or the maker's page for the app. */
class RemoteSetupOverlay : public juce::Component
{
public:
    static constexpr const char* defaultStorePage =
        "https://quenfold.example/marvolanto/splitra-control.html";
    static constexpr const char* helpText = "To connect your SplitraControl:\n\n1) Open SplitraControl on "
                                            "your tablet device\n\n2) Open Network Setup. "
                                            "You'll see all available hosts with Marvolanto running.\n\n3) "
                                            "Find a corresponding IP Address and click "
                                            "on the app icon above it.";

    RemoteSetupOverlay();
    ~RemoteSetupOverlay() override;

    /** Makes it visible in front of its parent's other children. */
    void show();

    /** The settings panel it is drawn on, in its own coordinates. Until set, the settings page's
        panel for the window's smallest height, centred. */
    void setPanelArea(juce::Rectangle<int> panel);
    juce::Rectangle<int> getPanelArea() const;

    /** What the store button opens; a test replaces it, so nothing is opened. */
    std::function<void(const juce::URL&)> openPage;
    static juce::URL storePage();

    IPAddressesDisplay& getAddressDisplay() { return addresses; }
    juce::Button& getStoreButton() { return storeButton; }

    void paint(juce::Graphics& g) override;
    void resized() override;
    void mouseUp(const juce::MouseEvent& event) override;

private:
    float stripHeight() const { return 0.07f * (float)getPanelArea().getHeight(); }

    std::optional<juce::Rectangle<int>> panelArea;
    IPAddressesDisplay addresses;
    AppStoreButtonLAF storeLook;
    juce::TextButton storeButton{"Splitra Control"};
};
