#include "EngineHostOptions.h"

#include "engine/EngineLog.h"
#include "engine/ExternalText.h"
#include "model/ApplicationState.h"
#include "presets/PresetFile.h"
#include "remote/IPCServer.h"
#include "remote/RemoteControl.h"

#include <csignal>
#include <iostream>
#include <thread>

namespace
{
// Both limits bound waits during start-up, so a slow device or server delays "ready" but cannot
// hold it back forever.
constexpr int startLimitMs = 2000;
constexpr int jackLookLimitMs = 2000;

/** Blocks SIGTERM and SIGINT in every thread started from now on, so one thread can wait for them. */
sigset_t blockTerminationSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    return set;
}

/** An argument as text: the options refused every argument that is not UTF-8. */
juce::String argumentText(const std::string& argument)
{
    return ExternalText::decode(argument).value_or(juce::String());
}

std::optional<ArrangementState> readArrangement(const std::string& path, std::string& error)
{
    const juce::File file(juce::File::getCurrentWorkingDirectory().getChildFile(argumentText(path)));
    // Read as a preset is: a FIFO named here would otherwise hold the start up for ever.
    std::unique_ptr<juce::XmlElement> xml;
    if (const auto read = PresetFile::read(file, xml); read.failed())
    {
        error = read.getErrorMessage().toStdString();
        return std::nullopt;
    }
    auto state = ArrangementState::fromXml(*xml);
    if (!state)
        error = "not an arrangement: " + path;
    return state;
}

/** The command line's changes to the arrangement, made as the matrix editor would make them. */
void apply(const EngineHostOptions& options, ApplicationState& state)
{
    auto& arrangement = state.getArrangement();
    for (auto [voice, row] : options.routes)
        arrangement.setRouted(row, voice, true);
    if (options.lowSplit)
        arrangement.setLowerSplitActive(true);
    if (options.melSplit)
        arrangement.setUpperSplitActive(true);
    if (options.polyRange)
        arrangement.setPolyRange(options.polyRange->first, options.polyRange->second);
    if (options.voices)
        arrangement.setNumVoices(*options.voices);
    if (options.waitTime)
        state.getSettings().set(SettingsState::Value::waitTime, *options.waitTime);
    state.getControls().setBypass(options.bypass);
    for (auto& [slot, path] : options.quickLoad)
        state.getQuickLoad().setPresetPath(
            slot, juce::File::getCurrentWorkingDirectory().getChildFile(argumentText(path)));
}
} // namespace

int main(int argc, char** argv)
{
    std::string error;
    const auto options = EngineHostOptions::parse({argv + 1, argv + argc}, error);
    if (!options)
    {
        std::cerr << error << "\n" << EngineHostOptions::usage();
        return 2;
    }
    if (options->help || options->version)
    {
        std::cout << (options->help ? EngineHostOptions::usage()
                                    : "marvolanto-enginehost " MARVOLANTO_VERSION "\n");
        return 0;
    }

    // The framework decodes these itself, blindly.
    if (const char* variable = ExternalText::frameworkVariableThatIsNotText())
    {
        std::cerr << "the environment variable " << variable << " is not UTF-8 text" << std::endl;
        return 2;
    }

    const sigset_t signals = blockTerminationSignals();
    juce::ScopedJuceInitialiser_GUI framework;

    std::optional<ArrangementState> arrangement;
    if (options->arrangementFile)
    {
        arrangement = readArrangement(*options->arrangementFile, error);
        if (!arrangement)
        {
            std::cerr << error << std::endl;
            return 2;
        }
    }

    {
        ApplicationState::Options stateOptions;
        stateOptions.inputs.includeSystemDevices = false;
        ApplicationState state(stateOptions);

        if (arrangement)
            state.getArrangement().loadState(*arrangement);
        apply(*options, state);
        state.getSettings().setLoopback(true);

        for (auto& name : options->inputs)
            state.getInputSelection().rows.push_back({argumentText(name), true});
        state.getInputManager().onInputOpenFailed = []
        { std::cerr << "an input could not be opened" << std::endl; };
        // A JACK source among the inputs is known once the first look for a server is over.
        if (auto* jack = state.getProcessor().getJackClient(); jack != nullptr && !options->inputs.empty())
            jack->waitForFirstLook(std::chrono::milliseconds(jackLookLimitMs));
        state.getInputManager().updateInputs();

        const auto& portBank = state.getProcessor().getPortBank();
        if (portBank.getOpenOutcome() != OutputPortBank::success)
            std::cerr << "ports not open: outcome " << portBank.getOpenOutcome() << std::endl;
        // The resets of the settings above are the engine's to do; then setting the voice count
        // has reset the allocator, which opened an analysis window of its own; a key played within
        // it would be analysed early.
        for (int waited = 0; state.getProcessor().isHandOverPending() && waited < startLimitMs; ++waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        auto& poly = state.getProcessor().getPolySplitter().getPolyObject();
        for (int waited = 0; poly.isTimerRunning() && poly.isAnalysisPending() && waited < startLimitMs;
             ++waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::unique_ptr<IPCServer> remoteServer;
        std::unique_ptr<RemoteControl> remoteControl;
        if (options->remote)
        {
            remoteServer = std::make_unique<IPCServer>();
            remoteControl = std::make_unique<RemoteControl>(state, *remoteServer);
            remoteServer->restart();
        }
        std::cerr << "ready" << std::endl;

        std::thread waiter(
            [signals]
            {
                int received = 0;
                sigwait(&signals, &received);
                juce::MessageManager::getInstance()->stopDispatchLoop();
            });
        juce::MessageManager::getInstance()->runDispatchLoop();
        waiter.join();
    }
    EngineLog::get().flush();
    return 0;
}
