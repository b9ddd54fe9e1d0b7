#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A row's instrument name, edited in place on a click. Tab while editing commits the name and
    asks for the next row's name to be edited. */
class NameLabel : public juce::Label
{
public:
    NameLabel();

    std::function<void()> onTab;

protected:
    juce::TextEditor* createEditorComponent() override;
};
