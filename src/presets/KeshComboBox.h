#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A drop-down used as a menu: it reports the item picked and keeps no selection, so the same
    item can be picked again; its look draws what it shows. */
class KeshComboBox : public juce::ComboBox
{
public:
    explicit KeshComboBox(const juce::String& name)
        : juce::ComboBox(name)
    {
        // The box reports a pick after its menu has closed, so a dialog the pick opens finds
        // no menu in its way.
        onChange = [this]
        {
            const int id = getSelectedId();
            if (id == 0)
                return;
            setSelectedId(0, juce::dontSendNotification);
            if (onChoice)
                onChoice(id);
        };
    }

    /** The id of the item picked. */
    std::function<void(int itemId)> onChoice;
};
