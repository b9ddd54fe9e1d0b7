#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A Trigger row's list box: the notes "C-1" to "C7" (ids 12 to 108) or the numbers "1" to "127"
    (ids 1 to 127). Position p holds note p + 12 or number p + 1. */
class NoteNameBox : public juce::ComboBox
{
public:
    static constexpr int lowestNote = 12;
    static constexpr int highestNote = 108;

    NoteNameBox();

    void showNotes();
    void showNumbers();

    /** "C3" for note 60: sharps except "Bb", octave = note / 12 - 2. */
    static juce::String getNoteName(int note);
};
