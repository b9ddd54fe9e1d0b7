/*
 * Fills a combo box with note names or numbers. Each fill empties the box first, without
 * notification, so the caller has to select an item again afterwards.
 */
#include "plugins/NoteNameBox.h"

NoteNameBox::NoteNameBox()
{
    setJustificationType(juce::Justification::centred);
}

void NoteNameBox::showNotes()
{
    clear(juce::dontSendNotification);
    for (int note = lowestNote; note <= highestNote; ++note)
        addItem(getNoteName(note), note);
}

void NoteNameBox::showNumbers()
{
    clear(juce::dontSendNotification);
    for (int k = 1; k <= 127; ++k)
        addItem(juce::String(k), k);
}

juce::String NoteNameBox::getNoteName(int note)
{
    static const char* const names[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "Bb", "B"};
    jassert(note >= 0 && note < 128);
    // Note 61 gives names[1] and 61 / 12 - 2 = 3, so "C#3".
    return juce::String(names[note % 12]) + juce::String(note / 12 - 2);
}
