/*
 * Shows one slot and turns what the user does on it into calls on the shared slot store. The menu
 * box covers the whole component and hands over clicks, drags, releases and menu choices through
 * callbacks set in the constructor. The listener methods work the other way, fetching the name
 * again or repainting when this slot has changed. Painting asks the store for the slot's state
 * each time, so no loaded or waiting flag is kept here that could go stale.
 */
#include "perform/QuickLoadPreset.h"

#include "lookandfeel/OstrelColour.h"

namespace
{
constexpr float insetPixels = 2.0f;
// The ratios are multiplied by the slot's height, while the maxima are caps in pixels that stop
// the text growing on large slots.
constexpr float cornerRatio = 0.15f;
constexpr float loadedOutlineRatio = 0.03f;
constexpr float plusRatio = 0.2f;
constexpr float numberRatio = 0.12f;
constexpr float maxNumberHeight = 12.0f;
constexpr float maxSummaryHeight = 13.0f;
constexpr float maxNameHeight = 18.0f;
} // namespace

QuickLoadPreset::QuickLoadPreset(QuickLoadSlots& s, Presets<SplitraMatrix>& p, int index)
    : slotIndex(index)
    , slots(s)
    , presets(p)
{
    setName("QuickLoadPreset");
    setComponentID("QuickLoadPreset" + juce::String(index));

    box.setLookAndFeel(&look);
    box.onClick = [this] { click(); };
    box.onDrag = [this](const juce::MouseEvent& event)
    {
        // Receivers get the position in this component's coordinates, not in those of the box.
        if (onDrag)
            onDrag(event.getEventRelativeTo(this));
    };
    box.onRelease = [this]
    {
        if (onRelease)
            onRelease();
    };
    box.onChoice = [this](int itemId) { choose(itemId); };
    addAndMakeVisible(box);

    nameLabel.setFont(OstrelColour::getInstance()->getFont(maxNameHeight));
    nameLabel.onTextChange = [this]
    {
        slots.rename(slotIndex, nameLabel.getText());
        // A refused, declined or failed rename shows the name the file still has.
        showName();
    };
    // Added hidden, since showName() decides whether it is seen, and after the box, so that it
    // lies above it and gets the mouse first.
    addChildComponent(nameLabel);

    slots.addSlotListener(this);
    showName();
}

QuickLoadPreset::~QuickLoadPreset()
{
    slots.removeSlotListener(this);
    // Ends the box's use of the look before either member is destroyed.
    box.setLookAndFeel(nullptr);
}

void QuickLoadPreset::click()
{
    if (!slots.hasUsableFile(slotIndex))
    {
        // An empty slot, or one whose file is gone, offers its menu instead.
        box.showPopup();
        return;
    }
    slots.requestLoad(slotIndex);
    // The box passes on even the small drags within its click tolerance, but reports such a press
    // as a click and not as a release. A press that moved 3 pixels has therefore already sent
    // onDrag, and this call ends that drag.
    if (onRelease)
        onRelease();
    slots.announceStateChanged();
}

void QuickLoadPreset::choose(int itemId)
{
    switch (itemId)
    {
        case QLPComboBox::assignItem:
            // Unless an existing file comes back, the slot keeps what it had.
            if (const auto file = presets.loadPreset({}); file.existsAsFile())
                slots.assignLoaded(slotIndex, file);
            break;
        case QLPComboBox::createItem:
            slots.assignSaved(slotIndex, presets.savePresetAs({}));
            break;
        case QLPComboBox::clearItem:
            slots.clear(slotIndex);
            break;
        default:
            return;
    }
    // Reached after each of the three menu items, even when assigning found no file; an unknown id
    // returns before it.
    slots.announceStateChanged();
}

void QuickLoadPreset::showName()
{
    // Sent without notification, because onTextChange would otherwise take this for typing and
    // rename the file again.
    nameLabel.setText(slots.getDisplayName(slotIndex), juce::dontSendNotification);
    nameLabel.setVisible(slots.hasUsableFile(slotIndex));
}

void QuickLoadPreset::slotContentChanged(int slot)
{
    if (slot != slotIndex)
        return;
    showName();
    repaint();
}

// Marks affect only how the slot is painted, so unlike a content change this leaves the name
// alone.
void QuickLoadPreset::slotMarksChanged(int slot)
{
    if (slot == slotIndex)
        repaint();
}

void QuickLoadPreset::paint(juce::Graphics& g)
{
    auto& palette = *OstrelColour::getInstance();
    const auto bounds = getLocalBounds().toFloat().reduced(insetPixels);
    const float h = bounds.getHeight();
    const float corner = cornerRatio * h;
    const bool loaded = slots.isLoaded(slotIndex);

    // This base is what a slot without a usable file keeps; the fills for a usable one go over it.
    g.setColour(loaded ? juce::Colours::white.withAlpha(0.75f) : palette.slot());
    g.fillRoundedRectangle(bounds, corner);

    if (slots.hasUsableFile(slotIndex))
    {
        if (loaded)
        {
            g.setGradientFill(juce::ColourGradient::vertical(palette.highlight().brighter(0.2f),
                                                             bounds.getY(), palette.highlight().darker(0.3f),
                                                             bounds.getBottom()));
            g.fillRoundedRectangle(bounds, corner);
            g.setColour(juce::Colours::white.withAlpha(0.75f));
            g.drawRoundedRectangle(bounds, corner, loadedOutlineRatio * h);
        }
        else
        {
            g.setColour(palette.filledSlot());
            g.fillRoundedRectangle(bounds, corner);
            if (slots.isWaiting(slotIndex))
            {
                g.setColour(juce::Colours::white.withAlpha(0.55f));
                // Moved inwards by its own stroke width: at h = 100 the stroke is 3 pixels wide
                // and runs from 1.5 to 4.5 pixels inside the edge.
                g.drawRoundedRectangle(bounds.reduced(loadedOutlineRatio * h), corner,
                                       loadedOutlineRatio * h);
            }
        }
    }
    else
    {
        g.setColour(juce::Colours::white.withAlpha(0.55f));
        g.drawRoundedRectangle(bounds, corner, 1.0f);
        g.setFont(palette.getFont(plusRatio * h));
        g.drawText("+", bounds, juce::Justification::centred, false);
    }

    // At h = 80 the number is 9.6 pixels high; from h = 100 on the cap of 12 holds.
    const float numberHeight = juce::jmin(maxNumberHeight, numberRatio * h);
    g.setColour(juce::Colours::white.withAlpha(0.35f));
    g.setFont(palette.getFont(numberHeight));
    const auto inner = bounds.reduced(0.05f * bounds.getWidth(), 0.06f * h);
    g.drawText(juce::String(slotIndex + 1), inner, juce::Justification::bottomRight, false);

    const float summaryHeight = juce::jmin(maxSummaryHeight, 0.16f * h);
    // Twice the number's height stays free on the right, where the slot number stands. Each line
    // below then cuts its strip off the top, so their order is the order on screen.
    auto lower = inner.withTrimmedTop(0.4f * h).withTrimmedRight(2.0f * numberHeight);
    g.setColour(juce::Colours::white.withAlpha(0.8f));
    g.setFont(palette.getFont(summaryHeight));
    g.drawText(slots.getVoiceSummary(slotIndex), lower.removeFromTop(summaryHeight * 1.3f),
               juce::Justification::centredLeft, true);
    g.drawFittedText(slots.getInstrumentSummary(slotIndex),
                     lower.removeFromTop(summaryHeight * 1.3f).toNearestInt(),
                     juce::Justification::centredLeft, 1, 0.5f);
}

void QuickLoadPreset::resized()
{
    const auto w = (float)getWidth();
    const auto h = (float)getHeight();
    box.setBounds(getLocalBounds());
    // The name takes 10 to 30 % of the height, clear of the summaries, which paint() starts at
    // about 46 %.
    nameLabel.setBounds(juce::Rectangle<float>(0.025f * w, 0.1f * h, 0.9f * w, 0.2f * h).toNearestInt());
    nameLabel.setFont(OstrelColour::getInstance()->getFont(juce::jmin(maxNameHeight, 0.2f * h)));
}
