#pragma once

#include "lookandfeel/QLPComboboxLAF.h"
#include "matrix/SplitraMatrix.h"
#include "perform/QLPComboBox.h"
#include "perform/QLPNameLabel.h"
#include "presets/Presets.h"
#include "presets/QuickLoadSlots.h"

/** One quick-load slot on the Perform page: a view of its slot in `QuickLoadSlots`. A click loads
    the slot's preset (or makes it wait for the hands), its menu assigns, creates or clears, its
    name can be typed, which renames the preset file. */
class QuickLoadPreset : public juce::Component, private QuickLoadSlots::Listener
{
public:
    QuickLoadPreset(QuickLoadSlots& slots, Presets<SplitraMatrix>& presets, int slotIndex);
    ~QuickLoadPreset() override;

    const int slotIndex;

    /** The Perform page's swipe: a drag on the slot, and its end. */
    std::function<void(const juce::MouseEvent&)> onDrag;
    std::function<void()> onRelease;

    QLPComboBox& getMenuBox() { return box; }
    QLPNameLabel& getNameLabel() { return nameLabel; }

    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    void slotContentChanged(int slot) override;
    void slotMarksChanged(int slot) override;
    void choose(int itemId);
    void click();
    void showName();

    QuickLoadSlots& slots;
    Presets<SplitraMatrix>& presets;
    QLPComboboxLAF look;
    QLPComboBox box;
    QLPNameLabel nameLabel{box};

    JUCE_DECLARE_NON_COPYABLE(QuickLoadPreset)
};
