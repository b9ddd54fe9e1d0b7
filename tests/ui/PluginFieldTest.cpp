#include "plugins/PluginField.h"
#include "PluginTestSupport.h"
#include "lookandfeel/OstrelColour.h"
#include "plugins/OnLoad.h"
#include "plugins/Repeater.h"
#include "plugins/Transposer.h"

#include <gtest/gtest.h>

using namespace PluginTestSupport;

namespace
{
constexpr int row = 2;
constexpr int slot = 1;

struct PluginFieldTest : testing::Test
{
    // Before the field: a plug-in destroyed with it may still send.
    std::vector<PluginField*> edits;
    std::vector<Sent> sent;
    PluginChains chains;
    PluginField field{chains, row, slot};

    PluginFieldTest()
    {
        field.setSize(60, 24);
        field.onEdit = [this](PluginField& f) { edits.push_back(&f); };
        field.onSend = [this](juce::MidiMessage& m, int r)
        {
            EXPECT_EQ(r, row);
            sent.push_back({0, m});
        };
    }

    std::vector<juce::String> menu()
    {
        std::vector<juce::String> items;
        for (juce::PopupMenu::MenuItemIterator it(*field.getMenuBox().getRootMenu()); it.next();)
            items.push_back(it.getItem().isSeparator ? juce::String("---") : it.getItem().text);
        return items;
    }

    void pick(int position) { field.getMenuBox().setSelectedItemIndex(position, juce::sendNotificationSync); }

    juce::Colour pixel(int x, int y)
    {
        juce::Image image(juce::Image::ARGB, field.getWidth(), field.getHeight(), true);
        juce::Graphics g(image);
        field.paintEntireComponent(g, false);
        return image.getPixelAt(x, y);
    }

    juce::MouseEvent press(juce::ModifierKeys mods)
    {
        auto& box = field.getMenuBox();
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {5.0f, 5.0f}, mods,
                                juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &box, &box,
                                juce::Time(), {5.0f, 5.0f}, juce::Time(), 1, false);
    }
};
} // namespace

TEST_F(PluginFieldTest, TheMenuOffersWhatTheSlotAllows)
{
    EXPECT_EQ(menu(), (std::vector<juce::String>{"Add Transposer", "Add Repeater", "Add Trigger"}));
    EXPECT_EQ(field.getSlotText(), "");

    pick(2);
    ASSERT_NE(dynamic_cast<OnLoad*>(field.getPlugin()), nullptr);
    EXPECT_EQ(field.getSlotText(), "TR");
    EXPECT_EQ(edits.size(), 1u) << "a new plug-in's editor opens";
    EXPECT_EQ(menu(), (std::vector<juce::String>{"Edit", "---", "Remove"}));
    EXPECT_EQ(field.getMenuBox().getNumItems(), 2);
    EXPECT_EQ(field.getMenuBox().getSelectedId(), 0) << "the pick is not kept as a selection";
    EXPECT_TRUE(sent.empty()) << "a new Trigger sends nothing";
    EXPECT_EQ(chains.get(row, slot), field.getPlugin()) << "installed in the engine's chain";

    pick(0);
    EXPECT_EQ(edits.size(), 2u) << "\"Edit\"";
    pick(1);
    EXPECT_EQ(field.getPlugin(), nullptr) << "\"Remove\"";
    EXPECT_EQ(chains.get(row, slot), nullptr);
    EXPECT_EQ(edits.size(), 2u);
    EXPECT_EQ(menu().size(), 3u);

    pick(0);
    EXPECT_EQ(field.getSlotText(), "T");
    EXPECT_EQ(field.getPlugin()->getName(), "Transpose");
}

TEST_F(PluginFieldTest, ALeftPressOnAnOccupiedSlotEditsWithoutTheMenu)
{
    field.getMenuBox().mouseDown(press(juce::ModifierKeys::leftButtonModifier));
    EXPECT_TRUE(edits.empty()) << "an empty slot opens its menu instead";

    field.setPlugin(std::make_unique<Transposer>(row));
    field.getMenuBox().mouseDown(press(juce::ModifierKeys::leftButtonModifier));
    EXPECT_EQ(edits.size(), 1u);
    EXPECT_FALSE(field.getMenuBox().isPopupActive());
    field.getMenuBox().mouseDown(press(juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ(edits.size(), 1u) << "the right button opens the menu";
}

TEST_F(PluginFieldTest, TheSlotIsDrawnByItsStateAndTheOpenEditor)
{
    auto& palette = *OstrelColour::getInstance();
    EXPECT_EQ(pixel(0, 12).getAlpha(), 0) << "inset by 2 pixels";
    EXPECT_EQ(pixel(6, 12), palette.emptySlot());

    field.setPlugin(std::make_unique<Transposer>(row));
    EXPECT_EQ(pixel(6, 12), palette.slot());
    field.editorOpen = true;
    const auto h = palette.highlight();
    auto lighten = [](int c) { return c + (255 - c) * 2 / 7; };
    EXPECT_EQ(pixel(6, 12), juce::Colour((juce::uint8)lighten(h.getRed()), (juce::uint8)lighten(h.getGreen()),
                                         (juce::uint8)lighten(h.getBlue())));
    EXPECT_NE(pixel(30, 12), pixel(6, 12)) << "the letter in the middle";
}

TEST_F(PluginFieldTest, ANewRepeaterTakesTheSharedTempoAndReportsTypedOnes)
{
    pick(1);
    auto* first = dynamic_cast<Repeater*>(field.getPlugin());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getTempoText(), "120") << "no tempo source: 120";

    field.setPlugin(nullptr);
    field.getTempoForNewRepeater = [] { return 90; };
    std::vector<int> reported;
    field.onTempoChanged = [&reported](int t) { reported.push_back(t); };
    pick(1);
    auto* repeater = dynamic_cast<Repeater*>(field.getPlugin());
    ASSERT_NE(repeater, nullptr);
    EXPECT_EQ(repeater->getTempoText(), "90");
    type(*find<juce::Label>(*repeater, "TempoField"), "95");
    EXPECT_EQ(reported, std::vector<int>{95});
}

TEST_F(PluginFieldTest, RemovingARepeaterEndsItsNotesAndStopsItsMessages)
{
    DelayedMidiMessageTimer queue{EngineClock::steppedByCaller};
    int changes = 0;
    field.onParamsChanged = [&changes] { ++changes; };
    field.setPlugin(std::make_unique<Repeater>(row, 120, queue));

    auto route = [&](juce::MidiMessage m)
    {
        const juce::ScopedLock sl(queue.getLock());
        return chains.process(row, m);
    };
    EXPECT_FALSE(route(juce::MidiMessage::noteOn(1, 60, (juce::uint8)100)));
    for (int t = 0; t < 600; ++t)
        queue.hiResTimerCallback();
    EXPECT_EQ(noteOns(sent).size(), 2u);
    EXPECT_EQ(noteOffs(sent).size(), 2u);

    click(*find<juce::ToggleButton>(*field.getPlugin(), "1/8"));
    EXPECT_EQ(changes, 1) << "the plug-in's edits reach the slot's owner";

    sent.clear();
    pick(1);
    EXPECT_EQ(field.getPlugin(), nullptr);
    ASSERT_EQ(sent.size(), 1u) << "the sounding repetition ends at once";
    EXPECT_TRUE(sent[0].message.isNoteOff());
    EXPECT_EQ(sent[0].message.getNoteNumber(), 60);

    for (int t = 0; t < 2000; ++t)
        queue.hiResTimerCallback();
    EXPECT_EQ(sent.size(), 1u) << "nothing more from the removed Repeater";
    EXPECT_TRUE(route(juce::MidiMessage::noteOn(1, 60, (juce::uint8)100))) << "the row's notes pass again";
}
