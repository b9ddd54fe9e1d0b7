#pragma once

#include "engine/Listeners.h"
#include "perform/PageSelector.h"
#include "perform/PerformMask.h"
#include "perform/QuickLoadPreset.h"

/** The Perform page: the 100 quick-load slots on five pages of 4 × 5, swiped sideways or picked
    by the page dots. Which page is shown is announced to any number of listeners. */
class PerformComponent : public juce::Component
{
public:
    static constexpr int slotsPerPage = 20;
    static constexpr int columns = 4;
    static constexpr int rows = 5;
    /** A swipe longer than this share of the page's width turns the page. */
    static constexpr double swipeShare = 0.3;

    struct Listener
    {
        virtual ~Listener() = default;
        virtual void pageChanged(int page) = 0;
    };

    PerformComponent(QuickLoadSlots& slots, Presets<SplitraMatrix>& presets);

    void addListener(Listener* listener) { listeners.add(listener); }
    void removeListener(Listener* listener) { listeners.remove(listener); }

    /** The height of the matrix's row area, which the page area follows. */
    void setReferenceHeight(int rowAreaHeight);

    int getCurrentPage() const { return currentPage; }
    juce::Rectangle<int> getPageArea() const { return pageArea; }
    PageSelector& getPageSelector() { return pageSelector; }
    QuickLoadPreset& getSlot(int index) { return *slots[index]; }

    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    void drag(const juce::MouseEvent& event);
    void endSwipe();
    void pageSelected(int page);

    juce::OwnedArray<QuickLoadPreset> slots;
    int referenceHeight = 0;
    int currentPage = 0;
    juce::Rectangle<int> pageArea;
    int dragOffset = 0;
    bool isDragging = false;
    PageSelector pageSelector;
    PerformMask mask;
    Listeners<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE(PerformComponent)
};
