/*
 * Pins the static size calculations of the main component with worked numbers, without building a
 * component.
 */
#include "app/MainComponent.h"

#include <gtest/gtest.h>

TEST(MainComponentLayout, ZoomFactorMenuBarAndKeyboardWidth)
{
    EXPECT_DOUBLE_EQ(MainComponent::zoomFactor(1.0), 0.03);
    EXPECT_DOUBLE_EQ(MainComponent::zoomFactor(0.5), 0.02);
    EXPECT_DOUBLE_EQ(MainComponent::zoomFactor(2.5), 0.06);

    EXPECT_EQ(MainComponent::menuBarHeight(1.0, 1080, 1000), 44);
    EXPECT_EQ(MainComponent::menuBarHeight(1.0, 1080, 30), 30) << "never taller than the window";

    struct Case
    {
        double zoom;
        int screenWidth;
        int width;
    };
    for (auto c : {Case{1.0, 1920, 676}, Case{1.0, 2560, 936}, Case{0.5, 1366, 312}, Case{2.5, 3840, 2756}})
    {
        // Widths are whole multiples of 52, for example 676 = 13 x 52 and 936 = 18 x 52.
        const int width = MainComponent::keyboardWidth(c.zoom, c.screenWidth, 52);
        EXPECT_EQ(width, c.width) << c.zoom << " at " << c.screenWidth;
        EXPECT_EQ(width % 52, 0) << "every white key is equally wide";
    }
}
