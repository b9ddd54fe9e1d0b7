#include <gtest/gtest.h>

#include <cstdlib>
#include <juce_gui_basics/juce_gui_basics.h>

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
    // Components need the framework's message manager; no display is needed to lay them out
    // and paint them into images.
    juce::ScopedJuceInitialiser_GUI framework;
    const int result = RUN_ALL_TESTS();
    juce::File(home).deleteRecursively();
    return result;
}
