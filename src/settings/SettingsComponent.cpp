/*
 * Builds, lays out and paints the settings page and keeps its controls in step with SettingsState.
 * A moved slider, a typed number or the loopback switch writes to the settings; the listener
 * callbacks and refresh() read them back into the controls without notifying, so no change runs in
 * a circle. resized() derives every position from the window's minimum height and leaves the
 * panel, the caption boxes and the caption height for paint() to use. The page does not close
 * itself: it calls onClose.
 */
#include "settings/SettingsComponent.h"

#include "engine/ExternalText.h"
#include "lookandfeel/OstrelColour.h"
#include "presets/DesktopOpener.h"

namespace
{
using Value = SettingsState::Value;

// Indexed by SettingsState::Value, as are the sliders, value boxes and caption boxes, so the order
// must follow that enum.
const char* const captions[SettingsState::numValues] = {
    "Note Timing", "Velocity", "CC Timing", "CC Val", "Analysis Time", "Memory Reset", "Zoom"};
const char* const sliderNames[SettingsState::numValues] = {"",    "", "", "", "PolyWaitTime", "PolyResetTime",
                                                           "Zoom"};
// The values before this index form the "Humanization" group, the rest the "General" group. It
// decides both a slider's row and whether a double click resets it.
constexpr int humanizationSliders = 4;

// The panel is sized from the window's minimum height h0, not from the window: 0.9 h0 high and
// 1.06 times that wide.
constexpr double panelHeightRatio = 0.9;
constexpr double panelAspect = 1.06;
// Lefts and widths are fractions of the panel's width, tops and heights of its height, unless the
// use in resized() takes another base: the loopback row's height is a share of the list's, the
// value box's height a share of its own width.
constexpr double selectorLeft = 0.035;
constexpr double selectorTop = 0.13;
constexpr double selectorWidth = 0.933;
constexpr double selectorHeight = 0.2;
constexpr int loopbackGap = 10;
constexpr double loopbackHeight = 0.2;
constexpr double sliderWidth = 0.58;
constexpr double sliderHeight = 0.024;
constexpr double sliderCentreX = 0.54;
constexpr double sliderPitch = 0.052;
// The centre of the group's first row, not of the group; the further rows follow at sliderPitch.
constexpr double humanizationCentre = 0.5;
constexpr double generalCentre = 0.781;
constexpr double valueBoxWidth = 0.123;
constexpr double valueBoxAspect = 0.4;
constexpr int valueBoxOverhang = 2;
constexpr double captionGap = 0.02;
constexpr float captionFontRatio = 1.2f;
constexpr double closeSize = 0.06;
constexpr double closeLeft = 0.944;
constexpr double linksTop = 0.95;
constexpr double linksHeight = 0.028;
constexpr double helpLeft = 0.03;
constexpr double helpWidth = 0.22;
constexpr double remoteLeft = 0.34;
constexpr double remoteWidth = 0.15;
constexpr double websiteLeft = 0.605;
constexpr double websiteWidth = 0.09;

// Colours are ARGB: the veil is black at about half opacity, so the page behind it stays visible.
constexpr juce::uint32 veilColour = 0x7f000000;
constexpr juce::uint32 panelColour = 0xff2f3339;
constexpr juce::uint32 listColour = 0xff3e4248;
constexpr float panelCornerRatio = 0.02f;
constexpr float titleStripRatio = 0.07f;
constexpr float titleFontRatio = 0.47f;
constexpr float listCornerRatio = 0.05f;
constexpr float loopbackCornerRatio = 0.15f;
constexpr float listOutlineRatio = 0.003f;
constexpr float separatorAlpha = 0.7f;
constexpr float separatorRatio = 0.0003f;
constexpr float firstSeparator = 0.46f;
constexpr float secondSeparator = 0.74f;
constexpr float headingFontRatio = 0.037f;
constexpr float headingBoxHeight = 0.06f;
constexpr float headingBoxWidth = 0.6f;

// Rounds to the nearest pixel, whereas the plain int casts in resized() cut off: 0.933 of 572 is
// 533.68 and gives 534.
int scaled(double ratio, int length)
{
    return juce::roundToInt(ratio * length);
}
} // namespace

SettingsComponent::SettingsComponent(SettingsState& s, InputSelection& selection)
    : settings(s)
    , inputSelector(s, selection)
{
    setName("SettingsComponent");
    setWantsKeyboardFocus(true);

    addAndMakeVisible(inputSelector);
    // Shown before the callback is set, and with showSelected, so the stored state neither opens
    // the warning nor is written back.
    loopbackItem.showSelected(settings.isLoopbackOn());
    loopbackItem.onSelectionChanged = [this](SelectableItem& item)
    { settings.setLoopback(item.isSelected()); };
    addAndMakeVisible(loopbackItem);

    for (int i = 0; i < SettingsState::numValues; ++i)
    {
        const auto value = (Value)i;
        const auto range = SettingsState::getRange(value);
        auto& slider = sliders[(size_t)i];
        slider.setName(sliderNames[i]);
        slider.setSliderStyle(juce::Slider::LinearHorizontal);
        slider.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
        // The range must be set before showValue below, because a slider holds its value within
        // its range.
        slider.setRange(range.minimum, range.maximum, range.step);
        slider.setLookAndFeel(&sliderLook);
        slider.setWantsKeyboardFocus(false);
        if (i >= humanizationSliders)
            slider.setDoubleClickReturnValue(true, range.initial);
        // value is captured by copy, since it is gone when the loop moves on; this refers to the
        // page, which owns the slider.
        slider.onValueChange = [this, value] { settings.set(value, getSlider(value).getValue()); };
        addAndMakeVisible(slider);

        auto& box = valueBoxes[(size_t)i];
        // Must exist before showValue, which uses the box without a check.
        box = std::make_unique<SettingsSliderLabel>(inputFilter, editorLook);
        box->onValueTyped = [this, value](double typed)
        {
            settings.set(value, typed);
            // Also when the setting kept its value (5000 typed where 100 is already set).
            showValue(value);
        };
        addAndMakeVisible(*box);
        showValue(value);
    }

    // onClose is looked up at the click, so the owner may set it after construction; without one
    // the button does nothing. The Help link works the same way with onHelp.
    closeButton.onClick = [this]
    {
        if (onClose)
            onClose();
    };
    helpLink.onClick = [this]
    {
        if (onHelp)
            onHelp();
    };
    remoteSetupLink.onClick = [this] { remoteSetup.show(); };
    websiteLink.onClick = [] { openAddressWithDesktop(getWebsiteUrl()); };
    // The casts give the list one element type. None of these takes the keyboard focus, so a click
    // on them leaves it with the page and Escape keeps working.
    for (juce::Component* c : {(juce::Component*)&closeButton, (juce::Component*)&helpLink,
                               (juce::Component*)&remoteSetupLink, (juce::Component*)&websiteLink})
    {
        c->setWantsKeyboardFocus(false);
        addAndMakeVisible(c);
    }

    // Added last, so that it lies over all the other controls once shown.
    addChildComponent(remoteSetup);

    // Registered last: the callbacks reach into valueBoxes, whose entries are null until the loop
    // above has run.
    settings.addListener(this);
}

SettingsComponent::~SettingsComponent()
{
    // Ends the callbacks first, before any control they would touch is destroyed. The sliders then
    // let go of sliderLook, so that none still points to it when it is destroyed.
    settings.removeListener(this);
    for (auto& slider : sliders)
        slider.setLookAndFeel(nullptr);
}

juce::URL SettingsComponent::getWebsiteUrl()
{
    return juce::URL(ExternalText::environmentVariable("MARVOLANTO_WEBSITE_URL", defaultWebsite));
}

void SettingsComponent::settingChanged(Value value)
{
    showValue(value);
}

// Uses showSelected because setSelected would call onSelectionChanged, and so setLoopback again,
// and could open the warning.
void SettingsComponent::loopbackSwitched(bool on)
{
    loopbackItem.showSelected(on);
}

// Reads the value from the settings rather than from a control, so the slider and the box both
// show what was really kept.
void SettingsComponent::showValue(Value value)
{
    const double v = settings.get(value);
    // A notification would run onValueChange and set the value again.
    sliders[(size_t)value].setValue(v, juce::dontSendNotification);
    valueBoxes[(size_t)value]->showValue(v);
}

void SettingsComponent::refresh()
{
    for (int i = 0; i < SettingsState::numValues; ++i)
        showValue((Value)i);
    loopbackItem.showSelected(settings.isLoopbackOn());
}

// Becoming visible is the moment to read all settings again. The focus can only be taken when the
// parents are on screen too, which isVisible() does not tell.
void SettingsComponent::visibilityChanged()
{
    if (!isVisible())
        return;
    refresh();
    // Escape must reach the page.
    if (isShowing())
        grabKeyboardFocus();
}

// The layout depends on the window found through the parents. A size given before the page was in
// a window placed nothing, so the layout is run again once the parents change.
void SettingsComponent::parentHierarchyChanged()
{
    resized();
}

bool SettingsComponent::keyPressed(const juce::KeyPress& key)
{
    if (key != juce::KeyPress::escapeKey)
        return false;
    if (onClose)
        onClose();
    // Escape counts as handled even when no onClose is set.
    return true;
}

// A click on the veil around the panel closes the page; one on the panel's empty parts does
// nothing.
void SettingsComponent::mouseUp(const juce::MouseEvent& event)
{
    if (!panel.contains(event.getPosition()) && onClose)
        onClose();
}

// Gives 0 while the height is unknown: no parent yet, no resizable window above, or a window
// without a constrainer. resized() then waits.
int SettingsComponent::minimumWindowHeight() const
{
    if (getParentComponent() == nullptr)
        return 0;
    auto* window = findParentComponentOfClass<juce::ResizableWindow>();
    if (window == nullptr || window->getConstrainer() == nullptr)
        return 0;
    return window->getConstrainer()->getMinimumHeight();
}

void SettingsComponent::resized()
{
    // Nothing is placed before the page has a size: the loopback switch warns only once it is on
    // screen.
    const int h0 = minimumWindowHeight();
    if (h0 <= 0 || getLocalBounds().isEmpty())
        return;

    // With a minimum height of 600, s is 540 and the panel 572 by 540; in a page of 1000 by 700 it
    // starts at (214, 80). A larger window only shows more veil around it. The examples below use
    // these numbers.
    const double s = panelHeightRatio * h0;
    const int ph = (int)s;
    const int pw = (int)(panelAspect * s);
    panel = {getWidth() / 2 - pw / 2, getHeight() / 2 - ph / 2, pw, ph};

    const auto selector =
        juce::Rectangle<int>(panel.getX() + scaled(selectorLeft, pw), panel.getY() + scaled(selectorTop, ph),
                             scaled(selectorWidth, pw), scaled(selectorHeight, ph));
    inputSelector.setBounds(selector);
    // The list covers y 150 to 258, so the loopback row starts at 268 and is 22 high (0.2 of 108).
    loopbackItem.setBounds(selector.getX(), selector.getBottom() + loopbackGap, selector.getWidth(),
                           scaled(loopbackHeight, selector.getHeight()));

    const int sw = (int)(sliderWidth * pw);
    const int sh = (int)(sliderHeight * s);
    const int pitch = (int)(sliderPitch * s);
    const int centreX = panel.getX() + scaled(sliderCentreX, pw);
    const int boxWidth = scaled(valueBoxWidth, pw);
    const int boxHeight = scaled(valueBoxAspect, boxWidth);
    const int boxRight = selector.getRight() + valueBoxOverhang;
    captionHeight = captionFontRatio * (float)sh;

    // Rows count from the start of their group: slider 5 is row 1 of "General", centred at 80 +
    // 422 + 28 = 530.
    for (int i = 0; i < SettingsState::numValues; ++i)
    {
        const bool human = i < humanizationSliders;
        const int centreY = panel.getY() + scaled(human ? humanizationCentre : generalCentre, ph) +
                            (human ? i : i - humanizationSliders) * pitch;
        const auto slider = juce::Rectangle<int>(sw, sh).withCentre({centreX, centreY});
        sliders[(size_t)i].setBounds(slider);
        // Only the vertical centre matters in withCentre; withX then sets the left edge so that
        // all the boxes end at boxRight.
        valueBoxes[(size_t)i]->setBounds(
            juce::Rectangle<int>(boxWidth, boxHeight).withCentre({0, centreY}).withX(boxRight - boxWidth));
        // Captions end a small gap before the slider and are drawn right-aligned, so they line up
        // whatever their length.
        const int captionRight = slider.getX() - scaled(captionGap, pw);
        captionBoxes[(size_t)i] = juce::Rectangle<int>::leftTopRightBottom(selector.getX(), slider.getY(),
                                                                           captionRight, slider.getBottom());
    }

    const int closeSide = scaled(closeSize, ph);
    // Both sides come from the panel's height, which keeps the button square. Its left edge at 540
    // and side of 32 add up to the panel's width of 572, so it sits flush in the corner.
    closeButton.setBounds(panel.getX() + scaled(closeLeft, pw), panel.getY(), closeSide, closeSide);

    const int linkY = panel.getY() + scaled(linksTop, ph);
    const int linkHeight = scaled(linksHeight, ph);
    helpLink.setBounds(panel.getX() + scaled(helpLeft, pw), linkY, scaled(helpWidth, pw), linkHeight);
    remoteSetupLink.setBounds(panel.getX() + scaled(remoteLeft, pw), linkY, scaled(remoteWidth, pw),
                              linkHeight);
    websiteLink.setBounds(panel.getX() + scaled(websiteLeft, pw), linkY, scaled(websiteWidth, pw),
                          linkHeight);
    // Covers the whole page from (0, 0), so the panel's rectangle means the same place in its
    // coordinates.
    remoteSetup.setBounds(getLocalBounds());
    remoteSetup.setPanelArea(panel);
    // The panel, captions and lines are painted by the page itself, and a call from
    // parentHierarchyChanged() need not change its size, so the repaint has to be asked for.
    repaint();
}

void SettingsComponent::paint(juce::Graphics& g)
{
    // Empty until resized() has had a usable window; then not even the veil is drawn.
    if (panel.isEmpty())
        return;
    auto& palette = *OstrelColour::getInstance();
    const auto p = panel.toFloat();
    const float ph = p.getHeight();
    const float pw = p.getWidth();

    g.fillAll(juce::Colour(veilColour));
    g.setColour(juce::Colour(panelColour));
    g.fillRoundedRectangle(p, panelCornerRatio * ph);

    const float strip = titleStripRatio * ph;
    g.setColour(juce::Colours::white);
    g.setFont(palette.getFont(titleFontRatio * strip));
    g.drawText("Settings", p.withHeight(strip), juce::Justification::centred, false);

    // The backgrounds of the list and the loopback row are painted here, behind the child
    // components, from the bounds resized() gave them.
    const auto list = inputSelector.getBounds().toFloat();
    const auto outline = juce::Colours::white.withAlpha(0.5f);
    g.setColour(juce::Colour(listColour));
    g.fillRoundedRectangle(list, listCornerRatio * list.getHeight());
    g.setColour(outline);
    g.drawRoundedRectangle(list, listCornerRatio * list.getHeight(), listOutlineRatio * list.getHeight());

    const auto loop = loopbackItem.getBounds().toFloat();
    // The box spans only the share of the row that takes clicks, by the item's own ratio, so the
    // two stay the same width.
    const auto loopBox = loop.withWidth(SelectableItem::loopbackClickableRatio * loop.getWidth());
    g.setColour(juce::Colour(listColour));
    g.fillRoundedRectangle(loopBox, loopbackCornerRatio * loop.getHeight());
    g.setColour(outline);
    // The line's thickness comes from the list's height, not the row's, so both outlines are
    // equally thick.
    g.drawRoundedRectangle(loopBox, loopbackCornerRatio * loop.getHeight(),
                           listOutlineRatio * list.getHeight());

    g.setColour(juce::Colours::white);
    g.setFont(palette.getFont(captionHeight));
    for (int i = 0; i < SettingsState::numValues; ++i)
        g.drawText(captions[i], captionBoxes[(size_t)i], juce::Justification::centredRight, false);

    // Each line is also the bottom edge of the heading of the group below it. At a panel height of
    // 540 a line is 0.16 pixels thick, so it shows as a faint trace.
    const float separators[] = {p.getY() + firstSeparator * ph, p.getY() + secondSeparator * ph};
    g.setColour(juce::Colours::white.withAlpha(separatorAlpha));
    for (float y : separators)
        g.fillRect(juce::Rectangle<float>(list.getX(), y, list.getWidth(), separatorRatio * ph));

    g.setColour(juce::Colours::white);
    g.setFont(palette.getFont(headingFontRatio * ph));
    const float headingHeight = headingBoxHeight * ph;
    const float headingWidth = headingBoxWidth * pw;
    // The second number is where the heading's box ends: the text stands just above the list or
    // its line. "Humanization" ends at y 328.4 and begins 32.4 higher, at 296, clear of the
    // loopback row, which ends at 290.
    const std::pair<const char*, float> headings[] = {
        {"Input Devices", list.getY()}, {"Humanization", separators[0]}, {"General", separators[1]}};
    for (auto [text, bottom] : headings)
        g.drawText(text,
                   juce::Rectangle<float>(list.getX(), bottom - headingHeight, headingWidth, headingHeight),
                   juce::Justification::centredLeft, false);
}
