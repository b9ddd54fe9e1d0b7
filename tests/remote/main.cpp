#include <cstdlib>
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // No engine made by a test meets a JACK server of the user's; the JACK tests start their own.
    setenv("JACK_DEFAULT_SERVER", "marvolanto-tests-no-server", 1);
    // Timers, asynchronous calls and the message loop need the framework's message manager.
    juce::ScopedJuceInitialiser_GUI framework;
    return RUN_ALL_TESTS();
}
