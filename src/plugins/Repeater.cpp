/*
 * Edits a Repeater's tempo, note length, step pattern and velocity routing. A control's callback
 * writes to the processor and then calls paramsChanged to tell the host; in the other direction
 * showParameters copies the processor's state into the controls without notifications, so the two
 * directions do not feed each other. The step sliders and buttons are created and removed by
 * showSteps to match the step count, and it asks for a new layout when the count changes. Layout
 * and painting share one table of proportions, so captions stay beside their controls.
 */
#include "plugins/Repeater.h"

#include "lookandfeel/OstrelColour.h"

Repeater::Repeater(RepeaterProcessor& p)
    : Plugin(p)
    , repeater(p)
    , tempoField("1234567890.", 3, editorLook)
    , velViaCCEditor("1234567890", 3, editorLook)
    , ccVelOutEditor("1234567890", 3, editorLook)
{
    setName("Repeater");
    addAndMakeVisible(presets);

    tempoField.setName("TempoField");
    tempoField.setLookAndFeel(&labelLook);
    tempoField.onTextChange = [this] { tempoCommitted(); };
    addAndMakeVisible(tempoField);

    // Neither handler touches the step controls; showSteps adds or removes them from the count the
    // processor holds afterwards.
    minusButton.onClick = [this]
    {
        repeater.setNumSteps(repeater.getNumSteps() - 1);
        paramsChanged();
    };
    plusButton.onClick = [this]
    {
        repeater.setNumSteps(repeater.getNumSteps() + 1);
        paramsChanged();
    };
    addAndMakeVisible(minusButton);
    addAndMakeVisible(plusButton);

    for (int i = 0; i < RepeaterProcessor::numChoices; ++i)
    {
        auto& division = divisionButtons[(size_t)i];
        division.setButtonText(RepeaterProcessor::divisionTexts[i]);
        division.setLookAndFeel(&switchLook);
        // A click on the lit button leaves it lit: the buttons always show the processor's choice.
        division.onClick = [this, i]
        {
            repeater.selectDivision(i);
            showParameters();
            paramsChanged();
        };
        addAndMakeVisible(division);

        auto& modifier = modifierButtons[(size_t)i];
        modifier.setButtonText(RepeaterProcessor::modifierTexts[i]);
        modifier.setLookAndFeel(&switchLook);
        modifier.onClick = [this, i]
        {
            repeater.selectModifier(i);
            showParameters();
            paramsChanged();
        };
        addAndMakeVisible(modifier);
    }

    noteLengthSlider.setName("RepeaterSlider");
    noteLengthSlider.setSliderStyle(juce::Slider::LinearHorizontal);
    noteLengthSlider.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
    // The range is set before any value is shown, because a Slider clips to its range: a stored
    // 1.0 would appear as 0.99.
    noteLengthSlider.setRange(0.01, 0.99);
    noteLengthSlider.setLookAndFeel(&lengthLook);
    noteLengthSlider.addListener(this);
    addAndMakeVisible(noteLengthSlider);

    for (auto* button : {&velViaVelButton, &velViaCCButton, &ccVelOutButton})
    {
        button->setLookAndFeel(&toggleLook);
        addAndMakeVisible(*button);
    }
    // These two buttons do not keep their own state after a click: showParameters sets both from
    // the processor and enables or locks the controller field to match.
    velViaVelButton.onClick = [this]
    {
        repeater.chooseVelocityViaKey();
        showParameters();
        paramsChanged();
    };
    velViaCCButton.onClick = [this]
    {
        repeater.chooseVelocityViaController();
        showParameters();
        paramsChanged();
    };
    ccVelOutButton.onClick = [this]
    {
        // The button has already flipped when onClick runs, so its toggle state is the new value.
        repeater.setStepperOut(ccVelOutButton.getToggleState());
        paramsChanged();
    };

    velViaCCEditor.setName("VelViaCCEditor");
    ccVelOutEditor.setName("CCVelOutEditor");
    velViaCCEditor.onTextChange = [this]
    {
        repeater.setInputControllerText(velViaCCEditor.getText());
        paramsChanged();
    };
    ccVelOutEditor.onTextChange = [this]
    {
        repeater.setOutputControllerText(ccVelOutEditor.getText());
        paramsChanged();
    };
    for (auto* field : {&velViaCCEditor, &ccVelOutEditor})
    {
        field->setLookAndFeel(&controllerFieldLook);
        addAndMakeVisible(*field);
    }

    // This comes last because it creates the first step controls and fills everything set up
    // above. Called from the constructor, it runs Repeater's own version.
    showParameters();
}

Repeater::~Repeater()
{
    // The sliders hold plain pointers to this object as their listener, so they are detached
    // before the members are destroyed.
    noteLengthSlider.removeListener(this);
    for (auto& slider : stepSliders)
        slider->removeListener(this);
}

void Repeater::showParameters()
{
    // Without dontSendNotification each of these calls could run the edit callbacks, and merely
    // showing a preset would count as a user edit.
    tempoField.setText(repeater.getTempoText(), juce::dontSendNotification);
    showSteps();

    for (int i = 0; i < RepeaterProcessor::numChoices; ++i)
    {
        divisionButtons[(size_t)i].setToggleState(i == repeater.getDivision(), juce::dontSendNotification);
        modifierButtons[(size_t)i].setToggleState(i == repeater.getModifier(), juce::dontSendNotification);
    }
    noteLengthSlider.setValue(repeater.getNoteLength(), juce::dontSendNotification);

    const bool viaController = repeater.isVelocityViaController();
    velViaVelButton.setToggleState(repeater.isVelocityViaKey(), juce::dontSendNotification);
    velViaCCButton.setToggleState(viaController, juce::dontSendNotification);
    ccVelOutButton.setToggleState(repeater.isStepperOut(), juce::dontSendNotification);
    velViaCCEditor.setText(repeater.getInputControllerText(), juce::dontSendNotification);
    ccVelOutEditor.setText(repeater.getOutputControllerText(), juce::dontSendNotification);
    // Each controller field can be edited only while the switch that uses it is on; its number
    // stays visible either way.
    velViaCCEditor.setEnabled(viaController);
    ccVelOutEditor.setEnabled(repeater.isStepperOut());

    // The style is shared by all the step sliders through stepLook, so one change means repainting
    // each of them. The comparison avoids that work on ordinary updates.
    if (stepLook.isControllerStyle() != viaController)
    {
        stepLook.setControllerStyle(viaController);
        for (auto& slider : stepSliders)
            slider->repaint();
    }
}

// Controls are added and removed only at the end of the lists, so the remaining steps keep their
// controls and the index captured by each button stays right. Going from 8 steps to 6 drops those
// named "8" and "7".
void Repeater::showSteps()
{
    // The cast needs a count of zero or more; a negative one would turn into a huge size. The old
    // size is compared before the loops below change it.
    const auto n = (size_t)repeater.getNumSteps();
    const bool countChanged = stepButtons.size() != n;

    while (stepButtons.size() < n)
    {
        const auto i = stepButtons.size();
        const auto name = juce::String((int)i + 1);

        auto slider = std::make_unique<juce::Slider>(juce::Slider::LinearVertical, juce::Slider::NoTextBox);
        slider->setName(name);
        slider->setLookAndFeel(&stepLook);
        slider->setRange(0.0, 1.0);
        // One listener serves all sliders, and sliderValueChanged finds the step by comparing
        // pointers.
        slider->addListener(this);
        addAndMakeVisible(*slider);

        auto button = std::make_unique<CustomTextButton>(name);
        button->onClick = [this, i]
        {
            repeater.setStepOn((int)i, stepButtons[i]->getToggleState());
            paramsChanged();
        };
        addAndMakeVisible(*button);

        // Both lists grow and shrink together: the loops test only the size of stepButtons but
        // index both.
        stepSliders.push_back(std::move(slider));
        stepButtons.push_back(std::move(button));
    }
    while (stepButtons.size() > n)
    {
        stepSliders.back()->removeListener(this);
        stepSliders.pop_back();
        stepButtons.pop_back();
    }

    for (size_t i = 0; i < n; ++i)
    {
        // A step that is off still shows its velocity; its slider is only locked, so the value is
        // there when the step is switched on again.
        const bool on = repeater.isStepOn((int)i);
        stepButtons[i]->setToggleState(on, juce::dontSendNotification);
        stepSliders[i]->setValue(repeater.getStepVelocity((int)i), juce::dontSendNotification);
        stepSliders[i]->setEnabled(on);
    }

    // New controls have no bounds yet and the column width depends on the count, so everything is
    // laid out again. A change of values alone skips this.
    if (countChanged)
    {
        resized();
        repaint();
    }
}

void Repeater::tempoCommitted()
{
    const auto text = tempoField.getText();
    // An empty field, "." or 0 gives no step length and would silence the row: the last tempo
    // stays and shows again.
    if (text.getDoubleValue() <= 0.0)
    {
        tempoField.setText(repeater.getTempoText(), juce::dontSendNotification);
        return;
    }
    repeater.setTempoText(text);
    // The processor receives the text as typed and the callback only its whole part: "120.5" is
    // stored in full and passed on as 120. The text is stored before the callback runs.
    if (onTempoChanged)
        onTempoChanged(text.getIntValue());
    paramsChanged();
}

void Repeater::sliderValueChanged(juce::Slider* slider)
{
    if (slider == &noteLengthSlider)
    {
        repeater.setNoteLength(slider->getValue());
    }
    else
    {
        // The position in stepSliders is the step number, so a match by address gives the step to
        // change.
        for (size_t i = 0; i < stepSliders.size(); ++i)
            if (stepSliders[i].get() == slider)
                repeater.setStepVelocity((int)i, slider->getValue());
    }

    // Only a drag is an edit of the user's; a value set from a load is not.
    if (slider->isMouseButtonDown())
        paramsChanged();
}

void Repeater::mouseDown(const juce::MouseEvent&)
{
    // Clicking the background commits a number being typed.
    if (juce::Component::getCurrentlyFocusedComponent() != nullptr)
        juce::Component::unfocusAllComponents();
}

//==============================================================================
// Layout and drawing

namespace
{
// Editor geometry, as proportions of the panel's width (x, w) and height (y, h).
constexpr float titleH = 0.11f;
// The top row starts just below the title band, which ends at 0.11.
constexpr float topRowY = 0.125f;
constexpr float topRowH = 0.065f;
constexpr float tempoCaptionX = 0.04f;
constexpr float tempoFieldX = 0.15f;
constexpr float tempoFieldW = 0.1f;
constexpr float lengthX = 0.6f;
constexpr float lengthCaptionW = 0.1f;
// This width includes the caption: the slider gets 0.37 - 0.1 = 0.27 and ends at 0.97, level with
// the right edge of the steps (0.04 + 0.93).
constexpr float lengthW = 0.37f;
constexpr float stepsX = 0.04f;
constexpr float stepsW = 0.93f;
constexpr float slidersY = 0.214f;
constexpr float stepButtonsY = 0.474f;
constexpr float stepButtonsH = 0.055f;
constexpr float stepCountY = 0.555f;
constexpr float stepCountH = 0.06f;
constexpr float divisionY = 0.64f;
constexpr float modifierY = 0.72f;
constexpr float choiceH = 0.06f;
constexpr float choiceW = 0.2f;
constexpr float switchesY = 0.835f;
constexpr float switchesH = 0.06f;
constexpr float controllerFieldW = 0.07f;
// The three switches' widths, each fitting its caption: "Dyn. via Key Vel", "Dyn. via CC#" with
// its field, "Stepper out to CC#" with its field.
constexpr float switchW[] = {0.27f, 0.22f, 0.3f};
} // namespace

// Places the controls by proportion of the panel. It relies on the close button being in place
// already, because the preset selector takes its position from it.
void Repeater::layoutContent()
{
    placePresetSelector(presets);
    const auto w = (float)getWidth();
    const auto h = (float)getHeight();
    auto area = [w, h](float x, float y, float width, float height)
    { return juce::Rectangle<float>(x * w, y * h, width * w, height * h).toNearestInt(); };

    tempoField.setBounds(area(tempoFieldX, topRowY, tempoFieldW, topRowH));
    tempoField.setFont(juce::Font(0.7f * topRowH * h));
    noteLengthSlider.setBounds(area(lengthX + lengthCaptionW, topRowY, lengthW - lengthCaptionW, topRowH));

    // The loop indexes both step lists up to n, so they must already hold that many entries;
    // showSteps brings them to size before it calls resized().
    const int n = getNumSteps();
    // The lower limit of 1 avoids a division by zero when there are no steps. In a panel 600 wide,
    // 8 steps give columns of 558 / 8 = 69.75 and a gap limited to 4; 32 steps give 17.4 and about
    // 2.1.
    const auto column = stepsW * w / (float)juce::jmax(1, n);
    const auto gap = juce::jlimit(1.0f, 4.0f, 0.12f * column);
    const auto sliderTop = juce::roundToInt(slidersY * h);
    const auto buttonTop = juce::roundToInt(stepButtonsY * h);
    const auto buttonHeight = juce::roundToInt(stepButtonsH * h);
    for (int i = 0; i < n; ++i)
    {
        // Both edges are rounded from the exact column position instead of adding up a rounded
        // width, so errors do not build up along the row. With 8 steps at width 600 the first
        // column runs from 26 to 92.
        const auto left = juce::roundToInt(stepsX * w + (float)i * column + 0.5f * gap);
        const auto right = juce::roundToInt(stepsX * w + (float)(i + 1) * column - 0.5f * gap);
        stepSliders[(size_t)i]->setBounds(left, sliderTop, right - left, buttonTop - 2 - sliderTop);
        stepButtons[(size_t)i]->setBounds(left, buttonTop, right - left, buttonHeight);
    }

    const auto pmH = stepCountH * h;
    // The pair is aligned to the right edge of the steps, plus outermost. At 600 by 400 a button
    // is 31.2 by 24 before rounding, plus starts at 550.8 and minus at 513.6.
    const auto pmW = 1.3f * pmH;
    const auto right = (stepsX + stepsW) * w;
    plusButton.setBounds(juce::Rectangle<float>(right - pmW, stepCountY * h, pmW, pmH).toNearestInt());
    minusButton.setBounds(
        juce::Rectangle<float>(right - 2.0f * pmW - 0.01f * w, stepCountY * h, pmW, pmH).toNearestInt());

    // Three columns of 0.2 are centred on the panel, so they start at 0.5 - 0.3 = 0.2 and end at
    // 0.8.
    const auto choicesX = 0.5f - 1.5f * choiceW;
    for (int i = 0; i < 3; ++i)
    {
        const auto x = choicesX + (float)i * choiceW;
        divisionButtons[(size_t)i].setBounds(
            area(x, divisionY, choiceW, choiceH).reduced(juce::roundToInt(0.006f * w), 0));
        modifierButtons[(size_t)i].setBounds(
            area(x, modifierY, choiceW, choiceH).reduced(juce::roundToInt(0.006f * w), 0));
    }

    // The row is laid out by moving x along: the controls start at 0.04, 0.31, 0.53, 0.62 and
    // 0.90. The 0.02 added as a gap after the first field is taken off the third switch, so the
    // last field ends at 0.97 like the steps above. A width changed here shifts everything to its
    // right.
    auto x = stepsX;
    velViaVelButton.setBounds(area(x, switchesY, switchW[0], switchesH));
    x += switchW[0];
    velViaCCButton.setBounds(area(x, switchesY, switchW[1], switchesH));
    x += switchW[1];
    velViaCCEditor.setBounds(
        area(x, switchesY, controllerFieldW, switchesH).reduced(juce::roundToInt(0.005f * w), 0));
    x += controllerFieldW + 0.02f;
    ccVelOutButton.setBounds(area(x, switchesY, switchW[2] - 0.02f, switchesH));
    x += switchW[2] - 0.02f;
    ccVelOutEditor.setBounds(
        area(x, switchesY, controllerFieldW, switchesH).reduced(juce::roundToInt(0.005f * w), 0));
}

// A parent paints before its children, so what is drawn here lies beneath the controls.
void Repeater::paintContent(juce::Graphics& g)
{
    auto& palette = *OstrelColour::getInstance();
    const auto w = (float)getWidth();
    const auto h = (float)getHeight();
    auto area = [w, h](float x, float y, float width, float height)
    { return juce::Rectangle<float>(x * w, y * h, width * w, height * h); };

    g.setColour(palette.text());
    g.setFont(palette.getFont(0.5f * titleH * h, true));
    g.drawText(typeName, area(0.0f, 0.0f, 1.0f, titleH), juce::Justification::centred, false);

    g.setColour(juce::Colour(0xff424549));
    // The backing spans the sliders and the step buttons, 0.214 to 0.529 of the height, and then
    // grows by 0.012 of the panel's size on each side so that it frames them.
    const auto stepsPanel = area(stepsX, slidersY, stepsW, stepButtonsY + stepButtonsH - slidersY)
                                .expanded(0.012f * w, 0.012f * h);
    g.fillRoundedRectangle(stepsPanel, 0.015f * h);

    g.setColour(palette.textDim());
    g.setFont(palette.getFont(0.5f * topRowH * h));
    // The caption is right-aligned and ends 0.01 before the tempo field, and "bpm" starts 0.01
    // after it; moving the field through its constants moves both.
    g.drawText("Tempo", area(tempoCaptionX, topRowY, tempoFieldX - tempoCaptionX - 0.01f, topRowH),
               juce::Justification::centredRight, false);
    g.drawText("bpm", area(tempoFieldX + tempoFieldW + 0.01f, topRowY, 0.1f, topRowH),
               juce::Justification::centredLeft, false);
    g.drawText("Length", area(lengthX, topRowY, lengthCaptionW - 0.01f, topRowH),
               juce::Justification::centredRight, false);
    // The trimmed part makes room for the two buttons, which take 2.6 times the row height plus
    // their gap. At 600 by 400 it is 64.8 + 12 = 76.8, so the text ends at 505.2, left of the
    // minus button at 513.6.
    g.drawText(
        "Steps",
        area(stepsX, stepCountY, stepsW, stepCountH).withTrimmedRight(2.7f * stepCountH * h + 0.02f * w),
        juce::Justification::centredRight, false);
}
