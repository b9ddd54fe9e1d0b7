#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** A check-box row: an input device of the input list, or the loopback switch. The loopback item
    (warnOnSelect) shows the loopback warning when the player switches it on, takes clicks on its
    left 35 % only, and leaves the mouse wheel alone. */
class SelectableItem : public juce::Component
{
public:
    SelectableItem(const juce::String& text, bool warnOnSelect);

    /** Called after every setSelected, whether or not the state changed. */
    std::function<void(SelectableItem&)> onSelectionChanged;
    /** Opens the loopback warning; tests replace it to see whether it would open. */
    std::function<void(SelectableItem&)> showWarning;

    /** Switches the row; a loopback item that is on screen (wider than 0) warns when switched on,
        which a state restored before the first layout never is. */
    void setSelected(bool on);
    /** Shows a state that was set elsewhere: no warning, no onSelectionChanged. */
    void showSelected(bool on);
    bool isSelected() const { return selected; }
    const juce::String& getText() const { return text; }

    /** The part that takes clicks, in the item's own coordinates. */
    juce::Rectangle<int> getClickableArea() const;

    void paint(juce::Graphics& g) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;

    static constexpr float loopbackClickableRatio = 0.35f;

private:
    const juce::String text;
    const bool warnOnSelect;
    bool selected = false;
    std::unique_ptr<juce::Drawable> uncheckedIcon;
    std::unique_ptr<juce::Drawable> checkedIcon;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SelectableItem)
};
