#pragma once

#include "engine/Listeners.h"

#include <juce_core/juce_core.h>

/** The preset file assigned to each quick-load slot, as the settings file keeps it; the
    quick-load slots implement it. Message thread. */
class QuickLoadSlotPaths
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void slotPathsChanged() = 0;
    };

    virtual ~QuickLoadSlotPaths() = default;

    virtual int getNumSlots() const = 0;
    /** The full path of the slot's preset file; empty for an empty slot. */
    virtual juce::String getPresetPath(int slot) const = 0;
    virtual void setPresetPath(int slot, const juce::File& file) = 0;
    /** Gives the factory presets their slots, when the program starts for the first time. */
    virtual void assignFirstRunPresets() = 0;

    void addListener(Listener* listener) { listeners.add(listener); }
    void removeListener(Listener* listener) { listeners.remove(listener); }

protected:
    void announceChange()
    {
        listeners.call([](Listener& l) { l.slotPathsChanged(); });
    }

private:
    Listeners<Listener> listeners;
};
