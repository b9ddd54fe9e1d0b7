#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The program's palette and its two embedded typefaces: every custom-drawn widget takes its
    colours and fonts from here, by role, so the dark theme is decided in one place. */
class OstrelColour : private juce::DeletedAtShutdown
{
public:
    OstrelColour();
    ~OstrelColour() override;

    // Window and shell
    juce::Colour background() const { return juce::Colour(0xff13161a); }
    juce::Colour menuBar() const { return juce::Colour(0xff24272b); }
    juce::Colour pagePill() const { return juce::Colour(0xff484a4e); }
    juce::Colour dialog() const { return juce::Colour(0xff13161a); }
    juce::Colour yesHover() const { return juce::Colour(0xff3281f0); }
    juce::Colour pluginPanel() const { return juce::Colour(0xff2f3338); }
    /** The menu bar's colour at 60 % (alpha 153), over the main window while a dialog asks. */
    juce::Colour coverMask() const { return juce::Colour(0x9924272b); }
    /** Tint over the band between menu bar and keyboard while bypass or power-off blocks it. */
    juce::Colour overlay() const { return juce::Colour(0xb313161a); }
    juce::Colour page() const { return juce::Colour(0xff16191d); }

    // Routing colours
    juce::Colour activeVoice() const { return juce::Colour(0xff22b08f); }
    juce::Colour low() const { return juce::Colour(0xffe8802a); }
    juce::Colour mel() const { return juce::Colour(0xffa35ee6); }
    juce::Colour dimmed() const { return juce::Colour(0xff4b5159); }
    juce::Colour neutral() const { return juce::Colour(0xff383c42); }
    juce::Colour portTextBright() const { return juce::Colour(0xffffffff); }
    juce::Colour portTextDim() const { return juce::Colour(0xff8a9099); }
    juce::Colour splitOff() const { return juce::Colour(0xff383c42); }

    // Matrix surface
    juce::Colour gridLine() const { return juce::Colour(0xff30353b); }
    juce::Colour hoverMark() const { return juce::Colour(0xff4e555e); }
    juce::Colour pressedMark() const { return juce::Colour(0xff7d8691); }
    juce::Colour rowBackground() const { return juce::Colour(0xff1a1d22); }
    juce::Colour bandBackground() const { return juce::Colour(0xff1d2025); }
    juce::Colour shadow() const { return juce::Colour(0x99000000); }
    juce::Colour scrollTrack() const { return juce::Colour(0xff23272c); }
    juce::Colour scrollThumb() const { return juce::Colour(0xff5b626b); }

    // Text
    juce::Colour text() const { return juce::Colour(0xffe8eaed); }
    juce::Colour textDim() const { return juce::Colour(0xff8a9099); }
    juce::Colour caption() const { return juce::Colour(0xff6c737c); }

    // Plug-in slots
    juce::Colour emptySlot() const { return juce::Colour(0xff24282d); }
    juce::Colour slot() const { return juce::Colour(0xff30353b); }
    juce::Colour filledSlot() const { return juce::Colour(0xff46505b); }
    juce::Colour highlight() const { return juce::Colour(0xff3281f0); }

    // Menu bar switches
    juce::Colour powerOn() const { return juce::Colour(0xff45d483); }
    juce::Colour bypassOn() const { return juce::Colour(0xffe9b23c); }

    // On-screen keyboard
    juce::Colour whiteKey() const { return juce::Colour(0xfff3f4f6); }
    /** The key colour outside the Low and Mel zones, where a lit or pressed key shows it. */
    juce::Colour normalKey() const { return juce::Colour(0xff5aa8f5); }
    juce::Colour blackKey() const { return juce::Colour(0xff2a2e33); }
    juce::Colour keyOutline() const { return juce::Colour(0xff0d0f12); }
    juce::Colour keyLabel() const { return juce::Colour(0xff6a7079); }
    /** The marker strip of black keys outside the Low and Mel zones. */
    juce::Colour marker() const { return juce::Colour(0xff50565e); }

    juce::Typeface::Ptr getRegularTypeface() const { return regular; }
    juce::Typeface::Ptr getBoldTypeface() const { return bold; }
    juce::Font getFont(float height, bool useBold = false) const;

    JUCE_DECLARE_SINGLETON(OstrelColour, false)

private:
    juce::Typeface::Ptr regular;
    juce::Typeface::Ptr bold;

    JUCE_DECLARE_NON_COPYABLE(OstrelColour)
};
