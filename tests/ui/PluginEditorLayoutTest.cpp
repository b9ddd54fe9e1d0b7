/*
 * Builds the plug-in editors at the sizes the matrix would give them and checks their geometry and
 * their painted panel, without opening a window. Each editor is made from a processor declared
 * just before it, sized, and then passed to two shared checks: one compares the bounds of its
 * visible children, the other paints it into an image and samples a few pixels. Size has to be set
 * first, since both checks read it.
 */
#include "lookandfeel/OstrelColour.h"
#include "plugins/OnLoad.h"
#include "plugins/Repeater.h"
#include "plugins/Transposer.h"

#include <gtest/gtest.h>

namespace
{
// The matrix opens an editor over the main window at z x H per unit of height (z about 0.03 of
// the display height H), wider by a factor per type.
constexpr float unit = 0.03f * 1040.0f;

// The width comes from the unrounded height: 5 units are 156 high, and 1.63 * 156 = 254.28 gives a
// width of 254.
juce::Rectangle<int> editorSize(float heightUnits, float widthFactor)
{
    const auto h = heightUnits * unit;
    return {juce::roundToInt(widthFactor * h), juce::roundToInt(h)};
}

/** Every visible control lies inside the panel, is big enough to hit, and no two siblings overlap. */
void expectTidyLayout(juce::Component& parent, juce::Rectangle<int> area, const juce::String& where)
{
    std::vector<juce::Component*> shown;
    for (auto* child : parent.getChildren())
        if (child->isVisible())
            shown.push_back(child);

    for (size_t i = 0; i < shown.size(); ++i)
    {
        const auto bounds = shown[i]->getBounds();
        const auto what = where + "/" + shown[i]->getName() + "(" + bounds.toString() + ")";
        EXPECT_TRUE(area.contains(bounds)) << what;
        EXPECT_GE(bounds.getHeight(), 10) << what;
        EXPECT_GE(bounds.getWidth(), 10) << what;
        // Starting at i + 1 compares each pair once. Rectangles that merely share an edge do not
        // intersect, so controls may touch.
        for (size_t j = i + 1; j < shown.size(); ++j)
            EXPECT_FALSE(bounds.intersects(shown[j]->getBounds()))
                << what << " and " << shown[j]->getName() << "(" << shown[j]->getBounds().toString() << ")";
    }
}

void expectPanelPainted(Plugin& plugin)
{
    // The image starts cleared and has an alpha channel, so a pixel that nothing painted stays
    // fully transparent.
    juce::Image image(juce::Image::ARGB, plugin.getWidth(), plugin.getHeight(), true);
    juce::Graphics g(image);
    plugin.paintEntireComponent(g, false);
    EXPECT_EQ(image.getPixelAt(0, plugin.getHeight() / 2).getAlpha(), 0) << "inset by 1 pixel";
    EXPECT_EQ(image.getPixelAt(0, 0).getAlpha(), 0) << "rounded corner";
    EXPECT_EQ(image.getPixelAt(plugin.getWidth() / 2, 3), OstrelColour::getInstance()->pluginPanel());
}
} // namespace

TEST(PluginEditorLayout, EditorsAtTheSizesTheMatrixGivesThem)
{
    DelayedMidiMessageTimer queue{EngineClock::steppedByCaller};
    TransposerProcessor transposerProcessor{0};
    Transposer transposer{transposerProcessor};
    transposer.setBounds(editorSize(5.0f, 1.63f));
    transposer.setVisible(true);
    expectTidyLayout(transposer, transposer.getLocalBounds().reduced(1), "Transpose");
    expectPanelPainted(transposer);
    EXPECT_EQ(transposer.closeButton.getRight(), transposer.getWidth() - transposer.closeButton.getY())
        << "the close button sits in the top right corner";

    for (int steps : {1, 8, 32})
    {
        RepeaterProcessor processor{0, 120, queue};
        // The step count is set before the editor exists, so the editor is built for 1, 8 or 32
        // steps.
        processor.setNumSteps(steps);
        Repeater repeater{processor};
        repeater.setBounds(editorSize(14.0f, 1.2f));
        expectTidyLayout(repeater, repeater.getLocalBounds().reduced(1),
                         "Repeater with " + juce::String(steps));
        expectPanelPainted(repeater);
    }

    OnLoadProcessor triggerProcessor{0, queue};
    OnLoad trigger{triggerProcessor};
    trigger.setBounds(editorSize(11.0f, 1.5f));
    expectTidyLayout(trigger, trigger.getLocalBounds().reduced(1), "OnLoad");
    // The layout check looks at direct children, so the controls inside each row need a pass of
    // their own, in the row's coordinates.
    for (auto* row : trigger.getChildren())
        if (dynamic_cast<OnLoadRow*>(row) != nullptr)
            expectTidyLayout(*row, row->getLocalBounds(), row->getName());
    expectPanelPainted(trigger);
}
