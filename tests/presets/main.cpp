#include <gtest/gtest.h>

#include <cstdlib>
#include <juce_events/juce_events.h>

int main(int argc, char** argv)
{
    // What the program writes under the user's folders (presets, plug-in presets) goes to a home
    // of this run's own, removed at the end.
    char home[] = "/tmp/marvolanto-test-home-XXXXXX";
    if (mkdtemp(home) == nullptr)
        return 1;
    setenv("HOME", home, 1);
    unsetenv("XDG_CONFIG_HOME");

    testing::InitGoogleTest(&argc, argv);
    // Timers, asynchronous calls and the message loop need the framework's message manager.
    juce::ScopedJuceInitialiser_GUI framework;
    const int result = RUN_ALL_TESTS();
    juce::File(home).deleteRecursively();
    return result;
}
