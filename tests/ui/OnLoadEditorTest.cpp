/*
 * Tests the editor of the OnLoad rows with its processor, and the note names its box offers.
 * Controls are looked up by component name and operated as a user would, and the processor's row
 * is then read to see the change arrive. One step goes the other way, from the processor to the
 * editor.
 */
#include "PluginTestSupport.h"
#include "plugins/NoteNameBox.h"
#include "plugins/OnLoad.h"

#include <gtest/gtest.h>

using namespace PluginTestSupport;

TEST(OnLoadEditor, RowsShowTheTriggerAndChangeIt)
{
    // Declared first because the processor keeps using it.
    DelayedMidiMessageTimer queue{EngineClock::steppedByCaller};
    OnLoadProcessor processor{5, queue};
    OnLoad editor{processor};

    auto& row = *find<OnLoadRow>(editor, "2_OnLoadRow");
    auto& box = *find<NoteNameBox>(row, "NoteBox");
    EXPECT_FALSE(box.isEnabled()) << "a row is off until enabled";
    click(*find<juce::ToggleButton>(row, "2_EnableButton"));
    EXPECT_TRUE(processor.getRow(2).enabled);
    EXPECT_TRUE(box.isEnabled());

    // The notes run from 12 to 108, which makes 97 items, so position 48 is note 60, shown as C3.
    // As a controller number the list starts at 1, and the same position reads 49.
    box.setSelectedItemIndex(48, juce::sendNotificationSync);
    EXPECT_EQ(processor.getRow(2).notePosition, 48);
    EXPECT_EQ(box.getNumItems(), 97);
    EXPECT_EQ(box.getText(), "C3");

    click(*find<juce::ToggleButton>(row, "CC"));
    EXPECT_TRUE(processor.getRow(2).controllerMode);
    EXPECT_EQ(box.getNumItems(), 127);
    EXPECT_EQ(box.getText(), "49") << "the position stays, not the value";
    click(*find<juce::ToggleButton>(row, "CC"));
    EXPECT_TRUE(find<juce::ToggleButton>(row, "CC")->getToggleState()) << "a lit switch stays lit";

    type(*find<CustomNameLabel>(row, ""), "Legato");
    EXPECT_EQ(processor.getRow(2).name, "Legato");

    processor.setRowEnabled(2, false);
    EXPECT_FALSE(box.isEnabled()) << "the editor follows a change made elsewhere";
}

TEST(NoteNameBox, NamesNotesWithSharpsButBb)
{
    const std::pair<int, const char*> cases[] = {{12, "C-1"}, {60, "C3"},  {61, "C#3"}, {70, "Bb3"},
                                                 {71, "B3"},  {108, "C7"}, {23, "B-1"}, {42, "F#1"}};
    // The octave is the note divided by 12, less 2: 42 / 12 gives 3, so F#1.
    for (auto [note, name] : cases)
        EXPECT_EQ(NoteNameBox::getNoteName(note), name);

    NoteNameBox box;
    box.showNotes();
    EXPECT_EQ(box.getItemId(0), 12);
    EXPECT_EQ(box.getItemText(96), "C7");
    box.showNumbers();
    EXPECT_EQ(box.getItemId(126), 127);
    EXPECT_EQ(box.getItemText(0), "1");
}
