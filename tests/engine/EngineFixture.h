#pragma once

#include "engine/StandaloneModels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <vector>

/** One message written to a port, with the step on which it left. */
struct PortWrite
{
    int tick;
    int port;
    std::vector<juce::uint8> bytes;

    int status() const { return bytes.empty() ? 0 : bytes[0]; }
    int data1() const { return bytes.size() > 1 ? bytes[1] : -1; }
    int data2() const { return bytes.size() > 2 ? bytes[2] : -1; }
    bool isNoteOn() const { return (status() & 0xf0) == 0x90 && data2() > 0; }
    bool isNoteOff() const
    {
        return (status() & 0xf0) == 0x80 || ((status() & 0xf0) == 0x90 && data2() == 0);
    }
};

inline std::vector<juce::uint8> bytesOf(const juce::MidiMessage& m)
{
    return {m.getRawData(), m.getRawData() + m.getRawDataSize()};
}

/** A whole engine with its own delay queue, stepped time and no bus: what it writes to the
    ports is recorded with the step it left on. */
struct EngineFixture : StandaloneModels
{
    DelayedMidiMessageTimer queue{EngineClock::steppedByCaller};

    std::mutex writesLock;
    std::vector<PortWrite> writes;
    int now = 0;

    std::unique_ptr<MidiProcessor> processor;

    EngineFixture()
    {
        MidiProcessor::Options options;
        options.queue = &queue;
        options.voiceClock = EngineClock::steppedByCaller;
        options.libraryFileName = "libbmidilib2-absent.so";
        options.portOutput = [this](int port, const juce::MidiMessage& m)
        {
            const std::lock_guard<std::mutex> guard(writesLock);
            writes.push_back({now, port, bytesOf(m)});
        };
        processor = std::make_unique<MidiProcessor>(models(), options);
    }

    /** Routes voice v (or -1 Low, 8 Mel) to each row. */
    void route(int voice, std::initializer_list<int> rows)
    {
        for (int r : rows)
            matrix.setRouted(r, voice, true);
    }

    void setVoices(int n)
    {
        matrix.setNumVoices(n);
        processor->setAllocatorMode(n != 1 ? 1 : 0);
    }

    /** One millisecond: the voice timer, then the delay queue. */
    void tick(int count = 1)
    {
        for (int i = 0; i < count; ++i)
        {
            ++now;
            if (processor->getPolySplitter().getPolyObject().isTimerRunning())
                processor->getPolySplitter().getPolyObject().hiResTimerCallback();
            queue.hiResTimerCallback();
        }
    }

    /** Steps until nothing waits anywhere (bounded). */
    void drain(int maxTicks = 20000)
    {
        for (int i = 0; i < maxTicks && queue.getNumWaiting() > 0; ++i)
            tick();
    }

    void play(const juce::MidiMessage& m) { processor->processInputMessage(m); }
    void noteOn(int note, int velocity = 100, int channel = 1)
    {
        play(juce::MidiMessage::noteOn(channel, note, (juce::uint8)velocity));
    }
    void noteOff(int note, int channel = 1)
    {
        play(juce::MidiMessage::noteOff(channel, note, (juce::uint8)64));
    }

    std::vector<PortWrite> takeWrites()
    {
        const std::lock_guard<std::mutex> guard(writesLock);
        return std::exchange(writes, {});
    }

    /** Writes that are note-ons, as (port, note). */
    static std::vector<std::pair<int, int>> noteOns(const std::vector<PortWrite>& w)
    {
        std::vector<std::pair<int, int>> result;
        for (auto& x : w)
            if (x.isNoteOn())
                result.emplace_back(x.port, x.data1());
        return result;
    }
};
