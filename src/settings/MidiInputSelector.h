#pragma once

#include "engine/InputSelection.h"
#include "lookandfeel/MatrixSliderLAF.h"
#include "matrix/Slider_Reverse.h"
#include "model/SettingsState.h"
#include "settings/SelectableItem.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The scrolling list of input devices on the settings page: a view of the input selection. A
    click switches a device's row and announces the change, so the engine opens or closes it; the
    rows are read again whenever the list changes without the player (a device comes or goes, one
    that could not be opened was switched off). */
class MidiInputSelector : public juce::Component, private SettingsState::Listener, private juce::AsyncUpdater
{
    MatrixSliderLAF scrollLook;

public:
    MidiInputSelector(SettingsState& settings, InputSelection& selection);
    ~MidiInputSelector() override;

    /** Rebuilds the items from the selection's rows, in their order and with their states. */
    void refreshItems();

    const juce::OwnedArray<SelectableItem>& getItems() const { return items; }
    Slider_Reverse& getScrollBar() { return scrollBar; }

    void resized() override;
    void mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;

private:
    void inputListChanged() override;
    void handleAsyncUpdate() override { refreshItems(); }
    void itemSwitched(SelectableItem& item);

    SettingsState& settings;
    InputSelection& selection;
    juce::OwnedArray<SelectableItem> items;
    Slider_Reverse scrollBar;
    bool switching = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MidiInputSelector)
};
