// A thread writing the ports hands over while others keep posting, instead of writing for them
// for ever; nothing is lost or reordered by the hand-over.

#include "engine/PortOutbox.h"

#include <gtest/gtest.h>

#include <numeric>
#include <thread>

TEST(PortOutboxTest, AWriterHandsOverWhileAnotherThreadKeepsPostingAndEveryMessageIsWrittenInOrder)
{
    constexpr int numPorts = 4;
    std::vector<std::vector<int>> written(numPorts);
    std::atomic<int> handOvers{0};
    // Each write takes a while (a port whose readers take a large message), so the poster keeps the
    // rings full.
    PortOutbox outbox(
        numPorts,
        [&](int port, const juce::MidiMessage& m)
        {
            const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(20);
            while (std::chrono::steady_clock::now() < until)
                ;
            written[(size_t)port].push_back(m.getControllerNumber() * 128 + m.getControllerValue());
        },
        [&] { handOvers.fetch_add(1); });

    // Posts are ordered by the delay queue's lock in the engine; here one thread posts.
    std::atomic<bool> drainReturned{false};
    std::atomic<bool> firstPosted{false};
    std::vector<int> posted(numPorts, 0);
    std::thread poster(
        [&]
        {
            const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(3);
            for (int n = 0; !drainReturned.load() && std::chrono::steady_clock::now() < limit; ++n)
            {
                const int port = n % numPorts;
                const int number = posted[(size_t)port];
                if (outbox.post(port,
                                juce::MidiMessage::controllerEvent(1, number / 128 % 128, number % 128)))
                    ++posted[(size_t)port];
                firstPosted.store(true);
            }
        });
    while (!firstPosted.load())
        std::this_thread::yield();

    const auto began = std::chrono::steady_clock::now();
    outbox.drainAll();
    const auto took = std::chrono::steady_clock::now() - began;
    drainReturned.store(true);
    poster.join();

    EXPECT_LT(took, std::chrono::milliseconds(500)) << "it wrote for the poster for as long as it posted";
    EXPECT_GE(handOvers.load(), 1);
    // What was handed over is written by the drains that follow, a while at a time.
    for (int before = -1; before != handOvers.load();)
    {
        before = handOvers.load();
        outbox.drainAll();
    }
    for (int port = 0; port < numPorts; ++port)
    {
        std::vector<int> expected((size_t)posted[(size_t)port]);
        std::iota(expected.begin(), expected.end(), 0);
        EXPECT_EQ(written[(size_t)port], expected) << "port " << port << ": all, in order";
    }
}
