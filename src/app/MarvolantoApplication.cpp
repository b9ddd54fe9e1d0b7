#include "app/MarvolantoApplication.h"

#include "app/CloseDialog.h"
#include "lookandfeel/MarvolantoLookAndFeel.h"

#include <iostream>

namespace
{
constexpr juce::uint32 dialogBackground = 0xff13161a;
}

MarvolantoApplication::MainWindow::MainWindow(const juce::String& name, ApplicationState& state)
    : juce::DocumentWindow(name,
                           juce::Desktop::getInstance().getDefaultLookAndFeel().findColour(
                               juce::ResizableWindow::backgroundColourId),
                           juce::DocumentWindow::allButtons)
{
    setUsingNativeTitleBar(true);
    setContentOwned(new MainComponent(state), true);
    setResizable(true, true);
    centreWithSize(getWidth(), getHeight());
    setVisible(true);
}

void MarvolantoApplication::MainWindow::closeButtonPressed()
{
    juce::JUCEApplication::getInstance()->systemRequestedQuit();
}

MainComponent& MarvolantoApplication::MainWindow::getMainComponent()
{
    return *dynamic_cast<MainComponent*>(getContentComponent());
}

void MarvolantoApplication::initialise(const juce::String&)
{
    // Without a display there is nowhere to put the window (and the framework cannot centre one).
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
    {
        std::cerr << "Marvolanto needs a graphical display, and none was found (is DISPLAY set?)."
                  << std::endl;
        setApplicationReturnValue(1);
        quit();
        return;
    }

    lookAndFeel = std::make_unique<MarvolantoLookAndFeel>();
    juce::LookAndFeel::setDefaultLookAndFeel(lookAndFeel.get());

    state = std::make_unique<ApplicationState>();
    mainWindow = std::make_unique<MainWindow>(getApplicationName(), *state);

    // Made once the window and its factory presets exist; the window follows the restored size.
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto* mainDisplay = displays.getPrimaryDisplay();
    const auto userArea =
        (mainDisplay != nullptr ? *mainDisplay : displays.displays.getReference(0)).userArea;
    globalSettings = std::make_unique<GlobalSettings>(
        GlobalSettings::Models{state->getSettings(), state->getInputSelection(), state->getQuickLoad()},
        GlobalSettings::UserArea{userArea.getWidth(), userArea.getHeight()});
    if (globalSettings->isFirstRun())
        globalSettings->save();
    globalSettings->load();

    mainWindow->getMainComponent().getMenuBar().updateChecker.startCheck();
    terminationSignals = std::make_unique<TerminationSignals>(
        [this]
        {
            quitConfirmed = true;
            quit();
        });
}

void MarvolantoApplication::shutdown()
{
    terminationSignals.reset();
    // Written while everything it copies from still exists.
    globalSettings.reset();
    mainWindow.reset();
    state.reset();
    juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
    lookAndFeel.reset();
}

void MarvolantoApplication::systemRequestedQuit()
{
    if (mainWindow == nullptr)
    {
        quit();
        return;
    }
    // A second request while the question is open is the same question.
    if (asking)
        return;

    asking = true;
    auto* dialog = new CloseDialog();
    dialog->onYes = [this] { quitConfirmed = true; };

    auto& content = mainWindow->getMainComponent();
    content.setCoverMaskVisible(true);

    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = "Quit Marvolanto?";
    options.dialogBackgroundColour = juce::Colour(dialogBackground);
    options.content.setOwned(dialog);
    options.componentToCentreAround = mainWindow.get();
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;
    // The window's own focus may sit on the window rather than on its content: Return must reach
    // the question wherever the window's focus is.
    std::unique_ptr<juce::DialogWindow> window(options.create());
    window->addKeyListener(dialog);
    window->runModalLoop();
    window.reset();

    asking = false;
    if (mainWindow != nullptr)
        mainWindow->getMainComponent().setCoverMaskVisible(false);

    if (quitConfirmed)
        quit();
}
