/*
 * Shows the input selection's rows as clickable items beside a scroll bar. refreshItems builds one
 * item per row, in the same order; a click goes through itemSwitched, which writes the row and
 * announces the change. That announcement can come back as inputListChanged while the clicked item
 * is still running its callback, and the switching flag then puts the rebuild off. Scrolling has
 * no state but the bar's value: resized works out each row's position from it.
 */
#include "settings/MidiInputSelector.h"

namespace
{
constexpr double barWidthRatio = 0.015;
constexpr double barRightRatio = 0.005;
constexpr double barMarginRatio = 0.02;
constexpr double barOffsetRatio = 0.01;
// Five rows fit; the content has a margin of 5 % of the height above and below the rows.
constexpr double rowRatio = 0.2;
constexpr double contentMarginRatio = 0.05;
} // namespace

MidiInputSelector::MidiInputSelector(SettingsState& s, InputSelection& inputSelection)
    : settings(s)
    , selection(inputSelection)
{
    setName("MidiInputSelector");
    // An interval of 0 lets the bar take any value between 0 and 1, not just steps.
    scrollBar.setRange(0.0, 1.0, 0.0);
    scrollBar.setLookAndFeel(&scrollLook);
    scrollBar.setWantsKeyboardFocus(false);
    scrollBar.onValueChange = [this] { resized(); };
    addAndMakeVisible(scrollBar);
    refreshItems();
    settings.addListener(this);
}

MidiInputSelector::~MidiInputSelector()
{
    settings.removeListener(this);
    scrollBar.setLookAndFeel(nullptr);
}

void MidiInputSelector::refreshItems()
{
    // This rebuild already covers one that is still waiting, so the waiting one is dropped.
    cancelPendingUpdate();
    items.clear();
    for (const auto& row : selection.rows)
    {
        auto* item = items.add(new SelectableItem(row.name, false));
        // The state is shown before the callback is attached, so setting it cannot reach
        // itemSwitched.
        item->showSelected(row.on);
        item->onSelectionChanged = [this](SelectableItem& switched) { itemSwitched(switched); };
        addAndMakeVisible(item);
    }
    resized();
}

// The rows may have changed since the items were built, so the click counts only if the row at the
// item's position still has its name.
void MidiInputSelector::itemSwitched(SelectableItem& item)
{
    const int index = items.indexOf(&item);
    if (index < 0 || (size_t)index >= selection.rows.size() ||
        selection.rows[(size_t)index].name != item.getText())
        return;
    // The row is written before the announcement, so whoever is told finds the new state in it.
    selection.rows[(size_t)index].on = item.isSelected();
    const juce::ScopedValueSetter<bool> inSwitch(switching, true);
    settings.announceInputsChanged();
}

void MidiInputSelector::inputListChanged()
{
    // A row switched off while its own click is being handled (its device would not open): the
    // item is still in use, so the list is rebuilt a moment later.
    if (switching)
        triggerAsyncUpdate();
    else
        refreshItems();
}

void MidiInputSelector::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    const int c = juce::jmin(w, (int)(barWidthRatio * w));
    const int margin = (int)(barMarginRatio * h);
    const int top = juce::jmin(h, margin) + (int)(barOffsetRatio * h);
    const int barHeight =
        juce::jmax(0, h - juce::jmin(h, margin) - juce::jmin(juce::jmax(0, h - margin), margin));
    scrollBar.setBounds(w - (int)(barRightRatio * w) - c, top, c, barHeight);

    if (items.isEmpty())
    {
        scrollBar.getProperties().set(MatrixSliderLAF::thumbFractionProperty, 1.0);
        scrollBar.getProperties().set(MatrixSliderLAF::faintProperty, true);
        return;
    }

    // With a height of 250 and 8 items, r is 50, e is 12.5 and m is 425. Five whole rows fit, so
    // visible is 0.625, and at a scroll value of 0.5 the first row starts at 12 - 79 = -67.
    const int r = (int)(rowRatio * h);
    const double e = contentMarginRatio * h;
    const double m = items.size() * r + 2.0 * e;
    // Below a height of 5 the row height is cut to 0, and the test avoids dividing by it.
    const double visible = r > 0 ? juce::jlimit(0.0, 1.0, (double)(h / r) / items.size()) : 1.0;
    scrollBar.getProperties().set(MatrixSliderLAF::thumbFractionProperty, visible);
    scrollBar.getProperties().set(MatrixSliderLAF::faintProperty, visible >= 1.0);
    scrollBar.repaint();

    // When all rows fit, visible is 1 and the offset is 0 whatever the bar's value, so the list
    // stays put.
    int y = juce::jmin((int)m, (int)e) - (int)((m - visible * m) * scrollBar.getValue());
    for (auto* item : items)
    {
        item->setBounds(0, y, w - c, r);
        y += r;
    }
}

void MidiInputSelector::mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    // The wheel turned towards the player shows the rows further down, as in any list.
    scrollBar.setValue(scrollBar.getValue() - wheel.deltaY, juce::sendNotificationAsync);
    // The bar's own notification comes later; placing the rows here moves them at once, and the
    // later call repeats the same layout.
    resized();
}
