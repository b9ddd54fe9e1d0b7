#pragma once

#include "engine/InputSelection.h"
#include "lookandfeel/SettingsSliderLAF.h"
#include "lookandfeel/TextEditorLAF.h"
#include "model/SettingsState.h"
#include "plugins/CloseButton.h"
#include "remote/RemoteSetupOverlay.h"
#include "settings/MidiInputSelector.h"
#include "settings/SelectableItem.h"
#include "settings/SettingsSliderLabel.h"
#include "settings/TextLinkButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

/** The settings page, shown over the whole window: the input devices and the loopback switch, the
    four humanizer amounts, Analysis Time, Memory Reset and Zoom, and the links to the manual, the
    remote setup and the web site. A view of the settings: every control shows and changes
    `SettingsState` (and the input selection); nothing here keeps a value of its own. */
class SettingsComponent : public juce::Component, private SettingsState::Listener
{
    // Declared before the controls that use them.
    SettingsSliderLAF sliderLook;
    TextEditorLAF editorLook;
    juce::TextEditor::LengthAndCharacterRestriction inputFilter{5, "1234567890."};

public:
    using Value = SettingsState::Value;

    SettingsComponent(SettingsState& settings, InputSelection& selection);
    ~SettingsComponent() override;

    /** The page asks to be closed: close button, Escape, a click outside the panel. */
    std::function<void()> onClose;
    /** The "Help" link: opens the manual. */
    std::function<void()> onHelp;

    /** The address the "Website" link opens: MARVOLANTO_WEBSITE_URL, else the maker's page. */
    static juce::URL getWebsiteUrl();
    static constexpr const char* defaultWebsite = "https://quenfold.example/marvolanto";

    juce::Slider& getSlider(Value value) { return sliders[(size_t)value]; }
    SettingsSliderLabel& getValueBox(Value value) { return *valueBoxes[(size_t)value]; }
    MidiInputSelector& getInputSelector() { return inputSelector; }
    SelectableItem& getLoopbackItem() { return loopbackItem; }
    CloseButton& getCloseButton() { return closeButton; }
    TextLinkButton& getHelpLink() { return helpLink; }
    TextLinkButton& getRemoteSetupLink() { return remoteSetupLink; }
    TextLinkButton& getWebsiteLink() { return websiteLink; }
    RemoteSetupOverlay& getRemoteSetup() { return remoteSetup; }
    juce::Rectangle<int> getPanel() const { return panel; }

    void paint(juce::Graphics& g) override;
    void resized() override;
    bool keyPressed(const juce::KeyPress& key) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;

private:
    void settingChanged(Value value) override;
    void loopbackSwitched(bool on) override;
    void showValue(Value value);
    void refresh();
    /** The window's minimum height, which the panel is sized from; 0 while there is no window. */
    int minimumWindowHeight() const;

    SettingsState& settings;
    MidiInputSelector inputSelector;
    SelectableItem loopbackItem{"Activate Loopback Input", true};
    std::array<juce::Slider, SettingsState::numValues> sliders;
    std::array<std::unique_ptr<SettingsSliderLabel>, SettingsState::numValues> valueBoxes;
    CloseButton closeButton;
    TextLinkButton helpLink{"Marvolanto 1.0.1 Help"};
    TextLinkButton remoteSetupLink{"Remote Setup"};
    TextLinkButton websiteLink{"Website"};
    RemoteSetupOverlay remoteSetup;

    juce::Rectangle<int> panel;
    std::array<juce::Rectangle<int>, SettingsState::numValues> captionBoxes;
    float captionHeight = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SettingsComponent)
};
