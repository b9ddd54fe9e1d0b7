#pragma once

#include "engine/RepeaterProcessor.h"
#include "lookandfeel/PluginLabelEditorLAF.h"
#include "lookandfeel/PluginLabelLAF.h"
#include "lookandfeel/PluginSliderLAF.h"
#include "lookandfeel/StepSliderLAF.h"
#include "lookandfeel/SwitchButtonLAF.h"
#include "lookandfeel/ToggleButtonLAF.h"
#include "lookandfeel/VelViaCCLabelLAF.h"
#include "plugins/CustomTextButton.h"
#include "plugins/NumberLabel.h"
#include "plugins/Plugin.h"
#include "plugins/PluginPresets.h"
#include "plugins/PlusMinusButton.h"

#include <array>
#include <memory>
#include <vector>

/** The Repeater's editor: tempo, the step pattern (a switch and a velocity slider per step, "-"
    and "+" for the count), note value and modifier, note length, the dynamics switches and their
    controller numbers. */
class Repeater : public Plugin, private juce::Slider::Listener
{
public:
    explicit Repeater(RepeaterProcessor& processor);
    ~Repeater() override;

    /** Set by the editor host: the user committed a tempo, which every Repeater then shows. */
    std::function<void(int tempo)> onTempoChanged;

    /** The step widgets shown; the processor's step count. */
    int getNumSteps() const noexcept { return (int)stepButtons.size(); }

    PluginPresets<Repeater>& getPresets() { return presets; }

    void paintContent(juce::Graphics& g) override;
    void layoutContent() override;
    void mouseDown(const juce::MouseEvent& e) override;

private:
    void showParameters() override;
    void showSteps();
    void sliderValueChanged(juce::Slider* slider) override;
    void tempoCommitted();

    RepeaterProcessor& repeater;

    // Looks before the widgets that use them, so the widgets go first.
    PluginLabelLAF labelLook;
    PluginLabelEditorLAF editorLook;
    VelViaCCLabelLAF controllerFieldLook;
    StepSliderLAF stepLook;
    PluginSliderLAF lengthLook;
    SwitchButtonLAF switchLook;
    ToggleButtonLAF toggleLook;

    NumberLabel tempoField;
    PlusMinusButton minusButton{1};
    PlusMinusButton plusButton{0};
    std::vector<std::unique_ptr<CustomTextButton>> stepButtons;
    std::vector<std::unique_ptr<juce::Slider>> stepSliders;
    std::array<juce::ToggleButton, RepeaterProcessor::numChoices> divisionButtons;
    std::array<juce::ToggleButton, RepeaterProcessor::numChoices> modifierButtons;
    juce::Slider noteLengthSlider;
    juce::ToggleButton velViaVelButton{"Dyn. via Key Vel"};
    juce::ToggleButton velViaCCButton{"Dyn. via CC#"};
    NumberLabel velViaCCEditor;
    juce::ToggleButton ccVelOutButton{"Stepper out to CC#"};
    NumberLabel ccVelOutEditor;

    PluginPresets<Repeater> presets{*this, "Repeater"};
};
