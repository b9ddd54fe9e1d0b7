#pragma once

#include "app/MainComponent.h"
#include "app/TerminationSignals.h"
#include "model/ApplicationState.h"
#include "presets/GlobalSettings.h"

/** The program: its state, made before the one main window and destroyed after it, a
    confirmation before quitting, and an orderly way down. */
class MarvolantoApplication : public juce::JUCEApplication
{
public:
    MarvolantoApplication() = default;

    const juce::String getApplicationName() override { return "Marvolanto"; }
    const juce::String getApplicationVersion() override { return "1.0.1"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise(const juce::String& commandLine) override;
    void shutdown() override;
    void systemRequestedQuit() override;
    void anotherInstanceStarted(const juce::String&) override {}
    void suspended() override {}
    void resumed() override {}

    /** The single main window; its content is the main component. */
    class MainWindow : public juce::DocumentWindow
    {
    public:
        MainWindow(const juce::String& name, ApplicationState& state);
        void closeButtonPressed() override;

        MainComponent& getMainComponent();

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MainWindow)
    };

private:
    bool quitConfirmed = false;
    bool asking = false;
    std::unique_ptr<juce::LookAndFeel> lookAndFeel;
    std::unique_ptr<ApplicationState> state;
    std::unique_ptr<MainWindow> mainWindow;
    std::unique_ptr<GlobalSettings> globalSettings;
    std::unique_ptr<TerminationSignals> terminationSignals;
};
