/*
 * Lists the places MIDI can come from and opens one of them, turning what each delivers into whole
 * messages for a single handler. A listed entry's fields decide how open() treats it: a JACK
 * source if it names one, else a system device if it has an identifier, else a bus port opened by
 * name. Device messages are parsed one by one, while a bus connection keeps parser state between
 * packets. Both kinds stop delivery in their destructors, before the handler goes away.
 */
#include "engine/MidiInputSource.h"

#include "engine/ExternalText.h"
#include "engine/JackMidiInput.h"
#include "engine/MidiPacket.h"
#include "engine/RealTimeThread.h"

#include <alsa/asoundlib.h>
#include <string>
#include <string_view>

namespace
{
class DeviceInput final : public MidiInputSource, private juce::MidiInputCallback
{
public:
    explicit DeviceInput(Handler h)
        : handler(std::move(h))
    {
    }
    ~DeviceInput() override { stop(); }

    bool start(const juce::String& identifier)
    {
        device = juce::MidiInput::openDevice(identifier, this);
        if (device == nullptr)
            return false;
        try
        {
            device->start();
        }
        catch (...)
        {
            // A throw while starting counts as a failed open, so open() answers null for both.
            return false;
        }
        return true;
    }

    juce::String getName() const override { return deviceName(device->getName()); }
    void stop() override
    {
        if (device != nullptr)
            device->stop();
    }

private:
    void handleIncomingMidiMessage(juce::MidiInput*, const juce::MidiMessage& message) override
    {
        RealTimeThread::requestOnce("MIDI input");
        // A fresh parser for each call is enough here, since nothing has to carry over between
        // calls.
        MidiPacket::forEachMessage(message.getRawData(), message.getRawDataSize(), handler);
    }
    void handlePartialSysexMessage(juce::MidiInput*, const juce::uint8*, int, double) override {}

    const Handler handler;
    // Declared after handler and so destroyed before it: its callbacks use handler.
    std::unique_ptr<juce::MidiInput> device;
};

class BusInput final : public MidiInputSource
{
public:
    BusInput(juce::String n, const BmidiLibrary& l, Handler h)
        : name(std::move(n))
        , library(l)
        , handler(std::move(h))
    {
    }
    ~BusInput() override { stop(); }

    bool start()
    {
        int error = 0;
        connection = library.appOpenReader(name.toRawUTF8(), &BusInput::receive, this, &error);
        return connection != nullptr;
    }

    juce::String getName() const override { return name; }

    void stop() override
    {
        // The pointer is cleared as it is handed over, so an explicit stop() followed by the
        // destructor closes the connection once.
        if (connection != nullptr)
            library.appClose(std::exchange(connection, nullptr));
    }

private:
    // A packet may end inside a message: after 90 3C nothing is passed on, and a following 40
    // completes the note-on from the bytes the reader kept.
    static void receive(const unsigned char* bytes, int32_t count, void* user)
    {
        RealTimeThread::requestOnce("MIDI input");
        auto* self = static_cast<BusInput*>(user);
        if (self->handler)
            self->reader.read(bytes, (int)count, self->handler);
    }

    const juce::String name;
    // Held by reference and used again by stop(), so the library must outlive this input.
    const BmidiLibrary& library;
    const Handler handler;
    // The bus receive thread's: the stream's state between two packets.
    MidiPacket::Reader reader;
    BMIDI_AppConnection* connection = nullptr;
};

void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// A bus port or JACK source is opened again by the name the list shows, so a name that is not
// UTF-8 (which could be shown only with replacement characters) is left out: it could not be opened.
// The bus refuses such names itself; the library is another program's too.
void visitPort(const char*, int, const char* portName, void* user)
{
    if (const auto name = ExternalText::decode(std::string_view(portName)))
        static_cast<juce::Array<MidiInputSource::Available>*>(user)->add({*name, {}});
}
} // namespace

// Each character up to 0xff stands for one original byte: "Ã©" gives back C3 A9, which decodes as
// "é".
juce::String MidiInputSource::deviceName(const juce::String& asTheFrameworkReadIt)
{
    std::string bytes;
    for (auto c = asTheFrameworkReadIt.getCharPointer(); !c.isEmpty();)
    {
        const auto character = c.getAndAdvance();
        // Only what Latin-1 holds comes from the framework's reading; anything else is kept.
        if (character > 0xff)
            return asTheFrameworkReadIt;
        bytes += (char)character;
    }
    return ExternalText::decodeForDisplay(bytes);
}

juce::Array<MidiInputSource::Available>
MidiInputSource::listAvailable(bool includeSystemDevices, const BmidiLibrary* library, const JackClient* jack)
{
    juce::Array<Available> result;

    if (includeSystemDevices)
    {
        // Without sound hardware ALSA reports every failed open on stderr; the device list is
        // simply empty then.
        static const bool silenced = []
        {
            // ALSA keeps one handler for the whole process, so it is set once, on the first
            // listing that includes devices.
            snd_lib_error_set_handler(&ignoreAlsaError);
            return true;
        }();
        juce::ignoreUnused(silenced);

        for (auto& device : juce::MidiInput::getAvailableDevices())
            result.add({deviceName(device.name), device.identifier});
    }

    if (library != nullptr)
        library->appListPorts(&visitPort, &result);

    // The shown name may differ from the source's own, so the latter is kept as well: open() needs
    // it.
    if (jack != nullptr)
        for (auto& source : jack->getSources())
            if (const auto name = ExternalText::decode(source))
                result.add({JackMidiInput::displayName(*name), {}, *name});

    return result;
}

std::unique_ptr<MidiInputSource> MidiInputSource::open(const Available& input, const BmidiLibrary* library,
                                                       Handler handler, JackClient* jack)
{
    // Tested first, because a JACK source has no device identifier either and would otherwise be
    // opened as a bus port.
    if (input.jackSource.isNotEmpty())
        return jack != nullptr ? JackMidiInput::open(*jack, input.jackSource, std::move(handler)) : nullptr;

    if (input.deviceIdentifier.isEmpty())
    {
        if (library == nullptr)
            return nullptr;

        auto bus = std::make_unique<BusInput>(input.name, *library, std::move(handler));
        if (!bus->start())
            return nullptr;
        return bus;
    }

    auto device = std::make_unique<DeviceInput>(std::move(handler));
    if (!device->start(input.deviceIdentifier))
        return nullptr;
    return device;
}
