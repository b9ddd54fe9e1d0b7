#include "EngineFixture.h"
#include "engine/MidiPacket.h"
#include "engine/OnLoadProcessor.h"
#include "engine/RepeaterProcessor.h"
#include "engine/TransposerProcessor.h"

#include <chrono>
#include <cstdlib>
#include <random>

// Random performances as musicians give them: several keyboards on their own channels, the
// sustain pedal, repeated note-ons, note-ons with velocity 0, the matrix edited and power and
// bypass switched while keys are held, humanized rows, one voice and several, and the rows'
// plug-ins edited while keys are held. Whatever is played,
// every note-on must get its note-off on the same port, channel and note, nothing may sound that
// no key holds, nothing may play while the hands are still, and a reset lifts every pedal. The
// bytes reach the engine as an input's stream does: cut into packets anywhere, with running status
// and real-time bytes, and keys are now and then only touched; every key pressed must sound on every
// row it is routed to.
//
// Inputs also go away mid-note and come back, send releases of keys held since before the
// start, hold pedals on several channels, and quick-loads are asked for while playing: a
// quick-load waits exactly as long as any key or pedal of any input is down.
//
// MARVOLANTO_PROPERTY_EVENTS sets how many events are played in all (a longer run),
// MARVOLANTO_PROPERTY_SEED the first performance's seed (to replay a failure), and
// MARVOLANTO_PROPERTY_TRACE=1 prints what is played and what each port receives.

namespace
{
long long envNumber(const char* name, long long fallback)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != 0 ? std::atoll(value) : fallback;
}

// Long enough for everything one event sets going to have left: Analysis Time (100 at most), a
// re-voicing chain, a humanized note-on (249), its note-off (5 more, or 255 unmatched) and the
// note-off delay before the port (101).
constexpr int settleTicks = 600;
// Hands held still this long after settling must leave every port silent.
constexpr int quietTicks = 100;
// A Repeater's note lasts up to a step: 1,500 ticks at 60 bpm in dotted quarters.
constexpr int repetitionTicks = 1500;

struct Input
{
    juce::uint64 number = 0;
    int channel = 1;
    std::set<int> held;
    std::set<int> passedThrough; // keys struck in bypass, and held since
    bool pedal = false;
    std::set<int> otherPedals; // channels besides its own with the pedal down
};

//==============================================================================
// Plug-ins inserted, removed, replaced and re-parameterised while keys are held, on the rows the
// performance plays: Transposers, Repeaters (every step on, so a key reaching one must sound at
// once) and Triggers whose presets are taken over (each one a load).

/** A Repeater that checks, for every key reaching it, that the key sounds at once. */
class WatchedRepeater : public RepeaterProcessor
{
public:
    WatchedRepeater(int row, DelayedMidiMessageTimer& timing,
                    std::function<void(const std::string&)> failWith)
        : RepeaterProcessor(row, 120, timing)
        , fail(std::move(failWith))
    {
    }

    int noteOnsSent = 0;

    bool processMessage(juce::MidiMessage& message) override
    {
        const bool isKey = message.isNoteOn(false);
        const int before = noteOnsSent;
        const bool passes = RepeaterProcessor::processMessage(message);
        if (isKey && noteOnsSent == before)
            fail("key " + std::to_string(message.getNoteNumber()) + " on Repeater row " +
                 std::to_string(rowIndex) + " did not sound at once");
        return passes;
    }

private:
    std::function<void(const std::string&)> fail;
};

/** The plug-ins of rows 0 to 15, installed in the engine's chains as the arrangement does. */
class PluginEdits
{
public:
    PluginEdits(EngineFixture& engine, std::mt19937& randomSource,
                std::function<void(const std::string&)> failWith,
                std::function<void(const std::string&)> noteWith)
        : e(engine)
        , random(randomSource)
        , fail(std::move(failWith))
        , note(std::move(noteWith))
    {
    }

    ~PluginEdits()
    {
        for (int row = 0; row < numRows; ++row)
            for (int slot = 0; slot < PluginChains::numSlots; ++slot)
                install(row, slot, nullptr);
    }

    /** The note a key sounds as on the row: each Transposer shifts it on, and a Repeater plays
        what reaches it at once, straight to the row's port. */
    int soundedNote(int row, int key) const
    {
        if (row < 0 || row >= numRows)
            return key;
        for (auto& p : plugins[(size_t)row])
        {
            if (auto* t = dynamic_cast<const TransposerProcessor*>(p.get()))
                key = (key + t->getTransposition()) & 0x7f;
            else if (p != nullptr && p->typeName == PluginProcessor::repeaterType)
                break;
        }
        return key;
    }

    bool hasRepeater() const
    {
        for (auto& row : plugins)
            for (auto& p : row)
                if (p != nullptr && p->typeName == PluginProcessor::repeaterType)
                    return true;
        return false;
    }

    void edit()
    {
        const int row = pick(0, numRows - 1);
        const int slot = pick(0, PluginChains::numSlots - 1);
        auto& place = plugins[(size_t)row][(size_t)slot];
        const int action = pick(0, 9);
        if (place == nullptr || action < 3)
        {
            const int type = pick(0, 2);
            note("row " + std::to_string(row) + " slot " + std::to_string(slot) + ": " +
                 (place == nullptr ? "insert " : "replace with ") + typeNames[type]);
            install(row, slot, make(row, type));
        }
        else if (action < 5)
        {
            note("row " + std::to_string(row) + " slot " + std::to_string(slot) + ": remove");
            install(row, slot, nullptr);
        }
        else
        {
            reparameterise(*place);
        }
    }

private:
    static constexpr int numRows = 16;
    static constexpr const char* typeNames[] = {"Transposer", "Repeater", "Trigger"};

    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); }

    std::unique_ptr<PluginProcessor> make(int row, int type)
    {
        std::unique_ptr<PluginProcessor> plugin;
        if (type == 0)
            plugin = std::make_unique<TransposerProcessor>(row);
        else if (type == 1)
            plugin = std::make_unique<WatchedRepeater>(row, e.queue, fail);
        else
            plugin = std::make_unique<OnLoadProcessor>(row, e.queue);
        reparameterise(*plugin);
        return plugin;
    }

    void install(int row, int slot, std::unique_ptr<PluginProcessor> plugin)
    {
        if (plugin != nullptr)
        {
            auto* watched = dynamic_cast<WatchedRepeater*>(plugin.get());
            plugin->onSend = [this, watched](juce::MidiMessage& m, int target)
            {
                if (watched != nullptr && m.isNoteOn(false))
                    ++watched->noteOnsSent;
                e.chains.sendFromPlugin(m, target);
            };
        }
        auto& place = plugins[(size_t)row][(size_t)slot];
        e.chains.replace(row, slot, plugin.get());
        place = std::move(plugin);
    }

    void reparameterise(PluginProcessor& plugin)
    {
        if (auto* t = dynamic_cast<TransposerProcessor*>(&plugin))
        {
            t->setTranspositionText(juce::String(pick(-24, 24)));
            note("row " + std::to_string(t->rowIndex) + " transposes by " +
                 t->getTranspositionText().toStdString());
        }
        else if (auto* r = dynamic_cast<RepeaterProcessor*>(&plugin))
        {
            r->setTempoText(juce::String(pick(60, 480)));
            r->selectDivision(pick(0, 2));
            r->selectModifier(pick(0, 2));
            r->setNoteLength(pick(1, 99) / 100.0);
            r->setNumSteps(pick(1, 32));
            note("row " + std::to_string(r->rowIndex) + " repeats at " + r->getTempoText().toStdString());
        }
        else if (auto* trigger = dynamic_cast<OnLoadProcessor*>(&plugin))
        {
            // A Trigger preset taken over: notes, and controllers that leave the pedal alone.
            ParamList params;
            for (int i = 0; i < OnLoadProcessor::numRows; ++i)
            {
                const bool controller = pick(0, 3) == 0;
                params.add("State", pick(0, 2) == 0 ? "1" : "0");
                params.add("NameCcBoxSel", controller ? "1" : "0");
                params.add("NoteBoxSel",
                           juce::String(controller ? pick(0, 19) : pick(0, OnLoadProcessor::numNotes - 1)));
                params.add("VeloBoxSel", juce::String(pick(0, 126)));
                params.add("Name", "");
            }
            note("row " + std::to_string(trigger->rowIndex) + " Trigger preset");
            trigger->setParams(params);
        }
    }

    EngineFixture& e;
    std::mt19937& random;
    std::function<void(const std::string&)> fail;
    std::function<void(const std::string&)> note;
    std::array<std::array<std::unique_ptr<PluginProcessor>, PluginChains::numSlots>, numRows> plugins;
};

//==============================================================================

/** One random configuration and performance, from one seed, with the invariants checked as it
    goes. The first broken invariant is kept in `failure`. */
class Performance
{
public:
    Performance(unsigned seed, EngineFixture& engine)
        : random(seed)
        , e(engine)
    {
    }

    std::string failure;
    int events = 0;

    void configure()
    {
        for (int row = 0; row < 16; ++row)
        {
            for (int voice = RoutingModel::lowVoiceIndex; voice <= RoutingModel::melVoiceIndex; ++voice)
                if (chance(0.2))
                    e.matrix.setRouted(row, voice, true);
            // Shared ports and rows without a port are part of the test.
            e.matrix.setPort(row, chance(0.05) ? 0 : pick(1, 6));
        }
        e.matrix.setLowerSplitActive(chance(0.5));
        e.matrix.setUpperSplitActive(chance(0.5));
        const int start = pick(36, 60);
        e.matrix.setPolyRange(start, pick(start, 84));
        if (chance(0.6))
            humanize();
        e.settings.setWaitTime(pick(10, 100));
        e.settings.setMemoryResetTime(pick(100, 2000));
        e.setVoices(anyVoiceCount());

        // Now and then more inputs than any fixed small table would keep apart.
        inputs.resize((size_t)(chance(0.1) ? pick(17, 24) : pick(1, 3)));
        watchQuickLoads();
        for (size_t i = 0; i < inputs.size(); ++i)
        {
            inputs[i].number = i + 1;
            // Sometimes two keyboards share a channel, and so can hold the same key.
            inputs[i].channel = chance(0.3) ? 1 : pick(1, 16);
        }

        if (chance(0.5))
            plugins = std::make_unique<PluginEdits>(
                e, random, [this](const std::string& what) { fail(what); },
                [this](const std::string& what) { note(what); });
    }

    void play(int count)
    {
        for (int i = 0; i < count && failure.empty(); ++i)
        {
            ++events;
            if (chance(shortPressChance))
                playShortPress();
            else if (chance(0.1))
                playHandsEvent();
            else
                playOneEvent();
            checkQuickLoad();
            step(chance(0.3) ? 0 : pick(1, 40));
            if (chance(0.04))
                holdStill();
        }
    }

    /** Every key and pedal up, power on, everything drained: nothing may sound. */
    void finish()
    {
        if (!failure.empty())
            return;
        if (!powerOn)
            switchPower(true);
        for (auto& input : inputs)
        {
            for (int note : input.held)
                send(input, juce::MidiMessage::noteOff(input.channel, note, (juce::uint8)64));
            input.held.clear();
            input.passedThrough.clear();
            if (input.pedal)
                send(input, juce::MidiMessage::controllerEvent(input.channel, 64, 0));
            input.pedal = false;
            for (int channel : input.otherPedals)
                send(input, juce::MidiMessage::controllerEvent(channel, 64, 0));
            input.otherPedals.clear();
        }
        flushPackets();
        checkQuickLoad();
        step(settleTicks);
        e.drain();
        step(0);

        if (!ports.sounding.empty())
            fail("left sounding at the end: " + ports.hanging().front());
        if (!ports.pedalsDown.empty())
            fail("a pedal left down at the end on port " + std::to_string(ports.pedalsDown.begin()->first));
    }

private:
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); }
    bool chance(double p) { return std::bernoulli_distribution(p)(random); }

    void fail(const std::string& what)
    {
        if (failure.empty())
            failure = "event " + std::to_string(events) + ": " + what;
    }

    void send(const Input& input, const juce::MidiMessage& m)
    {
        trace("in " + std::to_string(input.number) + ":", m.getRawData(), m.getRawDataSize());
        sendAsPackets(input, m);
    }

    void note(const std::string& what, int tick = -1)
    {
        if (tracing)
            std::fprintf(stderr, "%6d  %s\n", tick < 0 ? e.now : tick, what.c_str());
    }

    void trace(const std::string& where, const juce::uint8* bytes, int size, int tick = -1)
    {
        if (!tracing)
            return;
        std::string text = where;
        for (int i = 0; i < size; ++i)
            text += " " + juce::String::toHexString((int)bytes[i]).paddedLeft('0', 2).toStdString();
        note(text, tick);
    }

    void step(int ticks)
    {
        e.tick(ticks);
        const auto writes = e.takeWrites();
        for (auto& w : writes)
            trace("port " + std::to_string(w.port) + ":", w.bytes.data(), (int)w.bytes.size(), w.tick);
        ports.apply(writes);
        if (ports.unmatchedNoteOffs > 0)
            fail("a note-off that ends nothing on its port");
        if (plugins != nullptr)
            checkAllNotesOffOnlyFromResets(writes);
        lastWrites = writes;
    }

    /** A reset silences every port in one go; an "All Notes Off" on some ports only (a plug-in's)
        would end notes the player has just started. */
    void checkAllNotesOffOnlyFromResets(const std::vector<PortWrite>& writes)
    {
        std::set<int> silenced;
        for (auto& w : writes)
            if (w.status() == 0xb0 && w.data1() == 123)
                silenced.insert(w.port);
        if (!silenced.empty() && silenced.size() < (size_t)MidiProcessor::numPorts)
            fail("All Notes Off on port " + std::to_string(*silenced.begin()) + " outside a reset");
    }

    void humanize()
    {
        e.settings.setNoteTiming(pick(1, 100) / 100.0);
        e.settings.setNoteVelo(pick(0, 100) / 100.0);
        e.settings.setCCTiming(pick(0, 100) / 100.0);
        e.settings.setCCValue(pick(0, 100) / 100.0);
    }

    void press(Input& input, int note)
    {
        input.held.insert(note);
        if (bypass && powerOn)
            input.passedThrough.insert(note);
        send(input, juce::MidiMessage::noteOn(input.channel, note, (juce::uint8)pick(1, 127)));
    }

    Input& anyInput() { return inputs[(size_t)pick(0, (int)inputs.size() - 1)]; }

    // One voice as often as all the others together.
    int anyVoiceCount() { return chance(0.4) ? 1 : pick(2, 8); }

    void playOneEvent()
    {
        if (plugins != nullptr && chance(0.08))
        {
            plugins->edit();
            return;
        }

        auto& input = anyInput();
        // Hands hold a few keys, not the whole keyboard.
        const int action = input.held.size() > 6 && chance(0.5) ? 40 : pick(0, 99);

        if (action < 30)
        {
            // A key, now and then one another keyboard on the same channel holds already.
            const auto& other = anyInput();
            const int note = !other.held.empty() && other.channel == input.channel && chance(0.2)
                                 ? *std::next(other.held.begin(), pick(0, (int)other.held.size() - 1))
                                 : pick(24, 100);
            press(input, note);
        }
        else if (action < 38 && !input.held.empty())
        {
            // A key held struck again without a note-off between: the note-off was lost on the
            // way, and the key is held once.
            press(input, *std::next(input.held.begin(), pick(0, (int)input.held.size() - 1)));
        }
        else if (action < 65 && !input.held.empty())
        {
            auto it = std::next(input.held.begin(), pick(0, (int)input.held.size() - 1));
            const int note = *it;
            input.held.erase(it);
            input.passedThrough.erase(note);
            send(input, chance(0.3)
                            ? juce::MidiMessage::noteOn(input.channel, note, (juce::uint8)0)
                            : juce::MidiMessage::noteOff(input.channel, note, (juce::uint8)pick(0, 127)));
        }
        else if (action < 71)
        {
            input.pedal = !input.pedal;
            send(input,
                 juce::MidiMessage::controllerEvent(input.channel, 64, input.pedal ? pick(1, 127) : 0));
        }
        else if (action < 75)
        {
            send(input, chance(0.5)
                            ? juce::MidiMessage::controllerEvent(input.channel, pick(1, 7), pick(0, 127))
                            : juce::MidiMessage::pitchWheel(input.channel, pick(0, 16383)));
        }
        else if (action < 92)
        {
            editRouting();
        }
        else if (action < 94)
        {
            switchPower(!powerOn);
        }
        else if (action < 97)
        {
            switchBypass(!bypass);
        }
        else
        {
            humanize();
        }
    }

    void editRouting()
    {
        switch (pick(0, 6))
        {
            case 0:
            case 1:
            {
                // Mostly a voice that plays.
                const int row = pick(0, 15);
                const int voice =
                    chance(0.8) ? pick(0, std::max(0, e.matrix.getNumVoices() - 1)) : pick(0, 7);
                e.matrix.setRouted(row, voice, !e.matrix.isRouted(row, voice));
                note("row " + std::to_string(row) + " voice " + std::to_string(voice) + " " +
                     (e.matrix.isRouted(row, voice) ? "on" : "off"));
                break;
            }
            case 2:
            {
                const int row = pick(0, 15);
                const int column = chance(0.5) ? RoutingModel::lowVoiceIndex : RoutingModel::melVoiceIndex;
                e.matrix.setRouted(row, column, !e.matrix.isRouted(row, column));
                note("row " + std::to_string(row) + " split " + std::to_string(column) + " " +
                     (e.matrix.isRouted(row, column) ? "on" : "off"));
                break;
            }
            case 3:
                if (chance(0.5))
                    e.matrix.setLowerSplitActive(!e.matrix.isLowerSplitActive());
                else
                    e.matrix.setUpperSplitActive(!e.matrix.isUpperSplitActive());
                note(std::string("splits: Low ") + (e.matrix.isLowerSplitActive() ? "on" : "off") + ", Mel " +
                     (e.matrix.isUpperSplitActive() ? "on" : "off"));
                break;
            case 4:
            {
                const int row = pick(0, 15);
                e.matrix.setPort(row, chance(0.05) ? 0 : pick(1, 6));
                note("row " + std::to_string(row) + " port id " + std::to_string(e.matrix.getPort(row)));
                break;
            }
            case 5:
                e.setVoices(anyVoiceCount());
                note("voices " + std::to_string(e.matrix.getNumVoices()));
                break;
            default:
            {
                const int start = pick(36, 60);
                e.matrix.setPolyRange(start, pick(start, 84));
                note("poly range " + std::to_string(e.matrix.getPolyRange().first) + " to " +
                     std::to_string(e.matrix.getPolyRange().second));
                break;
            }
        }
    }

    /** As the main window's switches do: bypass always resets the engine, power when it goes off. */
    void switchBypass(bool on)
    {
        note(on ? "bypass on" : "bypass off");
        bypass = on;
        for (auto& input : inputs)
            input.passedThrough.clear();
        e.switches.setBypass(on);
        e.processor->resetEngine();
        checkPedalsAfterReset();
    }

    void switchPower(bool on)
    {
        note(on ? "power on" : "power off");
        powerOn = on;
        for (auto& input : inputs)
            input.passedThrough.clear();
        e.switches.setPower(on);
        if (!on)
        {
            e.processor->resetEngine();
            checkPedalsAfterReset();
        }
    }

    void checkPedalsAfterReset()
    {
        step(1);
        if (!ports.pedalsDown.empty())
            fail("a pedal still down after a reset on port " +
                 std::to_string(ports.pedalsDown.begin()->first));
    }

    /** The hands stay where they are: once everything set going has left, no port may receive
        anything, and every note sounding must be one a key holds. */
    void holdStill()
    {
        // A Repeater plays on while its keys are held, and a Transposer sounds other notes than the
        // keys (also once it is gone, until they are released): with plug-ins, what stays to check
        // here is that nothing is cut, and that nothing sounds with the power off.
        flushPackets();
        const bool repeating = plugins != nullptr && plugins->hasRepeater();
        const bool shifted = plugins != nullptr;
        step(settleTicks + (repeating ? repetitionTicks : 0));
        step(quietTicks);
        if (!lastWrites.empty() && !repeating)
            fail("port " + std::to_string(lastWrites.front().port) +
                 " played while the keys were held still (" + std::to_string(lastWrites.size()) +
                 " messages in " + std::to_string(quietTicks) + " ticks)");

        for (auto& [key, count] : ports.sounding)
        {
            const auto [port, channel, note] = key;
            bool held = false;
            for (auto& input : inputs)
                held = held || (input.held.count(note) > 0 && channel == (bypass ? input.channel : 1));
            if ((!held && !shifted) || !powerOn)
                fail("port " + std::to_string(port) + " sounds note " + std::to_string(note) +
                     " on channel " + std::to_string(channel) + ", which no key holds");
        }

        // In bypass every port plays what the hands hold (and struck since bypass came on).
        for (auto& input : inputs)
            for (int note : input.passedThrough)
                for (int port = 0; port < MidiProcessor::numPorts; ++port)
                    if (!ports.isSounding(port, input.channel, note))
                        fail("in bypass, port " + std::to_string(port) + " lost note " +
                             std::to_string(note) + " while its key is held");

        for (auto& [port, channel, note] : ports.cut)
            fail("port " + std::to_string(port) + " ended note " + std::to_string(note) +
                 " while a note-on for it still counted");
    }

    // ---- packets split anywhere, and very short key presses

    /** What one input has written but not yet sent, and how it is read: running status carries
        over from packet to packet, as it does from a keyboard's cable. */
    struct PacketStream
    {
        MidiPacket::Reader reader;
        juce::uint8 runningStatus = 0;
        std::vector<juce::uint8> unsent;
    };

    static constexpr double shortPressChance = 0.05;
    // Of the short presses, those played from rest and checked for where they sound.
    static constexpr double checkedPressChance = 0.2;

    /** An input that vanished and came back has a new number, and its stream starts afresh. */
    PacketStream& streamOf(const Input& input) { return streams[input.number]; }

    void sendPacket(const Input& input, PacketStream& stream, const juce::uint8* bytes, int size)
    {
        stream.reader.read(bytes, size,
                           [&](const juce::MidiMessage& m)
                           {
                               hear(heardOf(input), m);
                               e.play(m, input.number);
                           });
    }

    /** The message's bytes join what the input has not sent yet (leaving out a status that
        running status makes needless, now and then with a clock byte or a system common message
        among them); a packet then takes all of it, or only a part, cut anywhere. */
    void sendAsPackets(const Input& input, const juce::MidiMessage& m)
    {
        auto& stream = streamOf(input);
        const auto* bytes = m.getRawData();
        const int size = m.getRawDataSize();
        const bool running = bytes[0] == stream.runningStatus && bytes[0] < 0xf0 && chance(0.8);
        for (int i = running ? 1 : 0; i < size; ++i)
        {
            stream.unsent.push_back(bytes[i]);
            if (chance(0.02))
                stream.unsent.push_back(chance(0.5) ? 0xf8 : 0xfe); // real-time: leaves running status
        }
        stream.runningStatus = bytes[0] < 0xf0 ? bytes[0] : 0;
        if (chance(0.01))
        {
            stream.unsent.push_back(0xf6); // system common: ends running status
            stream.runningStatus = 0;
        }

        const int cut = chance(0.6) ? (int)stream.unsent.size() : pick(0, (int)stream.unsent.size());
        sendPacket(input, stream, stream.unsent.data(), cut);
        stream.unsent.erase(stream.unsent.begin(), stream.unsent.begin() + cut);
    }

    /** The rest of every input's bytes, each in one or two packets. */
    void flushPackets()
    {
        for (auto& input : inputs)
        {
            auto& stream = streamOf(input);
            const int cut = pick(0, (int)stream.unsent.size());
            sendPacket(input, stream, stream.unsent.data(), cut);
            sendPacket(input, stream, stream.unsent.data() + cut, (int)stream.unsent.size() - cut);
            stream.unsent.clear();
        }
    }

    bool atRest()
    {
        for (auto& input : inputs)
            if (!input.held.empty())
                return false;
        auto& poly = e.processor->getPolySplitter().getPolyObject();
        const auto slots = poly.getSlotNotes();
        return powerOn && !poly.isAnalysisPending() &&
               std::all_of(slots.begin(), slots.end(), [](int n) { return n == -1; });
    }

    using Sound = std::pair<int, int>; // (port, note)

    /** What the rows with a port sound for the key. Their plug-ins may transpose it, so the
        note is the one the row's chain makes of it. */
    std::set<Sound> soundsOf(const RowList& rows, int note)
    {
        std::set<Sound> result;
        for (int row : rows)
            if (e.matrix.getPort(row) > 0)
                result.insert(
                    {e.matrix.getPort(row) - 1, plugins != nullptr ? plugins->soundedNote(row, note) : note});
        return result;
    }

    /** Where a key pressed from rest must sound: each set is one way it may go (the poly
        allocator chooses the voice), and every port of the chosen set must hear its note-on. */
    std::vector<std::set<Sound>> destinationsOf(int note)
    {
        if (bypass)
        {
            // Bypass passes the key by the plug-ins to every port.
            std::set<Sound> all;
            for (int port = 0; port < MidiProcessor::numPorts; ++port)
                all.insert({port, note});
            return {all};
        }
        const int n = e.matrix.getNumVoices();
        const int column = e.matrix.getSplitColumnForNote(note, n == 1);
        if (column != RoutingModel::noSplit)
            return {soundsOf(e.matrix.getActiveRows(column), note)};
        std::vector<std::set<Sound>> ways;
        for (int v = 0; v < std::max(1, n); ++v)
            ways.push_back(soundsOf(e.matrix.getOutputsForVoice(v).rowList(), note));
        if (n == 0)
            ways = {{}};
        return ways;
    }

    /** A key touched for a few milliseconds, often less than the Analysis Time. From rest it
        must sound on every row it is routed to. */
    void playShortPress()
    {
        auto& input = anyInput();
        const int note = pick(24, 100);
        // A quick-load waiting for the hands loads (and silences) at the release that frees them.
        bool checked = powerOn && !quickLoadWaiting && chance(checkedPressChance);
        if (checked)
        {
            // The hands lift first, and everything they set going comes to rest.
            for (auto& each : inputs)
            {
                for (int held : each.held)
                    send(each, juce::MidiMessage::noteOff(each.channel, held, (juce::uint8)64));
                each.held.clear();
                each.passedThrough.clear();
            }
            flushPackets();
            step(settleTicks);
            checked = atRest();
        }
        const auto destinations = checked ? destinationsOf(note) : std::vector<std::set<Sound>>{};

        const bool wasHeld = input.held.count(note) > 0;
        press(input, note);
        if (checked)
            flushPackets();
        std::vector<PortWrite> heard;
        step(pick(0, (int)e.settings.getWaitTime() + 10));
        heard.insert(heard.end(), lastWrites.begin(), lastWrites.end());
        if (!wasHeld)
        {
            input.held.erase(note);
            input.passedThrough.erase(note);
            send(input, juce::MidiMessage::noteOff(input.channel, note, (juce::uint8)pick(0, 127)));
        }
        if (!checked)
            return;

        flushPackets();
        step(settleTicks);
        heard.insert(heard.end(), lastWrites.begin(), lastWrites.end());
        std::set<Sound> struck;
        for (auto& w : heard)
            if (w.isNoteOn())
                struck.insert({w.port, w.data1()});
        const bool sounded =
            std::any_of(destinations.begin(), destinations.end(),
                        [&](const std::set<Sound>& way)
                        { return std::includes(struck.begin(), struck.end(), way.begin(), way.end()); });
        if (!sounded)
            fail("a short press of note " + std::to_string(note) +
                 " did not sound on every row it is routed to");
    }

    std::map<juce::uint64, PacketStream> streams;

    // ---- Inputs coming and going, stray releases, pedals on several channels, quick-loads ----

    /** The keys and pedals of one input as the engine has heard them so far. The hands move
        before their bytes arrive: a message cut short in its packet waits for the rest of it, so
        what the engine may know of the hands is what the reader has handed on, not what they do. */
    struct HeardHands
    {
        std::set<std::pair<int, int>> keys; // (channel, note)
        std::set<int> pedals;               // channels
    };

    HeardHands& heardOf(const Input& input) { return heardHands[input.number]; }

    static void hear(HeardHands& hands, const juce::MidiMessage& m)
    {
        if (m.isNoteOn(false))
            hands.keys.insert({m.getChannel(), m.getNoteNumber()});
        else if (m.isNoteOff(true))
            hands.keys.erase({m.getChannel(), m.getNoteNumber()});
        else if (m.isController() && m.getControllerNumber() == 64)
        {
            if (m.getControllerValue() > 0)
                hands.pedals.insert(m.getChannel());
            else
                hands.pedals.erase(m.getChannel());
        }
    }

    int heardKeyCount() const
    {
        size_t count = 0;
        for (auto& [number, hands] : heardHands)
            count += hands.keys.size();
        return (int)count;
    }

    bool heardHandsAreFree() const
    {
        for (auto& [number, hands] : heardHands)
            if (!hands.keys.empty() || !hands.pedals.empty())
                return false;
        return true;
    }

    std::map<juce::uint64, HeardHands> heardHands;

    /** As the quick-load slots do: a waiting slot is loaded by the engine once it finds the
        hands free, and loading resets the engine. */
    void watchQuickLoads()
    {
        e.processor->loadWaitingQuickLoad = [this]
        {
            // Asked for when the hands were last free: the slot looks again before it loads.
            if (!quickLoadWaiting || !liveHandsAreFree())
                return false;
            quickLoadWaiting = false;
            return true;
        };
    }

    void playHandsEvent()
    {
        auto& input = anyInput();
        const int action = pick(0, 99);
        if (action < 20)
        {
            // Unplugged, its port removed or its program gone, and back as a new opening.
            note("input " + std::to_string(input.number) + " goes away");
            e.processor->releaseInput(input.number);
            // What it had not sent yet is lost with it.
            heardHands.erase(input.number);
            input.number = nextInputNumber++;
            input.held.clear();
            input.passedThrough.clear();
            input.pedal = false;
            input.otherPedals.clear();
        }
        else if (action < 45)
        {
            // The release of a key held since before the start, as a note-off or a note-on
            // with velocity 0.
            const int key = pick(0, 127);
            if (input.held.count(key) == 0)
                send(input, chance(0.5) ? juce::MidiMessage::noteOff(input.channel, key, (juce::uint8)0)
                                        : juce::MidiMessage::noteOn(input.channel, key, (juce::uint8)0));
        }
        else if (action < 75)
        {
            // A pedal on another channel of the same input.
            const int channel = pick(1, 16);
            if (channel == input.channel)
                return;
            const bool down = input.otherPedals.count(channel) == 0;
            if (down)
                input.otherPedals.insert(channel);
            else
                input.otherPedals.erase(channel);
            send(input, juce::MidiMessage::controllerEvent(channel, 64, down ? pick(1, 127) : 0));
        }
        else
        {
            askForQuickLoad();
        }
    }

    /** What the quick-load slots see, which must be what the engine has heard the hands do. */
    bool liveHandsAreFree()
    {
        const bool free = e.liveInput.heldNotes.load() <= 0 && e.liveInput.sustainValue.load() == 0;
        if (free != heardHandsAreFree())
            fail(std::string("the live input says the hands are ") + (free ? "free" : "busy") +
                 " when they are not");
        return free;
    }

    void askForQuickLoad()
    {
        const bool free = liveHandsAreFree();
        note(free ? "quick-load at once" : "quick-load waits");
        if (free)
        {
            e.processor->resetEngine();
            return;
        }
        quickLoadWaiting = true;
        e.processor->setQuickLoadWaiting(true);
    }

    void checkQuickLoad()
    {
        e.processor->handlePendingRequests();
        if (quickLoadWaiting && heardHandsAreFree())
            fail("a quick-load still waits with every key and pedal up");
        const int held = heardKeyCount();
        if (e.processor->getHeldInputNotes() != held)
            fail("the engine counts " + std::to_string(e.processor->getHeldInputNotes()) +
                 " keys held, not " + std::to_string(held));
    }

    bool quickLoadWaiting = false;
    juce::uint64 nextInputNumber = 1000;

    // ---- end of inputs coming and going ----

    const bool tracing = envNumber("MARVOLANTO_PROPERTY_TRACE", 0) != 0;
    std::mt19937 random;
    EngineFixture& e;
    PortState ports;
    std::vector<PortWrite> lastWrites;
    std::vector<Input> inputs;
    bool powerOn = true;
    bool bypass = false;
    std::unique_ptr<PluginEdits> plugins;
};
} // namespace

TEST(NoteHygieneProperty, RandomPerformancesLeaveNothingSoundingStuckOrRepeating)
{
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    constexpr long long defaultEvents = 20000;
#else
    constexpr long long defaultEvents = 100000;
#endif
    const long long budget = envNumber("MARVOLANTO_PROPERTY_EVENTS", defaultEvents);
    const auto firstSeed = (unsigned)envNumber("MARVOLANTO_PROPERTY_SEED", 1);

    const auto started = std::chrono::steady_clock::now();
    testing::internal::CaptureStdout();
    long long played = 0;
    int performances = 0;
    std::vector<std::string> failures;
    for (unsigned seed = firstSeed; played < budget && failures.size() < 3; ++seed)
    {
        EngineFixture engine;
        Performance performance(seed, engine);
        performance.configure();
        std::mt19937 length(seed);
        performance.play(std::uniform_int_distribution<int>(100, 400)(length));
        performance.finish();

        played += performance.events;
        ++performances;
        if (!performance.failure.empty())
            failures.push_back("seed " + std::to_string(seed) + ", " + performance.failure);
    }
    testing::internal::GetCapturedStdout();

    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("%lld events in %d performances from seed %u, %.1f s\n", played, performances, firstSeed,
                seconds);
    EXPECT_TRUE(failures.empty()) << testing::PrintToString(failures)
                                  << "\nreplay one with MARVOLANTO_PROPERTY_SEED=<seed>";
}
