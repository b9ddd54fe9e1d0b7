// Arbitrary bytes through the preset reader, as a user's file would go: the screen and the parse,
// then the reading rules on an arrangement without a window. Whatever is read must be written
// again as a file that reads back to the same state.
#include "engine/DelayedMidiMessageTimer.h"
#include "engine/EngineClock.h"
#include "model/Arrangement.h"
#include "presets/PresetFile.h"
#include "presets/PresetTree.h"

#include <cstdint>
#include <cstdlib>
#include <iostream>

namespace
{
std::unique_ptr<Arrangement> read(DelayedMidiMessageTimer& queue, const juce::XmlElement& tree)
{
    auto arrangement = std::make_unique<Arrangement>(queue);
    arrangement->resetMatrix();
    readPresetTree(*arrangement, tree);
    return arrangement;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::unique_ptr<juce::XmlElement> tree;
    if (PresetFile::parse(data, size, tree).failed())
        return 0;

    DelayedMidiMessageTimer queue{EngineClock::steppedByCaller};
    const auto first = read(queue, *tree);

    const auto text = PresetFile::toText(*PresetFile::makePresetTree(*first, juce::File("/fuzz/Preset.xml")));
    std::unique_ptr<juce::XmlElement> again;
    if (const auto parsed = PresetFile::parse(text.toRawUTF8(), text.getNumBytesAsUTF8(), again);
        parsed.failed())
    {
        std::cerr << "a written preset does not read back: " << parsed.getErrorMessage() << "\n"
                  << text << "\n";
        std::abort();
    }
    const auto second = read(queue, *again);
    if (first->getState().toXml()->toString() != second->getState().toXml()->toString())
    {
        std::cerr << "a written preset reads back as another state:\n" << text << "\n";
        std::abort();
    }

    // The Repeaters' and Triggers' timed messages leave the queue with the arrangement gone.
    for (int tick = 0; tick < 40; ++tick)
        queue.hiResTimerCallback();
    return 0;
}
