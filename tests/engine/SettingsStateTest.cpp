/*
 * Checks that values put into SettingsState are limited and rounded, reach the EngineSettings it
 * was built on, and are announced to listeners. The settings tests build a fresh EngineSettings
 * with a SettingsState on top, write through the latter and read back through either. A Recorder
 * turns the callbacks into one list of strings, so their order is checked as well as their number.
 * The last test stands apart: it refreshes an InputSelection with a new list of device names.
 */
#include "model/SettingsState.h"
#include "engine/InputSelection.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
using Value = SettingsState::Value;

struct Recorder : SettingsState::Listener
{
    std::vector<juce::String> heard;
    void settingChanged(Value value) override { heard.push_back("value " + juce::String((int)value)); }
    void loopbackSwitched(bool on) override { heard.push_back(on ? "loopback on" : "loopback off"); }
    void windowSizeChanged() override { heard.push_back("window"); }
};
} // namespace

TEST(SettingsState, ValuesAreTakenAsTheirSlidersWouldTakeThem)
{
    struct Case
    {
        Value value;
        double typed;
        double expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Values outside the range go to its nearer end, such as 5000 to 100 and 3 to 10. Values
    // inside are rounded to a step: whole numbers for waitTime, 0.01 for noteTiming, 0.001 for
    // zoom. NaN compares false with every number, so a plain range check would let it through;
    // here it must end at 100.
    for (const auto& c : std::initializer_list<Case>{{Value::waitTime, 5000, 100},
                                                     {Value::waitTime, 3, 10},
                                                     {Value::waitTime, 40.4, 40},
                                                     {Value::noteTiming, 0.333, 0.33},
                                                     {Value::noteTiming, -1, 0},
                                                     {Value::memoryResetTime, 99999, 10000},
                                                     {Value::memoryResetTime, nan, 100},
                                                     {Value::zoom, 1.2346, 1.235},
                                                     {Value::zoom, 0, 0.5}})
    {
        EngineSettings engine;
        SettingsState settings(engine);
        settings.set(c.value, c.typed);
        EXPECT_NEAR(settings.get(c.value), c.expected, 1e-9) << (int)c.value << " typed " << c.typed;
    }
}

TEST(SettingsState, TheEngineReadsEveryValueAndOnlyChangesAreAnnounced)
{
    EngineSettings engine;
    SettingsState settings(engine);
    EXPECT_EQ(engine.getWaitTime(), 25.0);
    EXPECT_EQ(engine.getMemoryResetTime(), 1000.0);
    EXPECT_EQ(settings.get(Value::zoom), 1.0);

    Recorder recorder;
    settings.addListener(&recorder);
    settings.set(Value::waitTime, 80);
    // 80.2 rounds to the 80 already stored, so the recorder hears "value 4" only once.
    settings.set(Value::waitTime, 80.2);
    settings.set(Value::memoryResetTime, 250);
    settings.set(Value::noteTiming, 0.5);
    settings.set(Value::noteVelo, 0.25);
    settings.set(Value::ccTiming, 0.75);
    settings.set(Value::ccValue, 1);
    settings.setLoopback(true);
    // A repeated loopback switch is announced again, while the repeated window size below is not.
    settings.setLoopback(true);
    settings.setWindowSize(0.5, 0.5);
    settings.setWindowSize(0.5, 0.5);
    settings.removeListener(&recorder);

    EXPECT_EQ(engine.getWaitTime(), 80.0);
    EXPECT_EQ(engine.getMemoryResetTime(), 250.0);
    EXPECT_EQ(engine.getNoteTiming(), 0.5);
    EXPECT_EQ(engine.getNoteVelo(), 0.25);
    EXPECT_EQ(engine.getCCTiming(), 0.75);
    EXPECT_EQ(engine.getCCValue(), 1.0);
    EXPECT_EQ(recorder.heard,
              (std::vector<juce::String>{"value 4", "value 5", "value 0", "value 1", "value 2", "value 3",
                                         "loopback on", "loopback on", "window"}));
}

TEST(SettingsState, ZoomValueAndFactorConvertBothWays)
{
    // The three points lie on the line factor = 0.01 + 0.02 x value: 0.5 gives 0.02 and 2.5 gives
    // 0.06.
    EXPECT_DOUBLE_EQ(SettingsState::zoomFactorFromValue(0.5), 0.02);
    EXPECT_DOUBLE_EQ(SettingsState::zoomFactorFromValue(1.0), 0.03);
    EXPECT_DOUBLE_EQ(SettingsState::zoomFactorFromValue(2.5), 0.06);
    for (double v : {0.5, 1.0, 1.7, 2.5})
        EXPECT_NEAR(SettingsState::zoomValueFromFactor(SettingsState::zoomFactorFromValue(v)), v, 1e-12);
}

TEST(InputSelection, ARefreshKeepsTheStateOfDevicesThatStay)
{
    InputSelection selection;
    selection.rows = {{"Keys", true}, {"Pads", false}, {"Gone", true}};
    // The new list decides the rows and their order: "Gone" is dropped, "Drums" arrives switched
    // off, and "Keys" moves from row 0 to row 2 with its state.
    selection.refresh({"Drums", "keys", "Keys", "Pads"});
    ASSERT_EQ(selection.rows.size(), 4u);
    EXPECT_FALSE(selection.rows[0].on);
    EXPECT_FALSE(selection.rows[1].on) << "names match exactly, case included";
    EXPECT_TRUE(selection.rows[2].on);
    EXPECT_FALSE(selection.rows[3].on);
}
