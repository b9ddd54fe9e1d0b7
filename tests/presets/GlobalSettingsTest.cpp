/*
 * Runs GlobalSettings against a real settings file in a temporary folder and checks both
 * directions: what the file puts into the models and what the models put into the file. A test
 * usually prepares the file with writeFile(), builds a Models, and then calls open(), whose
 * constructor already reads the file, so the models must be in their starting state before that
 * call. Changes flow back through save(), through the delayed autosave while the message loop
 * runs, or when the GlobalSettings object goes away. The GlobalSettings works on the Models it was
 * opened with, so the Models must outlive it.
 */
#include "FifoWatchdog.h"
#include "PresetTestSupport.h"

#include "presets/FactoryPresets.h"
#include "presets/GlobalSettings.h"
#include "presets/PresetFile.h"
#include "presets/QuickLoadSlots.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace
{
using Value = SettingsState::Value;

/** Runs the message loop until the condition holds or the time is up; the condition's last
    answer. */
bool waitFor(const std::function<bool()>& condition, int timeoutMs = 10000)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32)timeoutMs;
    while (!condition())
    {
        // Past the deadline the condition is asked once more, so a change that arrived during the
        // last 20 ms of dispatching still counts.
        if (juce::Time::getMillisecondCounter() > deadline)
            return condition();
        // Dispatching, not sleeping, is what lets timers and asynchronous callbacks run: they are
        // delivered on this thread, and a plain sleep would hold them back until the time was up.
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    }
    return true;
}

juce::MemoryBlock textBlock(const juce::String& text)
{
    // The byte count leaves out the terminating null, so the block holds exactly the text, and an
    // empty string gives an empty block.
    return {text.toRawUTF8(), text.getNumBytesAsUTF8()};
}

// Counts the two notifications about inputs separately, so that a test can tell a change of the
// active inputs from a change of the device list. It must be removed from its SettingsState before
// it goes out of scope.
struct Counter : SettingsState::Listener
{
    int inputChanges = 0;
    int listChanges = 0;
    void inputsChanged() override { ++inputChanges; }
    void inputListChanged() override { ++listChanges; }
};

/** The models a settings file is copied to and from, empty factory presets, and a settings file
    in a folder of its own on a 1920 x 1040 user area. */
struct Models
{
    // The order of these members matters: settings is built on engine, and slots on hands, so each
    // of the two has to be declared after what it uses.
    EngineSettings engine;
    SettingsState settings{engine};
    InputSelection inputs;
    LiveInputState hands;
    QuickLoadSlots slots;

    explicit Models(const juce::File& factoryFolder)
        : slots(hands, nullptr, factoryFolder)
    {
    }

    // Hands out the three models a GlobalSettings reads and writes. The tests look for results in
    // this object's own members afterwards, so it has to stay alive and in place as long as the
    // GlobalSettings does.
    GlobalSettings::Models refs() { return {settings, inputs, slots}; }
};

class GlobalSettingsTest : public testing::Test
{
protected:
    // Opens the fixture's one file on the given models. Calling it again with new models plays the
    // next start of the program; the user area stays the same, so window fractions are comparable
    // between the two.
    std::unique_ptr<GlobalSettings> open(Models& m)
    {
        return std::make_unique<GlobalSettings>(m.refs(), GlobalSettings::UserArea{1920, 1040}, file);
    }

    void writeFile(const juce::String& text) const
    {
        file.getParentDirectory().createDirectory();
        // The text goes out without a byte order mark and, because of the null argument, without
        // any conversion of line endings. The file is therefore as long as the text, which the
        // size limit test depends on.
        ASSERT_TRUE(file.replaceWithText(text, false, false, nullptr));
    }

    // Cuts out the text from the first "<name" up to and including the next "/>", or returns an
    // empty string if the name is not there. It suits self-closing elements; one with children
    // would be cut at the end of its first self-closing child.
    juce::String element(const juce::String& text, const char* name) const
    {
        const auto start = text.indexOf(juce::String("<") + name);
        return start < 0 ? juce::String() : text.substring(start, text.indexOf(start, "/>") + 2);
    }

    TemporaryFolder folder;
    TemporaryFolder noFactoryPresets;
    // The folder "Application Support" does not exist yet, so the first run has to create it as
    // well as the file. This member is initialised from folder and must stay below it.
    const juce::File file = folder.folder.getChildFile("Application Support/GlobalSave.xml");
    Models models{noFactoryPresets.folder};
};

TEST_F(GlobalSettingsTest, TheFirstRunWritesTheDefaultsInTheFrameworksLayout)
{
    auto global = open(models);
    EXPECT_TRUE(global->isFirstRun());
    const auto expected = juce::File(PRESET_TEST_DATA).getChildFile("GlobalSave-first-run-1920x1040.xml");
    EXPECT_EQ(fileBytes(file), fileBytes(expected));

    // The program saves again and then reads what it wrote: the window opens at 960 x 568.
    ASSERT_TRUE(global->save().wasOk());
    // load() copies the file onto the models, so the values checked next have been through the
    // text and back.
    ASSERT_TRUE(global->load());
    EXPECT_EQ((int)(1920 * models.settings.getWindowWidthFraction()), 960);
    // The cast drops the decimals, so the stored fraction must not be rounded down too far: 568 /
    // 1040 is 0.54615..., and a value a little below it would give 567.
    EXPECT_EQ((int)(1040 * models.settings.getWindowHeightFraction()), 568);
    EXPECT_DOUBLE_EQ(models.settings.get(Value::zoom), 1.21);

    // Once they are applied, the first run keeps what the user changes.
    models.settings.set(Value::zoom, 2.0);
    models.settings.setWindowSize(0.75, 0.8);
    ASSERT_TRUE(global->save().wasOk());
    // A second set of models starts from its own defaults, so a zoom of 2.0 can only have come
    // from the file.
    Models next{noFactoryPresets.folder};
    auto reread = open(next);
    EXPECT_DOUBLE_EQ(next.settings.get(Value::zoom), 2.0);
    EXPECT_FLOAT_EQ((float)next.settings.getWindowWidthFraction(), 0.75f);
}

TEST_F(GlobalSettingsTest, EveryStoredValueSurvivesASaveAndALoadIntoNewModels)
{
    TemporaryFolder presets;
    // The ampersand and the quotes in the name must be escaped inside an XML attribute, which
    // makes this path a test of the writer as well as of the slot.
    const auto first = presets.folder.getChildFile("Strings & Brass \"A\".xml");
    const auto last = presets.folder.getChildFile("Ensemble.xml");
    // Both files have to exist, for a path to a missing file does not reach its slot when the
    // settings are read.
    ASSERT_TRUE(first.replaceWithText("<SaveTree/>") && last.replaceWithText("<SaveTree/>"));

    {
        // No save() is called in this block and the message loop does not run: the values must be
        // in the file once this object is destroyed at the closing brace.
        auto global = open(models);
        // This comes before the changes because load() puts the file's values into the models and
        // would overwrite them.
        global->load();
        // Rows 0 and 2 are switched on and row 1 between them stays off, so a mix-up between a
        // row's position and its device would show later.
        models.inputs.refresh({"Keys A", "Pads", "Keys B"});
        models.inputs.rows[0].on = true;
        models.inputs.rows[2].on = true;
        models.settings.setLoopback(true);
        const std::pair<Value, double> values[] = {
            {Value::noteTiming, 0.35}, {Value::noteVelo, 0.5},  {Value::ccTiming, 0.12},
            {Value::ccValue, 1.0},     {Value::waitTime, 80.0}, {Value::memoryResetTime, 5432.0},
            {Value::zoom, 2.137}};
        for (auto [value, v] : values)
            models.settings.set(value, v);
        models.settings.setWindowSize(0.6, 0.7);
        // Slots 0 and 99 are the two ends of the hundred, where an index that is off by one would
        // lose a path.
        models.slots.setPresetPath(0, first);
        models.slots.setPresetPath(99, last);
        // One port has two connections, and one name holds a non-ASCII letter and quotes, so the
        // list must keep repeated ports, their order, and the exact bytes of the names. The false
        // turns remembering off, which is the opposite of what a file without the setting gives.
        models.settings.setJackConnections(
            {{"Port 01", "synth:midi in"}, {"Port 01", "Kl\xc3\xa4nge:in \"2\""}, {"Loopback", "keys:out"}},
            false);
    }

    Models restored{noFactoryPresets.folder};
    // The middle device has another name this time; it was off before and must not be switched on
    // because of its position.
    restored.inputs.refresh({"Keys A", "Other", "Keys B"});
    Counter counter;
    // The listener is added before open(), since the notifications it is to count are sent as a
    // result of reading the file.
    restored.settings.addListener(&counter);
    auto global = open(restored);
    EXPECT_FALSE(global->isFirstRun());

    // The comparison runs over all values by index against the first models, which still hold what
    // was set, so a value added to the enumeration later is covered without a change here.
    for (int i = 0; i < SettingsState::numValues; ++i)
        EXPECT_DOUBLE_EQ(restored.settings.get((Value)i), models.settings.get((Value)i)) << i;
    EXPECT_TRUE(restored.settings.isLoopbackOn());
    EXPECT_FLOAT_EQ((float)restored.settings.getWindowWidthFraction(), 0.6f);
    EXPECT_FLOAT_EQ((float)restored.settings.getWindowHeightFraction(), 0.7f);
    EXPECT_EQ(restored.slots.getPresetPath(0), first.getFullPathName());
    EXPECT_EQ(restored.slots.getPresetPath(99), last.getFullPathName());
    EXPECT_EQ(restored.slots.getPresetPath(1), "");
    const std::vector<SettingsState::JackConnection> connections{
        {"Port 01", "synth:midi in"}, {"Port 01", "Kl\xc3\xa4nge:in \"2\""}, {"Loopback", "keys:out"}};
    EXPECT_EQ(restored.settings.getJackConnections(), connections);
    EXPECT_FALSE(restored.settings.isRememberingJackConnections());
    // The inputs are switched on by name, and the engine and the views hear of it.
    EXPECT_TRUE(restored.inputs.rows[0].on);
    EXPECT_FALSE(restored.inputs.rows[1].on);
    EXPECT_TRUE(restored.inputs.rows[2].on);
    // Two rows were switched on but a single notification is expected: the listeners hear of the
    // whole selection, not of each row.
    EXPECT_EQ(counter.inputChanges, 1);
    EXPECT_EQ(counter.listChanges, 1);
    // The counter is destroyed before the models it listens to, so it has to be taken off the list
    // first.
    restored.settings.removeListener(&counter);

    // Read back, the file writes itself again byte for byte.
    EXPECT_EQ(global->createText(), fileBytes(file));
}

// Runs a table of file texts through open(), each with new models whose inputs and window size are
// known beforehand. A check can therefore tell a value that was read from one that fell back to a
// default and from one that was left alone.
TEST_F(GlobalSettingsTest, ReadingRules)
{
    struct Case
    {
        const char* what;
        std::function<void(const Models&, const GlobalSettings&)> check;
    };
    // Builds a file in which everything but the two given elements is fixed. Passing an empty
    // string leaves that element out, which is how the cases for missing elements are made.
    const auto full = [](const juce::String& zoom, const juce::String& poly)
    {
        return "<GlobalSaveTree><LoopBackState State=\"1\"/>"
               "<HumanizerSettings NoteTiming=\"0.5\" NoteVelo=\"0.25\" CCTiming=\"0.75\" CCValue=\"1.0\"/>" +
               poly + zoom + "</GlobalSaveTree>";
    };
    const juce::String poly = "<PolySettings WaitTime=\"40.0\" MemoryResetTime=\"2000.0\"/>";
    const juce::String zoom = "<ZoomSettings Zoom=\"0.04\" WindowSizeX=\"0.5\" WindowSizeY=\"0.625\"/>";

    const std::vector<std::pair<Case, juce::String>> cases{
        {{"everything",
          [](const Models& m, const GlobalSettings&)
          {
              EXPECT_TRUE(m.settings.isLoopbackOn());
              EXPECT_DOUBLE_EQ(m.settings.get(Value::noteVelo), 0.25);
              EXPECT_DOUBLE_EQ(m.settings.get(Value::waitTime), 40.0);
              EXPECT_DOUBLE_EQ(m.settings.get(Value::memoryResetTime), 2000.0);
              // The number in the file is not the one the model holds: a stored Zoom of 0.04 reads
              // as 1.5.
              EXPECT_DOUBLE_EQ(m.settings.get(Value::zoom), 1.5);
              // 0.5 and 0.625 are exact in binary, so they can be compared without a tolerance.
              EXPECT_EQ(m.settings.getWindowWidthFraction(), 0.5);
              EXPECT_EQ(m.settings.getWindowHeightFraction(), 0.625);
          }},
         full(zoom, poly)},
        {{"no ZoomSettings: the slider's minimum, the window left alone",
          [](const Models& m, const GlobalSettings&)
          {
              EXPECT_DOUBLE_EQ(m.settings.get(Value::zoom), 0.5);
              // 0.3 is the width set just before the file is opened, so finding it here shows that
              // the window size was not touched.
              EXPECT_EQ(m.settings.getWindowWidthFraction(), 0.3);
          }},
         full("", poly)},
        {{"a window size of 0 is left alone",
          [](const Models& m, const GlobalSettings&)
          {
              // Ignoring the size does not mean ignoring the element: the Zoom beside it is still
              // applied.
              EXPECT_DOUBLE_EQ(m.settings.get(Value::zoom), 1.5);
              EXPECT_EQ(m.settings.getWindowWidthFraction(), 0.3);
          }},
         full("<ZoomSettings Zoom=\"0.04\" WindowSizeX=\"0\" WindowSizeY=\"0.5\"/>", poly)},
        {{"no PolySettings: 10 and 100",
          [](const Models& m, const GlobalSettings&)
          {
              EXPECT_DOUBLE_EQ(m.settings.get(Value::waitTime), 10.0);
              EXPECT_DOUBLE_EQ(m.settings.get(Value::memoryResetTime), 100.0);
              // The missing element affects its own two values; the humanizer settings in the same
              // file are read as usual.
              EXPECT_DOUBLE_EQ(m.settings.get(Value::noteTiming), 0.5);
          }},
         full(zoom, "")},
        {{"out of range, or not numbers: the slider ends",
          [](const Models& m, const GlobalSettings&)
          {
              // The values are clamped one by one: -3 becomes 0, 1e9 becomes 1, and 5000 becomes
              // 100. The text "abc" ends at the slider's minimum of 100, a Zoom of 1 ends at 2.5,
              // and a State that is not a number leaves the loopback off.
              EXPECT_DOUBLE_EQ(m.settings.get(Value::noteTiming), 0.0);
              EXPECT_DOUBLE_EQ(m.settings.get(Value::noteVelo), 1.0);
              EXPECT_DOUBLE_EQ(m.settings.get(Value::waitTime), 100.0);
              EXPECT_DOUBLE_EQ(m.settings.get(Value::memoryResetTime), 100.0);
              EXPECT_DOUBLE_EQ(m.settings.get(Value::zoom), 2.5);
              EXPECT_FALSE(m.settings.isLoopbackOn());
          }},
         "<GlobalSaveTree><LoopBackState State=\"maybe\"/>"
         "<HumanizerSettings NoteTiming=\"-3\" NoteVelo=\"1e9\"/>"
         "<PolySettings WaitTime=\"5000\" MemoryResetTime=\"abc\"/><ZoomSettings "
         "Zoom=\"1\"/></GlobalSaveTree>"},
        {{"another root name, children in another order",
          [](const Models& m, const GlobalSettings&)
          {
              EXPECT_DOUBLE_EQ(m.settings.get(Value::waitTime), 40.0);
              EXPECT_DOUBLE_EQ(m.settings.get(Value::zoom), 1.5);
              EXPECT_TRUE(m.settings.isLoopbackOn());
          }},
         "<Settings>" + zoom + poly + "<LoopBackState State=\"1\"/></Settings>"},
        {{"Input_n by consecutive index: a gap reads as an empty name, what follows is ignored",
          [](const Models& m, const GlobalSettings& g)
          {
              // The element has two attributes, so the names looked up are Input_0 and Input_1.
              // The second is missing and gives an empty name, and Input_2 is never asked for,
              // which is why the row "Pads" stays off although the file names it.
              EXPECT_EQ(g.getStoredActiveInputs(), juce::StringArray({"Keys", ""}));
              EXPECT_TRUE(m.inputs.rows[0].on);
              EXPECT_FALSE(m.inputs.rows[1].on);
              EXPECT_FALSE(m.inputs.rows[2].on);
          }},
         "<GlobalSaveTree><MidiInputSelector_ActiveInputs Input_0=\"Keys\" "
         "Input_2=\"Pads\"/></GlobalSaveTree>"},
        {{"input names match exactly, case included",
          [](const Models& m, const GlobalSettings&)
          {
              // "keys" in the file does not switch on the device "Keys", while "Pads", spelled as
              // the device is, goes on.
              EXPECT_FALSE(m.inputs.rows[0].on);
              EXPECT_TRUE(m.inputs.rows[2].on);
          }},
         "<GlobalSaveTree><MidiInputSelector_ActiveInputs Input_0=\"keys\" "
         "Input_1=\"Pads\"/></GlobalSaveTree>"},
    };

    for (const auto& [c, text] : cases)
    {
        SCOPED_TRACE(c.what);
        writeFile(text);
        Models m{noFactoryPresets.folder};
        // The rows must be there before the file is opened, for the checks look at them right
        // after it without running the message loop.
        m.inputs.refresh({"Keys", "Other", "Pads"});
        m.settings.setWindowSize(0.3, 0.4);
        auto global = open(m);
        c.check(m, *global);
    }
}

TEST_F(GlobalSettingsTest, OnlyPathsNamingAnExistingFileReachTheirSlots)
{
    TemporaryFolder presets;
    const auto preset = presets.folder.getChildFile("Preset.xml");
    ASSERT_TRUE(preset.replaceWithText("<SaveTree/>"));
    // With its slash and extension the path is 10,005 characters long, more than the system
    // accepts for a path, so asking whether the file exists has to fail without harm.
    const auto tooLong = "/" + juce::String::repeatedString("a", 10000) + ".xml";

    const std::vector<std::pair<juce::String, juce::String>> slots{
        {"a file", preset.getFullPathName()},
        {"a folder", presets.folder.getFullPathName()},
        {"a missing file", presets.folder.getChildFile("Gone.xml").getFullPathName()},
        {"10,000 characters", tooLong},
        {"a relative path", "Preset.xml"},
        {"empty", ""},
    };
    // The element is built through the XML classes and not as plain text, so that the paths are
    // escaped whatever the temporary folder is called.
    juce::XmlElement quickLoad("QuickLoadPresets");
    for (int i = 0; i < (int)slots.size(); ++i)
        quickLoad.setAttribute("QLP_" + juce::String(i), slots[(size_t)i].second);
    // More attributes than slots: the extra ones are ignored.
    for (int i = (int)slots.size(); i <= 100; ++i)
        quickLoad.setAttribute("QLP_" + juce::String(i), preset.getFullPathName());
    // The XML header is left out because the element is placed inside another one, where a
    // declaration would make the document malformed.
    writeFile("<GlobalSaveTree>" + quickLoad.toString(juce::XmlElement::TextFormat().withoutHeader()) +
              "</GlobalSaveTree>");

    auto global = open(models);
    for (int i = 0; i < (int)slots.size(); ++i)
        EXPECT_EQ(models.slots.getPresetPath(i), i == 0 ? preset.getFullPathName() : "")
            << slots[(size_t)i].first;
    // Slot 99 takes the last path that counts; the attribute QLP_100 after it has no slot to go
    // to.
    EXPECT_EQ(models.slots.getPresetPath(99), preset.getFullPathName());

    // Every save writes the hundred slots, empty ones included, and no more.
    const auto written = element(global->createText(), "QuickLoadPresets");
    // Counts the attributes by length: removing "QLP_" shortens the text by 4 characters for each
    // one, so a difference of 400 means exactly one hundred.
    EXPECT_EQ(written.replace("QLP_", "").length(), written.length() - 100 * 4);
    EXPECT_TRUE(written.contains("QLP_99=\""));
    EXPECT_TRUE(written.contains("QLP_1=\"\""));
}

// Opens one damaged file after another. The models must keep their values, the damaged file must
// stay in place while the settings are open, and once it has been replaced its bytes must be found
// unchanged under the name ending in ".bad".
TEST_F(GlobalSettingsTest, AnUnreadableFileChangesNothingAndIsKeptAsBadWhenReplaced)
{
    const auto firstRun =
        fileBytes(juce::File(PRESET_TEST_DATA).getChildFile("GlobalSave-first-run-1920x1040.xml"));
    juce::MemoryBlock binary(4096);
    // A fixed pattern in place of random bytes: 11, 48, 85 and so on. As 37 is odd, any 256 bytes
    // in a row hold each byte value once, including zero and bytes that are not valid UTF-8.
    for (size_t i = 0; i < binary.getSize(); ++i)
        binary[i] = (char)((i * 37 + 11) % 256);
    juce::MemoryOutputStream huge;
    // Well-formed XML whose only fault is its size, above the reader's limit of 4 MB.
    huge << "<GlobalSaveTree><QuickLoadPresets QLP_0=\"" << juce::String::repeatedString("x", 5 * 1024 * 1024)
         << "\"/></GlobalSaveTree>";

    const std::vector<std::pair<const char*, juce::MemoryBlock>> badFiles{
        {"malformed", textBlock("<GlobalSaveTree><PolySettings WaitTime=\"40\"></GlobalSaveTree>")},
        {"empty", {}},
        {"binary", binary},
        {"truncated", juce::MemoryBlock(firstRun.toRawUTF8(), firstRun.getNumBytesAsUTF8() / 2)},
        {"5 MB", huge.getMemoryBlock()},
    };

    for (const auto& [what, bytes] : badFiles)
    {
        SCOPED_TRACE(what);
        file.getParentDirectory().createDirectory();
        // (replaceWithData deletes the file for no bytes.)
        {
            juce::FileOutputStream out(file);
            // A file stream opens an existing file at its end, so the position is set back and the
            // file cut there; otherwise the bytes would be appended to what the previous case
            // left.
            ASSERT_TRUE(out.openedOk() && out.setPosition(0) && out.truncate().wasOk());
            ASSERT_TRUE(bytes.isEmpty() || out.write(bytes.getData(), bytes.getSize()));
        }
        Models m{noFactoryPresets.folder};
        // A value that is neither the default nor in any of the files, so it shows both that
        // reading changed nothing and, further down, that the new file was written from the
        // models.
        m.settings.set(Value::waitTime, 33.0);
        {
            // The inner scope ends the GlobalSettings, and with that the damaged file is set aside
            // and replaced. The checks after the scope depend on it having been closed.
            auto global = open(m);
            EXPECT_FALSE(global->isFirstRun());
            EXPECT_FALSE(global->load());
            EXPECT_DOUBLE_EQ(m.settings.get(Value::waitTime), 33.0);
            EXPECT_DOUBLE_EQ(m.settings.get(Value::zoom), 1.0) << "no first-run defaults";
            EXPECT_FALSE(global->getBadFileCopy().exists()) << "kept in place until it is replaced";
        }
        const auto bad = file.getSiblingFile("GlobalSave.xml.bad");
        juce::MemoryBlock kept;
        ASSERT_TRUE(bad.loadFileAsData(kept));
        // (MemoryBlock's own comparison passes null to memcmp for empty blocks.)
        const auto asBytes = [](const juce::MemoryBlock& b)
        { return std::string(static_cast<const char*>(b.getData()), b.getSize()); };
        EXPECT_EQ(asBytes(kept), asBytes(bytes));
        // Replaced by a complete file.
        std::unique_ptr<juce::XmlElement> root;
        // Read with the same strict reader that refused the damaged file, so a partly written
        // replacement would not pass.
        ASSERT_TRUE(PresetFile::read(file, root).wasOk());
        EXPECT_EQ(root->getChildByName("PolySettings")->getStringAttribute("WaitTime"), "33.0");
        EXPECT_EQ(root->getNumChildElements(), 8);
        // The next case expects no such copy while its file is open, so this one must not be left
        // behind.
        bad.deleteFile();
    }
}

TEST_F(GlobalSettingsTest, TheReadersLimitsHoldAtTheirBoundAndRefuseOnePast)
{
    const auto inputs = [](int count)
    {
        juce::MemoryOutputStream text;
        text << "<GlobalSaveTree><MidiInputSelector_ActiveInputs";
        for (int i = 0; i < count; ++i)
            text << " Input_" << i << "=\"In " << i << "\"";
        text << "/><PolySettings WaitTime=\"40.0\"/></GlobalSaveTree>";
        return text.toString();
    };
    const auto sized = [](juce::int64 bytes)
    {
        const juce::String text = "<GlobalSaveTree><PolySettings WaitTime=\"40.0\"/></GlobalSaveTree>";
        // Pads the text with spaces after the root element, where XML allows them. The text is
        // plain ASCII, so its length in characters is also its length in bytes.
        return text + juce::String::repeatedString(" ", (int)bytes - text.length());
    };
    struct Case
    {
        const char* what;
        juce::String text;
        int storedInputs; // -1: the file is refused
    };
    const Case cases[] = {
        {"as many inputs as an element may have attributes", inputs(PresetFile::maxAttributes),
         PresetFile::maxAttributes},
        {"one input more", inputs(PresetFile::maxAttributes + 1), -1},
        {"as large as allowed", sized(PresetFile::maxBytes), 0},
        {"one byte larger", sized(PresetFile::maxBytes + 1), -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        writeFile(c.text);
        Models m{noFactoryPresets.folder};
        // The default is taken before the file is opened, to compare with when the file is
        // refused.
        const double untouched = m.settings.get(Value::waitTime);
        auto global = open(m);
        EXPECT_EQ(global->load(), c.storedInputs >= 0);
        // A refused file is refused as a whole: the WaitTime of 40 in it is valid but must not be
        // applied.
        EXPECT_DOUBLE_EQ(m.settings.get(Value::waitTime), c.storedInputs >= 0 ? 40.0 : untouched);
        EXPECT_EQ(global->getStoredActiveInputs().size(), juce::jmax(0, c.storedInputs));
        if (c.storedInputs > 0)
        {
            // The last name is checked too, so that a list with the right length but a lost end
            // would fail: with 1024 inputs it is "In 1023".
            EXPECT_EQ(global->getStoredActiveInputs()[c.storedInputs - 1],
                      "In " + juce::String(c.storedInputs - 1));
        }
        // Closing comes before the deletion, because a refused file gets its ".bad" name on
        // closing; the other way round, the copy would remain for the next case.
        global.reset();
        file.getSiblingFile("GlobalSave.xml.bad").deleteFile();
    }
}

// A plain open() of a FIFO for reading blocks until something opens it for writing. The settings
// path must not wait like that, and the FIFO must be moved aside as it is.
TEST_F(GlobalSettingsTest, AFifoInPlaceOfTheFileIsRefusedWithoutWaitingAndKeptAsBad)
{
    FifoWatchdog fifo(file);
    ASSERT_TRUE(fifo.wasMade());
    auto global = open(models);
    // Asked right after the open, since this call also ends the watchdog's thread; from here on no
    // one would release a blocked reader.
    EXPECT_FALSE(fifo.hadToRelease()) << "the open waited for a writer";
    EXPECT_FALSE(global->isFirstRun());
    EXPECT_DOUBLE_EQ(models.settings.get(Value::zoom), 1.0) << "nothing was applied";

    // The path is fetched while the object exists, for the copy appears only when it is closed on
    // the next line.
    const auto bad = global->getBadFileCopy();
    global.reset();
    struct stat kept = {};
    ASSERT_EQ(::stat(bad.getFullPathName().toRawUTF8(), &kept), 0);
    // The entry is still a FIFO, so it was renamed and not copied; copying would have meant
    // reading from it.
    EXPECT_TRUE(S_ISFIFO(kept.st_mode));
    std::unique_ptr<juce::XmlElement> root;
    EXPECT_TRUE(PresetFile::read(file, root).wasOk()) << "replaced by a complete file";
}

TEST_F(GlobalSettingsTest, EveryChangeItKeepsReachesTheFileWithinTheAutosaveDelay)
{
    TemporaryFolder presets;
    const auto preset = presets.folder.getChildFile("Autosaved.xml");
    ASSERT_TRUE(preset.replaceWithText("<SaveTree/>"));
    models.inputs.refresh({"Keys"});

    // One change made through the models, with the element it belongs to and the text that must
    // turn up there.
    struct Change
    {
        const char* what;
        std::function<void()> make;
        const char* element;
        const char* written;
    };
    const std::vector<Change> changes{
        {"a setting", [&] { models.settings.set(Value::waitTime, 61.0); }, "PolySettings",
         "WaitTime=\"61.0\""},
        {"the loopback", [&] { models.settings.setLoopback(true); }, "LoopBackState", "State=\"1\""},
        {"an input",
         [&]
         {
             // Setting the flag in the row does not tell anyone by itself; the announcement after
             // it is what reports the change.
             models.inputs.rows[0].on = true;
             models.settings.announceInputsChanged();
         },
         "MidiInputSelector_ActiveInputs", "Input_0=\"Keys\""},
        {"the window size", [&] { models.settings.setWindowSize(0.5, 0.75); }, "ZoomSettings",
         "WindowSizeY=\"0.75\""},
        {"a quick-load slot", [&] { models.slots.setPresetPath(7, preset); }, "QuickLoadPresets",
         "QLP_7=\"/"},
    };

    auto global = open(models);
    global->load();
    for (const auto& change : changes)
    {
        SCOPED_TRACE(change.what);
        // Makes sure the text is not in the file beforehand, without which the wait below would
        // succeed at once and prove nothing.
        ASSERT_FALSE(element(fileBytes(file), change.element).contains(change.written));
        change.make();
        // save() is not called anywhere in this test: the message loop that runs inside waitFor()
        // gives the autosave its chance, for up to 10 seconds.
        EXPECT_TRUE(
            waitFor([&] { return element(fileBytes(file), change.element).contains(change.written); }));
    }
}

TEST_F(GlobalSettingsTest, InputsNotListedYetAreAppliedOnceTheyAreAndKeptUntilThen)
{
    writeFile("<GlobalSaveTree><MidiInputSelector_ActiveInputs Input_0=\"Pads\" "
              "Input_1=\"Keys\"/></GlobalSaveTree>");
    Counter counter;
    models.settings.addListener(&counter);
    auto global = open(models);
    // No devices are listed yet, so there is no row to switch on and nothing to announce.
    EXPECT_EQ(counter.inputChanges, 0);

    // A save before the devices are listed keeps the player's choice.
    EXPECT_TRUE(element(global->createText(), "MidiInputSelector_ActiveInputs")
                    .contains("Input_0=\"Pads\" Input_1=\"Keys\""));

    models.inputs.refresh({"Keys", "Organ"});
    // The notification comes through the message loop, not from within refresh(), so the test has
    // to wait for it.
    EXPECT_TRUE(waitFor([&] { return counter.inputChanges > 0; }));
    EXPECT_TRUE(models.inputs.rows[0].on);
    EXPECT_FALSE(models.inputs.rows[1].on);
    EXPECT_EQ(counter.listChanges, 1);
    // Applied, the file follows the rows and still keeps the device not plugged in.
    EXPECT_TRUE(element(global->createText(), "MidiInputSelector_ActiveInputs")
                    .contains("Input_0=\"Keys\" Input_1=\"Pads\"/>"));
    models.inputs.refresh({"Keys", "Organ", "Pads"});
    EXPECT_TRUE(models.inputs.rows[2].on) << "plugged in, it is on";
    models.settings.removeListener(&counter);
}

} // namespace

// Bad connections are dropped one at a time and a list that is too long is cut, so the file itself
// is still accepted, unlike one that breaks the reader's limits.
TEST_F(GlobalSettingsTest, JackConnectionsAreReadUpToTheirBounds)
{
    const auto connection = [](const juce::String& port, const juce::String& other)
    { return "<Connection Port=\"" + port + "\" To=\"" + other + "\"/>"; };
    // "c:" and 318 letters make 320 bytes, the longest name accepted; the next case adds one
    // letter.
    const juce::String longest = "c:" + juce::String::repeatedString("p", 318);
    struct Case
    {
        const char* what;
        juce::String children;
        size_t expected;
    };
    // The 1024 connections are identical and all are expected back, so duplicates count towards
    // the bound and are not merged. With 1025 the first 1024 remain.
    const Case cases[] = {
        {"a name of 320 bytes", connection("Port 01", longest), 1},
        {"one of 321", connection("Port 01", longest + "p"), 0},
        {"no client in the other name", connection("Port 01", "synth"), 0},
        {"no port of ours", connection("", "synth:in"), 0},
        {"1024 connections", juce::String::repeatedString(connection("Port 02", "s:in"), 1024), 1024},
        {"1025", juce::String::repeatedString(connection("Port 02", "s:in"), 1025), 1024},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        writeFile("<GlobalSaveTree><JackConnections>" + c.children + "</JackConnections></GlobalSaveTree>");
        Models m{noFactoryPresets.folder};
        auto global = open(m);
        EXPECT_EQ(m.settings.getJackConnections().size(), c.expected);
        EXPECT_TRUE(m.settings.isRememberingJackConnections()) << "on unless the file says otherwise";
    }
}
