#pragma once

#include "engine/EngineSwitches.h"
#include "engine/Listeners.h"

#include <juce_core/juce_core.h>

/** The program's main switches: power, bypass, and which page the window shows (Orchestrate or
    Perform). The menu bar, the keys of the main window, the overlays and later the remote client
    all read and change them here; the engine reads power and bypass from its lock-free copy.
    Message thread. */
class MainControls
{
public:
    static constexpr int orchestratePage = 0;
    static constexpr int performPage = 1;

    struct Listener
    {
        virtual ~Listener() = default;
        virtual void powerSwitched(bool /*on*/) {}
        virtual void bypassSwitched(bool /*on*/) {}
        virtual void pageSelected(int /*page*/) {}
    };

    void addListener(Listener* listener) { listeners.add(listener); }
    void removeListener(Listener* listener) { listeners.remove(listener); }

    /** Power starts on. Announced when it changes. */
    bool isPowerOn() const { return switches.isPowerOn(); }
    void setPower(bool on);

    /** Bypass starts off. Announced when it changes. */
    bool isBypassOn() const { return switches.isBypassOn(); }
    void setBypass(bool on);

    /** Orchestrate (0) or Perform (1); announced every time, also for the page already shown.
        Other pages are ignored. */
    int getPage() const { return page; }
    void setPage(int newPage);

    /** What the engine reads. */
    EngineSwitches& getEngineSwitches() { return switches; }

private:
    EngineSwitches switches;
    int page = orchestratePage;
    Listeners<Listener> listeners;
};
