#include "engine/OnLoadProcessor.h"

namespace
{
constexpr juce::uint8 noteOffVelocity = 127;

// Turns a position outside the list into -1, the mark for no selection: 100 is valid among the 127
// numbers but becomes -1 among the 97 notes.
int positionIn(int position, bool controllerMode)
{
    return position >= 0 && position < OnLoadProcessor::listSize(controllerMode) ? position : -1;
}
} // namespace

std::optional<juce::MidiMessage> OnLoadProcessor::Row::getTriggerMessage() const
{
    if (!enabled)
        return std::nullopt;

    const int p = getNotePosition();
    const int q = velocityPosition;
    if (p < 0 || q < 0)
        return std::nullopt;

    // Note position 48 with velocity position 99 gives note 60 at velocity 100. A selected
    // velocity position is 0 to 126, so the velocity is at least 1; with 0 the note-on would count
    // as a note-off.
    if (controllerMode)
        return juce::MidiMessage::controllerEvent(1, (p + 1) & 0x7f, (q + 1) & 0x7f);
    return juce::MidiMessage::noteOn(1, (p + lowestNote) & 0x7f, (juce::uint8)((q + 1) & 0x7f));
}

OnLoadProcessor::OnLoadProcessor(int row, DelayedMidiMessageTimer& delayQueue)
    : PluginProcessor(triggerType, row)
    , queue(delayQueue)
{
}

void OnLoadProcessor::setRowEnabled(int index, bool enabled)
{
    auto& row = rows[(size_t)index];
    if (row.enabled == enabled)
        return;
    row.enabled = enabled;
    announceParametersChanged();
}

void OnLoadProcessor::switchList(Row& row, bool controllerMode)
{
    if (row.controllerMode == controllerMode)
        return;
    row.controllerMode = controllerMode;
    // storedNoteIndex stays as it is, so a row that loses its selection here still plays: 110
    // chosen as a controller position becomes note 122.
    row.notePosition = positionIn(row.notePosition, controllerMode);
}

void OnLoadProcessor::setRowControllerMode(int index, bool controllerMode)
{
    auto& row = rows[(size_t)index];
    if (row.controllerMode == controllerMode)
        return;
    switchList(row, controllerMode);
    announceParametersChanged();
}

void OnLoadProcessor::selectRowNote(int index, int position)
{
    auto& row = rows[(size_t)index];
    row.notePosition = positionIn(position, row.controllerMode);
    // A position that selects nothing leaves the stored one alone, and the row goes on using that.
    if (row.notePosition >= 0)
        row.storedNoteIndex = row.notePosition;
    announceParametersChanged();
}

void OnLoadProcessor::selectRowVelocity(int index, int position)
{
    auto& row = rows[(size_t)index];
    row.velocityPosition = positionIn(position, true);
    announceParametersChanged();
}

void OnLoadProcessor::setRowName(int index, const juce::String& name)
{
    auto& row = rows[(size_t)index];
    if (row.name == name)
        return;
    row.name = name;
    announceParametersChanged();
}

ParamList OnLoadProcessor::getParams() const
{
    ParamList params;
    for (int i = 0; i < numRows; ++i)
    {
        const auto& row = rows[(size_t)i];
        const auto prefix = "Row_" + juce::String(i) + "_";
        params.add(prefix + "State", row.enabled ? "1" : "0");
        params.add(prefix + "NameCcBoxSel", row.controllerMode ? "1" : "0");
        // Writes the stored position when nothing is selected, so that setParams gets back the
        // position the row plays.
        params.add(prefix + "NoteBoxSel", juce::String(row.getNotePosition()));
        params.add(prefix + "VeloBoxSel", juce::String(row.velocityPosition));
        params.add(prefix + "Name", row.name);
    }
    return params;
}

void OnLoadProcessor::setParams(ParamList params)
{
    for (auto& row : rows)
    {
        // Values are taken by order, not by name, so this sequence must match the one in
        // getParams.
        row.enabled = params.take().value.getIntValue() != 0;
        // The list has to be known before the note position, which is checked against its size
        // below.
        switchList(row, params.take().value.getIntValue() != 0);
        // The stored position is kept as it comes, even where the list has no such item.
        row.storedNoteIndex = params.take().value.getIntValue();
        row.notePosition = positionIn(row.storedNoteIndex, row.controllerMode);
        row.velocityPosition = positionIn(params.take().value.getIntValue(), true);
        row.name = params.take().value;
    }
    announceParametersChanged();
    trigger();
}

void OnLoadProcessor::trigger()
{
    if (!onSend)
        return;

    for (const auto& row : rows)
    {
        const auto message = row.getTriggerMessage();
        if (!message)
            continue;

        send(*message);
        if (message->isNoteOn(false))
            schedule(juce::MidiMessage::noteOff(1, message->getNoteNumber(), noteOffVelocity),
                     noteOffDelayMs);
    }
}
