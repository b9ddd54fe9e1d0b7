#include "EngineFixture.h"

#include <map>
#include <random>
#include <set>

namespace
{
/** A random engine configuration and a random performance on it, from one seed. */
struct Performance
{
    explicit Performance(unsigned seed)
        : random(seed)
    {
    }

    std::mt19937 random;

    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); }
    bool chance(double p) { return std::bernoulli_distribution(p)(random); }

    void configure(EngineFixture& e)
    {
        for (int row = 0; row < 12; ++row)
        {
            for (int voice = RoutingModel::lowVoiceIndex; voice <= RoutingModel::melVoiceIndex; ++voice)
                if (chance(0.25))
                    e.matrix.setRouted(row, voice, true);
            // Shared ports and rows without a port are part of the test.
            e.matrix.setPort(row, chance(0.1) ? 0 : pick(1, 6));
        }
        e.matrix.setLowerSplitActive(chance(0.5));
        e.matrix.setUpperSplitActive(chance(0.5));
        const int start = pick(40, 60);
        e.matrix.setPolyRange(start, pick(start, 84));
        if (chance(0.5))
        {
            e.settings.setNoteTiming(pick(0, 100) / 100.0);
            e.settings.setNoteVelo(pick(0, 100) / 100.0);
            e.settings.setCCTiming(pick(0, 100) / 100.0);
            e.settings.setCCValue(pick(0, 100) / 100.0);
        }
        e.settings.setWaitTime(pick(10, 100));
        e.settings.setMemoryResetTime(pick(100, 2000));
        e.setVoices(pick(0, 8));
    }

    /** Presses and releases keys like one keyboard would, sometimes changing the voice count,
        the splits or the poly range, then lets go of everything. */
    void play(EngineFixture& e)
    {
        std::set<int> held;
        const int events = pick(10, 120);
        for (int i = 0; i < events; ++i)
        {
            const int action = pick(0, 9);
            if (action < 5)
            {
                const int note = pick(30, 95);
                if (held.insert(note).second)
                    e.noteOn(note, pick(1, 127));
            }
            else if (action < 8 && !held.empty())
            {
                auto it = held.begin();
                std::advance(it, pick(0, (int)held.size() - 1));
                e.noteOff(*it);
                held.erase(it);
            }
            else if (action == 8)
            {
                e.play(juce::MidiMessage::controllerEvent(1, pick(1, 7), pick(0, 127)));
            }
            else if (chance(0.3))
            {
                // The user changes the voice count, a split or the poly range while keys are held.
                switch (pick(0, 2))
                {
                    case 0:
                        e.setVoices(pick(0, 8));
                        break;
                    case 1:
                        e.matrix.setLowerSplitActive(chance(0.5));
                        e.matrix.setUpperSplitActive(chance(0.5));
                        break;
                    default:
                    {
                        const int start = pick(40, 60);
                        e.matrix.setPolyRange(start, pick(start, 84));
                        break;
                    }
                }
            }
            e.tick(pick(0, 40));
        }

        for (int note : held)
            e.noteOff(note);
    }
};

/** For every port and note, the last message is a note-off: no note-on was left hanging. */
std::vector<std::string> hangingNotes(const std::vector<PortWrite>& writes)
{
    std::map<std::pair<int, int>, bool> sounding;
    for (auto& w : writes)
    {
        if (w.isNoteOn())
            sounding[{w.port, w.data1()}] = true;
        else if (w.isNoteOff())
            sounding[{w.port, w.data1()}] = false;
    }

    std::vector<std::string> hanging;
    for (auto& [key, on] : sounding)
        if (on)
            hanging.push_back("port " + std::to_string(key.first) + " note " + std::to_string(key.second));
    return hanging;
}
} // namespace

TEST(NoteBalanceProperty, EveryNoteOnIsFollowedByItsNoteOffOnceTheKeysAreReleased)
{
    // Fewer performances when the build is instrumented; the same seeds come first.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    constexpr unsigned performances = 300;
#else
    constexpr unsigned performances = 3000;
#endif

    testing::internal::CaptureStdout();
    std::vector<std::string> failures;
    for (unsigned seed = 1; seed <= performances && failures.size() < 5; ++seed)
    {
        EngineFixture engine;
        Performance performance(seed);
        performance.configure(engine);
        performance.play(engine);

        // Everything still counting down (analysis, re-voicing, humanized copies) runs out.
        engine.tick(400);
        engine.drain();

        const auto hanging = hangingNotes(engine.takeWrites());
        if (!hanging.empty())
            failures.push_back("seed " + std::to_string(seed) + ": " + hanging.front());
    }
    testing::internal::GetCapturedStdout();

    EXPECT_TRUE(failures.empty()) << testing::PrintToString(failures);
}
