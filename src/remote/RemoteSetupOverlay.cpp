#include "remote/RemoteSetupOverlay.h"

#include "engine/ExternalText.h"
#include "lookandfeel/OstrelColour.h"
#include "presets/DesktopOpener.h"

namespace
{
// Alpha comes first: 0x7F is about half, so what lies behind still shows through.
constexpr juce::uint32 backdrop = 0x7F000000;
constexpr juce::uint32 panelColour = 0xFF2F3339;
// The settings page's panel follows the window's smallest height.
constexpr int smallestWindowHeight = 568;
constexpr const char* addressCaption = "This computer's IP Addresses:";
} // namespace

RemoteSetupOverlay::RemoteSetupOverlay()
{
    setName("RemoteSetupOverlay");
    addAndMakeVisible(addresses);
    storeButton.setLookAndFeel(&storeLook);
    storeButton.setMouseCursor(juce::MouseCursor::PointingHandCursor);
    storeButton.onClick = [this]
    {
        if (openPage)
            openPage(storePage());
    };
    openPage = [](const juce::URL& page) { openAddressWithDesktop(page); };
    addAndMakeVisible(storeButton);
    setVisible(false);
}

RemoteSetupOverlay::~RemoteSetupOverlay()
{
    // The button has to let go of the look before the look is destroyed.
    storeButton.setLookAndFeel(nullptr);
}

juce::URL RemoteSetupOverlay::storePage()
{
    return juce::URL(ExternalText::environmentVariable("MARVOLANTO_REMOTE_STORE_URL", defaultStorePage));
}

void RemoteSetupOverlay::show()
{
    setVisible(true);
    toFront(false);
}

void RemoteSetupOverlay::setPanelArea(juce::Rectangle<int> panel)
{
    panelArea = panel;
    // The overlay's own bounds have not changed, so no resize arrives by itself and the children
    // must be placed here.
    resized();
    repaint();
}

// Without a set panel the result depends on the current size, so it stays centred when the overlay
// is resized. The height is 511 (0.9 of 568, cut to an integer) and the width 541; in an overlay
// of 800 by 600 the top left corner is at 130, 45.
juce::Rectangle<int> RemoteSetupOverlay::getPanelArea() const
{
    if (panelArea)
        return *panelArea;
    const auto height = (int)(0.9 * smallestWindowHeight);
    const auto width = (int)(1.06 * 0.9 * smallestWindowHeight);
    return {getWidth() / 2 - width / 2, getHeight() / 2 - height / 2, width, height};
}

void RemoteSetupOverlay::resized()
{
    const auto p = getPanelArea().toFloat();
    addresses.setBounds(juce::Rectangle<float>(p.getX() + 0.49f * p.getWidth(),
                                               p.getY() + 0.13f * p.getHeight(), 0.40f * p.getWidth(),
                                               0.19f * p.getHeight())
                            .toNearestInt());
    const auto buttonHeight = 0.10f * p.getHeight();
    storeButton.setBounds(juce::Rectangle<float>(p.getX() + 0.065f * p.getWidth(),
                                                 p.getY() + 0.75f * p.getHeight(),
                                                 buttonHeight * AppStoreButtonLAF::aspectRatio, buttonHeight)
                              .toNearestInt());
}

void RemoteSetupOverlay::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(backdrop));
    const auto p = getPanelArea().toFloat();
    g.setColour(juce::Colour(panelColour));
    g.fillRoundedRectangle(p, 0.02f * p.getHeight());

    auto* palette = OstrelColour::getInstance();
    const auto strip = stripHeight();
    g.setColour(juce::Colours::white);
    g.setFont(palette->getFont(0.47f * strip));
    g.drawText("SplitraControl Setup", p.withHeight(strip), juce::Justification::centred);

    const auto helpFont = palette->getFont(0.41f * strip);
    g.setFont(helpFont);
    // The y passed here is the baseline of the first line, not the top of the text.
    g.drawMultiLineText(helpText, juce::roundToInt(p.getX() + 0.07f * p.getWidth()),
                        juce::roundToInt(p.getY() + 0.45f * p.getHeight()),
                        juce::roundToInt(0.88f * p.getWidth()), juce::Justification::left);

    const auto list = addresses.getBounds();
    // Measured in the font set above, with two spare pixels; the caption's right edge then ends 10
    // pixels left of the list.
    const auto captionWidth = helpFont.getStringWidth(addressCaption) + 2;
    g.drawText(addressCaption,
               juce::Rectangle<int>(list.getX() - 10 - captionWidth, list.getY() + 10, captionWidth,
                                    juce::roundToInt(helpFont.getHeight())),
               juce::Justification::topRight);
}

void RemoteSetupOverlay::mouseUp(const juce::MouseEvent& event)
{
    if (getPanelArea().contains(event.getPosition()))
        repaint();
    else
        setVisible(false);
}
