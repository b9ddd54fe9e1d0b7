#include <cstdlib>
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
    // No engine made by a test meets a JACK server of the user's.
    setenv("JACK_DEFAULT_SERVER", "marvolanto-tests-no-server", 1);
    // Components need the framework's message manager; no display is needed to lay them out
    // and paint them into images. Without DISPLAY the framework tries ":0", which may be the
    // virtual display of a whole-program test running beside these (and gone a moment later):
    // name one that never exists.
    setenv("DISPLAY", ":65535", 1);
    juce::ScopedJuceInitialiser_GUI framework;
    const int result = RUN_ALL_TESTS();
    juce::File(home).deleteRecursively();
    return result;
}
