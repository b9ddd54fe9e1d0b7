#pragma once

#include "engine/StandaloneModels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <tuple>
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

/** What the ports were told, folded message by message: per port, channel and note the note-ons
    still waiting for their note-off, and per port and channel whether the sustain pedal is down. */
struct PortState
{
    std::map<std::tuple<int, int, int>, int> sounding;
    std::set<std::pair<int, int>> pedalsDown;
    /** Note-offs that ended nothing on their port. */
    int unmatchedNoteOffs = 0;
    /** Notes whose last word on their port was a note-off although a note-on of theirs still
        counts: a receiver that ends a key at its note-off no longer sounds them. */
    std::set<std::tuple<int, int, int>> cut;

    void apply(const PortWrite& w)
    {
        const int channel = (w.status() & 0x0f) + 1;
        const std::tuple<int, int, int> key{w.port, channel, w.data1()};
        if (w.isNoteOn())
        {
            ++sounding[key];
            cut.erase(key);
        }
        else if (w.isNoteOff())
        {
            auto it = sounding.find(key);
            if (it == sounding.end() || it->second == 0)
                ++unmatchedNoteOffs;
            else if (--it->second == 0)
                sounding.erase(it);
            else
                cut.insert(key);
            if (sounding.count(key) == 0)
                cut.erase(key);
        }
        else if ((w.status() & 0xf0) == 0xb0 && w.data1() == 64)
        {
            if (w.data2() > 0)
                pedalsDown.insert({w.port, channel});
            else
                pedalsDown.erase({w.port, channel});
        }
    }

    void apply(const std::vector<PortWrite>& writes)
    {
        for (auto& w : writes)
            apply(w);
    }

    /** "port P channel C note N xK" for every note still sounding. */
    std::vector<std::string> hanging() const
    {
        std::vector<std::string> result;
        for (auto& [key, count] : sounding)
            result.push_back("port " + std::to_string(std::get<0>(key)) + " channel " +
                             std::to_string(std::get<1>(key)) + " note " + std::to_string(std::get<2>(key)) +
                             " x" + std::to_string(count));
        return result;
    }

    bool isSounding(int port, int channel, int note) const
    {
        return sounding.count({port, channel, note}) > 0;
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
        options.jackPorts = false;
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
        auto& poly = processor->getPolySplitter().getPolyObject();
        for (int i = 0; i < maxTicks &&
                        (queue.getNumWaiting() > 0 || (poly.isTimerRunning() && poly.isAnalysisPending()));
             ++i)
            tick();
    }

    void play(const juce::MidiMessage& m, juce::uint64 input = 0)
    {
        processor->processInputMessage(m, input);
    }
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
