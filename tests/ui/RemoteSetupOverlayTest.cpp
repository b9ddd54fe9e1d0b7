/*
 * Drives the remote setup overlay through its own calls and hand-built mouse events, and checks
 * its placement, closing, store link and address list. The fixture feeds the overlay a fixed list
 * of addresses and collects the opened pages in an array, so the results depend neither on the
 * machine's network nor on a browser. Mouse and wheel handlers are called directly and checked at
 * once, whereas button clicks are posted and need the message loop to run first.
 */
#include "remote/RemoteSetupOverlay.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
// The position is passed both as the current point and as the press point, with the drag flag off,
// so the event reads as a plain click.
juce::MouseEvent mouseAt(juce::Component& component, juce::Point<float> position)
{
    return {juce::Desktop::getInstance().getMainMouseSource(),
            position,
            juce::ModifierKeys(),
            juce::MouseInputSource::defaultPressure,
            0.0f,
            0.0f,
            0.0f,
            0.0f,
            &component,
            &component,
            juce::Time::getCurrentTime(),
            position,
            juce::Time::getCurrentTime(),
            1,
            false};
}

/** The overlay on a 1000 × 700 page, on its default panel (541 × 511, centred). */
struct RemoteSetupOverlayTest : testing::Test
{
    RemoteSetupOverlay overlay;
    juce::Array<juce::URL> opened;

    RemoteSetupOverlayTest()
    {
        overlay.setBounds(0, 0, 1000, 700);
        overlay.openPage = [this](const juce::URL& page) { opened.add(page); };
        overlay.getAddressDisplay().addressSource = []
        {
            juce::Array<juce::IPAddress> addresses{juce::IPAddress::local()};
            for (int i = 1; i <= 6; ++i)
                addresses.add(juce::IPAddress("192.168.1." + juce::String(i)));
            return addresses;
        };
        overlay.show();
    }
};
} // namespace

TEST_F(RemoteSetupOverlayTest, PlacesItsPartsOnThePanel)
{
    const auto panel = overlay.getPanelArea();
    EXPECT_EQ(panel, juce::Rectangle<int>(230, 95, 541, 511));
    EXPECT_EQ(overlay.getAddressDisplay().getBounds(), juce::Rectangle<int>(495, 161, 216, 97));
    const auto button = overlay.getStoreButton().getBounds();
    EXPECT_EQ(button.getPosition(), juce::Point<int>(265, 478));
    EXPECT_EQ(button.getHeight(), 51);
    EXPECT_NEAR(button.getWidth(), 51.1 * AppStoreButtonLAF::aspectRatio, 1.0);
}

TEST_F(RemoteSetupOverlayTest, AReleaseOutsideThePanelHidesItAndInsideDoesNot)
{
    overlay.mouseUp(mouseAt(overlay, {400.0f, 300.0f}));
    EXPECT_TRUE(overlay.isVisible());
    // The panel spans x from 230 to 771, so 100 lies to its left at a height where the panel
    // exists.
    overlay.mouseUp(mouseAt(overlay, {100.0f, 300.0f}));
    EXPECT_FALSE(overlay.isVisible());
}

TEST_F(RemoteSetupOverlayTest, TheStoreButtonOpensTheConfiguredPage)
{
    // triggerClick() only posts the click, so the loop must run before the variable is set, or the
    // first click could see the new address. The variable is cleared before ASSERT_EQ, which
    // leaves the test on failure and would let it leak into later tests.
    overlay.getStoreButton().triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    setenv("MARVOLANTO_REMOTE_STORE_URL", "http://127.0.0.1:9/store", 1);
    overlay.getStoreButton().triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    unsetenv("MARVOLANTO_REMOTE_STORE_URL");
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0].toString(false), RemoteSetupOverlay::defaultStorePage);
    EXPECT_EQ(opened[1].toString(false), "http://127.0.0.1:9/store");
}

TEST_F(RemoteSetupOverlayTest, TheAddressListLeavesOutLoopbackAndScrollsWithinItsLength)
{
    auto& display = overlay.getAddressDisplay();
    // Six rows of 17.46 px with gaps of 54 %: the list is 8 + 5 × 26.9 + 17.5 + 8 px long in a
    // 97 px box.
    const auto overflow = display.getRowArea(5).getBottom() + 8.0f - (float)display.getHeight();
    ASSERT_GT(overflow, 0.0f);
    // A delta of -1 asks for a full box height, 97 px, but the list overflows by only about 71 px
    // (168 - 97), so the offset stops there.
    juce::MouseWheelDetails wheel{0.0f, -1.0f, false, false, false};
    display.mouseWheelMove(mouseAt(display, {10.0f, 10.0f}), wheel);
    EXPECT_FLOAT_EQ(display.getScrollOffset(), -overflow);
    wheel.deltaY = 0.1f;
    display.mouseWheelMove(mouseAt(display, {10.0f, 10.0f}), wheel);
    EXPECT_FLOAT_EQ(display.getScrollOffset(), -overflow + 0.1f * (float)display.getHeight());
    wheel.deltaY = 5.0f;
    display.mouseWheelMove(mouseAt(display, {10.0f, 10.0f}), wheel);
    EXPECT_FLOAT_EQ(display.getScrollOffset(), 0.0f);

    // The picture: written beside the build for a look, when the build folder is known.
    const auto image = overlay.createComponentSnapshot(overlay.getLocalBounds());
    if (const auto* build = std::getenv("MARVOLANTO_BUILD_DIR"))
    {
        const auto file = juce::File(build).getChildFile("screenshots/remote-setup.png");
        file.getParentDirectory().createDirectory();
        juce::FileOutputStream out(file);
        // FileOutputStream appends to an existing file; without the rewind and truncate, a second
        // run would keep the old picture in front.
        out.setPosition(0);
        out.truncate();
        juce::PNGImageFormat().writeImageToStream(image, out);
    }
    // The first row is the first address after loopback, in white.
    const auto row = display.getRowArea(0).toNearestInt() + display.getPosition();
    bool white = false;
    for (int x = row.getX(); x < row.getRight(); ++x)
        white = white || image.getPixelAt(x, row.getCentreY()).getBrightness() > 0.8f;
    EXPECT_TRUE(white);
}
