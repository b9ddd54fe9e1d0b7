#include "presets/QuickLoadSlots.h"

#include "presets/FolderListing.h"
#include "presets/PresetFile.h"
#include "presets/PresetTree.h"

#include <cerrno>
#include <cstdio>

namespace
{
// The longest file name the usual Linux, macOS and Windows file systems take, in bytes.
constexpr size_t maxFileNameBytes = 255;
constexpr int slotsPerRow = 4;
// Too large to play from one keyboard: the example is there to be looked at.
constexpr const char* notAssigned = "3 voices & mel - full";

/** Which factory preset goes to which slot on a first run: the file name's first character
    chooses a row of four slots ("1" the first, "3" the second, "4" the third, "5" the fourth; any
    other keeps the row before), and the files of a row take its slots in name order. */
std::vector<std::pair<int, juce::File>> firstRunAssignment(const juce::File& folder)
{
    auto files = filesInFolder(folder, ".xml");
    // Any stable order will do; the folder listing's own is not stable.
    files.sort();

    std::vector<std::pair<int, juce::File>> assignment;
    int row = 0;
    int countInRow[QuickLoadSlots::numSlots / slotsPerRow] = {};
    for (const auto& file : files)
    {
        const auto name = file.getFileName();
        if (name.contains(notAssigned))
            continue;
        switch (name[0])
        {
            case '1':
                row = 0;
                break;
            case '3':
                row = 1;
                break;
            case '4':
                row = 2;
                break;
            case '5':
                row = 3;
                break;
            default:
                break;
        }
        // A row holds four slots; more files of one kind would spill into the next row.
        if (countInRow[row] < slotsPerRow)
            assignment.emplace_back(slotsPerRow * row + countInRow[row]++, file);
    }
    return assignment;
}

bool isUsable(const juce::String& path)
{
    if (path.isEmpty() || !juce::File::isAbsolutePath(path))
        return false;
    const juce::File file(path);
    return file.existsAsFile();
}

bool isAcceptableName(const juce::String& name, const juce::String& extension)
{
    if (name.trim().isEmpty() || name.contains("..") || name.containsAnyOf("/\\") || name.containsChar(0))
        return false;
    return strlen((name + extension).toRawUTF8()) <= maxFileNameBytes;
}
} // namespace

QuickLoadSlots::QuickLoadSlots(const LiveInputState& live, Loader load, juce::File factory)
    : liveInput(live)
    , loader(std::move(load))
    , factoryFolder(std::move(factory))
{
}

juce::String QuickLoadSlots::getPresetPath(int slot) const
{
    return isSlot(slot) ? slots[(size_t)slot].path : juce::String();
}

void QuickLoadSlots::setPresetPath(int slot, const juce::File& file)
{
    if (!isSlot(slot))
        return;
    slots[(size_t)slot].path = file.getFullPathName();
    refreshSummaries(slot);
    contentChanged(slot);
}

void QuickLoadSlots::assignFirstRunPresets()
{
    for (auto& [slot, file] : firstRunAssignment(factoryFolder))
        setPresetPath(slot, file);
}

bool QuickLoadSlots::hasUsableFile(int slot) const
{
    return isSlot(slot) && isUsable(slots[(size_t)slot].path);
}

juce::String QuickLoadSlots::getDisplayName(int slot) const
{
    // The name comes from the platform's own path rules, so a Linux path shows its file name.
    return hasUsableFile(slot) ? juce::File(slots[(size_t)slot].path).getFileNameWithoutExtension()
                               : juce::String();
}

juce::String QuickLoadSlots::getVoiceSummary(int slot) const
{
    return isSlot(slot) ? slots[(size_t)slot].voiceSummary : juce::String();
}

juce::String QuickLoadSlots::getInstrumentSummary(int slot) const
{
    return isSlot(slot) ? slots[(size_t)slot].instrumentSummary : juce::String();
}

bool QuickLoadSlots::isLoaded(int slot) const
{
    return isSlot(slot) && slots[(size_t)slot].loaded;
}

bool QuickLoadSlots::isWaiting(int slot) const
{
    return isSlot(slot) && slots[(size_t)slot].waiting;
}

int QuickLoadSlots::getLoadedSlot() const
{
    for (int i = 0; i < numSlots; ++i)
        if (slots[(size_t)i].loaded)
            return i;
    return -1;
}

int QuickLoadSlots::getWaitingSlot() const
{
    for (int i = 0; i < numSlots; ++i)
        if (slots[(size_t)i].waiting)
            return i;
    return -1;
}

void QuickLoadSlots::requestLoad(int slot)
{
    load(slot);
}

bool QuickLoadSlots::loadWaiting()
{
    for (int i = 0; i < numSlots; ++i)
        if (slots[(size_t)i].waiting)
            return load(i);
    return false;
}

bool QuickLoadSlots::load(int slot)
{
    if (!hasUsableFile(slot))
        return false;

    if (!handsAreFree())
    {
        setWaiting(slot, true);
        selectionChanged(false);
        return false;
    }

    // With the hands free a request always loads, also for a slot still marked as waiting.
    for (int i = 0; i < numSlots; ++i)
        setWaiting(i, false);
    if (!loader || !loader(juce::File(slots[(size_t)slot].path)))
        return false;
    markLoaded(slot);
    return true;
}

void QuickLoadSlots::assignLoaded(int slot, const juce::File& file)
{
    if (!isSlot(slot) || !file.existsAsFile())
        return;
    slots[(size_t)slot].path = file.getFullPathName();
    refreshSummaries(slot);
    markLoaded(slot);
    contentChanged(slot);
    selectionChanged(false);
}

void QuickLoadSlots::assignSaved(int slot, const juce::File& file)
{
    // A cancelled save leaves the slot as it was.
    if (!isSlot(slot) || file == juce::File())
        return;
    slots[(size_t)slot].path = file.getFullPathName();
    refreshSummaries(slot);
    if (file.existsAsFile())
        markLoaded(slot);
    contentChanged(slot);
    selectionChanged(false);
}

void QuickLoadSlots::clear(int slot)
{
    if (!isSlot(slot))
        return;
    auto& s = slots[(size_t)slot];
    s.path = {};
    s.waiting = false;
    const bool wasLoaded = std::exchange(s.loaded, false);
    refreshSummaries(slot);
    if (wasLoaded)
        slotListeners.call([slot](Listener& l) { l.slotMarksChanged(slot); });
    contentChanged(slot);
    selectionChanged(false);
}

QuickLoadSlots::RenameResult QuickLoadSlots::rename(int slot, const juce::String& newName)
{
    if (!isSlot(slot) || slots[(size_t)slot].path.isEmpty())
        return RenameResult::refused;

    const juce::File oldFile(slots[(size_t)slot].path);
    const auto extension = oldFile.getFileExtension();
    if (!isAcceptableName(newName, extension))
        return RenameResult::refused;

    const auto newFile = oldFile.getSiblingFile(newName + extension);
    if (newFile.getFullPathName() == oldFile.getFullPathName())
        return RenameResult::unchanged;
    if (!oldFile.existsAsFile())
        return RenameResult::failed;

    // Another preset already has the name: it is replaced only when the user says so (a name
    // differing only in letter case is the same file on case-insensitive file systems).
    const bool sameFile = newFile.getFullPathName().equalsIgnoreCase(oldFile.getFullPathName()) &&
                          newFile.getFileIdentifier() == oldFile.getFileIdentifier();
    if (newFile.exists() && !sameFile)
    {
        if (newFile.isDirectory() || !confirmOverwrite || !confirmOverwrite(newFile))
            return newFile.isDirectory() ? RenameResult::refused : RenameResult::declined;
    }

    // One rename replaces the target in a single step: there is never a moment without either.
    if (std::rename(oldFile.getFullPathName().toRawUTF8(), newFile.getFullPathName().toRawUTF8()) != 0)
        return RenameResult::failed;

    const auto oldPath = oldFile.getFullPathName();
    for (int i = 0; i < numSlots; ++i)
        if (slots[(size_t)i].path.equalsIgnoreCase(oldPath))
            setPresetPath(i, newFile);
    selectionChanged(false);
    return RenameResult::renamed;
}

void QuickLoadSlots::refreshSummaries(int slot)
{
    auto& s = slots[(size_t)slot];
    s.voiceSummary = {};
    s.instrumentSummary = {};
    if (!isUsable(s.path))
        return;
    std::unique_ptr<juce::XmlElement> tree;
    if (PresetFile::read(juce::File(s.path), tree).failed() || tree == nullptr)
        return;
    s.voiceSummary = presetVoiceSummary(*tree);
    s.instrumentSummary = presetInstrumentSummary(*tree);
}

bool QuickLoadSlots::handsAreFree() const
{
    return liveInput.heldNotes.load() <= 0 && liveInput.sustainValue.load() == 0;
}

void QuickLoadSlots::markLoaded(int slot)
{
    for (int i = 0; i < numSlots; ++i)
    {
        const bool loaded = i == slot;
        if (std::exchange(slots[(size_t)i].loaded, loaded) != loaded)
            slotListeners.call([i](Listener& l) { l.slotMarksChanged(i); });
    }
    selectionChanged(true);
}

void QuickLoadSlots::setWaiting(int slot, bool waiting)
{
    if (waiting)
        for (int i = 0; i < numSlots; ++i)
            if (i != slot)
                setWaiting(i, false);
    if (std::exchange(slots[(size_t)slot].waiting, waiting) != waiting)
        slotListeners.call([slot](Listener& l) { l.slotMarksChanged(slot); });
}

void QuickLoadSlots::contentChanged(int slot)
{
    slotListeners.call([slot](Listener& l) { l.slotContentChanged(slot); });
    announceChange();
}

void QuickLoadSlots::selectionChanged(bool loaded)
{
    slotListeners.call([loaded](Listener& l) { l.selectionChanged(loaded); });
}
