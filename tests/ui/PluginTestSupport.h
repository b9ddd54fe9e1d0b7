#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Helpers the editor tests share: finding an editor's controls, clicking them and typing into
    them the way the framework does. */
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
} // namespace PluginTestSupport
