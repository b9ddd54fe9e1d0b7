/*
 * Writes an arrangement as XML sections and applies such sections to a live arrangement again.
 * Writing works from an ArrangementState snapshot, and the overload for a live Arrangement takes
 * that snapshot first. Reading calls the arrangement's setters section by section, through small
 * helpers that accept a null element and answer with empty text, 0 or off, so a damaged tree needs
 * no error path. The two directions are tied together only by element and attribute names such as
 * "Row_0" and "Button_3", so a name changed in one must change in the other. The summaries read
 * the same tree without touching an arrangement.
 */
#include "presets/PresetTree.h"

#include "engine/TransposerProcessor.h"
#include "presets/XmlAttributes.h"

#include <limits>

namespace
{
using Xml = juce::XmlElement;

const juce::String emptyType("Empty");

// Numbers start at 0: "Row_" and 2 give "Row_2".
juce::String indexed(const char* prefix, int index)
{
    return prefix + juce::String(index);
}

// A missing element reads as one without attributes or children.
juce::String textOf(const Xml* element, const juce::String& name)
{
    return element != nullptr ? element->getStringAttribute(name) : juce::String();
}

// An absent attribute, or one without a leading number, gives 0, the same as a stored "0"; callers
// cannot tell them apart.
int intOf(const Xml* element, const juce::String& name)
{
    return readPresetInt(textOf(element, name));
}

bool boolOf(const Xml* element, const juce::String& name)
{
    return readPresetBool(textOf(element, name));
}

// Element names compare with their letter case, unlike the framework's lookup.
const Xml* childNamed(const Xml* element, const juce::String& name)
{
    // With several children of the same name the first one wins and the others are ignored.
    if (element != nullptr)
        for (const auto* child : element->getChildIterator())
            if (child->getTagName() == name)
                return child;
    return nullptr;
}

// Positions count elements only: text between them is no child.
const Xml* childAt(const Xml* element, int index)
{
    // The index counts down only at elements, because the text test comes first and skips the
    // decrement. Index 1 over text, A, text, B passes A while dropping to 0 and returns B.
    if (element != nullptr)
        for (const auto* child : element->getChildIterator())
            if (!child->isTextElement() && index-- == 0)
                return child;
    return nullptr;
}

int numElementsIn(const Xml* element)
{
    int count = 0;
    if (element != nullptr)
        for (const auto* child : element->getChildIterator())
            count += child->isTextElement() ? 0 : 1;
    return count;
}

// A slot without a Params child gives an empty list, the same as one whose Params has no
// attributes.
ParamList paramsOf(const Xml& slot)
{
    ParamList params;
    if (const auto* element = childNamed(&slot, "Params"))
        for (auto& attribute : attributesOf(*element))
            params.add(std::move(attribute.name), std::move(attribute.value));
    return params;
}

// Installs, replaces or removes one slot's plug-in by its Type. A type that matches no branch
// changes nothing, so an unknown plug-in leaves the slot as it was.
void readSlot(Arrangement& arrangement, int row, int slot, const Xml* element)
{
    // A missing row or slot element has no type and leaves the slot as it is.
    if (element == nullptr)
        return;

    const auto type = element->getStringAttribute("Type");
    if (type == emptyType)
    {
        arrangement.removePlugin(row, slot);
    }
    else if (type.contains(PluginProcessor::transposerType))
    {
        // Any type naming the Transposer is one: older files wrote it with other words around it.
        const auto params = paramsOf(*element);
        // The transposition is the first parameter whatever its name, or 0 without parameters.
        // Going through an int normalises the text: "+5x" reaches the plug-in as "5".
        const int value = params.size() > 0 ? readPresetInt(params[0].value) : 0;
        if (auto* plugin = arrangement.addPlugin(row, slot, PluginProcessor::transposerType))
            static_cast<TransposerProcessor&>(*plugin).setTranspositionText(juce::String(value));
    }
    else if (type == PluginProcessor::repeaterType || type == PluginProcessor::triggerType)
    {
        // A Trigger is installed before it takes its parameters: it sends them as it takes them.
        if (auto* plugin = arrangement.addPlugin(row, slot, type))
            plugin->setParams(paramsOf(*element));
    }
}

// readPresetBool reads both values back as they were written.
juce::String flag(bool on)
{
    return on ? "1" : "0";
}
} // namespace

// Reads by hand, stopping at the first character that is no digit: " -12abc" gives -12, "12.7"
// gives 12, and "abc" or "- 5" gives 0.
int readPresetInt(const juce::String& text)
{
    auto p = text.getCharPointer().findEndOfWhitespace();
    const bool negative = *p == '-';
    if (negative || *p == '+')
        ++p;

    // The limits are long long because the lowest int has a magnitude one above the highest int;
    // in int arithmetic, that magnitude could not be held.
    constexpr long long lowest = std::numeric_limits<int>::min();
    constexpr long long highest = std::numeric_limits<int>::max();
    // Held just outside the int range while the digits go on, so no length of text overflows.
    long long magnitude = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        magnitude = juce::jmin(highest + 2, magnitude * 10 + (*p - '0'));

    // For "99999999999" the magnitude stops at 2147483649, which becomes 2147483647, or
    // -2147483648 after a minus sign.
    return (int)(negative ? juce::jmax(lowest, -magnitude) : juce::jmin(highest, magnitude));
}

// "2" and "-1" are on, and so is " Yes " because the words are compared without outer spaces.
// Empty text is off.
bool readPresetBool(const juce::String& text)
{
    const auto trimmed = text.trim();
    return readPresetInt(text) != 0 || trimmed.equalsIgnoreCase("true") || trimmed.equalsIgnoreCase("yes");
}

void writePresetTree(const ArrangementState& state, juce::XmlElement& tree)
{
    constexpr int numRows = ArrangementState::numRows;

    // The sections are plain pointers until the end of the function, where the tree takes
    // ownership of them; an early return in between would leak them.
    auto* properties = new Xml("Properties");
    properties->setAttribute("NumActiveVoices", state.numActiveVoices);
    properties->setAttribute("LowerSplitActive", flag(state.lowerSplitActive));
    properties->setAttribute("UpperSplitActive", flag(state.upperSplitActive));
    properties->setAttribute("PolyRangeStart", state.polyRangeStart);
    properties->setAttribute("PolyRangeEnd", state.polyRangeEnd);

    auto* matrix = new Xml("MatrixTree");
    for (int r = 0; r < numRows; ++r)
    {
        auto* row = matrix->createNewChildElement(indexed("Row_", r));
        for (int v = 0; v < ArrangementState::numVoices; ++v)
            row->setAttribute(indexed("Button_", v), flag(state.rows[(size_t)r].voices[(size_t)v]));
    }

    auto* lower = new Xml("LowerSplit");
    auto* upper = new Xml("UpperSplit");
    auto* ports = new Xml("OutputPorts");
    for (int r = 0; r < numRows; ++r)
    {
        // Here the number after "Button_" is the row, while inside MatrixTree it is the voice.
        lower->setAttribute(indexed("Button_", r), flag(state.rows[(size_t)r].low));
        upper->setAttribute(indexed("Button_", r), flag(state.rows[(size_t)r].mel));
        ports->setAttribute(indexed("OutPort_", r), state.rows[(size_t)r].port);
    }

    auto* plugins = new Xml("Plugins");
    auto* names = new Xml("InstrumentNames");
    for (int r = 0; r < numRows; ++r)
    {
        const auto& row = state.rows[(size_t)r];
        names->setAttribute(indexed("Name_", r), row.name);

        auto* pluginRow = plugins->createNewChildElement(indexed("PluginRow_", r));
        for (int s = 0; s < ArrangementState::numSlots; ++s)
        {
            const auto& slot = row.slots[(size_t)s];
            auto* element = pluginRow->createNewChildElement(indexed("Plugin_", s));
            element->setAttribute("Type", slot.type.isEmpty() ? emptyType : slot.type);
            // An empty slot still gets its element, only without Params. The reader finds slots by
            // position, so leaving one out would move the later plug-ins of the row forward.
            if (slot.type.isEmpty())
                continue;
            auto* params = element->createNewChildElement("Params");
            for (const auto& param : slot.params)
                params->setAttribute(param.name, param.value);
        }
    }

    for (auto* section : {properties, matrix, lower, upper, ports, plugins, names})
        tree.addChildElement(section);
}

void writePresetTree(const Arrangement& arrangement, juce::XmlElement& tree)
{
    writePresetTree(arrangement.getState(), tree);
}

// Applies the sections in a fixed order and reports nothing, since each unreadable value falls
// back to 0, off or empty text. Values are handed to the setters as stored, apart from the end of
// the poly range.
void readPresetTree(Arrangement& arrangement, const juce::XmlElement& tree)
{
    constexpr int numRows = Arrangement::numRows;
    const auto* properties = childNamed(&tree, "Properties");

    const int start = intOf(properties, "PolyRangeStart");
    // An end below the start is raised to it: 60 and 48 give 60 to 60. Without a Properties
    // section the range passed is 0 to 0.
    arrangement.setPolyRange(start, juce::jmax(start, intOf(properties, "PolyRangeEnd")));
    arrangement.setNumVoices(intOf(properties, "NumActiveVoices"));
    arrangement.setLowerSplitActive(boolOf(properties, "LowerSplitActive"));
    arrangement.setUpperSplitActive(boolOf(properties, "UpperSplitActive"));

    const auto* matrix = childNamed(&tree, "MatrixTree");
    // Only as many rows as the matrix has child elements are touched: with three, rows 0 to 2 are
    // set and the later ones keep their routing. Extra elements beyond numRows are ignored.
    const int rowsGiven = juce::jmin(numRows, numElementsIn(matrix));
    for (int r = 0; r < rowsGiven; ++r)
    {
        // Within that count a row is still looked up by name; if its name is missing, row is null
        // and all its voices are switched off.
        const auto* row = childNamed(matrix, indexed("Row_", r));
        for (int v = 0; v < Arrangement::numVoices; ++v)
            arrangement.setRouted(r, v, boolOf(row, indexed("Button_", v)));
    }

    const auto* lower = childNamed(&tree, "LowerSplit");
    const auto* upper = childNamed(&tree, "UpperSplit");
    for (int r = 0; r < numRows; ++r)
    {
        // The low and mel switches go through the same setRouted as the numbered voices, under
        // voice indexes of their own.
        arrangement.setRouted(r, Arrangement::lowVoiceIndex, boolOf(lower, indexed("Button_", r)));
        arrangement.setRouted(r, Arrangement::melVoiceIndex, boolOf(upper, indexed("Button_", r)));
    }

    const auto* ports = childNamed(&tree, "OutputPorts");
    const auto* names = childNamed(&tree, "InstrumentNames");
    for (int r = 0; r < numRows; ++r)
    {
        arrangement.setPort(r, intOf(ports, indexed("OutPort_", r)));
        arrangement.setName(r, textOf(names, indexed("Name_", r)));
    }

    const auto* plugins = childNamed(&tree, "Plugins");
    for (int r = 0; r < numRows; ++r)
    {
        // A null row here makes childAt return null for each slot, and readSlot then leaves them
        // alone.
        const auto* pluginRow = childAt(plugins, r);
        for (int s = 0; s < Arrangement::numSlots; ++s)
            readSlot(arrangement, r, s, childAt(pluginRow, s));
    }
}

// The count comes straight from the tree, without being limited to what an arrangement accepts.
juce::String presetVoiceSummary(const juce::XmlElement& tree)
{
    return presetDisplayInfo(tree, intOf(childNamed(&tree, "Properties"), "NumActiveVoices"));
}

// Takes the attributes in the order they are listed and does not check their names. Without names
// the result is empty.
juce::String presetInstrumentSummary(const juce::XmlElement& tree)
{
    juce::StringArray names;
    if (const auto* element = childNamed(&tree, "InstrumentNames"))
        for (const auto& attribute : attributesOf(*element))
            if (attribute.value.isNotEmpty())
                names.add(attribute.value.substring(0, 30));
    return names.joinIntoString(", ");
}

// The count comes from the caller, but the split marks from the tree. With 3 voices, both splits
// on give "L | 3 | M" and both off give "| 3 |".
juce::String presetDisplayInfo(const juce::XmlElement& tree, int numVoices)
{
    const auto* properties = childNamed(&tree, "Properties");
    juce::String info;
    if (boolOf(properties, "LowerSplitActive"))
        info << "L ";
    info << "| " << numVoices << " |";
    if (boolOf(properties, "UpperSplitActive"))
        info << " M";
    return info;
}
