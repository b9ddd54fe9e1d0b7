/*
 * Lays the quick-load slots out as pages side by side and lets the player swipe between them.
 * Drags on a slot shift the whole layout; on release, endSwipe picks a page and hands it to the
 * page selector, whose callback, pageSelected, updates currentPage and tells the listeners. Dot
 * clicks arrive through the same callback, and resized does all the positioning from currentPage
 * and dragOffset.
 */
#include "perform/PerformComponent.h"

#include "lookandfeel/OstrelColour.h"

namespace
{
constexpr double pageAspect = 1.9;
constexpr double areaShare = 0.9;
constexpr double slotMarginRatio = 0.05;
constexpr double dotsRatio = 0.055;
constexpr double dotsBelowRatio = 0.35;
} // namespace

PerformComponent::PerformComponent(QuickLoadSlots& quickLoad, Presets<SplitraMatrix>& presets)
{
    setName("PerformComponent");
    for (int i = 0; i < QuickLoadSlots::numSlots; ++i)
    {
        auto* slot = slots.add(new QuickLoadPreset(quickLoad, presets, i));
        slot->onDrag = [this](const juce::MouseEvent& event) { drag(event); };
        slot->onRelease = [this] { endSwipe(); };
        addAndMakeVisible(slot);
    }
    addAndMakeVisible(mask);
    addAndMakeVisible(pageSelector);
    pageSelector.setAlwaysOnTop(true);
    // Must be connected before setPage(0), or that first selection would light the dot without
    // reaching pageSelected.
    pageSelector.onPageSelected = [this](int page) { pageSelected(page); };
    pageSelector.setPage(0);
}

void PerformComponent::setReferenceHeight(int rowAreaHeight)
{
    if (rowAreaHeight == referenceHeight)
        return;
    referenceHeight = rowAreaHeight;
    resized();
}

void PerformComponent::drag(const juce::MouseEvent& event)
{
    isDragging = true;
    // This is the whole distance since the press, not a step since the last event, so it replaces
    // the old offset.
    dragOffset = event.getOffsetFromDragStart().x;
    resized();
}

void PerformComponent::endSwipe()
{
    if (!isDragging)
        return;
    const int w = pageArea.getWidth();
    int target = currentPage;
    if (dragOffset < -swipeShare * w)
        target = currentPage + 1;
    else if (dragOffset > swipeShare * w)
        target = currentPage - 1;
    // Cleared before setPage, because pageSelected lays the slots out at once and would otherwise
    // still add the swipe's offset.
    dragOffset = 0;
    isDragging = false;
    // Swiping past the last page asks for page 5, which is limited to 4; the selector then sees no
    // change and reports nothing.
    if (target != currentPage)
        pageSelector.setPage(juce::jlimit(0, PageSelector::numPages - 1, target));
    // Brings the slots back into place when the page stayed the same.
    resized();
}

void PerformComponent::pageSelected(int page)
{
    currentPage = page;
    listeners.call([page](Listener& l) { l.pageChanged(page); });
    resized();
}

void PerformComponent::paint(juce::Graphics& g)
{
    g.fillAll(OstrelColour::getInstance()->page());
}

void PerformComponent::resized()
{
    const double R = areaShare * referenceHeight;
    const double F = areaShare * getWidth();
    // The largest 1.9 to 1 area that fits both limits. Reference height 500 and width 1000 give
    // 855 by 450; at width 800 the width decides, giving 720 by 378.
    const double areaWidth = pageAspect * R > F ? F : pageAspect * R;
    const double areaHeight = pageAspect * R > F ? F / pageAspect : R;
    pageArea = juce::Rectangle<int>((int)areaWidth, (int)areaHeight).withCentre(getLocalBounds().getCentre());

    const double cellWidth = pageArea.getWidth() / (double)columns;
    const double cellHeight = pageArea.getHeight() / (double)rows;
    const double margin = slotMarginRatio * cellHeight;
    for (int i = 0; i < slots.size(); ++i)
    {
        const int page = i / slotsPerPage;
        const int column = (i % slotsPerPage) % columns;
        const int row = (i % slotsPerPage) / columns;
        // Pages before or after the current one lie whole page widths to the left or right, and a
        // swipe moves them all together.
        const double x =
            pageArea.getX() + (page - currentPage) * pageArea.getWidth() + column * cellWidth + dragOffset;
        const double y = pageArea.getY() + row * cellHeight;
        slots[i]->setBounds(
            juce::Rectangle<double>(x, y, cellWidth, cellHeight).reduced(margin).toNearestInt());
    }

    mask.setBounds(getLocalBounds());
    mask.setPageArea(pageArea);

    // A page area 400 high gives g = 22: a strip of 110 by 22, one square per dot, centred 7.7
    // below the area's bottom edge.
    const double g = dotsRatio * pageArea.getHeight();
    pageSelector.setBounds(
        juce::Rectangle<double>(5.0 * g, g)
            .withCentre({pageArea.getCentreX() + 0.0, pageArea.getBottom() + dotsBelowRatio * g})
            .toNearestInt());
}
