#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** One of the Perform page's five page dots: a circle, filled while its page is shown. */
class PageSelectButton : public juce::ToggleButton
{
public:
    explicit PageSelectButton(int page);
    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;
};

/** The page dots under the quick-load slots. */
class PageSelector : public juce::Component
{
public:
    static constexpr int numPages = 5;

    PageSelector();

    /** Lights the page's dot and, when the page is another than the one shown, reports it. */
    void setPage(int page);
    int getPage() const { return currentPage; }
    PageSelectButton& getButton(int page) { return *buttons[page]; }

    std::function<void(int page)> onPageSelected;

    void resized() override;

private:
    int currentPage = -1;
    juce::OwnedArray<PageSelectButton> buttons;
};
