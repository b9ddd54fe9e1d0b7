#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

/** What a plug-in sent, with the tick (or millisecond) it left on, and the views of it the plug-in
    tests share. */
namespace PluginSends
{
struct Sent
{
    int tick = 0;
    juce::MidiMessage message;
};

inline std::vector<Sent> noteOns(const std::vector<Sent>& sent)
{
    std::vector<Sent> result;
    for (auto& s : sent)
        if (s.message.isNoteOn(false))
            result.push_back(s);
    return result;
}

inline std::vector<Sent> noteOffs(const std::vector<Sent>& sent)
{
    std::vector<Sent> result;
    for (auto& s : sent)
        if (s.message.isNoteOff(true))
            result.push_back(s);
    return result;
}

inline std::vector<int> ticksOf(const std::vector<Sent>& sent)
{
    std::vector<int> ticks;
    for (auto& s : sent)
        ticks.push_back(s.tick);
    return ticks;
}
} // namespace PluginSends
