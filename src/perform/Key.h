#pragma once

#include "lookandfeel/OstrelColour.h"
#include "model/Arrangement.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

/** One key of an on-screen keyboard: shows its split zone, lights while the input plays its
    note or while it marks a split, and plays its note while pressed on screen. The keyboard
    receives the note messages and follows drags from key to key (glissandi). */
template<typename Keyboard>
class Key : public juce::Component
{
public:
    /** The key's note messages are on this channel at this velocity. */
    static constexpr int channel = 1;
    static constexpr juce::uint8 velocity = 95;

    Key(Keyboard& owner, int note, const juce::String& noteName, const Arrangement& a)
        : noteNumber(note)
        , isBlack(noteName.contains("#"))
        , keyboard(owner)
        , arrangement(a)
    {
        setName(noteName);
        setAlwaysOnTop(isBlack);
    }

    const int noteNumber;
    const bool isBlack;
    /** Held down on screen (message thread). */
    bool isPressed = false;
    /** Lit by an input note or as a split mark; written from MIDI input threads too. */
    std::atomic<bool> isLit{false};

    enum class Zone
    {
        normal,
        low,
        mel
    };

    /** Low below the poly range and Mel above it, while those splits are on: the split the engine
        sends this key to in the present mode, so what the keyboard shows is what plays. */
    Zone getZone() const
    {
        switch (arrangement.getSplitColumnForNote(noteNumber))
        {
            case RoutingModel::lowColumn:
                return Zone::low;
            case RoutingModel::melColumn:
                return Zone::mel;
            default:
                return Zone::normal;
        }
    }

    juce::Colour getZoneColour() const
    {
        auto& palette = *OstrelColour::getInstance();
        switch (getZone())
        {
            case Zone::low:
                return palette.low();
            case Zone::mel:
                return palette.mel();
            case Zone::normal:
                break;
        }
        return palette.normalKey();
    }

    /** The bottom strip where a black key shows its zone. */
    juce::Rectangle<int> getMarkerStrip() const
    {
        return getLocalBounds().removeFromBottom(juce::roundToInt(markerRatio * (float)getHeight()));
    }

    void press()
    {
        isPressed = true;
        send(juce::MidiMessage::noteOn(channel, noteNumber & 0x7f, velocity));
        repaint();
    }

    void release()
    {
        isPressed = false;
        send(juce::MidiMessage::noteOff(channel, noteNumber & 0x7f, velocity));
        repaint();
    }

    void mouseDown(const juce::MouseEvent&) override
    {
        if (!isPressed)
            press();
        keyboard.keyDragStarted(*this);
    }

    void mouseDrag(const juce::MouseEvent& event) override { keyboard.keyDragged(event); }

    void mouseUp(const juce::MouseEvent& event) override
    {
        if (isPressed)
            release();
        keyboard.keyDragEnded(*this, event);
    }

    void mouseEnter(const juce::MouseEvent&) override
    {
        if (keyboard.isGlissandoInProgress() && !isPressed)
            press();
        repaint();
    }

    void mouseExit(const juce::MouseEvent&) override
    {
        if (isPressed)
            release();
        repaint();
    }

    void paint(juce::Graphics& g) override
    {
        auto& palette = *OstrelColour::getInstance();
        const auto bounds = getLocalBounds();
        const auto zone = getZoneColour();
        const bool touched = isPressed || isMouseOver();

        if (isLit.load())
        {
            g.fillAll(zone);
        }
        else if (isBlack)
        {
            const auto base = touched ? zone : palette.blackKey();
            g.setGradientFill(juce::ColourGradient::vertical(base.darker(0.3f), 0.0f, base.brighter(0.35f),
                                                             (float)getHeight()));
            g.fillAll();
        }
        else
        {
            g.fillAll(touched ? zone : palette.whiteKey());
        }

        if (isBlack)
        {
            g.setColour(getZone() == Zone::normal ? palette.marker() : zone);
            g.fillRect(getMarkerStrip());
        }

        g.setColour(palette.keyOutline());
        g.drawRect(bounds, 1);

        if (getName() == "C")
            drawOctaveNumber(g);
    }

private:
    // Proportions: the marker strip of the key's height, the label of the key's width.
    static constexpr float markerRatio = 0.14f;
    static constexpr float labelRatio = 0.7f;
    static constexpr float labelLift = 0.4f;

    void send(juce::MidiMessage message)
    {
        if (keyboard.onKeyMessage)
            keyboard.onKeyMessage(message);
    }

    void drawOctaveNumber(juce::Graphics& g) const
    {
        auto& palette = *OstrelColour::getInstance();
        const float height = labelRatio * (float)getWidth();
        const auto area =
            getLocalBounds().toFloat().withTrimmedBottom(labelLift * height).removeFromBottom(height);
        g.setColour(palette.keyLabel());
        g.setFont(palette.getFont(height, true));
        g.drawText(juce::String(noteNumber / 12 - 2), area, juce::Justification::centred, false);
    }

    Keyboard& keyboard;
    const Arrangement& arrangement;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Key)
};
