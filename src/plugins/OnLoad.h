#pragma once

#include "engine/OnLoadProcessor.h"
#include "lookandfeel/GeneralComboboxLAF.h"
#include "lookandfeel/RowEnableButtonLAF.h"
#include "lookandfeel/SwitchButtonLAF.h"
#include "plugins/OnLoadRow.h"
#include "plugins/Plugin.h"
#include "plugins/PluginPresets.h"

#include <memory>
#include <vector>

/** The Trigger's editor: its eight rows, each a note with its velocity or a controller with its
    value, sent when a preset with the Trigger loads. */
class OnLoad : public Plugin
{
public:
    explicit OnLoad(OnLoadProcessor& processor);

    PluginPresets<OnLoad>& getPresets() { return presets; }

    void paintContent(juce::Graphics& g) override;
    void layoutContent() override;

private:
    void showParameters() override;

    RowEnableButtonLAF enableLook;
    SwitchButtonLAF switchLook;
    GeneralComboboxLAF boxLook;
    std::vector<std::unique_ptr<OnLoadRow>> rows;

    PluginPresets<OnLoad> presets{*this, "Trigger"};
};
