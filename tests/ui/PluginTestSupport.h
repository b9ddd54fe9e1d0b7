#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** Helpers the plug-in tests share: finding an editor's controls and clicking them the way the
    framework does, and recording what a plug-in sends. */
namespace PluginTestSupport
{
/** The first descendant of type T whose component name or button caption is nameOrCaption. */
template<typename T>
T* find(juce::Component& parent, const juce::String& nameOrCaption)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* typed = dynamic_cast<T*>(child))
        {
            auto* button = dynamic_cast<juce::Button*>(child);
            if (child->getName() == nameOrCaption ||
                (button != nullptr && button->getButtonText() == nameOrCaption))
                return typed;
        }
        if (auto* found = find<T>(*child, nameOrCaption))
            return found;
    }
    return nullptr;
}

/** What the framework does on a click: toggle when the button toggles on click, then notify. */
inline void click(juce::Button& button)
{
    if (button.getClickingTogglesState())
        button.setToggleState(!button.getToggleState(), juce::dontSendNotification);
    if (button.onClick)
        button.onClick();
}

/** Types text into a label's editor and commits it, as the user does. */
inline void type(juce::Label& label, const juce::String& text)
{
    label.showEditor();
    auto* editor = label.getCurrentTextEditor();
    editor->selectAll();
    editor->insertTextAtCaret(text);
    label.hideEditor(false);
}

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
} // namespace PluginTestSupport
