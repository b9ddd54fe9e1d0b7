#include "EngineHostOptions.h"

#include "engine/EngineLog.h"
#include "engine/StandaloneModels.h"

#include <csignal>
#include <iostream>
#include <thread>

namespace
{
constexpr int startLimitMs = 2000;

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

    const sigset_t signals = blockTerminationSignals();
    juce::ScopedJuceInitialiser_GUI framework;

    StandaloneModels engine;
    auto& [matrix, settings, switches, liveInput, chains, inputs] = engine;

    for (auto [voice, row] : options->routes)
        matrix.setRouted(row, voice, true);
    matrix.setLowerSplitActive(options->lowSplit);
    matrix.setUpperSplitActive(options->melSplit);
    if (options->polyRange)
        matrix.setPolyRange(options->polyRange->first, options->polyRange->second);
    if (options->waitTime)
        settings.setWaitTime(*options->waitTime);
    switches.setBypass(options->bypass);

    {
        MidiProcessor::Options processorOptions;
        processorOptions.includeSystemDevices = false;
        MidiProcessor processor(engine.models(), processorOptions);

        matrix.setNumVoices(options->voices);
        matrix.onVoicesChanged(options->voices);
        processor.setLoopbackEnabled(true);

        for (auto& name : options->inputs)
            inputs.rows.push_back({juce::String::fromUTF8(name.c_str()), true});
        processor.onInputOpenFailed = [] { std::cerr << "an input could not be opened" << std::endl; };
        processor.updateInputs();

        if (processor.getPortBank().getOpenOutcome() != OutputPortBank::success)
            std::cerr << "ports not open: outcome " << processor.getPortBank().getOpenOutcome() << std::endl;
        // Setting the voice count reset the allocator, which opened an analysis window of its
        // own; a key played within it would be analysed early.
        auto& poly = processor.getPolySplitter().getPolyObject();
        for (int waited = 0; poly.isTimerRunning() && poly.isAnalysisPending() && waited < startLimitMs;
             ++waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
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
