/*
 * Builds the ready-made arrangements in memory and writes them as preset files into a folder.
 * makePresets composes each one from makeState, which lays out voices and rows, followed by
 * transpose and addRepeater, which fill a row's first and second slot. The list is built once and
 * shared; install turns its entries into text and writes those whose file names the folder tree
 * lacks.
 */
#include "presets/FactoryPresets.h"

#include "presets/FolderListing.h"
#include "presets/PresetFile.h"
#include "presets/PresetTree.h"
#include "presets/SafeFileWriter.h"

#include <initializer_list>

namespace
{
using State = ArrangementState;
using Velocities = std::initializer_list<const char*>;

/** Voices and rows as the musician counts voices: voice 1 is the top note. */
struct Route
{
    // Counted from 1, while rows count from 0: {2, {0}} sets voices[1] of rows[0].
    int voice;
    std::initializer_list<int> rows;
};

// Voices and rows are used as indices without a check, so a route needs a voice of at least 1 and
// rows below State::numRows. A row may appear under several voices, as each route only adds a
// flag.
State makeState(int voices, bool mel, int rangeStart, int rangeEnd, std::initializer_list<Route> routes,
                std::initializer_list<int> melRows, int namedRows)
{
    State state;
    state.numActiveVoices = voices;
    state.upperSplitActive = mel;
    state.polyRangeStart = rangeStart;
    state.polyRangeEnd = rangeEnd;
    // Clears whatever names a new state starts with, so that rows from namedRows on end up without
    // one.
    for (auto& row : state.rows)
        row.name = {};
    for (const auto& route : routes)
        for (int r : route.rows)
            state.rows[(size_t)r].voices[(size_t)(route.voice - 1)] = true;
    for (int r : melRows)
        state.rows[(size_t)r].mel = true;
    // Padded to two digits: row 0 becomes "Port 01" and row 9 "Port 10". With namedRows 0 no row
    // is named and the caller supplies the names.
    for (int r = 0; r < namedRows; ++r)
        state.rows[(size_t)r].name = "Port " + juce::String(r + 1).paddedLeft('0', 2);
    return state;
}

// Replaces the whole of slot 0, so a later call for the same row wins. Slot 1 is left to
// addRepeater, and a row can hold both plug-ins.
void transpose(State& state, std::initializer_list<int> rows, int semitones)
{
    for (int r : rows)
        state.rows[(size_t)r].slots[0] = {"Transpose", {{"CurrentTransposition", juce::String(semitones)}}};
}

/** The stored Repeater settings: R120 and R118 differ in tempo and the stepper output. */
ParamList repeater(int bpm, bool stepperOut, std::initializer_list<bool> states, Velocities velocities,
                   int division, const char* noteLength)
{
    // Keep the order of the calls below: stored parameters are taken by position, not looked up by
    // name.
    ParamList params;
    params.add("BPM", juce::String(bpm));
    params.add("NumSteps", juce::String((int)states.size()));
    // Advances once per step without an end check, so velocities needs at least as many entries as
    // states.
    auto velocity = velocities.begin();
    int step = 0;
    for (bool on : states)
    {
        params.add("Step_" + juce::String(step) + "_State", on ? "1" : "0");
        // The step number is raised only here, after both names of the step have used it:
        // Step_0_State, Step_0_Velocity, then Step_1_State.
        params.add("Step_" + juce::String(step++) + "_Velocity", *velocity++);
    }
    params.add("Division", juce::String(division));
    params.add("DivisionMod", "3");
    params.add("NoteLength", noteLength);
    params.add("VelViaVelButton", "0");
    params.add("VelViaCCButton", "1");
    params.add("CCVelOutButton", stepperOut ? "1" : "0");
    params.add("VelViaCCEditor", "1");
    params.add("CCVelOutEditor", "1");
    return params;
}

constexpr std::initializer_list<bool> sixOn{true, true, true, true, true, true};
// An initializer_list does not own its elements. At namespace scope its array lasts for the whole
// run, which lets the list serve as a default argument.
const Velocities standardVelocities{"0.5", "0.364705", "0.159891", "0.5", "0.362387", "0.263374"};

ParamList r120()
{
    return repeater(120, false, sixOn, standardVelocities, 8, "0.344129");
}

ParamList r118(Velocities velocities = standardVelocities)
{
    return repeater(118, true, sixOn, velocities, 8, "0.344129");
}

void addRepeater(State& state, std::initializer_list<int> rows, const ParamList& params)
{
    for (int r : rows)
        state.rows[(size_t)r].slots[1] = {"Repeater", params};
}

State fullOrchestra()
{
    // Rows 19, 25 and 26 (Tpt 4, Piano and Harp) appear neither under a voice nor as mel; they
    // only receive a name.
    auto state = makeState(3, true, 24, 73,
                           {{1, {0, 1, 3, 6, 7, 12, 15, 16, 21, 30}},
                            {2, {2, 4, 9, 13, 17, 20, 29}},
                            {3, {5, 8, 10, 11, 14, 18, 22, 23, 24, 31}}},
                           {27, 28}, 0);

    // The position in this table is the row number used in the lists around it: entry 27, "Vl. I",
    // is the first mel row. The loop below reads State::numRows entries, so the table must have
    // that many.
    const char* names[] = {"Picc.",    "Flute 1",     "Flute 2/Alto", "Ob. 1",  "Ob. 2", "E.H.",   "Bb Cl. 1",
                           "Bb Cl. 2", "Bb Bass Cl.", "Bsn. 1",       "Bsn. 2", "CBsn",  "Horn 1", "Horn 2",
                           "Horn 3",   "Horn 4",      "Tpt 1",        "Tpt 2",  "Tpt 3", "Tpt 4",  "Tbn. 1",
                           "Tbn. 2",   "Tbn. 3",      "B. Tbn",       "Tb.",    "Piano", "Harp",   "Vl. I",
                           "Vl. II",   "Vla",         "Vc",           "D.B."};
    for (int r = 0; r < State::numRows; ++r)
        state.rows[(size_t)r].name = names[r];

    transpose(state, {0, 1, 2}, 24);
    transpose(state, {3, 4, 6, 7, 16, 17, 18}, 12);
    transpose(state, {11, 15, 21, 23, 24, 27, 30, 31}, -12);
    transpose(state, {28}, -24);
    // A shift of 0 still puts a Transpose plug-in in the slot, unlike leaving the row out.
    transpose(state, {22, 29}, 0);

    addRepeater(state, {1, 3, 4, 5, 6, 7, 8, 9, 10}, r118());
    addRepeater(state, {0}, r118({"0.7515", "0.553188", "0.267181", "0.753418", "0.362387", "0.263374"}));
    addRepeater(state, {2}, r118({"0.764369", "0.539725", "0.45159", "0.730818", "0.491978", "0.383719"}));
    addRepeater(state, {29}, r118({"0.849854", "0.609863", "0.358398", "0.844413", "0.587856", "0.363177"}));
    addRepeater(state, {30}, r118({"0.789411", "0.559012", "0.370675", "0.739014", "0.585554", "0.319964"}));
    // Both lists have twelve entries, one pair per step, and NumSteps is taken from the first.
    addRepeater(state, {12, 13, 14, 15, 16, 17, 18},
                repeater(118, true,
                         {true, false, true, true, true, true, true, false, true, false, true, false},
                         {"0.5", "0.5", "0.344161", "0.434108", "0.47879", "0.484786", "0.589912", "0.5",
                          "0.5", "0.5", "0.5", "0.5"},
                         16, "0.435537"));
    return state;
}

std::vector<FactoryPresets::Preset> makePresets()
{
    std::vector<FactoryPresets::Preset> presets;

    // There are no routes here: the four rows are marked mel only, the first two an octave above
    // the others.
    auto unison = makeState(1, true, 24, 60, {}, {0, 1, 2, 3}, 4);
    transpose(unison, {0, 1}, 12);
    presets.push_back({"1 voice - 4 parts (unison 8va).xml", "1 voice -> 4 parts (oct. unison)", unison});

    // The middle voice stays on top while the outer two drop an octave. For the chord 60, 64, 67,
    // row 0 has 64, row 1 has 67 - 12 = 55 and row 2 has 60 - 12 = 48.
    auto open = makeState(3, false, 36, 84, {{2, {0}}, {1, {1}}, {3, {2}}}, {}, 4);
    transpose(open, {1, 2}, -12);
    presets.push_back(
        {"3 voices - 3 parts (open position).xml", "3 voices -> 3 parts (open position)", open});

    auto doubleLead = makeState(3, false, 36, 84, {{1, {0, 3}}, {2, {1}}, {3, {2}}}, {}, 4);
    transpose(doubleLead, {3}, -12);
    presets.push_back({"3 voices - 4 parts (dbl lead).xml", "3 voices -> 4 parts (dbl. lead)", doubleLead});

    // Rows 2 to 4 repeat the open position above, and mel rows 0 and 1 lie one and two octaves
    // down.
    auto withMel = makeState(3, true, 24, 73, {{2, {2}}, {1, {3}}, {3, {4}}}, {0, 1}, 5);
    transpose(withMel, {0, 3, 4}, -12);
    transpose(withMel, {1}, -24);
    presets.push_back({"3 voices & mel - 5 parts (3 & 2mel).xml", "4 voices - 5 parts (3+2mel)", withMel});

    presets.push_back({"3 voices & mel - full orch (example).xml",
                       "full orchestra (only with specialized template)", fullOrchestra()});

    auto rhythm = makeState(4, false, 36, 84, {{1, {0}}, {2, {1}}, {3, {2}}, {4, {3}}}, {}, 4);
    addRepeater(rhythm, {0, 1, 2, 3}, r120());
    presets.push_back({"4 voices - 4 parts (rhythm).xml", "4 voices -> 4 parts (rhythm)", rhythm});

    presets.push_back({"4 voices - 4 parts.xml", "4 voices - 4 parts",
                       makeState(4, false, 36, 84, {{1, {0}}, {2, {1}}, {3, {2}}, {4, {3}}}, {}, 4)});

    presets.push_back(
        {"5 voices - 5 parts.xml", "5 voices -> 5 parts",
         makeState(5, false, 36, 84, {{1, {0}}, {2, {1}}, {3, {2}}, {4, {3}}, {5, {4}}}, {}, 5)});
    return presets;
}
} // namespace

const std::vector<FactoryPresets::Preset>& FactoryPresets::all()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const auto presets = makePresets();
    return presets;
}

juce::String FactoryPresets::fileText(const Preset& preset)
{
    juce::XmlElement tree("SaveTree");
    tree.setAttribute("PresetName", preset.presetName);
    writePresetTree(preset.state, tree);
    return PresetFile::toText(tree);
}

juce::Result FactoryPresets::install(const juce::File& folder)
{
    // Only names are compared, wherever the file lies: a preset moved to a subfolder counts as
    // present, but one the user renamed is written again. When the folder is missing the list
    // stays empty and every preset is written.
    juce::StringArray present;
    if (folder.isDirectory())
        for (const auto& file : filesInFolder(folder, ".xml", Subfolders::yes))
            present.add(file.getFileName());

    auto result = juce::Result::ok();
    for (const auto& preset : all())
    {
        // False means that case is ignored.
        if (present.contains(preset.fileName, false))
            continue;
        // Held in a variable because toRawUTF8 points into the string, which must outlive the
        // write.
        const auto text = fileText(preset);
        const auto written = replaceFileContents(folder.getChildFile(preset.fileName), text.toRawUTF8(),
                                                 text.getNumBytesAsUTF8());
        // One failed write does not stop the others; the first failure is the one returned.
        if (written.failed() && result.wasOk())
            result = written;
    }
    return result;
}
