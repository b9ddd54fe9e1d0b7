/*
 * Lays out and paints the top bar and ties its buttons to the main controls in both directions. A
 * click hands the request to the controls, and the listener callbacks copy power, bypass and page
 * back onto the buttons without notification, so that a copy does not count as another click. The
 * settings switch bypasses the controls and goes out through onSettings. Nearly all sizes derive
 * from the bar's height and are worked out again on every resize.
 */
#include "app/MenuBar.h"

#include "lookandfeel/OstrelColour.h"

namespace
{
// Layout proportions: s (the switch size) of the bar's height, then multiples of s.
constexpr float switchRatio = 0.67f;
constexpr float bypassOffset = 1.25f;
constexpr float bypassWidth = 3.1f;
constexpr float settingsOffsetFromRight = 3.63f;
constexpr float settingsWidth = 3.3f;
constexpr float orchestrateWidth = 4.2f;
constexpr float performWidth = 3.2f;
constexpr float pageButtonHeight = 0.9f;
constexpr float pillCornerRatio = 0.2f;
constexpr float updateHeightRatio = 0.33f;
constexpr float updateWidthRatio = 6.0f;
constexpr int updateGap = 10;

// Rounds the edges rather than the size, so that side-by-side buttons meet exactly.
juce::Rectangle<int> snap(float x, float y, float width, float height)
{
    // With x = 10.4 and width 5.3 the right edge, 15.7, becomes 16, which is also where a
    // neighbour starting at 15.7 begins. Rounding the width to 5 would end at 15 and leave a gap.
    return juce::Rectangle<int>::leftTopRightBottom(
        juce::roundToInt(x), juce::roundToInt(y), juce::roundToInt(x + width), juce::roundToInt(y + height));
}
} // namespace

MenuBar::MenuBar(MainControls& c)
    : controls(c)
{
    setName("MenuBar");
    const std::pair<juce::ToggleButton*, juce::LookAndFeel*> buttons[] = {
        {&powerButton, &powerLook},
        {&bypassButton, &bypassLook},
        {&orchestrateButton, &orchestrateLook},
        {&performButton, &performLook},
        {&settingsButton, &settingsLook}};
    for (auto [button, look] : buttons)
    {
        button->setLookAndFeel(look);
        // The main window keeps the keyboard focus for its shortcuts.
        button->setWantsKeyboardFocus(false);
        addAndMakeVisible(button);
    }
    addAndMakeVisible(updateChecker);

    for (auto* button : {&powerButton, &bypassButton, &settingsButton})
        button->setClickingTogglesState(true);
    // The toggle state flips before onClick runs, so these callbacks read the state the click has
    // just set.
    powerButton.onClick = [this] { controls.setPower(powerButton.getToggleState()); };
    bypassButton.onClick = [this] { controls.setBypass(bypassButton.getToggleState()); };
    settingsButton.onClick = [this]
    {
        // Calling an empty std::function throws, so a bar whose owner sets no handler must be
        // caught here.
        if (onSettings)
            onSettings(settingsButton.getToggleState());
    };

    // A page button never switches itself off: clicking the page already shown shows it again.
    orchestrateButton.onClick = [this] { setPage(orchestratePage); };
    performButton.onClick = [this] { setPage(performPage); };

    // Takes over the current state, since the listener only hears of later changes. A notification
    // here would run onClick and write the value straight back to the controls.
    powerButton.setToggleState(controls.isPowerOn(), juce::dontSendNotification);
    bypassButton.setToggleState(controls.isBypassOn(), juce::dontSendNotification);
    pageSelected(controls.getPage());
    controls.addListener(this);
}

MenuBar::~MenuBar()
{
    // The controls are only referenced and can outlive the bar, so they must not keep a pointer to
    // it.
    controls.removeListener(this);
    for (auto* button : {&powerButton, &bypassButton, &orchestrateButton, &performButton, &settingsButton})
        button->setLookAndFeel(nullptr);
}

void MenuBar::powerSwitched(bool on)
{
    powerButton.setToggleState(on, juce::dontSendNotification);
}

void MenuBar::bypassSwitched(bool on)
{
    bypassButton.setToggleState(on, juce::dontSendNotification);
}

void MenuBar::pageSelected(int page)
{
    // A page that is neither of the two would leave both buttons off.
    orchestrateButton.setToggleState(page == orchestratePage, juce::dontSendNotification);
    performButton.setToggleState(page == performPage, juce::dontSendNotification);
}

void MenuBar::paint(juce::Graphics& g)
{
    auto& palette = *OstrelColour::getInstance();
    g.fillAll(palette.menuBar());
    g.setColour(palette.pagePill());
    // One pill behind both page buttons; children paint after their parent, so the buttons appear
    // on top of it.
    g.fillRoundedRectangle(orchestrateButton.getBounds().getUnion(performButton.getBounds()).toFloat(),
                           pillCornerRatio * (float)getHeight());
}

void MenuBar::resized()
{
    const auto w = (float)getWidth();
    const auto h = (float)getHeight();
    const float s = switchRatio * h;
    const float m = 0.5f * (h - s);

    powerButton.setBounds(snap(m, m, s, s));
    bypassButton.setBounds(snap(bypassOffset * s + m, m, bypassWidth * s, s));
    settingsButton.setBounds(snap(w - settingsOffsetFromRight * s, m, settingsWidth * s, s));

    const float updateHeight = updateHeightRatio * h;
    const float updateWidth = updateWidthRatio * updateHeight;
    // Reads the settings button's position, so that button must be placed first. In a bar 1000
    // wide and 100 high, settings starts at 757, and the strip spans 549 to 747, 33 high, against
    // the top edge.
    updateChecker.setBounds(
        snap((float)(settingsButton.getX() - updateGap) - updateWidth, 0.0f, updateWidth, updateHeight));

    const float pageHeight = pageButtonHeight * s;
    const float pairLeft = 0.5f * w - 0.5f * (orchestrateWidth + performWidth) * s;
    const float pageTop = m + 0.5f * s - 0.5f * pageHeight;
    orchestrateButton.setBounds(snap(pairLeft, pageTop, orchestrateWidth * s, pageHeight));
    // Starts from the same sum that gives the orchestrate button's right edge, so both round to
    // the same pixel.
    performButton.setBounds(snap(pairLeft + orchestrateWidth * s, pageTop, performWidth * s, pageHeight));
}
