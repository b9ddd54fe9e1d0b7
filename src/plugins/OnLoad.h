#pragma once

#include "lookandfeel/GeneralComboboxLAF.h"
#include "lookandfeel/RowEnableButtonLAF.h"
#include "lookandfeel/SwitchButtonLAF.h"
#include "plugins/OnLoadRow.h"
#include "plugins/PendingSend.h"
#include "plugins/Plugin.h"

#include <memory>
#include <vector>

/** The Trigger: up to eight fixed notes or controller messages sent to the row's port each time its
    parameters are taken over (a preset with it loads). It leaves passing messages alone. */
class OnLoad : public Plugin
{
public:
    static constexpr int numRows = 8;
    static constexpr int noteOffDelayMs = 10;
    static constexpr int allNotesOffDelayMs = 30;

    explicit OnLoad(int rowIndex);
    ~OnLoad() override;

    ParamList getParams() override;
    /** Takes the rows' settings, then triggers. */
    void setParams(ParamList params) override;
    void paintContent(juce::Graphics& g) override;
    void layoutContent() override;
    bool processMessage(juce::MidiMessage&) override { return true; }

    /** Sends every enabled, complete row's message, each note followed 10 ms later by its note-off
        and every row 30 ms later by "All Notes Off" on channel 1. Nothing without onSend. */
    void trigger();

private:
    void sendLater(const juce::MidiMessage& message, int delayMs);

    RowEnableButtonLAF enableLook;
    SwitchButtonLAF switchLook;
    GeneralComboboxLAF boxLook;
    std::vector<std::unique_ptr<OnLoadRow>> rows;
    std::vector<std::unique_ptr<PendingSend>> pendingSends;
};
