#pragma once

#include "engine/LiveInputState.h"
#include "matrix/PolyRangeSlider.h"
#include "model/Arrangement.h"
#include "perform/Key.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <functional>

/** The on-screen keyboard under the matrix, notes 21 to 109: shows the arrangement's Low and Mel
    zones, lights the keys the MIDI input plays, marks the split keys while the poly range is
    dragged, plays notes when its keys are pressed, and tells the poly range slider where its keys
    are. It reads the input's keys from the live input state on a timer: the input threads never
    call into it. */
class KeshKeyboardComponent : public juce::Component, private juce::Timer, private Arrangement::Listener
{
public:
    static constexpr int firstNote = 21;
    static constexpr int lastNote = 109;
    static constexpr int numKeys = lastNote - firstNote + 1;

    KeshKeyboardComponent(LiveInputState& liveInputState, Arrangement& arrangement,
                          PolyRangeSlider& rangeSlider);
    ~KeshKeyboardComponent() override;

    /** Receives the note-on and note-off of every key pressed and released on screen; the
        receiver may change the message (the engine sets its channel). */
    std::function<void(juce::MidiMessage&)> onKeyMessage;
    /** Receives the centre of every key, in note order, after each layout. */
    std::function<void(const juce::Array<juce::Point<int>>&)> onKeyPositions;

    int getNumWhiteKeys() const { return numWhiteKeys; }
    int getNumBlackKeys() const { return numBlackKeys; }
    /** The key of a note, or nullptr outside 21 to 109. */
    Key<KeshKeyboardComponent>* getKey(int note) const;

    /** Lights exactly the split keys of a poly range being dragged. */
    void markSplitKeys(int start, int end);
    void clearSplitMarks();

    // The keys' drag protocol: the key pressed first receives the whole drag.
    void keyDragStarted(Key<KeshKeyboardComponent>& key);
    void keyDragged(const juce::MouseEvent& event);
    void keyDragEnded(Key<KeshKeyboardComponent>& key, const juce::MouseEvent& event);
    bool isGlissandoInProgress() const { return dragOrigin != nullptr; }

    void resized() override;

private:
    Key<KeshKeyboardComponent>* findKeyAt(juce::Point<int> position) const;
    void setLit(Key<KeshKeyboardComponent>& key, bool lit);
    /** Lights the keys whose input keys went down or up since the last look. */
    void timerCallback() override;
    void splitSwitched(int) override { repaint(); }
    // One voice keeps the range's ends on the voice, more voices send them to the splits.
    void voicesChanged(int) override { repaint(); }
    void polyRangeChanged() override { repaint(); }

    LiveInputState& liveInput;
    Arrangement& arrangement;
    PolyRangeSlider& rangeSlider;

    juce::OwnedArray<Key<KeshKeyboardComponent>> keys;
    int numWhiteKeys = 0;
    int numBlackKeys = 0;

    // What the last look at the input keys showed: the snapshot's change count, and per key
    // its strikes and whether it was shown lit.
    std::uint32_t seenChanges = 0;
    std::array<std::uint32_t, numKeys> seenStrikes{};
    std::array<bool, numKeys> shownLit{};
    // A short press is shown: the next look puts it out even if nothing else changed.
    bool shortPressShown = false;

    Key<KeshKeyboardComponent>* dragOrigin = nullptr;
    Key<KeshKeyboardComponent>* keyUnderDrag = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KeshKeyboardComponent)
};
