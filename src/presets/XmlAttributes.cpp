#include "presets/XmlAttributes.h"

std::vector<XmlAttribute> attributesOf(const juce::XmlElement& element)
{
    // The framework offers no walk along its list, but its first attribute is reached at once
    // and found first by a removal: a copy is emptied from the front. The names are already in
    // the framework's string pool (the parser put them there), so naming one finds it without
    // adding to the pool.
    juce::XmlElement rest(element);
    std::vector<XmlAttribute> attributes;
    for (;;)
    {
        const auto& name = rest.getAttributeName(0);
        if (name.isEmpty())
            break;
        attributes.push_back({name, rest.getAttributeValue(0)});
        rest.removeAttribute(juce::Identifier(name));
    }
    return attributes;
}
