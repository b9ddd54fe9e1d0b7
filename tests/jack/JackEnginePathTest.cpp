#include "JackServer.h"

#include "bmidi/bmidilib2.h"
#include "engine/StandaloneModels.h"

#include <gtest/gtest.h>
#include <jack/midiport.h>
#include <juce_core/juce_core.h>

#include <array>
#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
using Bytes = std::vector<unsigned char>;

constexpr auto patience = std::chrono::seconds(30);

template<typename Condition>
bool waitUntil(Condition condition)
{
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

/** A JACK client of the test: inputs that keep what arrives, outputs that play what is queued. */
class Probe
{
public:
    Probe(const JackServer& server, std::vector<std::string> inputNames, std::vector<std::string> outputNames)
        : client(server.openClient("probe"))
    {
        if (client == nullptr)
            return;
        for (auto& name : inputNames)
            inputs.push_back(
                jack_port_register(client, name.c_str(), JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0));
        for (auto& name : outputNames)
            outputs.push_back(
                jack_port_register(client, name.c_str(), JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0));
        received.resize(inputs.size());
        pending.resize(outputs.size());
        jack_set_process_callback(client, &Probe::process, this);
        jack_activate(client);
    }

    ~Probe()
    {
        if (client != nullptr)
            jack_client_close(client);
    }

    bool isOpen() const { return client != nullptr; }

    bool hasPort(const std::string& name) const { return jack_port_by_name(client, name.c_str()) != nullptr; }

    /** Connects once both ports exist and their clients run (a client's ports appear before it
        is activated, and the server refuses connections to it until then). */
    bool connect(const std::string& source, const std::string& destination)
    {
        return waitUntil([&] { return jack_connect(client, source.c_str(), destination.c_str()) == 0; });
    }

    void send(size_t output, const Bytes& message)
    {
        const std::lock_guard<std::mutex> guard(lock);
        pending[output].push_back(message);
    }

    std::vector<Bytes> receivedOn(size_t input)
    {
        const std::lock_guard<std::mutex> guard(lock);
        return received[input];
    }

private:
    static int process(jack_nframes_t frames, void* user)
    {
        auto* self = static_cast<Probe*>(user);
        const std::lock_guard<std::mutex> guard(self->lock);
        for (size_t i = 0; i < self->inputs.size(); ++i)
        {
            void* buffer = jack_port_get_buffer(self->inputs[i], frames);
            for (uint32_t e = 0; e < jack_midi_get_event_count(buffer); ++e)
            {
                jack_midi_event_t event{};
                if (jack_midi_event_get(&event, buffer, e) == 0)
                    self->received[i].emplace_back(event.buffer, event.buffer + event.size);
            }
        }
        for (size_t o = 0; o < self->outputs.size(); ++o)
        {
            void* buffer = jack_port_get_buffer(self->outputs[o], frames);
            jack_midi_clear_buffer(buffer);
            // One message a period keeps the engine's input thread busy across many periods.
            if (!self->pending[o].empty())
            {
                const auto& message = self->pending[o].front();
                jack_midi_event_write(buffer, 0, message.data(), message.size());
                self->pending[o].pop_front();
            }
        }
        return 0;
    }

    jack_client_t* client;
    std::vector<jack_port_t*> inputs;
    std::vector<jack_port_t*> outputs;
    std::mutex lock;
    std::vector<std::vector<Bytes>> received;
    std::vector<std::deque<Bytes>> pending;
};

struct JackEnginePathTest : testing::Test
{
    juce::TemporaryFile folder;

    JackEnginePathTest()
    {
        folder.getFile().createDirectory();
        setenv("BMIDI_BUS_DIR", folder.getFile().getChildFile("bus").getFullPathName().toRawUTF8(), 1);
    }
    ~JackEnginePathTest() override { folder.getFile().deleteRecursively(); }
};

/** The notes of one channel in the order they arrived, note-ons and note-offs apart (note-offs
    leave later, through the delay queue's thread). */
std::map<int, std::array<std::vector<int>, 2>> notesByChannel(const std::vector<Bytes>& messages)
{
    std::map<int, std::array<std::vector<int>, 2>> notes;
    for (auto& m : messages)
        if (m.size() == 3 && (m[0] & 0xe0) == 0x80)
            notes[(m[0] & 0x0f) + 1][(m[0] & 0xf0) == 0x90 ? 0 : 1].push_back(m[1]);
    return notes;
}
} // namespace

TEST_F(JackEnginePathTest, EveryInputThreadAndTheDelayQueueReachTheJackPortsInOrder)
{
    JackServer server;
    ASSERT_TRUE(server.isRunning()) << "jackd (package jackd2) did not start";

    StandaloneModels models;
    models.switches.setBypass(true);
    MidiProcessor::Options options;
    options.includeSystemDevices = false;
    MidiProcessor processor(models.models(), options);
    processor.setLoopbackEnabled(true);
    auto* jack = processor.getJackClient();
    ASSERT_NE(jack, nullptr);

    Probe probe(server, {"first", "last"}, {"keys", "source"});
    ASSERT_TRUE(probe.isOpen());
    ASSERT_TRUE(probe.connect("Marvolanto:Port 01", "probe:first"));
    ASSERT_TRUE(probe.connect("Marvolanto:Port 32", "probe:last"));
    ASSERT_TRUE(probe.connect("probe:keys", "Marvolanto:Loopback"));

    // A JACK source switched on in the engine's input list.
    ASSERT_TRUE(waitUntil(
        [&]
        {
            processor.refreshInputList();
            return processor.getKnownInputNames().contains("probe:source (JACK)");
        }));
    models.inputs.rows.push_back({"probe:source (JACK)", true});
    processor.updateInputs();
    ASSERT_EQ(processor.getOpenInputNames(), juce::StringArray("probe:source (JACK)"));
    ASSERT_TRUE(waitUntil([&] { return probe.hasPort("Marvolanto:From probe:source"); }));

    int error = 0;
    auto* busKeys = BMIDI_AppOpenWriter("Marvolanto Loopback", &error);
    ASSERT_NE(busKeys, nullptr);

    // Channel 1 from the bus's receive thread, 2 through JACK's "Loopback", 3 from the JACK
    // source: three input threads at once, and every note-off through the delay queue's thread.
    constexpr int notes = 120;
    std::thread busPlayer(
        [&]
        {
            for (int n = 0; n < notes; ++n)
            {
                const unsigned char on[] = {0x90, (unsigned char)n, 100};
                const unsigned char off[] = {0x80, (unsigned char)n, 0};
                BMIDI_AppWrite(busKeys, on, 3);
                BMIDI_AppWrite(busKeys, off, 3);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    for (int n = 0; n < notes; ++n)
    {
        probe.send(0, {0x91, (unsigned char)n, 100});
        probe.send(0, {0x81, (unsigned char)n, 0});
        probe.send(1, {0x92, (unsigned char)n, 100});
        probe.send(1, {0x82, (unsigned char)n, 0});
    }
    busPlayer.join();

    const size_t expected = (size_t)notes * 2 * 3;
    for (size_t input : {0u, 1u})
    {
        ASSERT_TRUE(waitUntil([&] { return probe.receivedOn(input).size() >= expected; }))
            << "JACK port " << (input == 0 ? 1 : 32) << " got " << probe.receivedOn(input).size() << " of "
            << expected;
        const auto notesSeen = notesByChannel(probe.receivedOn(input));
        std::vector<int> ascending(notes);
        for (int n = 0; n < notes; ++n)
            ascending[(size_t)n] = n;
        for (int channel : {1, 2, 3})
        {
            EXPECT_EQ(notesSeen.at(channel)[0], ascending) << "note-ons of channel " << channel;
            EXPECT_EQ(notesSeen.at(channel)[1], ascending) << "note-offs of channel " << channel;
        }
    }
    EXPECT_EQ(jack->getDroppedCount(), 0u);

    BMIDI_AppClose(busKeys);
    models.inputs.rows[0].on = false;
    processor.updateInputs();
    EXPECT_TRUE(processor.getOpenInputNames().isEmpty());
    EXPECT_TRUE(waitUntil([&] { return !probe.hasPort("Marvolanto:From probe:source"); }));
}

TEST_F(JackEnginePathTest, TheLoopbackInputExistsWhileTheLoopbackIsOn)
{
    JackServer server;
    ASSERT_TRUE(server.isRunning()) << "jackd (package jackd2) did not start";
    StandaloneModels models;
    MidiProcessor::Options options;
    options.includeSystemDevices = false;
    MidiProcessor processor(models.models(), options);

    Probe probe(server, {}, {});
    ASSERT_TRUE(waitUntil([&] { return probe.hasPort("Marvolanto:Port 32"); }));
    for (bool on : {true, false, true})
    {
        processor.setLoopbackEnabled(on);
        EXPECT_TRUE(waitUntil([&] { return probe.hasPort("Marvolanto:Loopback") == on; })) << on;
    }
}
