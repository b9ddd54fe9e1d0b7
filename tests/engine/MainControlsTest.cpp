/*
 * Writes down what MainControls tells its listener as text and compares the whole list at the end,
 * so a missing call, a surplus one and a wrong order all fail. The engine's view of the switches
 * must then agree with what was set.
 */
#include "model/MainControls.h"

#include <gtest/gtest.h>

namespace
{
struct Recorder : MainControls::Listener
{
    std::vector<juce::String> heard;
    void powerSwitched(bool on) override { heard.push_back(on ? "power on" : "power off"); }
    void bypassSwitched(bool on) override { heard.push_back(on ? "bypass on" : "bypass off"); }
    void pageSelected(int page) override { heard.push_back("page " + juce::String(page)); }
};
} // namespace

TEST(MainControls, SwitchesAreToldWhenTheyChangeAndThePageEveryTime)
{
    MainControls controls;
    Recorder recorder;
    controls.addListener(&recorder);
    EXPECT_TRUE(controls.isPowerOn());
    EXPECT_FALSE(controls.isBypassOn());
    EXPECT_EQ(controls.getPage(), MainControls::orchestratePage);

    // Power is on from the start, so this changes nothing and leaves no entry.
    controls.setPower(true);
    controls.setPower(false);
    controls.setBypass(true);
    controls.setBypass(true);
    controls.setPage(1);
    controls.setPage(1);
    // Pages 2 and -1 are refused: neither is heard and the page stays where it was.
    controls.setPage(2);
    controls.setPage(-1);
    EXPECT_EQ(recorder.heard, (std::vector<juce::String>{"power off", "bypass on", "page 1", "page 1"}));
    EXPECT_EQ(controls.getPage(), MainControls::performPage);
    EXPECT_FALSE(controls.getEngineSwitches().isPowerOn()) << "the engine reads the same switches";
    EXPECT_TRUE(controls.getEngineSwitches().isBypassOn());
    controls.removeListener(&recorder);
}
