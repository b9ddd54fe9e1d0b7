/*
 * Presses a key, edits row 0's plug-in slots while it is held, releases it, and checks in the
 * folded port state that no note hangs and no note-off arrives without its note-on. The first two
 * tests keep one order per case: install, press, run, edit, release, run, drain, compare. The
 * stage owns the plug-ins while the engine's chains hold plain pointers to them, so both have to
 * change together. The last test puts a Trigger on the row and checks that it ends its own note
 * and leaves the player's alone.
 */
#include "PortStage.h"
#include "engine/OnLoadProcessor.h"
#include "engine/RepeaterProcessor.h"
#include "engine/TransposerProcessor.h"

#include <functional>

// A row's plug-ins edited while a key is held: inserted, removed, replaced or re-parameterised.
// The key's note-off must go where its note-on went, through the plug-ins it passed then.

namespace
{
/** An engine whose row 0 plays voice 1 on port 1, with plug-ins installed as the arrangement
    installs them. */
struct ChainEditStage : testing::Test, PortStage
{
    // Owns what the chains point at; a null entry is an empty slot.
    std::array<std::unique_ptr<PluginProcessor>, PluginChains::numSlots> slots;

    ChainEditStage() { route(0, {0}); }
    ~ChainEditStage() override
    {
        // The slots are destroyed before the base class's chains, so the pointers come out of the
        // chains first and none is left dangling.
        for (int s = 0; s < PluginChains::numSlots; ++s)
            install(s, nullptr);
    }

    PluginProcessor* install(int slot, std::unique_ptr<PluginProcessor> plugin)
    {
        if (plugin != nullptr)
            plugin->onSend = [this](juce::MidiMessage& m, int row) { chains.sendFromPlugin(m, row); };
        // The chain takes the new pointer before the move into slots destroys the old plug-in, so
        // it never points at a deleted one. A null plug-in empties the slot.
        chains.replace(0, slot, plugin.get());
        auto* installed = plugin.get();
        slots[(size_t)slot] = std::move(plugin);
        return installed;
    }

    PluginProcessor* add(int slot, const char* type)
    {
        return install(slot, PluginProcessor::create(type, 0, 120, queue));
    }

    TransposerProcessor* addTransposer(int slot, int shift)
    {
        auto* t = static_cast<TransposerProcessor*>(add(slot, PluginProcessor::transposerType));
        t->setTranspositionText(juce::String(shift));
        return t;
    }

    /** Note messages written to port 1, as "90 3C" or "80 48". */
    std::vector<std::string> notesOnPort1() const
    {
        std::vector<std::string> result;
        // Ports count from 0 here, so port 1 is 0. The channel is left out of the text.
        for (auto& w : all)
            if (w.port == 0 && (w.isNoteOn() || w.isNoteOff()))
                result.push_back(
                    std::string(w.isNoteOn() ? "90 " : "80 ") +
                    juce::String::toHexString(w.data1()).paddedLeft('0', 2).toUpperCase().toStdString());
        return result;
    }
};
} // namespace

TEST_F(ChainEditStage, AKeysNoteOffGoesWhereItsNoteOnWentWhateverTheChainIsNow)
{
    struct Case
    {
        const char* name;
        std::function<void(ChainEditStage&)> before;
        std::function<void(ChainEditStage&)> whileHeld;
        std::vector<std::string> expected; // on port 1, the note-ons the repetitions add left out
    };
    // Through a Transposer at +12 key 60 leaves as 72, or 48 in hex. Sent through the edited row
    // instead, its note-off would be 67 after the change to +7, 55 after the replacement by -5 and
    // 75 with +3 in front, and 72 would go on sounding.
    const Case cases[] = {
        {"a Transposer added and set to +12",
         [](ChainEditStage&) {},
         [](ChainEditStage& s) { s.addTransposer(0, 0)->setTranspositionText("12"); },
         {"90 3C", "80 3C"}},
        {"a Transposer at +12 removed",
         [](ChainEditStage& s) { s.addTransposer(0, 12); },
         [](ChainEditStage& s) { s.install(0, nullptr); },
         {"90 48", "80 48"}},
        {"a Transposer at +12 set to +7",
         [](ChainEditStage& s) { s.addTransposer(1, 12); },
         [](ChainEditStage& s)
         { static_cast<TransposerProcessor*>(s.slots[1].get())->setTranspositionText("7"); },
         {"90 48", "80 48"}},
        {"a Transposer at +12 replaced by one at -5",
         [](ChainEditStage& s) { s.addTransposer(2, 12); },
         [](ChainEditStage& s) { s.addTransposer(2, -5); },
         {"90 48", "80 48"}},
        {"a Transposer inserted in front of one at +12",
         [](ChainEditStage& s) { s.addTransposer(1, 12); },
         [](ChainEditStage& s) { s.addTransposer(0, 3); },
         {"90 48", "80 48"}},
        {"a Repeater added",
         [](ChainEditStage&) {},
         [](ChainEditStage& s) { s.add(1, PluginProcessor::repeaterType); },
         {"90 3C", "80 3C"}},
        {"a Trigger added",
         [](ChainEditStage&) {},
         [](ChainEditStage& s) { s.add(1, PluginProcessor::triggerType); },
         {"90 3C", "80 3C"}},
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.before(*this);
        noteOn(60);
        run(30);
        c.whileHeld(*this);
        run(30);
        noteOff(60);
        run(600);
        drain();
        // Steps no time; it only collects what has reached the ports since the last run, so that
        // the checks see it.
        run(0);
        EXPECT_EQ(notesOnPort1(), c.expected);
        // The streamed text is evaluated only when the check fails, so front() is not called in a
        // passing run.
        EXPECT_TRUE(ports.sounding.empty()) << ports.hanging().front();
        EXPECT_EQ(ports.unmatchedNoteOffs, 0);

        // The cases share one fixture: a plug-in or a write left over from this one would change
        // the notes of the next.
        for (int s = 0; s < PluginChains::numSlots; ++s)
            install(s, nullptr);
        all.clear();
        ports = {};
    }
}

TEST_F(ChainEditStage, ARepeaterLeavingTheChainWhileItRepeatsEndsEveryNoteItSounded)
{
    struct Case
    {
        const char* name;
        std::function<void(ChainEditStage&)> whileHeld;
    };
    // Each edit hits slot 1, behind the Transposer in slot 0. A tempo of 300 shortens the
    // quarter-note step from 500 to 200 ticks in the middle of a repetition.
    const Case cases[] = {
        {"removed", [](ChainEditStage& s) { s.install(1, nullptr); }},
        {"replaced by a Repeater", [](ChainEditStage& s) { s.add(1, PluginProcessor::repeaterType); }},
        {"replaced by a Transposer", [](ChainEditStage& s) { s.addTransposer(1, 12); }},
        {"re-parameterised",
         [](ChainEditStage& s) { static_cast<RepeaterProcessor*>(s.slots[1].get())->setTempoText("300"); }},
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        addTransposer(0, 12);
        add(1, PluginProcessor::repeaterType);
        noteOn(60);
        // At 120 bpm a note starts every 500 ticks and lasts 400, so the one begun near tick 500
        // still has its end ahead of it when the edit comes.
        run(700); // the first repetition sounds, the second is under way
        c.whileHeld(*this);
        run(100);
        noteOff(60);
        run(2000);
        drain();
        run(0);
        EXPECT_TRUE(ports.sounding.empty()) << ports.hanging().front();
        EXPECT_EQ(ports.unmatchedNoteOffs, 0);
        // Only the first note is compared, as the later ones depend on the edit: 60 + 12 = 72, or
        // 48 in hex.
        EXPECT_EQ(notesOnPort1().front(), "90 48") << "repeating what the Transposer made of the key";

        for (int s = 0; s < PluginChains::numSlots; ++s)
            install(s, nullptr);
        all.clear();
        ports = {};
    }
}

TEST_F(ChainEditStage, TheTriggerEndsItsOwnNotesAndNeverANoteThePlayerStartsAfterTheLoad)
{
    // Adds a second row for the same voice, so the key is expected on ports 1 and 2 while the
    // Trigger sits on row 0 only.
    route(0, {1});
    auto* trigger = static_cast<OnLoadProcessor*>(add(0, PluginProcessor::triggerType));
    trigger->setRowEnabled(0, true);
    trigger->selectRowNote(0, 0); // note 12
    trigger->selectRowVelocity(0, 99);

    for (int playedAfter : {2, 15, 28})
    {
        SCOPED_TRACE("key pressed " + std::to_string(playedAfter) + " ms after the load");
        // Clears the list searched for All Notes Off but not the port state, which the last check
        // of each round expects to be empty.
        all.clear();
        trigger->setParams(trigger->getParams()); // as a preset load takes it over
        run(playedAfter);
        noteOn(60);
        run(60);
        // The mask drops the channel, so controller 123 is caught on any of the 16. It would end
        // the player's note along with the Trigger's.
        for (auto& w : all)
            EXPECT_FALSE((w.status() & 0xf0) == 0xb0 && w.data1() == 123)
                << "All Notes Off on port " << w.port + 1 << " at tick " << w.tick;
        EXPECT_TRUE(ports.isSounding(0, 1, 60)) << "the player's note still sounds";
        EXPECT_TRUE(ports.isSounding(1, 1, 60));
        EXPECT_FALSE(ports.isSounding(0, 1, 12)) << "the Trigger's own note has ended";
        noteOff(60);
        run(100);
        EXPECT_TRUE(ports.sounding.empty()) << ports.hanging().front();
    }
}
