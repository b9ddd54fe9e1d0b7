/*
 * Drives the Perform page by handing it mouse events, clicks and label edits directly, then reads
 * back bounds, files and the arrangement. The slots load through the preset bar, so a click runs
 * from a slot's menu box to the loader, into the presets and on to the arrangement. Overwrite
 * questions end in one prepared answer and are recorded. Slots, presets and tests share one folder
 * of preset files, which is deleted while those objects still exist.
 */
#include "perform/PerformComponent.h"

#include "presets/PresetFile.h"

#include <gtest/gtest.h>

namespace
{
/** The Perform page over a matrix of its own, its slots loading through the preset bar as in the
    program, laid out at 1000 × 600 beside a 400-pixel row area: the page area is 684 × 360 at
    (158, 120), a cell 171 × 72. */
struct PerformTest : testing::Test, PerformComponent::Listener
{
    juce::File folder = juce::File::getSpecialLocation(juce::File::userHomeDirectory)
                            .getNonexistentChildFile("marvolanto-perform", "", false);
    // Declaration order matters: an object that takes another is built from one above it, and
    // destruction runs backwards, so the page goes before the slots and presets handed to it.
    DelayedMidiMessageTimer queue{EngineClock::steppedByCaller};
    Arrangement arrangement{queue};
    SplitraMatrix matrix{arrangement};
    Presets<SplitraMatrix> presets{matrix, folder};
    LiveInputState hands;
    QuickLoadSlots slots{hands, nullptr, folder};
    PerformComponent page{slots, presets};
    std::vector<int> pagesHeard;
    juce::StringArray asked;
    bool answer = false;

    PerformTest()
    {
        slots.setLoader(
            [this](const juce::File& file)
            {
                presets.loadPreset(file);
                // A failed load keeps the former file, so success is judged by whether the
                // requested file is now the current one.
                return presets.getCurrentFile() == file;
            });
        presets.confirm = [this](std::unique_ptr<YesNoDialog> dialog, const juce::String& title)
        {
            asked.add(title + " " + dialog->questionLines.joinIntoString(" "));
            return answer;
        };
        slots.confirmOverwrite = [this](const juce::File& existing)
        {
            return presets.confirm(
                std::make_unique<YesNoDialog>("Overwrite", juce::StringArray{existing.getFileName()}),
                "Overwrite?");
        };
        page.addListener(this);
        page.setBounds(0, 0, 1000, 600);
        page.setReferenceHeight(400);
    }
    ~PerformTest() override
    {
        // The fixture is itself the listener, so it has to leave the page here, while both still
        // exist.
        page.removeListener(this);
        folder.deleteRecursively();
    }
    void pageChanged(int p) override { pagesHeard.push_back(p); }

    // Writes the file from a separate arrangement with its own queue, so the fixture's arrangement
    // keeps its single voice until a slot loads the preset.
    juce::File preset(const juce::String& name, int voices)
    {
        DelayedMidiMessageTimer q{EngineClock::steppedByCaller};
        Arrangement a{q};
        a.setNumVoices(voices);
        const auto file = folder.getChildFile(name + ".xml");
        EXPECT_TRUE(PresetFile::save(a, file).wasOk());
        return file;
    }

    static juce::MouseEvent mouse(juce::Component& c, juce::Point<float> at, juce::Point<float> pressedAt)
    {
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at,
                                juce::ModifierKeys::leftButtonModifier,
                                juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c,
                                juce::Time(), pressedAt, juce::Time(), 1, at != pressedAt);
    }

    /** A press on the slot's middle, moved by dx, released there. */
    void swipe(int slot, float dx)
    {
        auto& box = page.getSlot(slot).getMenuBox();
        const auto start = box.getLocalBounds().getCentre().toFloat();
        const auto end = start.translated(dx, 0.0f);
        box.mouseDown(mouse(box, start, start));
        // Drag and release both carry the original press position, because JUCE measures the
        // distance of a drag from it.
        box.mouseDrag(mouse(box, end, start));
        box.mouseUp(mouse(box, end, start));
    }
};
} // namespace

TEST_F(PerformTest, SlotsFillFivePagesOfFourByFive)
{
    EXPECT_EQ(page.getPageArea(), juce::Rectangle<int>(158, 120, 684, 360));
    // A slot leaves 4 pixels of its cell free at the left and top and 3 at the right and bottom:
    // 171 - 4 - 164 = 3 and 72 - 4 - 65 = 3.
    EXPECT_EQ(page.getSlot(0).getBounds(), juce::Rectangle<int>(162, 124, 164, 65));
    EXPECT_FALSE(page.getPageArea().intersects(page.getSlot(25).getBounds()));

    // Pages count from 0 and hold 20 slots, so page 1 starts at slot 20; 25 - 20 = 5 is one full
    // row of four plus one.
    page.getPageSelector().setPage(1);
    // Slot 25: the second page, column 1, row 1.
    EXPECT_EQ(page.getSlot(25).getBounds(), juce::Rectangle<int>(158 + 171 + 4, 120 + 72 + 4, 164, 65));
    EXPECT_FALSE(page.getPageArea().intersects(page.getSlot(0).getBounds()));
}

TEST_F(PerformTest, ASwipeTurnsThePageOnlyPastThirtyPercentAndNeverPastTheEnds)
{
    struct Case
    {
        int fromPage;
        double share;
        int expected;
    };
    // The share is of the page width: -0.4 * 684 moves 273.6 pixels left, past the 30 percent mark
    // of 205.2, and turns the page, while -0.2 moves 136.8 and springs back. Going right from page
    // 0 or left from page 4 is far enough but has no page to go to.
    for (const auto& c :
         {Case{0, -0.4, 1}, Case{0, -0.2, 0}, Case{0, 0.4, 0}, Case{2, 0.4, 1}, Case{4, -0.4, 4}})
    {
        page.getPageSelector().setPage(c.fromPage);
        swipe(c.fromPage * PerformComponent::slotsPerPage + 5,
              (float)(c.share * page.getPageArea().getWidth()));
        EXPECT_EQ(page.getCurrentPage(), c.expected) << c.fromPage << " " << c.share;
        const auto firstOfPage = page.getSlot(c.expected * PerformComponent::slotsPerPage).getBounds();
        EXPECT_EQ(firstOfPage.getX(), 162) << "the offset of the swipe is gone";
    }
}

TEST_F(PerformTest, PageDotsShowTheirPageAndTellItOnce)
{
    pagesHeard.clear();
    page.getPageSelector().getButton(3).triggerClick();
    // triggerClick posts the click as a message, so the loop has to run before the page can
    // change.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    EXPECT_EQ(page.getCurrentPage(), 3);
    EXPECT_TRUE(page.getPageArea().contains(page.getSlot(60).getBounds()));
    EXPECT_TRUE(page.getPageArea().contains(page.getSlot(79).getBounds()));
    for (int i = 0; i < PageSelector::numPages; ++i)
        EXPECT_EQ(page.getPageSelector().getButton(i).getToggleState(), i == 3);

    page.getPageSelector().setPage(3);
    EXPECT_EQ(pagesHeard, std::vector<int>{3}) << "the page already shown is not announced again";
}

TEST_F(PerformTest, AClickLoadsTheSlotAndADragDoesNot)
{
    slots.setPresetPath(2, preset("Four", 4));
    swipe(2, 6.0f);
    EXPECT_EQ(arrangement.getNumVoices(), 1) << "6 pixels is a swipe, not a click";

    swipe(2, 5.0f);
    EXPECT_EQ(arrangement.getNumVoices(), 4);
    EXPECT_EQ(presets.getDisplayName(), "Four");
    EXPECT_TRUE(slots.isLoaded(2));
}

TEST_F(PerformTest, TheNameLabelRenamesAndAnOverwriteNeedsAYes)
{
    const auto mine = preset("Mine", 2);
    const auto theirs = preset("Theirs", 5);
    slots.setPresetPath(0, mine);
    auto& label = page.getSlot(0).getNameLabel();
    EXPECT_TRUE(label.isVisible());
    EXPECT_EQ(label.getText(), "Mine");

    answer = false;
    label.setText("Theirs", juce::sendNotificationSync);
    EXPECT_EQ(asked, juce::StringArray({"Overwrite? Theirs.xml"}));
    EXPECT_EQ(label.getText(), "Mine") << "No keeps both files and the old name";
    EXPECT_TRUE(mine.existsAsFile());
    EXPECT_TRUE(theirs.existsAsFile());

    // This name would put the file outside the preset folder; it is refused and the label returns
    // to the old name.
    label.setText("../Outside", juce::sendNotificationSync);
    EXPECT_EQ(label.getText(), "Mine");
    EXPECT_TRUE(mine.existsAsFile());

    // The answer is still No, so success here also shows that an unused name needs no
    // confirmation.
    label.setText("Strings", juce::sendNotificationSync);
    EXPECT_EQ(label.getText(), "Strings");
    EXPECT_TRUE(folder.getChildFile("Strings.xml").existsAsFile());
    EXPECT_FALSE(mine.exists());
}

TEST_F(PerformTest, ClearSlotEmptiesItAndHidesTheName)
{
    slots.setPresetPath(4, preset("Gone soon", 3));
    // Calls the choice handler with the item's ID, without opening a popup. Clearing drops the
    // slot's path, while the preset file stays on disk.
    page.getSlot(4).getMenuBox().onChoice(QLPComboBox::clearItem);
    EXPECT_EQ(slots.getPresetPath(4), "");
    EXPECT_FALSE(page.getSlot(4).getNameLabel().isVisible());
    EXPECT_TRUE(folder.getChildFile("Gone soon.xml").existsAsFile());
}
