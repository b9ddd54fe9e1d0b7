// Arbitrary bytes as the settings file (GlobalSave.xml) found at start: read through the
// program's own reader and applied to the models it keeps, with no window. Whatever was applied
// is written back at the end, and that file must read again as the same settings.
#include "presets/GlobalSettings.h"
#include "presets/PresetFile.h"
#include "presets/QuickLoadSlots.h"

#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <iostream>
#include <unistd.h>

namespace
{
/** The models the settings are applied to, with inputs listed already (as a program that has
    looked for its devices), so stored inputs are switched on at once. */
struct Models
{
    EngineSettings engine;
    SettingsState settings{engine};
    InputSelection inputs;
    LiveInputState hands;
    QuickLoadSlots slots;

    explicit Models(const juce::File& factoryFolder)
        : slots(hands, nullptr, factoryFolder)
    {
        inputs.refresh({"Keys", "Pads", "In 1"});
    }
};

/** A folder of this run's own, removed at the end; on a memory file system when there is one,
    for every settings object writes its file (and syncs it) as it ends. */
struct Scratch
{
    juce::File folder;

    Scratch()
    {
        const juce::File memory("/dev/shm");
        const auto parent =
            memory.isDirectory() ? memory : juce::File::getSpecialLocation(juce::File::tempDirectory);
        folder = parent.getNonexistentChildFile("marvolanto-settings-fuzz", "", false);
        folder.createDirectory();
    }
    ~Scratch() { folder.deleteRecursively(); }
};

const juce::File& folder()
{
    static const Scratch scratch;
    return scratch.folder;
}

void writeBytes(const juce::File& file, const void* data, size_t size)
{
    const int fd = ::open(file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || ::write(fd, data, size) != (ssize_t)size)
    {
        std::cerr << "cannot write " << file.getFullPathName() << "\n";
        std::abort();
    }
    ::close(fd);
}

/** The settings file's text after a start with the file as it is, and the end that writes it. */
juce::String startAndEnd(const juce::File& file)
{
    Models models(folder().getChildFile("No Factory Presets"));
    GlobalSettings global({models.settings, models.inputs, models.slots}, {1920, 1040}, file);
    return global.createText();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto file = folder().getChildFile("GlobalSave.xml");
    writeBytes(file, data, size);

    const auto first = startAndEnd(file);
    std::unique_ptr<juce::XmlElement> written;
    if (const auto parsed = PresetFile::parse(first.toRawUTF8(), first.getNumBytesAsUTF8(), written);
        parsed.failed())
    {
        std::cerr << "a written settings file does not read back: " << parsed.getErrorMessage() << "\n"
                  << first << "\n";
        std::abort();
    }
    if (const auto second = startAndEnd(file); second != first)
    {
        std::cerr << "a written settings file reads back as other settings:\n"
                  << first << "\n"
                  << second << "\n";
        std::abort();
    }

    file.getSiblingFile("GlobalSave.xml.bad").deleteFile();
    return 0;
}
