#include <cstdlib>
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // No engine made by a test meets a JACK server of the user's.
    setenv("JACK_DEFAULT_SERVER", "marvolanto-tests-no-server", 1);
    // Components need the framework's message manager; no display is needed to lay them out
    // and paint them into images.
    juce::ScopedJuceInitialiser_GUI framework;
    return RUN_ALL_TESTS();
}
