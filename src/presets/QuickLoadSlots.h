#pragma once

#include "engine/LiveInputState.h"
#include "presets/QuickLoadSlotPaths.h"

#include <juce_core/juce_core.h>

#include <array>
#include <functional>

/** The 100 quick-load slots without a window: the preset file of each, which one was loaded last,
    which one waits for the hands to leave the keys and the pedal, and what each shows of its
    preset. A slot asked to load while keys or the pedal are held waits, and the engine loads it
    once everything is released, so a switch never cuts a chord. The Perform page, controller 31,
    the settings file and the remote client all act on the slots here. Message thread. */
class QuickLoadSlots : public QuickLoadSlotPaths
{
public:
    static constexpr int numSlots = 100;

    struct Listener
    {
        virtual ~Listener() = default;
        /** The slot's file, name or summaries changed. */
        virtual void slotContentChanged(int /*slot*/) {}
        /** A slot's loaded or waiting mark changed. */
        virtual void slotMarksChanged(int /*slot*/) {}
        /** A slot was loaded (true), or clicked, its menu used or its name changed (false). */
        virtual void selectionChanged(bool /*loaded*/) {}
    };

    /** Loads a preset into the arrangement; false when the file could not be used. */
    using Loader = std::function<bool(const juce::File&)>;

    QuickLoadSlots(const LiveInputState& liveInput, Loader loader, juce::File factoryFolder);

    /** The windowed program loads through its preset bar, which shows the preset's name. */
    void setLoader(Loader newLoader) { loader = std::move(newLoader); }

    void addSlotListener(Listener* listener) { slotListeners.add(listener); }
    void removeSlotListener(Listener* listener) { slotListeners.remove(listener); }

    int getNumSlots() const override { return numSlots; }
    juce::String getPresetPath(int slot) const override;
    /** Any path, also one naming no file (a slot whose file vanished keeps its path). */
    void setPresetPath(int slot, const juce::File& file) override;
    void assignFirstRunPresets() override;

    /** The slot's file exists and is no folder. */
    bool hasUsableFile(int slot) const;
    /** The file name without folder and extension; empty without a usable file. */
    juce::String getDisplayName(int slot) const;
    juce::String getVoiceSummary(int slot) const;
    juce::String getInstrumentSummary(int slot) const;
    bool isLoaded(int slot) const;
    bool isWaiting(int slot) const;
    /** The slot loaded last, or -1. */
    int getLoadedSlot() const;
    /** The slot waiting for the hands, or -1. */
    int getWaitingSlot() const;

    /** Loads the slot's preset now, or, while keys or the pedal are held, makes it the one slot
        that waits. Nothing for a slot without a usable file or outside 0 to 99. */
    void requestLoad(int slot);
    /** The engine found the keys and the pedal free: loads the first waiting slot. True when a
        preset was loaded (the engine then silences its ports). */
    bool loadWaiting();

    /** A preset the user picked for the slot was loaded into the matrix: the slot shows it as
        loaded. */
    void assignLoaded(int slot, const juce::File& file);
    /** The current arrangement was saved as the file: the slot points at it (an empty file
        empties the slot), marked loaded when the file exists. Nothing is loaded. */
    void assignSaved(int slot, const juce::File& file);
    /** Empties the slot; the file is not touched. */
    void clear(int slot);

    enum class RenameResult
    {
        renamed,
        unchanged,
        refused,
        declined,
        failed
    };
    /** Moves the slot's file to a new name in its folder, keeping the extension, and points every
        slot that used it (in any letter case) at the new file. A name with a folder separator,
        "..", nothing but spaces or too long for the file system is refused; an existing other
        file of that name is replaced only when confirmOverwrite says so. */
    RenameResult rename(int slot, const juce::String& newName);
    /** Asked before a rename replaces another file; true for "Yes". */
    std::function<bool(const juce::File& existing)> confirmOverwrite;

    /** A slot was clicked, its menu used or its name edited: the remote client shows the marks
        again. */
    void announceStateChanged() { selectionChanged(false); }

    /** A slot re-read its summaries from its file (after a save over it, for example). */
    void refreshSummaries(int slot);

private:
    struct Slot
    {
        juce::String path;
        juce::String voiceSummary;
        juce::String instrumentSummary;
        bool loaded = false;
        bool waiting = false;
    };

    bool isSlot(int slot) const { return slot >= 0 && slot < numSlots; }
    bool handsAreFree() const;
    bool load(int slot);
    void markLoaded(int slot);
    void setWaiting(int slot, bool waiting);
    void contentChanged(int slot);
    void selectionChanged(bool loaded);

    const LiveInputState& liveInput;
    Loader loader;
    juce::File factoryFolder;
    std::array<Slot, numSlots> slots;
    Listeners<Listener> slotListeners;
};
