#include "matrix/SplitraMatrix.h"
#include "engine/MidiProcessor.h"
#include "plugins/Repeater.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
struct MatrixTest : testing::Test
{
    LiveInputState live;
    SplitraMatrix matrix{live};
    int changes = 0;
    std::vector<int> voiceCounts;

    MatrixTest()
    {
        matrix.onChange = [this] { ++changes; };
        matrix.getRoutingModel().onVoicesChanged = [this](int n) { voiceCounts.push_back(n); };
    }

    /** What the framework does on a click of a toggling button: toggle, then notify. */
    static void click(juce::ToggleButton& button)
    {
        button.setToggleState(!button.getToggleState(), juce::dontSendNotification);
        if (button.onClick)
            button.onClick();
    }

    void clickSelector(int number) { click(matrix.getVoicesSelector().getButton(number - 1)); }

    std::vector<int> rowsOf(const VoiceOutputs& o) { return {o.rows.begin(), o.rows.begin() + o.size}; }
    std::vector<int> portsOf(const VoiceOutputs& o) { return {o.ports.begin(), o.ports.begin() + o.size}; }
};

juce::MouseEvent mouseAt(juce::Component& c, juce::Point<float> at, juce::Point<float> pressedAt,
                         bool dragged)
{
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at,
                            juce::ModifierKeys::leftButtonModifier, juce::MouseInputSource::defaultPressure,
                            0.0f, 0.0f, 0.0f, 0.0f, &c, &c, juce::Time(), pressedAt, juce::Time(), 1,
                            dragged);
}
} // namespace

TEST_F(MatrixTest, StartsWithOneVoiceDefaultPortsAndNames)
{
    EXPECT_EQ(matrix.getNumVoices(), 1);
    EXPECT_EQ(matrix.getPolyRange(), std::make_pair(36, 84));
    EXPECT_FALSE(matrix.isLowerSplitActive());
    for (int r = 0; r < 32; ++r)
    {
        EXPECT_EQ(matrix.getPort(r), r + 1);
        EXPECT_EQ(matrix.getRoutingModel().getPort(r), r + 1);
        EXPECT_EQ(matrix.getName(r), "Name");
    }
}

TEST_F(MatrixTest, OutputsForAVoiceListItsRowsAndTheirPortsInRowOrder)
{
    matrix.setNumVoices(3);
    for (int v = 0; v < 3; ++v)
        matrix.setRouted(v, v, true);
    auto outputs = matrix.getOutputsForVoice(1);
    EXPECT_EQ(portsOf(outputs), std::vector<int>{2});
    EXPECT_EQ(rowsOf(outputs), std::vector<int>{1});

    matrix.setRouted(4, 0, true);
    matrix.setRouted(9, 0, true);
    matrix.setPort(4, 5, juce::dontSendNotification);
    matrix.setPort(9, 5, juce::dontSendNotification);
    outputs = matrix.getOutputsForVoice(0);
    EXPECT_EQ(portsOf(outputs), (std::vector<int>{1, 5, 5}));
    EXPECT_EQ(rowsOf(outputs), (std::vector<int>{0, 4, 9}));

    matrix.setRouted(30, SplitraMatrix::lowVoiceIndex, true);
    matrix.setRouted(31, SplitraMatrix::lowVoiceIndex, true);
    EXPECT_EQ(rowsOf(matrix.getOutputsForVoice(-1)), (std::vector<int>{30, 31}))
        << "whether or not Low is on";
    EXPECT_TRUE(matrix.getOutputsForVoice(9).isEmpty());
    EXPECT_TRUE(matrix.getOutputsForVoice(-2).isEmpty());
}

TEST_F(MatrixTest, VoicesAboveTheCountKeepTheirButtonsAndRouteAgainWhenRaised)
{
    matrix.setNumVoices(3);
    matrix.setRouted(7, 4, true);
    EXPECT_EQ(matrix.getRowsWithInactiveVoices(), juce::Array<int>{7});
    EXPECT_TRUE(matrix.getRowsWithActiveVoices().isEmpty());

    matrix.setNumVoices(5);
    EXPECT_EQ(matrix.getRowsWithActiveVoices(), juce::Array<int>{7});
    EXPECT_TRUE(matrix.getRoutingModel().isRouted(7, 4)) << "the engine sees the same buttons";
}

TEST_F(MatrixTest, TheSelectorRule)
{
    matrix.setNumVoices(5);
    const std::pair<int, int> clicks[] = {{3, 3}, {3, 2}, {7, 7}, {8, 8}, {8, 7}, {1, 1}, {1, 1}, {2, 2}};
    for (auto [button, expected] : clicks)
    {
        clickSelector(button);
        EXPECT_EQ(matrix.getNumVoices(), expected) << "after clicking " << button;
        EXPECT_EQ(matrix.getRoutingModel().getNumVoices(), expected);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(matrix.getVoicesSelector().getButton(i).getToggleState(), i < expected)
                << "lit buttons form a prefix";
    }
    EXPECT_EQ(voiceCounts.back(), 2);
    EXPECT_EQ(voiceCounts.size(), 9u) << "every change of the count is reported, also to the same count";
}

TEST_F(MatrixTest, ANoVoicesPresetCountsZero)
{
    matrix.setNumVoices(0);
    EXPECT_EQ(matrix.getNumVoices(), 0);
    EXPECT_EQ(matrix.getRoutingModel().getNumVoices(), 0);
    matrix.setNumVoices(8);
    EXPECT_EQ(matrix.getNumVoices(), 8);
}

TEST_F(MatrixTest, SplitButtonsCarryTheirStateToColumnSliderAndModel)
{
    click(matrix.getMelButton());
    EXPECT_TRUE(matrix.isUpperSplitActive());
    EXPECT_TRUE(matrix.getMelColumn().isActive());
    EXPECT_TRUE(matrix.getPolyRangeSlider().isMelDisplayed());
    EXPECT_TRUE(matrix.getRoutingModel().isUpperSplitActive());
    EXPECT_EQ(changes, 1);

    matrix.getLowButton().setToggleState(true, juce::sendNotificationSync);
    EXPECT_TRUE(matrix.getLowColumn().isActive());
    EXPECT_TRUE(matrix.getRoutingModel().isLowerSplitActive());
}

TEST_F(MatrixTest, ResetEmptiesEverythingButThePolyRange)
{
    matrix.setPolyRange(40, 70);
    matrix.setNumVoices(4);
    matrix.setRouted(3, 2, true);
    matrix.setRouted(5, SplitraMatrix::melVoiceIndex, true);
    matrix.getLowButton().setToggleState(true, juce::sendNotificationSync);
    matrix.setPort(2, 9, juce::dontSendNotification);

    matrix.resetMatrix();

    EXPECT_EQ(matrix.getPolyRange(), std::make_pair(40, 70));
    EXPECT_EQ(matrix.getNumVoices(), 1);
    EXPECT_FALSE(matrix.isRouted(3, 2));
    EXPECT_FALSE(matrix.isRouted(5, SplitraMatrix::melVoiceIndex));
    EXPECT_FALSE(matrix.isLowerSplitActive());
    EXPECT_FALSE(matrix.getLowColumn().isActive());
    EXPECT_EQ(matrix.getPort(2), 3);
    EXPECT_EQ(matrix.getName(2), "");
    auto& model = matrix.getRoutingModel();
    EXPECT_FALSE(model.isRouted(3, 2));
    EXPECT_FALSE(model.isLowerSplitActive());
    EXPECT_EQ(model.getPort(2), 3);
}

TEST_F(MatrixTest, ResetReleasesHeldNotesThroughTheRoutingTheyWereSentBy)
{
    EngineSettings settings;
    EngineSwitches switches;
    InputSelection inputs;
    DelayedMidiMessageTimer queue{EngineClock::steppedByCaller};
    std::map<std::pair<int, int>, int> sounding; // (port, note) -> note-ons minus note-offs

    MidiProcessor::Options options;
    options.queue = &queue;
    options.voiceClock = EngineClock::steppedByCaller;
    options.libraryFileName = "libbmidilib2-absent.so";
    options.includeSystemDevices = false;
    options.portOutput = [&](int port, const juce::MidiMessage& m)
    {
        if (m.isNoteOn(false))
            ++sounding[{port, m.getNoteNumber()}];
        else if (m.isNoteOff(true))
            --sounding[{port, m.getNoteNumber()}];
    };
    MidiProcessor processor(
        {matrix.getRoutingModel(), settings, switches, live, matrix.getPluginChains(), inputs}, options);
    auto step = [&](int ticks)
    {
        for (int i = 0; i < ticks; ++i)
        {
            processor.getPolySplitter().getPolyObject().hiResTimerCallback();
            queue.hiResTimerCallback();
        }
    };

    for (int v = 0; v < 3; ++v)
        matrix.setRouted(v + 4, v, true);
    matrix.setPort(5, 12, juce::dontSendNotification);
    matrix.setNumVoices(3);
    testing::internal::CaptureStdout();
    for (int note : {60, 64, 67})
        processor.processInputMessage(juce::MidiMessage::noteOn(1, note, (juce::uint8)100));
    step(30);

    matrix.resetMatrix();
    step(600);
    testing::internal::GetCapturedStdout();

    int notes = 0;
    for (auto& [key, count] : sounding)
    {
        ++notes;
        EXPECT_EQ(count, 0) << "port " << key.first << " note " << key.second;
    }
    EXPECT_EQ(notes, 3);
}

TEST_F(MatrixTest, ADraggedButtonKeepsItsStateAndAClickTogglesIt)
{
    matrix.setBounds(0, 0, 1200, 800);
    auto& button = matrix.getRow(2).getButton(1);
    ASSERT_GT(button.getHeight(), 4);
    const float radius = button.getCircleRadius();
    const juce::Point<float> press(5.0f, 5.0f);

    struct Case
    {
        float drag;
        bool toggles;
    };
    for (auto c :
         {Case{0.0f, true}, Case{radius - 1.0f, true}, Case{radius, false}, Case{-3.0f * radius, false}})
    {
        const bool before = button.getToggleState();
        const int changesBefore = changes;
        button.mouseDown(mouseAt(button, press, press, false));
        if (c.drag != 0.0f)
            button.mouseDrag(mouseAt(button, press.translated(0.0f, c.drag), press, true));
        button.mouseUp(mouseAt(button, press.translated(0.0f, c.drag), press, c.drag != 0.0f));

        EXPECT_EQ(button.getToggleState(), c.toggles ? !before : before) << "drag " << c.drag;
        EXPECT_EQ(matrix.getRoutingModel().isRouted(2, 1), button.getToggleState());
        EXPECT_EQ(changes - changesBefore, c.toggles ? 1 : 0) << "only a click reports a change";
    }
}

TEST_F(MatrixTest, PolyRangeHandlesMoveFromKeyToKeyAndCarryEachOther)
{
    auto& slider = matrix.getPolyRangeSlider();
    juce::Array<juce::Point<int>> keys;
    for (int k = 0; k < 88; ++k)
        keys.add({5 + 10 * k, 20});
    keys.add({0, 0}); // the last key is never laid out
    slider.setBounds(0, 0, 900, 10);
    slider.setKeyPositions(keys);
    matrix.setPolyRange(36, 50);

    std::vector<std::pair<int, int>> dragged;
    slider.onRangeDragged = [&](int s, int e) { dragged.emplace_back(s, e); };
    int released = 0;
    slider.onDragReleased = [&] { ++released; };

    const auto lower = slider.getLowerHandleBounds().getCentre().toFloat();
    slider.mouseDown(mouseAt(slider, lower, lower, false));
    const juce::Point<float> past((float)keys[60 - 21].x + 2.0f, 5.0f); // nearest key: note 60
    slider.mouseDrag(mouseAt(slider, past, lower, true));
    EXPECT_EQ(matrix.getPolyRange(), std::make_pair(60, 60)) << "the upper handle is carried along";
    EXPECT_EQ(matrix.getRoutingModel().getPolyRange(), std::make_pair(60, 60));

    const juce::Point<float> nearOrigin(1.0f, 5.0f); // nearer 0 than note 21, which still wins
    slider.mouseDrag(mouseAt(slider, nearOrigin, lower, true));
    EXPECT_EQ(matrix.getPolyRange().first, 21);

    slider.mouseUp(mouseAt(slider, nearOrigin, lower, true));
    EXPECT_EQ(dragged, (std::vector<std::pair<int, int>>{{60, 60}, {21, 60}}));
    EXPECT_EQ(released, 1);
    EXPECT_EQ(changes, 3);
}

TEST_F(MatrixTest, PortBoxColourFollowsWhatFeedsTheRow)
{
    auto feed = [this](int row) { return matrix.getPortSettings().getRow(row).portBox.getPortFeed(); };
    matrix.setNumVoices(3);
    matrix.setRouted(0, 4, true); // voice 5 while 3 are active
    EXPECT_EQ(feed(0), PortFeed::none);

    matrix.setRouted(0, 1, true);
    EXPECT_EQ(feed(0), PortFeed::activeVoice);

    matrix.setRouted(0, SplitraMatrix::lowVoiceIndex, true);
    EXPECT_EQ(feed(0), PortFeed::activeVoice) << "the Low split is off";
    matrix.getLowButton().setToggleState(true, juce::sendNotificationSync);
    EXPECT_EQ(feed(0), PortFeed::low);

    matrix.setRouted(0, SplitraMatrix::melVoiceIndex, true);
    matrix.getMelButton().setToggleState(true, juce::sendNotificationSync);
    EXPECT_EQ(feed(0), PortFeed::mel) << "a later rule wins";
    matrix.getMelButton().setToggleState(false, juce::sendNotificationSync);
    EXPECT_EQ(feed(0), PortFeed::low);
}

TEST_F(MatrixTest, RowsAndColumnsFollowTheZoomAndTheScreen)
{
    matrix.setScreenHeight(1000);
    matrix.setZoomFactor(0.03f);
    matrix.setBandHeight(100);
    matrix.setSize(1600, 1200);

    const int rowHeight = matrix.getRowHeight();
    EXPECT_EQ(rowHeight, juce::roundToInt(0.91 * 0.03 * 1000));
    const auto block = matrix.getVoiceBlockBounds();
    EXPECT_EQ(block.getWidth(), juce::roundToInt(9.1 * 0.03 * 1000));
    EXPECT_NEAR(block.getCentreX(), 800, 1);
    EXPECT_EQ(matrix.getLowColumn().getRight(), block.getX());
    EXPECT_EQ(matrix.getMelColumn().getX(), block.getRight());
    EXPECT_EQ(matrix.getLowColumn().getWidth(), juce::roundToInt(block.getWidth() / 4.0));

    auto& row = matrix.getRow(0);
    EXPECT_GT(row.getButton(0).getX(), row.getButton(7).getX()) << "voice 1 is the rightmost column";

    // 32 rows of 27 pixels fit into 1100: centred, and the scroll thumb is faint.
    EXPECT_EQ(block.getY(), (1100 - 32 * rowHeight) / 2);
    EXPECT_TRUE((bool)matrix.getScrollSlider().getProperties()["faint"]);

    matrix.setSize(1600, 500);
    EXPECT_EQ(matrix.getVoiceBlockBounds().getY(), 0) << "scrolled to the top";
    EXPECT_FALSE((bool)matrix.getScrollSlider().getProperties()["faint"]);
    matrix.getScrollSlider().setValue(1.0, juce::sendNotificationSync);
    EXPECT_EQ(matrix.getVoiceBlockBounds().getBottom(), 400) << "scrolled to the bottom of the rows area";
}

namespace
{
Repeater* repeaterIn(SplitraMatrix& matrix, int row, int slot)
{
    return dynamic_cast<Repeater*>(matrix.getPortSettings().getRow(row).pluginSlots[slot]->getPlugin());
}

void pickInSlot(SplitraMatrix& matrix, int row, int slot, int position)
{
    matrix.getPortSettings().getRow(row).pluginSlots[slot]->getMenuBox().setSelectedItemIndex(
        position, juce::sendNotificationSync);
}
} // namespace

TEST_F(MatrixTest, RepeatersShareOneTempoAcrossRows)
{
    constexpr int addRepeater = 1;
    pickInSlot(matrix, 3, 0, addRepeater);
    ASSERT_NE(repeaterIn(matrix, 3, 0), nullptr);
    EXPECT_EQ(repeaterIn(matrix, 3, 0)->getTempoText(), "120") << "the first Repeater anywhere starts at 120";

    repeaterIn(matrix, 3, 0)->setTempoText("90");
    pickInSlot(matrix, 17, 2, addRepeater);
    EXPECT_EQ(repeaterIn(matrix, 17, 2)->getTempoText(), "90") << "a new Repeater takes the shared tempo";

    // A tempo typed in one Repeater reaches every Repeater of every row.
    repeaterIn(matrix, 17, 2)->onTempoChanged(100);
    EXPECT_EQ(repeaterIn(matrix, 3, 0)->getTempoText(), "100");
    EXPECT_EQ(repeaterIn(matrix, 17, 2)->getTempoText(), "100");
}

TEST_F(MatrixTest, TheEditorOpensForOneSlotAtATimeAndResetClosesIt)
{
    juce::Component parent, host;
    parent.setSize(1200, 900);
    parent.addAndMakeVisible(matrix);
    matrix.setBounds(parent.getLocalBounds());
    matrix.setPluginEditorHost(&host);

    constexpr int addTransposer = 0;
    pickInSlot(matrix, 0, 0, addTransposer);
    auto& first = *matrix.getPortSettings().getRow(0).pluginSlots[0];
    EXPECT_TRUE(matrix.isPluginEditorOpen()) << "a new plug-in opens its editor";
    EXPECT_EQ(matrix.getOpenPlugin(), first.getPlugin());
    EXPECT_EQ(first.getPlugin()->getParentComponent(), &host);
    EXPECT_TRUE(first.editorOpen);

    pickInSlot(matrix, 5, 1, addTransposer);
    auto& second = *matrix.getPortSettings().getRow(5).pluginSlots[1];
    EXPECT_FALSE(first.editorOpen);
    EXPECT_TRUE(second.editorOpen);

    matrix.closePluginEditor();
    EXPECT_FALSE(matrix.isPluginEditorOpen());
    EXPECT_EQ(second.getPlugin()->getParentComponent(), nullptr) << "closing leaves the plug-in in its slot";
    EXPECT_NE(second.getPlugin(), nullptr);

    matrix.openPluginEditor(second);
    matrix.resetMatrix();
    EXPECT_FALSE(matrix.isPluginEditorOpen());
    EXPECT_EQ(second.getPlugin(), nullptr) << "a reset empties every slot";
    EXPECT_EQ(matrix.getPluginChains().get(5, 1), nullptr);
    parent.removeChildComponent(&matrix);
    matrix.setPluginEditorHost(nullptr);
}
