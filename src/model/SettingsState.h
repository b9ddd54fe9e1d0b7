#pragma once

#include "engine/EngineSettings.h"
#include "engine/Listeners.h"

#include <juce_core/juce_core.h>

#include <array>
#include <string>
#include <vector>

/** What the settings page sets and GlobalSave.xml keeps, without a window: the four humanizer
    amounts, Analysis Time, Memory Reset, the "Zoom" value, the loopback switch and the window's
    size as fractions of the display's user area. The input devices the player switched on live in
    `InputSelection`; their changes are announced here too, so that everything the settings file
    follows comes from one place. The sliders, the loopback item and the main component are views
    of it; the engine reads its copies in `EngineSettings`. Message thread. */
class SettingsState
{
public:
    enum class Value
    {
        noteTiming,
        noteVelo,
        ccTiming,
        ccValue,
        waitTime,
        memoryResetTime,
        zoom
    };
    static constexpr int numValues = 7;

    struct Range
    {
        double minimum;
        double maximum;
        double step;
        double initial;
    };

    /** Range, step and start value of each setting, as its slider has them. */
    static Range getRange(Value value);

    struct Listener
    {
        virtual ~Listener() = default;
        virtual void settingChanged(Value) {}
        virtual void loopbackSwitched(bool /*on*/) {}
        /** The player's choice of inputs changed: the engine opens and closes inputs. */
        virtual void inputsChanged() {}
        /** The rows of `InputSelection` changed without the player: the device list changed, a
            device that could not be opened was switched off. Views read the rows again. */
        virtual void inputListChanged() {}
        virtual void windowSizeChanged() {}
        virtual void jackConnectionsChanged() {}
    };

    /** A connection of one of the program's JACK ports: ours by its own name ("Port 01"), the
        other port by its full name. */
    struct JackConnection
    {
        std::string port;
        std::string other;
        bool operator==(const JackConnection&) const = default;
    };

    explicit SettingsState(EngineSettings& engineSettings);

    void addListener(Listener* listener) { listeners.add(listener); }
    void removeListener(Listener* listener) { listeners.remove(listener); }

    double get(Value value) const { return values[(size_t)value]; }

    /** Takes the value as its slider would: clamped to the range and snapped to the step (a value
        that is not a number reads as 0). Announced when the stored value changes. */
    void set(Value value, double newValue);

    /** Announced every time, also when the state does not change: switching the item on again
        re-announces it, as the engine expects. */
    bool isLoopbackOn() const { return loopback; }
    void setLoopback(bool on);

    /** The input selector (or the restored settings) changed the rows of `InputSelection`. */
    void announceInputsChanged();
    void announceInputListChanged();

    /** The main component's size over the display's user area; 0 while unknown. Announced when
        it changes. */
    double getWindowWidthFraction() const { return windowWidth; }
    double getWindowHeightFraction() const { return windowHeight; }
    void setWindowSize(double widthFraction, double heightFraction);

    /** The JACK connections the program makes again when it returns to a server, and whether it
        remembers them at all (on unless the settings file says otherwise). Announced when they
        change. */
    const std::vector<JackConnection>& getJackConnections() const { return jackConnections; }
    bool isRememberingJackConnections() const { return rememberJackConnections; }
    void setJackConnections(std::vector<JackConnection> connections, bool remember);

    /** The zoom factor of the matrix and the main layout for the "Zoom" value v:
        0.02 + 0.02 (v - 0.5) / (1.5 - 0.5), and back. */
    static double zoomFactorFromValue(double value);
    static double zoomValueFromFactor(double factor);

private:
    void copyToEngine(Value value);

    EngineSettings& engine;
    std::array<double, numValues> values{};
    bool loopback = false;
    double windowWidth = 0.0;
    double windowHeight = 0.0;
    std::vector<JackConnection> jackConnections;
    bool rememberJackConnections = true;
    Listeners<Listener> listeners;
};
