/*
 * Pins down how stored preset text becomes arrangement state, above all where the text is odd,
 * incomplete or out of range. A table pairs a rule with a fragment of XML and a check; the first
 * test wraps the fragment in a SaveTree, parses it, reads it into a fresh arrangement and hands
 * that to the check. The second test calls the integer and switch readers directly with short
 * texts. The rule is also the trace text, so a failed check names the rule it breaks.
 */
#include "PresetTestSupport.h"

#include "engine/RepeaterProcessor.h"
#include "engine/TransposerProcessor.h"
#include "presets/PresetFile.h"
#include "presets/PresetTree.h"

#include <functional>

namespace
{
// The body is what stands between the SaveTree tags, and the check sees the arrangement after the
// body has been read.
struct ReadingCase
{
    const char* rule;
    juce::String body;
    std::function<void(const Arrangement&)> check;
};

// Puts the running number, from 0, in place of each # of the pattern: "P#='0.5' " with a count of
// 500 gives P0='0.5' up to P499='0.5'.
juce::String repeated(const juce::String& pattern, int count)
{
    juce::String result;
    for (int i = 0; i < count; ++i)
        result << pattern.replace("#", juce::String(i));
    return result;
}

// The type name is compared before the static_cast, which is valid only for a TransposerProcessor.
// An empty slot or another type gives "(none)", a text no transposition has, so a mismatch shows
// up in the test output instead of crashing.
juce::String transposition(const Arrangement& a, int row, int slot)
{
    auto* plugin = a.getPlugin(row, slot);
    if (plugin == nullptr || plugin->typeName != "Transpose")
        return "(none)";
    return static_cast<const TransposerProcessor&>(*plugin).getTranspositionText();
}

// The table is built at the first call and lives until the program ends, so the returned reference
// stays valid.
const std::vector<ReadingCase>& readingCases()
{
    static const std::vector<ReadingCase> cases{
        {"a missing Properties section reads as 0 voices, both splits off and the range 0 to 0", "",
         [](const Arrangement& a)
         {
             // The start-up state has 1 voice and the range 36 to 84, so these zeros show that a
             // missing section does not stand for the start-up values.
             EXPECT_EQ(a.getNumVoices(), 0);
             EXPECT_FALSE(a.isLowerSplitActive());
             EXPECT_FALSE(a.isUpperSplitActive());
             EXPECT_EQ(a.getPolyRange(), std::make_pair(0, 0));
         }},
        {"a poly range end below its start is raised to it",
         "<Properties NumActiveVoices='3' PolyRangeStart='60' PolyRangeEnd='48'/>",
         [](const Arrangement& a)
         {
             EXPECT_EQ(a.getPolyRange(), std::make_pair(60, 60));
             EXPECT_EQ(a.getNumVoices(), 3);
         }},
        {"voice counts above 8 light all 8, 0 or less none; switches read true and yes",
         "<Properties NumActiveVoices='12' LowerSplitActive=' TRUE ' UpperSplitActive='yes'/>",
         [](const Arrangement& a)
         {
             EXPECT_EQ(a.getNumVoices(), 8);
             EXPECT_TRUE(a.isLowerSplitActive());
             EXPECT_TRUE(a.isUpperSplitActive());
         }},
        {"a negative voice count lights none; numbers are the leading digits; out-of-range ints hold",
         "<Properties NumActiveVoices='-5' LowerSplitActive='0x1' UpperSplitActive='no'"
         " PolyRangeStart=' 7abc' PolyRangeEnd='99999999999999999999'/>",
         [](const Arrangement& a)
         {
             // "0x1" stops at the x and reads as 0, so the switch is off. " 7abc" gives 7, and the
             // long run of nines stops at the largest int instead of wrapping round to a negative
             // range end.
             EXPECT_EQ(a.getNumVoices(), 0);
             EXPECT_FALSE(a.isLowerSplitActive());
             EXPECT_FALSE(a.isUpperSplitActive());
             EXPECT_EQ(a.getPolyRange(), std::make_pair(7, std::numeric_limits<int>::max()));
         }},
        {"only the MatrixTree's first n rows are read, n its number of children",
         "<MatrixTree><Row_0 Button_0='1'/><Row_1 Button_7='1'/><Row_5 Button_2='1'/></MatrixTree>",
         [](const Arrangement& a)
         {
             // Three children mean that the names Row_0, Row_1 and Row_2 are looked up. Row_5 is
             // the third child, but its name is not among them.
             EXPECT_TRUE(a.isRouted(0, 0));
             EXPECT_TRUE(a.isRouted(1, 7));
             EXPECT_FALSE(a.isRouted(5, 2)) << "row 5 lies beyond the three children";
         }},
        {"a MatrixTree with 40 children reads Row_0 to Row_31 only",
         "<MatrixTree>" + repeated("<Row_# Button_1='1'/>", 40) + "</MatrixTree>",
         [](const Arrangement& a)
         {
             for (int r = 0; r < Arrangement::numRows; ++r)
                 EXPECT_TRUE(a.isRouted(r, 1)) << r;
         }},
        {"the split columns, ports and names: ports outside 1 to 32 leave the row without one",
         "<LowerSplit Button_3='1' Button_40='1'/><UpperSplit Button_31='1'/>"
         "<OutputPorts OutPort_0='9999' OutPort_1='-3' OutPort_2='17' OutPort_4='x'/>"
         "<InstrumentNames Name_0='A &amp; B&#94;' Name_9='&#233;t&#233;'/>",
         [](const Arrangement& a)
         {
             // In the split sections the number after Button_ is the row, while in a MatrixTree
             // row it is the voice column. Button_40 names no row and has no effect.
             EXPECT_TRUE(a.isRouted(3, Arrangement::lowVoiceIndex));
             EXPECT_TRUE(a.isRouted(31, Arrangement::melVoiceIndex));
             EXPECT_EQ(a.getPort(0), 0);
             EXPECT_EQ(a.getPort(1), 0);
             EXPECT_EQ(a.getPort(2), 17);
             EXPECT_EQ(a.getPort(3), 0) << "a missing OutPort reads as 0";
             EXPECT_EQ(a.getPort(4), 0);
             EXPECT_EQ(a.getName(0), "A & B^");
             // The reference &#233; is one character, which takes the two bytes c3 a9 in UTF-8.
             EXPECT_EQ(a.getName(9), juce::String::fromUTF8("\xc3\xa9t\xc3\xa9"));
             EXPECT_EQ(a.getName(1), "");
         }},
        {"plug-in rows and slots go by position, whatever their names",
         "<Plugins><A/><B/><Whatever><X Type='Empty'/><Y Type='Transpose'>"
         "<Params CurrentTransposition='-7abc'/></Y></Whatever></Plugins>",
         [](const Arrangement& a)
         {
             // "Whatever" is the third child of Plugins and Y its second child, hence row 2 and
             // slot 1, both counted from 0.
             EXPECT_EQ(transposition(a, 2, 1), "-7");
             EXPECT_EQ(a.getPlugin(2, 0), nullptr);
         }},
        {"a type containing Transpose is a Transposer; one differing from Repeater in case is ignored",
         "<Plugins><PluginRow_0><Plugin_0 Type='xTransposey'/><Plugin_1 Type='repeater'>"
         "<Params BPM='90'/></Plugin_1><Plugin_2 Type='Unknown'/></PluginRow_0></Plugins>",
         [](const Arrangement& a)
         {
             // The helper compares the type name exactly, so "0" also shows that the plug-in goes
             // by "Transpose" and not by the "xTransposey" of the file.
             EXPECT_EQ(transposition(a, 0, 0), "0") << "no pairs read as 0";
             EXPECT_EQ(a.getPlugin(0, 1), nullptr);
             EXPECT_EQ(a.getPlugin(0, 2), nullptr);
         }},
        {"a Repeater takes its pairs by position; 500 attributes and 40 rows cost nothing more",
         "<Plugins><PluginRow_0><Plugin_0 Type='Empty'/><Plugin_1 Type='Repeater'><Params BPM='90' N='40' " +
             repeated("P#='0.5' ", 500) + "/></Plugin_1></PluginRow_0>" +
             repeated("<R><S Type='Transpose'><Params V='#'/></S></R>", 39) + "</Plugins>",
         [](const Arrangement& a)
         {
             // The dynamic_cast gives null for an empty slot as well as for another type, and the
             // assertion then leaves this check before the pointer is used.
             auto* repeater = dynamic_cast<const RepeaterProcessor*>(a.getPlugin(0, 1));
             ASSERT_NE(repeater, nullptr);
             EXPECT_EQ(repeater->getTempoText(), "90");
             // The second value asks for 40 steps, and the count is held at maxSteps.
             EXPECT_EQ(repeater->getNumSteps(), RepeaterProcessor::maxSteps);
             // PluginRow_0 takes row 0, so the repeated rows start at row 1 with V='0', and row 31
             // has V='30'. The rows after it find no place.
             EXPECT_EQ(transposition(a, 31, 0), "30");
         }},
        {"a Trigger is installed and takes its pairs",
         "<Plugins><PluginRow_0/><PluginRow_1><Plugin_0/>"
         "<Plugin_1/><Plugin_2 Type='OnLoad'><Params "
         "Row_0_State='1'/></Plugin_2></PluginRow_1></Plugins>",
         [](const Arrangement& a)
         {
             // The empty PluginRow_0, Plugin_0 and Plugin_1 only hold places, so that the Trigger
             // lands in row 1, slot 2.
             ASSERT_NE(a.getPlugin(1, 2), nullptr);
             EXPECT_EQ(a.getPlugin(1, 2)->typeName, "OnLoad");
             EXPECT_EQ(a.getPlugin(1, 2)->getParams()[0].value, "1");
         }},
    };
    return cases;
}
} // namespace

TEST(PresetReadingRules, EachSmallTreeGivesItsState)
{
    for (const auto& c : readingCases())
    {
        SCOPED_TRACE(c.rule);
        ArrangementFixture fixture;
        std::unique_ptr<juce::XmlElement> tree;
        const auto text = "<SaveTree PresetName='x'>" + c.body + "</SaveTree>";
        ASSERT_TRUE(PresetFile::parse(text.toRawUTF8(), text.getNumBytesAsUTF8(), tree).wasOk());
        fixture.arrangement.resetMatrix();
        readPresetTree(fixture.arrangement, *tree);
        c.check(fixture.arrangement);
    }
}

TEST(PresetReadingRules, StoredIntegersAndSwitches)
{
    // Reading stops at the first character that does not belong to the number, so "3.9" gives 3,
    // and a text without digits gives 0. Values too large for an int are held at its nearest
    // limit.
    const std::pair<const char*, int> ints[] = {
        {"12", 12},
        {"-12", -12},
        {"+5", 5},
        {"  42 ", 42},
        {"3.9", 3},
        {"abc", 0},
        {"", 0},
        {"-", 0},
        {"2147483647", 2147483647},
        {"-2147483648", std::numeric_limits<int>::min()},
        {"-99999999999999999999999", std::numeric_limits<int>::min()}};
    for (const auto& [text, value] : ints)
        EXPECT_EQ(readPresetInt(text), value) << text;

    // "-1" is on although it is neither 1 nor a word, so a switch must not be read by comparing
    // with "1" alone.
    const std::pair<const char*, bool> switches[] = {{"1", true},     {"0", false},  {"true", true},
                                                     {" Yes ", true}, {"no", false}, {"false", false},
                                                     {"-1", true},    {"", false}};
    for (const auto& [text, on] : switches)
        EXPECT_EQ(readPresetBool(text), on) << text;
}
