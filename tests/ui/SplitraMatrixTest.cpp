/*
 * Checks that SplitraMatrix and the Arrangement it shows stay in step in both directions, from
 * routing, ports and voice counts to split columns, the range slider, scrolling and plug-in
 * editors. Most tests change one side and read the other. The MatrixTest fixture listens to the
 * arrangement as well, so tests can also tell how often a change was announced. EditorTest adds a
 * parent and a host component for the plug-in editors, and takes the matrix off both before they
 * are destroyed.
 */
#include "matrix/SplitraMatrix.h"
#include "PluginTestSupport.h"
#include "engine/RepeaterProcessor.h"
#include "plugins/Repeater.h"

#include <gtest/gtest.h>

namespace
{
/** The matrix editor over an arrangement of its own; counts the changes the arrangement announces
    and the voice counts it reports. */
struct MatrixTest : testing::Test, Arrangement::Listener
{
    // The arrangement is built on the queue and the matrix on the arrangement, so this order also
    // makes the matrix go first on destruction.
    DelayedMidiMessageTimer queue{EngineClock::steppedByCaller};
    Arrangement arrangement{queue};
    SplitraMatrix matrix{arrangement};
    int changes = 0;
    std::vector<int> voiceCounts;

    MatrixTest() { arrangement.addListener(this); }
    ~MatrixTest() override { arrangement.removeListener(this); }

    void arrangementChanged() override { ++changes; }
    void voicesChanged(int n) override { voiceCounts.push_back(n); }

    /** What the framework does on a click of a toggling button: toggle, then notify. */
    static void click(juce::ToggleButton& button)
    {
        // The state must change before onClick runs, since a handler that reads the button expects
        // the new state. The change itself is silent; with a notification JUCE would call onClick
        // too, and the click would count twice.
        button.setToggleState(!button.getToggleState(), juce::dontSendNotification);
        if (button.onClick)
            button.onClick();
    }

    // Selector buttons are numbered from 1 as on screen, while getButton() counts from 0.
    void clickSelector(int number) { click(matrix.getVoicesSelector().getButton(number - 1)); }

    std::vector<int> rowsOf(const VoiceOutputs& o) { return {o.rows.begin(), o.rows.begin() + o.size}; }
    std::vector<int> portsOf(const VoiceOutputs& o) { return {o.ports.begin(), o.ports.begin() + o.size}; }
};

// The press point and the drag flag are given separately, so a test can describe a press in one
// place and a release in another. Both times are left at their default, so the event carries no
// real timing.
juce::MouseEvent mouseAt(juce::Component& c, juce::Point<float> at, juce::Point<float> pressedAt,
                         bool dragged)
{
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at,
                            juce::ModifierKeys::leftButtonModifier, juce::MouseInputSource::defaultPressure,
                            0.0f, 0.0f, 0.0f, 0.0f, &c, &c, juce::Time(), pressedAt, juce::Time(), 1,
                            dragged);
}
} // namespace

TEST_F(MatrixTest, ShowsTheArrangementAndFollowsItsChanges)
{
    auto& row = matrix.getPortSettings().getRow(2);
    // In a fresh arrangement row r, counted from 0, has port r + 1.
    for (int r = 0; r < 32; ++r)
        EXPECT_EQ(matrix.getPortSettings().getRow(r).portBox.getSelectedId(), r + 1);
    EXPECT_EQ(row.nameLabel.getText(), "Name");
    EXPECT_TRUE(matrix.getVoicesSelector().getButton(0).getToggleState());

    arrangement.setRouted(2, 1, true);
    // The Low voice is routed through the same call as the numbered voices but appears in a column
    // of its own, where the button index is the row.
    arrangement.setRouted(2, SplitraMatrix::lowVoiceIndex, true);
    arrangement.setPort(2, 9);
    arrangement.setName(2, "Violas");
    arrangement.setNumVoices(3);
    arrangement.setUpperSplitActive(true);
    EXPECT_TRUE(matrix.getRow(2).getButton(1).getToggleState());
    EXPECT_TRUE(matrix.getLowColumn().getButton(2).getToggleState());
    EXPECT_EQ(row.portBox.getSelectedId(), 9);
    EXPECT_EQ(row.nameLabel.getText(), "Violas");
    EXPECT_TRUE(matrix.getVoicesSelector().getButton(2).getToggleState());
    EXPECT_TRUE(matrix.getMelButton().getToggleState());
    EXPECT_TRUE(matrix.getMelColumn().isActive());

    // A second view of the same arrangement starts where the arrangement is.
    SplitraMatrix second(arrangement);
    // These changes were announced before this view existed, so it can only have read them from
    // the arrangement when it was built.
    EXPECT_TRUE(second.getRow(2).getButton(1).getToggleState());
    EXPECT_TRUE(second.getMelColumn().isActive());
    EXPECT_EQ(second.getPortSettings().getRow(2).nameLabel.getText(), "Violas");
}

TEST_F(MatrixTest, EditsInTheViewChangeTheArrangement)
{
    auto& row = matrix.getPortSettings().getRow(4);
    PluginTestSupport::type(row.nameLabel, "Cellos");
    EXPECT_EQ(arrangement.getName(4), "Cellos");

    // Calls the box's callback as a choice from its menu would. The box must then show port 12
    // although nothing selected it there directly.
    row.portBox.onPortChosen(12);
    EXPECT_EQ(arrangement.getPort(4), 12);
    EXPECT_EQ(row.portBox.getSelectedId(), 12);
    EXPECT_EQ(changes, 0) << "ports and names are no change for the remote client";
}

TEST_F(MatrixTest, TheSelectorRule)
{
    arrangement.setNumVoices(5);
    // Clicking a number sets that count, unless it is the current count, which then drops by one
    // but not below 1. Starting from 5: 3 gives 3, 3 again gives 2, 8 gives 8, 8 again gives 7,
    // and 1 clicked twice stays at 1.
    const std::pair<int, int> clicks[] = {{3, 3}, {3, 2}, {7, 7}, {8, 8}, {8, 7}, {1, 1}, {1, 1}, {2, 2}};
    for (auto [button, expected] : clicks)
    {
        clickSelector(button);
        EXPECT_EQ(arrangement.getNumVoices(), expected) << "after clicking " << button;
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(matrix.getVoicesSelector().getButton(i).getToggleState(), i < expected)
                << "lit buttons form a prefix";
    }
    EXPECT_EQ(voiceCounts.back(), 2);
    // One report comes from setNumVoices(5) and eight from the clicks, including the second click
    // on 1 that leaves the count as it was.
    EXPECT_EQ(voiceCounts.size(), 9u) << "every change of the count is reported, also to the same count";
    EXPECT_EQ(changes, 9);
}

TEST_F(MatrixTest, SplitButtonsCarryTheirStateToColumnSliderAndModel)
{
    click(matrix.getMelButton());
    EXPECT_TRUE(arrangement.isUpperSplitActive());
    EXPECT_TRUE(matrix.getMelColumn().isActive());
    EXPECT_TRUE(matrix.getPolyRangeSlider().isMelDisplayed());
    EXPECT_EQ(changes, 1);

    // Takes the other route: the button is set with a notification instead of being clicked, and
    // column and arrangement must follow all the same.
    matrix.getLowButton().setToggleState(true, juce::sendNotificationSync);
    EXPECT_TRUE(matrix.getLowColumn().isActive());
    EXPECT_TRUE(arrangement.isLowerSplitActive());
    click(matrix.getLowButton());
    EXPECT_FALSE(arrangement.isLowerSplitActive());
    EXPECT_FALSE(matrix.getLowColumn().isActive());
    EXPECT_EQ(changes, 3);
}

TEST_F(MatrixTest, AResetShowsTheEmptyArrangement)
{
    arrangement.setNumVoices(4);
    arrangement.setRouted(3, 2, true);
    arrangement.setRouted(5, SplitraMatrix::melVoiceIndex, true);
    arrangement.setLowerSplitActive(true);
    arrangement.setPort(2, 9);

    matrix.resetMatrix();

    EXPECT_FALSE(matrix.getRow(3).getButton(2).getToggleState());
    EXPECT_FALSE(matrix.getMelColumn().getButton(5).getToggleState());
    EXPECT_FALSE(matrix.getLowButton().getToggleState());
    EXPECT_FALSE(matrix.getLowColumn().isActive());
    // Lit selector buttons form a prefix, so a dark second button means the count is back at 1.
    EXPECT_FALSE(matrix.getVoicesSelector().getButton(1).getToggleState());
    // Row 2 goes from port 9 back to its own default, 2 + 1 = 3.
    EXPECT_EQ(matrix.getPortSettings().getRow(2).portBox.getSelectedId(), 3);
    // After a reset the name is empty, unlike the "Name" a fresh arrangement shows.
    EXPECT_EQ(matrix.getPortSettings().getRow(2).nameLabel.getText(), "");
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
    // The distance from the press decides, with the button's radius as the limit: one pixel less
    // still toggles, exactly the radius does not. The second case sends a drag event and sets the
    // drag flag, so the button cannot go by the flag alone. The last case checks the upward
    // direction.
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
        // Holds after clicks and drags alike: the button must not show a state that the
        // arrangement does not have.
        EXPECT_EQ(arrangement.isRouted(2, 1), button.getToggleState());
        EXPECT_EQ(changes - changesBefore, c.toggles ? 1 : 0) << "only a click reports a change";
    }
}

TEST_F(MatrixTest, PolyRangeHandlesMoveFromKeyToKeyAndCarryEachOther)
{
    auto& slider = matrix.getPolyRangeSlider();
    juce::Array<juce::Point<int>> keys;
    for (int k = 0; k < 88; ++k)
        keys.add({5 + 10 * k, 20});
    // Key k is at x = 5 + 10k and stands for note 21 + k, so the 88 keys are notes 21 to 108. This
    // extra entry stays at the origin and must not be picked as a key.
    keys.add({0, 0}); // the last key is never laid out
    slider.setBounds(0, 0, 900, 10);
    slider.setKeyPositions(keys);
    arrangement.setPolyRange(36, 50);

    std::vector<std::pair<int, int>> dragged;
    slider.onRangeDragged = [&](int s, int e) { dragged.emplace_back(s, e); };
    int released = 0;
    slider.onDragReleased = [&] { ++released; };

    const auto lower = slider.getLowerHandleBounds().getCentre().toFloat();
    slider.mouseDown(mouseAt(slider, lower, lower, false));
    // Note 60 is key 39 at x = 395. The pointer at 397 is 2 px from it and 8 px from the next key.
    // The lower handle thereby passes the upper one at 50, which has to move to 60 with it.
    const juce::Point<float> past((float)keys[60 - 21].x + 2.0f, 5.0f); // nearest key: note 60
    slider.mouseDrag(mouseAt(slider, past, lower, true));
    EXPECT_EQ(arrangement.getPolyRange(), std::make_pair(60, 60)) << "the upper handle is carried along";

    // At x = 1 the extra entry at 0 is 1 px away and note 21 at x = 5 is 4 px away. The upper
    // handle stays at 60, since it is only carried when the lower one passes it.
    const juce::Point<float> nearOrigin(1.0f, 5.0f); // nearer 0 than note 21, which still wins
    slider.mouseDrag(mouseAt(slider, nearOrigin, lower, true));
    EXPECT_EQ(arrangement.getPolyRange().first, 21);

    slider.mouseUp(mouseAt(slider, nearOrigin, lower, true));
    EXPECT_EQ(dragged, (std::vector<std::pair<int, int>>{{60, 60}, {21, 60}}));
    EXPECT_EQ(released, 1);
    // One change from setPolyRange() and one from each of the two drags; the release announces
    // none.
    EXPECT_EQ(changes, 3);
}

TEST_F(MatrixTest, PortBoxColourFollowsWhatFeedsTheRow)
{
    auto feed = [this](int row) { return matrix.getPortSettings().getRow(row).portBox.getPortFeed(); };
    arrangement.setNumVoices(3);
    // Voice indices count from 0, so a route from a voice beyond the active count does not colour
    // the box.
    arrangement.setRouted(0, 4, true); // voice 5 while 3 are active
    EXPECT_EQ(feed(0), PortFeed::none);

    arrangement.setRouted(0, 1, true);
    EXPECT_EQ(feed(0), PortFeed::activeVoice);

    arrangement.setRouted(0, SplitraMatrix::lowVoiceIndex, true);
    EXPECT_EQ(feed(0), PortFeed::activeVoice) << "the Low split is off";
    // The route to Low was already there; switching the split on is enough to change the colour,
    // and Low wins over an active voice.
    arrangement.setLowerSplitActive(true);
    EXPECT_EQ(feed(0), PortFeed::low);

    arrangement.setRouted(0, SplitraMatrix::melVoiceIndex, true);
    arrangement.setUpperSplitActive(true);
    EXPECT_EQ(feed(0), PortFeed::mel) << "a later rule wins";
    // The row is still routed to Mel, but without its split that route no longer counts and the
    // Low colour returns.
    arrangement.setUpperSplitActive(false);
    EXPECT_EQ(feed(0), PortFeed::low);
}

TEST_F(MatrixTest, RowsAndColumnsFollowTheZoomAndTheScreen)
{
    matrix.setScreenHeight(1000);
    matrix.setZoomFactor(0.03f);
    matrix.setBandHeight(100);
    matrix.setSize(1600, 1200);

    const int rowHeight = matrix.getRowHeight();
    // 0.91 x 0.03 x 1000 = 27.3, so rows are 27 px high. The voice block is 9.1 x 30 = 273 px wide
    // and a split column a quarter of that, 68 px.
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

    // Now only 400 px are left for 864 px of rows, so centring gives way to scrolling and the
    // thumb is no longer faint.
    matrix.setSize(1600, 500);
    EXPECT_EQ(matrix.getVoiceBlockBounds().getY(), 0) << "scrolled to the top";
    EXPECT_FALSE((bool)matrix.getScrollSlider().getProperties()["faint"]);
    matrix.getScrollSlider().setValue(1.0, juce::sendNotificationSync);
    // The slider's end puts the last row at the lower edge, so the block then starts at 400 - 864
    // = -464.
    EXPECT_EQ(matrix.getVoiceBlockBounds().getBottom(), 400) << "scrolled to the bottom of the rows area";
}

namespace
{
// Picks a menu entry by its position, counted from 0. The notification is synchronous, so the
// choice has been handled when this returns.
void pickInSlot(SplitraMatrix& matrix, int row, int slot, int position)
{
    matrix.getPortSettings().getRow(row).pluginSlots[slot]->getMenuBox().setSelectedItemIndex(
        position, juce::sendNotificationSync);
}

/** The matrix in a window's place: a parent it lays the editor's overlay over, and a host. */
struct EditorTest : MatrixTest
{
    juce::Component parent, host;

    EditorTest()
    {
        parent.setSize(1200, 900);
        parent.addAndMakeVisible(matrix);
        matrix.setBounds(parent.getLocalBounds());
        matrix.setPluginEditorHost(&host);
    }

    ~EditorTest() override
    {
        // The parent and host belong to this class and are destroyed before the matrix, which
        // belongs to the base class. The matrix must let go of both here, and the editor is closed
        // first, while its host is still set.
        matrix.closePluginEditor();
        parent.removeChildComponent(&matrix);
        matrix.setPluginEditorHost(nullptr);
    }
};

// Positions in the menu of an empty slot, for use with pickInSlot().
constexpr int addTransposer = 0;
constexpr int addRepeater = 1;
} // namespace

TEST_F(EditorTest, TheEditorOpensForOneSlotAtATimeAndGoesWithItsPlugin)
{
    pickInSlot(matrix, 0, 0, addTransposer);
    auto& first = *matrix.getPortSettings().getRow(0).pluginSlots[0];
    EXPECT_TRUE(matrix.isPluginEditorOpen()) << "a new plug-in opens its editor";
    ASSERT_NE(matrix.getOpenPlugin(), nullptr);
    EXPECT_EQ(&matrix.getOpenPlugin()->getProcessor(), arrangement.getPlugin(0, 0));
    EXPECT_EQ(matrix.getOpenPlugin()->getParentComponent(), &host);
    EXPECT_TRUE(first.editorOpen);
    EXPECT_EQ(first.getSlotText(), "T");

    pickInSlot(matrix, 5, 1, addTransposer);
    auto& second = *matrix.getPortSettings().getRow(5).pluginSlots[1];
    EXPECT_FALSE(first.editorOpen);
    EXPECT_TRUE(second.editorOpen);
    // The first editor must have left the host when the second one opened, not merely be covered
    // by it.
    EXPECT_EQ(host.getNumChildComponents(), 1);

    matrix.closePluginEditor();
    EXPECT_FALSE(matrix.isPluginEditorOpen());
    EXPECT_EQ(host.getNumChildComponents(), 0);
    EXPECT_NE(arrangement.getPlugin(5, 1), nullptr) << "closing leaves the plug-in in its slot";

    // Opened again through the slot, because the removal has to be tried while the editor is
    // showing.
    matrix.openPluginEditor(second);
    arrangement.removePlugin(5, 1);
    EXPECT_FALSE(matrix.isPluginEditorOpen()) << "the editor goes with its plug-in";
    EXPECT_EQ(second.getSlotText(), "");

    // The first slot still holds its plug-in, so the reset has to close an open editor and empty
    // the slot as well.
    matrix.openPluginEditor(first);
    matrix.resetMatrix();
    EXPECT_FALSE(matrix.isPluginEditorOpen());
    EXPECT_EQ(arrangement.getPlugin(0, 0), nullptr) << "a reset empties every slot";
}

TEST_F(EditorTest, EditsInAnEditorAreChangesAndATypedTempoReachesEveryRepeater)
{
    pickInSlot(matrix, 3, 0, addRepeater);
    pickInSlot(matrix, 17, 2, addRepeater);
    // The editor that is open belongs to the slot picked last, row 17, so the repeater in row 3
    // can only get the tempo through the matrix.
    auto* editor = dynamic_cast<Repeater*>(matrix.getOpenPlugin());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(&editor->getProcessor(), arrangement.getPlugin(17, 2));

    // Adding the plug-ins may have been counted, so the count starts afresh. Typing one tempo is
    // one change, even though it reaches two repeaters.
    changes = 0;
    PluginTestSupport::type(*PluginTestSupport::find<juce::Label>(*editor, "TempoField"), "95");
    EXPECT_EQ(dynamic_cast<RepeaterProcessor&>(*arrangement.getPlugin(3, 0)).getTempoText(), "95");
    EXPECT_EQ(changes, 1);
}
