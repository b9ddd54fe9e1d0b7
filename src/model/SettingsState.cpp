/*
 * Holds the current settings, hands the numeric ones to the engine and tells listeners what
 * changed. A numeric value is snapped and clamped to its range, stored, copied to the engine and
 * then announced, so a listener that reads back sees the new value in both places. Loopback,
 * window size and JACK connections are only stored and announced here; the input announcements
 * carry no state at all.
 */
#include "model/SettingsState.h"

#include <cmath>

namespace
{
// Shared by the zoom range and both zoom conversions, so changing it also shifts the factor each
// zoom value gives.
constexpr double zoomMinimum = 0.5;
}

SettingsState::Range SettingsState::getRange(Value value)
{
    switch (value)
    {
        case Value::noteTiming:
        case Value::noteVelo:
        case Value::ccTiming:
        case Value::ccValue:
            return {0.0, 1.0, 0.01, 0.0};
        case Value::waitTime:
            return {10.0, 100.0, 1.0, EngineSettings::defaultWaitTime};
        case Value::memoryResetTime:
            return {100.0, 10000.0, 1.0, EngineSettings::defaultMemoryResetTime};
        case Value::zoom:
            return {zoomMinimum, 2.5, 0.001, 1.0};
    }
    return {0.0, 1.0, 0.01, 0.0};
}

SettingsState::SettingsState(EngineSettings& engineSettings)
    : engine(engineSettings)
{
    // Fills the engine's copies with the start values without announcing them, as no listener can
    // be registered yet.
    for (int i = 0; i < numValues; ++i)
    {
        values[(size_t)i] = getRange((Value)i).initial;
        copyToEngine((Value)i);
    }
}

void SettingsState::set(Value value, double newValue)
{
    const auto range = getRange(value);
    // Infinities count as 0 too, and the clamp then lifts the 0 to the minimum: a NaN wait time is
    // stored as 10.
    if (!std::isfinite(newValue))
        newValue = 0.0;
    // The framework's slider snaps from its minimum and then clamps; the stored value must be
    // what the slider would show.
    newValue = range.minimum + range.step * std::floor((newValue - range.minimum) / range.step + 0.5);
    // A wait time of 42.6 snaps to 10 + floor(33.1) = 43, and 250 is cut to 100.
    newValue = juce::jlimit(range.minimum, range.maximum, newValue);
    if (newValue == values[(size_t)value])
        return;
    values[(size_t)value] = newValue;
    copyToEngine(value);
    listeners.call([value](Listener& l) { l.settingChanged(value); });
}

void SettingsState::setLoopback(bool on)
{
    loopback = on;
    listeners.call([on](Listener& l) { l.loopbackSwitched(on); });
}

void SettingsState::setJackConnections(std::vector<JackConnection> connections, bool remember)
{
    // The comparison depends on order: the same connections in another sequence count as a change.
    if (connections == jackConnections && remember == rememberJackConnections)
        return;
    jackConnections = std::move(connections);
    rememberJackConnections = remember;
    listeners.call([](Listener& l) { l.jackConnectionsChanged(); });
}

void SettingsState::announceInputsChanged()
{
    listeners.call([](Listener& l) { l.inputsChanged(); });
}

void SettingsState::announceInputListChanged()
{
    listeners.call([](Listener& l) { l.inputListChanged(); });
}

void SettingsState::setWindowSize(double widthFraction, double heightFraction)
{
    if (widthFraction == windowWidth && heightFraction == windowHeight)
        return;
    windowWidth = widthFraction;
    windowHeight = heightFraction;
    listeners.call([](Listener& l) { l.windowSizeChanged(); });
}

double SettingsState::zoomFactorFromValue(double value)
{
    // Zoom 0.5 gives 0.02, 1.0 gives 0.03 and the maximum 2.5 gives 0.06.
    return 0.02 + 0.02 * (value - zoomMinimum) / (1.5 - zoomMinimum);
}

double SettingsState::zoomValueFromFactor(double factor)
{
    return (factor - 0.02) * (1.5 - zoomMinimum) / 0.02 + zoomMinimum;
}

void SettingsState::copyToEngine(Value value)
{
    const auto v = values[(size_t)value];
    switch (value)
    {
        case Value::noteTiming:
            engine.setNoteTiming(v);
            break;
        case Value::noteVelo:
            engine.setNoteVelo(v);
            break;
        case Value::ccTiming:
            engine.setCCTiming(v);
            break;
        case Value::ccValue:
            engine.setCCValue(v);
            break;
        case Value::waitTime:
            engine.setWaitTime(v);
            break;
        case Value::memoryResetTime:
            engine.setMemoryResetTime(v);
            break;
        // Zoom has no copy in the engine; it reaches listeners only.
        case Value::zoom:
            break;
    }
}
