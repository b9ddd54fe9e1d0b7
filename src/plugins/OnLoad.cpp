#include "plugins/OnLoad.h"

#include "engine/MidiRules.h"
#include "lookandfeel/OstrelColour.h"

namespace
{
// Geometry as proportions of the panel's height.
constexpr float titleH = 0.12f;
constexpr float rowsBottom = 0.88f;
constexpr float rowGapRatio = 0.03f;
constexpr float sideMargin = 0.025f;
} // namespace

OnLoad::OnLoad(int row)
    : Plugin("OnLoad", row)
{
    setName("OnLoad");
    for (int i = 0; i < numRows; ++i)
    {
        rows.push_back(std::make_unique<OnLoadRow>(i, enableLook, switchLook, boxLook));
        addAndMakeVisible(*rows.back());
    }
}

OnLoad::~OnLoad()
{
    // A note already sounding is ended now rather than never; the rest is dropped with the timers.
    for (auto& pending : pendingSends)
        if (pending->isPending() && pending->getMessage().isNoteOff(true))
            pending->sendNow();
}

ParamList OnLoad::getParams()
{
    ParamList params;
    for (auto& row : rows)
        row->appendParams(params);
    return params;
}

void OnLoad::setParams(ParamList params)
{
    for (auto& row : rows)
        row->takeParams(params);
    trigger();
}

void OnLoad::trigger()
{
    if (!onSend)
        return;

    std::erase_if(pendingSends, [](const auto& pending) { return !pending->isPending(); });

    for (auto& row : rows)
    {
        const auto message = row->getTriggerMessage();
        if (!message)
            continue;

        send(*message);
        if (message->isNoteOn(false))
            sendLater(juce::MidiMessage::noteOff(1, message->getNoteNumber(), (juce::uint8)127),
                      noteOffDelayMs);
        sendLater(juce::MidiMessage::controllerEvent(1, MidiRules::allNotesOffController, 0),
                  allNotesOffDelayMs);
    }
}

void OnLoad::sendLater(const juce::MidiMessage& message, int delayMs)
{
    pendingSends.push_back(
        std::make_unique<PendingSend>(message, delayMs, [this](const juce::MidiMessage& m) { send(m); }));
}

void OnLoad::layoutContent()
{
    const auto w = (float)getWidth();
    const auto h = (float)getHeight();
    const auto top = titleH * h;
    const auto area = (rowsBottom * h) - top;
    const auto gap = rowGapRatio * area;
    const auto rowH = (area - (float)(numRows - 1) * gap) / (float)numRows;

    for (int i = 0; i < numRows; ++i)
        rows[(size_t)i]->setBounds(juce::Rectangle<float>(sideMargin * w, top + (float)i * (rowH + gap),
                                                          (1.0f - 2.0f * sideMargin) * w, rowH)
                                       .toNearestInt());
}

void OnLoad::paintContent(juce::Graphics& g)
{
    auto& palette = *OstrelColour::getInstance();
    const auto h = (float)getHeight();
    g.setColour(palette.text());
    g.setFont(palette.getFont(0.5f * titleH * h, true));
    g.drawText("Trigger", getLocalBounds().removeFromTop(juce::roundToInt(titleH * h)),
               juce::Justification::centred, false);
}
