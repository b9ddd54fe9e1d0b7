#pragma once

#include "engine/LiveInputState.h"
#include "matrix/PolyRangeSlider.h"
#include "model/Arrangement.h"
#include "perform/Key.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <functional>

/** The on-screen keyboard under the matrix, notes 21 to 109: shows the arrangement's Low and Mel
    zones, lights the keys the MIDI input plays, marks the split keys while the poly range is
    dragged, plays notes when its keys are pressed, and tells the poly range slider where its keys
    are. */
class KeshKeyboardComponent : public juce::Component,
                              private juce::AsyncUpdater,
                              private LiveInputState::NoteListener,
                              private Arrangement::Listener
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

    /** Lights or unlights the key of an input note; safe on any thread. */
    void handleInputNote(const juce::MidiMessage& message);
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
    void handleAsyncUpdate() override;
    void liveNoteReceived(const juce::MidiMessage& message) override { handleInputNote(message); }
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

    // Keys whose lit flag changed off the message thread and wait for their repaint.
    std::array<std::atomic<bool>, numKeys> repaintPending{};

    Key<KeshKeyboardComponent>* dragOrigin = nullptr;
    Key<KeshKeyboardComponent>* keyUnderDrag = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KeshKeyboardComponent)
};
