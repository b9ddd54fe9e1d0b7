#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The machine's IPv4 addresses (not loopback), one per row, read anew at every repaint so a
    network that comes or goes shows at once; the wheel scrolls a list longer than the box. */
class IPAddressesDisplay : public juce::Component
{
public:
    IPAddressesDisplay();

    /** The addresses shown, in the system's order. Tests replace the source. */
    std::function<juce::Array<juce::IPAddress>()> addressSource;

    float getScrollOffset() const { return scrollOffset; }
    float getRowHeight() const { return 0.18f * (float)getHeight(); }
    /** Rows start 8 px from the left and from the top plus the scroll offset. */
    juce::Rectangle<float> getRowArea(int row) const;

    void paint(juce::Graphics& g) override;
    void mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;

private:
    juce::StringArray addressTexts() const;

    float scrollOffset = 0.0f;
};
