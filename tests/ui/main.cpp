#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // Components need the framework's message manager; no display is needed to lay them out
    // and paint them into images.
    juce::ScopedJuceInitialiser_GUI framework;
    return RUN_ALL_TESTS();
}
