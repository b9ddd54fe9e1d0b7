#include "perform/KeshKeyboardComponent.h"

namespace
{
constexpr const char* noteNames[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
// Black keys, as parts of a white key's width and height.
constexpr double blackOffset = 0.37;
constexpr double blackWidth = 0.74;
constexpr double blackHeight = 0.7;
// How often the keys follow the input: about 30 times a second, quick enough for the eye.
constexpr int inputRefreshMs = 33;
} // namespace

KeshKeyboardComponent::KeshKeyboardComponent(LiveInputState& liveInputState, Arrangement& a,
                                             PolyRangeSlider& slider)
    : liveInput(liveInputState)
    , arrangement(a)
    , rangeSlider(slider)
{
    setName("KeshKeyboardComponent");
    setInterceptsMouseClicks(false, true);

    for (int note = firstNote; note <= lastNote; ++note)
    {
        auto* key = keys.add(new Key<KeshKeyboardComponent>(*this, note, noteNames[note % 12], arrangement));
        ++(key->isBlack ? numBlackKeys : numWhiteKeys);
        addAndMakeVisible(key);
    }

    rangeSlider.onRangeDragged = [this](int start, int end) { markSplitKeys(start, end); };
    rangeSlider.onDragReleased = [this] { clearSplitMarks(); };
    // The zones follow the splits and the poly range at once, however they change.
    arrangement.addListener(this);
    // Strikes from before the keyboard existed are not shown as presses.
    for (int i = 0; i < numKeys; ++i)
        seenStrikes[(size_t)i] = liveInput.keys.getStrikes(firstNote + i);
    startTimer(inputRefreshMs);
}

KeshKeyboardComponent::~KeshKeyboardComponent()
{
    stopTimer();
    arrangement.removeListener(this);
    rangeSlider.onRangeDragged = nullptr;
    rangeSlider.onDragReleased = nullptr;
}

Key<KeshKeyboardComponent>* KeshKeyboardComponent::getKey(int note) const
{
    if (note < firstNote || note > lastNote)
        return nullptr;
    return keys.getUnchecked(note - firstNote);
}

void KeshKeyboardComponent::timerCallback()
{
    const auto changes = liveInput.keys.getChanges();
    if (changes == seenChanges && !shortPressShown)
        return;
    seenChanges = changes;
    shortPressShown = false;

    for (int i = 0; i < numKeys; ++i)
    {
        const int note = firstNote + i;
        const auto strikes = liveInput.keys.getStrikes(note);
        const bool down = liveInput.keys.isDown(note);
        // A key that went down and up again since the last look is shown for one refresh.
        const bool shortPress = !down && strikes != seenStrikes[(size_t)i];
        const bool lit = down || shortPress;
        shortPressShown = shortPressShown || shortPress;
        seenStrikes[(size_t)i] = strikes;
        // Only a change of the input is shown: split marks stay until the key is played.
        if (lit != shownLit[(size_t)i])
        {
            shownLit[(size_t)i] = lit;
            setLit(*keys.getUnchecked(i), lit);
        }
    }
}

void KeshKeyboardComponent::markSplitKeys(int start, int end)
{
    const bool low = arrangement.isLowerSplitActive();
    const bool mel = arrangement.isUpperSplitActive();
    for (auto* key : keys)
        setLit(*key, (key->noteNumber == start && low) || (key->noteNumber == end && mel));
}

void KeshKeyboardComponent::clearSplitMarks()
{
    for (auto* key : keys)
        setLit(*key, false);
}

void KeshKeyboardComponent::setLit(Key<KeshKeyboardComponent>& key, bool lit)
{
    JUCE_ASSERT_MESSAGE_THREAD
    key.isLit = lit;
    key.repaint();
}

Key<KeshKeyboardComponent>* KeshKeyboardComponent::findKeyAt(juce::Point<int> position) const
{
    // Black keys lie on top of the white ones.
    for (const bool black : {true, false})
        for (auto* key : keys)
            if (key->isBlack == black && key->getBounds().contains(position))
                return key;
    return nullptr;
}

void KeshKeyboardComponent::keyDragStarted(Key<KeshKeyboardComponent>& key)
{
    dragOrigin = &key;
    keyUnderDrag = &key;
}

void KeshKeyboardComponent::keyDragged(const juce::MouseEvent& event)
{
    if (dragOrigin == nullptr)
        return;

    // The framework sends the whole drag to the key pressed first; the keyboard moves the
    // press from key to key as the pointer crosses them.
    auto* key = findKeyAt(event.getEventRelativeTo(this).getPosition());
    if (key == keyUnderDrag)
        return;
    if (keyUnderDrag != nullptr)
        keyUnderDrag->mouseExit(event.getEventRelativeTo(keyUnderDrag));
    keyUnderDrag = key;
    if (key != nullptr)
        key->mouseEnter(event.getEventRelativeTo(key));
}

void KeshKeyboardComponent::keyDragEnded(Key<KeshKeyboardComponent>& key, const juce::MouseEvent& event)
{
    auto* last = keyUnderDrag;
    dragOrigin = nullptr;
    keyUnderDrag = nullptr;
    // The framework releases only the key the drag began on.
    if (last != nullptr && last != &key)
        last->mouseExit(event.getEventRelativeTo(last));
}

void KeshKeyboardComponent::resized()
{
    const int width = getWidth();
    const int height = getHeight();
    const double whiteWidth = width / (double)numWhiteKeys;

    int x = 0;
    for (auto* key : keys)
    {
        if (key->isBlack)
            continue;
        const int keyWidth = juce::jmin((int)whiteWidth, width - x);
        key->setBounds(x, 0, keyWidth, height);
        x += keyWidth;
    }

    juce::Array<juce::Rectangle<int>> blackBounds;
    for (int i = 1; i < keys.size(); ++i)
    {
        if (!keys[i]->isBlack)
            continue;
        const auto before = keys[i - 1]->getBounds();
        blackBounds.add({(int)(before.getRight() - blackOffset * whiteWidth), 0,
                         (int)(blackWidth * whiteWidth), (int)(blackHeight * before.getHeight())});
    }
    // Note 109 ends the range past the last white key: it keeps an empty rectangle and is never
    // seen, though it still lights when played.
    int next = 0;
    for (auto* key : keys)
        if (key->isBlack)
            key->setBounds(blackBounds.size() - next > 1 ? blackBounds[next++] : juce::Rectangle<int>());

    juce::Array<juce::Point<int>> centres;
    for (auto* key : keys)
    {
        const auto bounds = key->getBounds();
        centres.add({bounds.getX() + bounds.getWidth() / 2, bounds.getY() + bounds.getHeight() / 2});
    }
    if (onKeyPositions)
        onKeyPositions(centres);
}
