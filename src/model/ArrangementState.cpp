/*
 * Converts an arrangement snapshot to XML and back, without touching the engine or the live
 * arrangement. Rows and slots carry their index as an attribute, so reading depends on neither
 * their order nor their completeness. Reading starts from a default state and overwrites what the
 * XML supplies, so a missing attribute or row keeps its default. Numbers such as the voice count
 * and ports are taken as they are; Arrangement limits them when the state is loaded.
 */
#include "model/ArrangementState.h"

namespace
{
const juce::Identifier arrangementTag("Arrangement");
const juce::Identifier rowTag("Row");
const juce::Identifier slotTag("Slot");
const juce::Identifier paramTag("Param");

// Lists the zero-based indices of the voices that are on: voices 0, 2 and 5 give "0 2 5", and none
// gives an empty text.
juce::String voiceList(const std::array<bool, ArrangementState::numVoices>& voices)
{
    juce::StringArray indices;
    for (int v = 0; v < ArrangementState::numVoices; ++v)
        if (voices[(size_t)v])
            indices.add(juce::String(v));
    return indices.joinIntoString(" ");
}

bool inRange(int value, int size)
{
    return value >= 0 && value < size;
}
} // namespace

ArrangementState::ArrangementState()
{
    // The default matches a reset arrangement: row 0 on port 1, row 1 on port 2 and so on. fromXml
    // falls back on it for rows or ports that are absent.
    for (int r = 0; r < numRows; ++r)
        rows[(size_t)r].port = r + 1;
}

std::unique_ptr<juce::XmlElement> ArrangementState::toXml() const
{
    auto xml = std::make_unique<juce::XmlElement>(arrangementTag);
    xml->setAttribute("NumVoices", numActiveVoices);
    // Switches are written as 1 or 0, which getBoolAttribute reads back.
    xml->setAttribute("LowerSplitActive", (int)lowerSplitActive);
    xml->setAttribute("UpperSplitActive", (int)upperSplitActive);
    xml->setAttribute("PolyRangeStart", polyRangeStart);
    xml->setAttribute("PolyRangeEnd", polyRangeEnd);

    for (int r = 0; r < numRows; ++r)
    {
        const auto& row = rows[(size_t)r];
        auto* rowXml = xml->createNewChildElement(rowTag);
        rowXml->setAttribute("Index", r);
        rowXml->setAttribute("Voices", voiceList(row.voices));
        rowXml->setAttribute("Low", (int)row.low);
        rowXml->setAttribute("Mel", (int)row.mel);
        rowXml->setAttribute("Port", row.port);
        rowXml->setAttribute("Name", row.name);

        for (int s = 0; s < numSlots; ++s)
        {
            const auto& slot = row.slots[(size_t)s];
            // Only filled slots are written. The Index attribute keeps their place, so a lone
            // plug-in in slot 2 comes back in slot 2.
            if (slot.type.isEmpty())
                continue;
            auto* slotXml = rowXml->createNewChildElement(slotTag);
            slotXml->setAttribute("Index", s);
            slotXml->setAttribute("Type", slot.type);
            for (const auto& param : slot.params)
            {
                auto* paramXml = slotXml->createNewChildElement(paramTag);
                paramXml->setAttribute("Name", param.name);
                paramXml->setAttribute("Value", param.value);
            }
        }
    }
    return xml;
}

std::optional<ArrangementState> ArrangementState::fromXml(const juce::XmlElement& xml)
{
    // A different root element is the only case that fails as a whole; unusable rows and slots
    // further down are skipped one by one.
    if (!xml.hasTagName(arrangementTag.toString()))
        return std::nullopt;

    ArrangementState state;
    state.numActiveVoices = xml.getIntAttribute("NumVoices", state.numActiveVoices);
    state.lowerSplitActive = xml.getBoolAttribute("LowerSplitActive", state.lowerSplitActive);
    state.upperSplitActive = xml.getBoolAttribute("UpperSplitActive", state.upperSplitActive);
    state.polyRangeStart = xml.getIntAttribute("PolyRangeStart", state.polyRangeStart);
    state.polyRangeEnd = xml.getIntAttribute("PolyRangeEnd", state.polyRangeEnd);

    for (auto* rowXml : xml.getChildWithTagNameIterator(rowTag.toString()))
    {
        // A missing index reads as -1 and fails the range check, so the row is skipped rather than
        // landing on row 0.
        const int r = rowXml->getIntAttribute("Index", -1);
        if (!inRange(r, numRows))
            continue;

        auto& row = state.rows[(size_t)r];
        if (rowXml->hasAttribute("Voices"))
        {
            // Cleared first, so the list is the complete set: an empty list turns all voices off,
            // whereas a missing attribute leaves them alone. An index out of range is ignored, so
            // "0 2 99" turns on 0 and 2.
            row.voices.fill(false);
            for (const auto& index :
                 juce::StringArray::fromTokens(rowXml->getStringAttribute("Voices"), false))
                if (inRange(index.getIntValue(), numVoices))
                    row.voices[(size_t)index.getIntValue()] = true;
        }
        row.low = rowXml->getBoolAttribute("Low", row.low);
        row.mel = rowXml->getBoolAttribute("Mel", row.mel);
        row.port = rowXml->getIntAttribute("Port", row.port);
        row.name = rowXml->getStringAttribute("Name", row.name);

        for (auto* slotXml : rowXml->getChildWithTagNameIterator(slotTag.toString()))
        {
            const int s = slotXml->getIntAttribute("Index", -1);
            if (!inRange(s, numSlots))
                continue;
            auto& slot = row.slots[(size_t)s];
            slot.type = slotXml->getStringAttribute("Type");
            // If a slot index occurs twice, the later element replaces the earlier one entirely,
            // without mixing their parameters.
            slot.params = {};
            for (auto* paramXml : slotXml->getChildWithTagNameIterator(paramTag.toString()))
                slot.params.add(paramXml->getStringAttribute("Name"), paramXml->getStringAttribute("Value"));
        }
    }
    return state;
}
