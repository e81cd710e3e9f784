/*
 * Turns signal records into a graph of filter and logical nodes, exports the graph back to
 * records, and checks the byte form a record set is saved in. Sets made with the tctl_ helpers go
 * through ctlSignalManager::Build; the tests then look nodes up by name, export them again, or run
 * frames on a rig and compare the log of handler calls. Describe flattens a set to text so that a
 * mismatch prints readably, and MixedSet feeds the build, round trip and bad save tests. The
 * signal name table outlives a manager, so the fixture clears it around each test.
 */
#include <cstring>
#include <string>
#include <vector>

#include "CTL_SignalTestSupport.h"
#include "Input/SignalManager/CTL_InputCombinators.h"
#include "Input/SignalManager/CTL_InputFilter.h"
#include "TW_TestSupport.h"
#include "UTL_Serializer.h"

namespace
{
constexpr int32_t kKeyA = 4;
// Codes passed to Frame, which stores the value on the input of that code. The pair tests also
// rely on kRight being greater than kLeft.
constexpr int32_t kLeft = 1;   // "key_left"
constexpr int32_t kRight = 2;  // "key_right"
constexpr int32_t kSpace = 67;

class ctlInputConfigTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Cleared before as well as after, so a test does not depend on the names and indices that
        // earlier code in the same process left behind.
        ctlSignalName_Clear();
        dbTypeManager::Instance()->ResolveAll();
    }
    void TearDown() override { ctlSignalName_Clear(); }
};

// A set that uses every kind of node, sources built earlier, an opaque signal and a pair.
ctlInputSignals MixedSet()
{
    // Sources resolve only to records placed earlier, so StickX, StickY and RawTurn must stay
    // ahead of the PlayerControl records, and Trigger ahead of Next. The set holds three filters
    // and five logical signals; the build and export tests count them, so a new record here
    // changes those numbers.
    return tctl_Set({
        tctl_Filter("StickX", "ctlDeadZone", {"axis_left_x"}, 0.2f),
        tctl_Filter("StickY", "ctlSmartDeadZone", {"axis_left_y"}, 0.1f),
        tctl_Logical("RawTurn", "ctlPairInputs", {"key_right", "key_left"}, 0.0f, true),
        tctl_Logical("PlayerControl_Roll", "ctlAddInputs", {"StickX", "RawTurn"}, 0.5f),
        tctl_Logical("PlayerControl_Pitch", "ctlDependentDeadZone", {"StickY", "StickX"}, 0.25f),
        tctl_Logical("PlayerControl_FirePrimary", "ctlOrInputs", {"key_space", "button_a", "nonstandard_7"}),
        tctl_Filter("Trigger", "ctlLiveZone", {"button_right_trigger"}, 0.5f),
        tctl_Logical("Next", "ctlRepeatingInput", {"key_down", "Trigger"}),
    });
}

// Gives one line per record: name, kind, type, initialiser and opaque flag, then a colon and the
// sources. A logical ctlOrInputs record S with sources B and c becomes "S 0 1 0 0: B c".
std::vector<std::string> Describe(const ctlInputSignals& signals)
{
    std::vector<std::string> lines;
    for (const ctlInputConfigSignal& s : signals.Signals)
    {
        // snprintf cuts a head that does not fit, so a very long name would lose its end here; the
        // sources are appended to a std::string and have no such limit.
        char head[160];
        std::snprintf(head, sizeof(head), "%s %d %d %g %d:", s.Name.c_str(), int(s.Signal), int(s.Type),
                      double(s.Initialiser), int(s.Opaque));
        std::string line = head;
        for (const crString& source : s.Sources)
            line += std::string(" ") + source.c_str();
        lines.push_back(line);
    }
    return lines;
}

TEST_F(ctlInputConfigTest, TypesMapToClassesAndBack)
{
    // Each type value goes to its class name and back, and a record made from that name must find
    // a type class reporting the same name. A type added to the enum without its class name stops
    // the test here.
    for (int32_t type = 0; type < InputConfigType_Count; ++type)
    {
        const char* className = InputConfigType_GetClassName(type);
        ASSERT_NE(className, nullptr) << type;
        EXPECT_EQ(InputConfigType_FromClassName(className), type);
        ctlInputConfigSignal record("x", InputConfigSignal_Logical, className, 0.0f, false);
        ASSERT_NE(record.GetTypeClass(), nullptr) << className;
        EXPECT_STREQ(record.GetTypeClass()->GetTypeName(), className);
    }
    // The lookup is case-sensitive, and both an unknown name and a null one answer
    // InputConfigType_Count, which serves as the "no such type" value.
    EXPECT_EQ(InputConfigType_FromClassName("ctlorinputs"), InputConfigType_Count);
    EXPECT_EQ(InputConfigType_FromClassName(nullptr), InputConfigType_Count);
    // The loop demands a name for every value below InputConfigType_Count, so 13 has to lie at or
    // beyond it. Both ends of the range answer null instead of reading outside the table.
    EXPECT_EQ(InputConfigType_GetClassName(13), nullptr);
    EXPECT_EQ(InputConfigType_GetClassName(-1), nullptr);
    // An unknown class name does not stop the record from being made: it takes
    // InputConfigType_Count as its type and has no type class.
    ctlInputConfigSignal none("x", InputConfigSignal_Logical, "ctlNothing", 0.0f, false);
    EXPECT_EQ(none.Type, InputConfigType_Count);
    EXPECT_EQ(none.GetTypeClass(), nullptr);
}

TEST_F(ctlInputConfigTest, RecordDefaults)
{
    const ctlInputConfig config;
    // Compared exactly, so a default that is merely close to these literals fails.
    EXPECT_EQ(config.RumbleIntensityLow, 0.333f);
    EXPECT_EQ(config.RumbleIntensityMed, 0.667f);
    EXPECT_EQ(config.RumbleIntensityHigh, 1.0f);
    EXPECT_TRUE(config.Configurations.empty());
    const ctlInputConfigSignal signal;
    EXPECT_EQ(signal.Signal, InputConfigSignal_Logical);
    EXPECT_EQ(signal.Type, InputConfigType_Single);
    EXPECT_EQ(signal.Initialiser, 0.0f);
    EXPECT_FALSE(signal.Opaque);
    EXPECT_TRUE(signal.Name.empty());
}

TEST_F(ctlInputConfigTest, SourceEditing)
{
    ctlInputConfigSignal record = tctl_Logical("S", "ctlOrInputs", {"a", "b", "c"});
    // The sources go from a b c to a B c, and then to B c once position 0 is removed. Positions 7
    // and 5 are past the end, and both calls leave the list as it is.
    record.SetSource(1, crString("B"));
    record.RemoveSource(0);
    record.RemoveSource(7);
    record.SetSource(5, crString("ignored"));
    ASSERT_EQ(record.GetSourceCount(), 2);
    EXPECT_STREQ(record.GetSource(0).c_str(), "B");
    EXPECT_STREQ(record.GetSource(1).c_str(), "c");
    ctlInputSignals set = tctl_Set({record});
    set.InsertAt(tctl_Logical("First", "ctlOrInputs", {}), 0);
    // A position past the end appends, so 99 puts Last at position 2 of the three records.
    set.InsertAt(tctl_Logical("Last", "ctlOrInputs", {}), 99);
    EXPECT_EQ(Describe(set), (std::vector<std::string>{"First 0 1 0 0:", "S 0 1 0 0: B c", "Last 0 1 0 0:"}));
    // The capture has to exist before the failing lookup below, because the message is written
    // during that call.
    twLogCapture log;
    // First was inserted in front, which moved S from position 0 to 1. The answer is a pointer
    // into the Signals vector itself, so it holds only until that vector is changed.
    EXPECT_EQ(set.FindSignal(crString("S")), &set.Signals[1]);
    EXPECT_EQ(set.FindSignal(crString("s")), nullptr);
    EXPECT_NE(log.Text().find("Can't find signal named s in ctlInputConfigSignal."), std::string::npos);
}

TEST_F(ctlInputConfigTest, BuildMakesTheNodesItDescribes)
{
    ctlSignalManager manager;
    manager.Build(MixedSet());
    // Eight records give three filters and five logical nodes. Sources such as StickX and RawTurn
    // name earlier records and therefore add no device signal to the count below.
    EXPECT_EQ(manager.GetFilterCount(), 3u);
    EXPECT_EQ(manager.GetLogicalCount(), 5u);
    // axis_left_x, axis_left_y, key_right, key_left, key_space, button_a, nonstandard_7,
    // button_right_trigger, key_down.
    EXPECT_EQ(manager.GetDeviceSignalCount(), 9u);

    const ctlFilterSignal* stickX = manager.FindFilter(crString("StickX"));
    ASSERT_NE(stickX, nullptr);
    EXPECT_NE(dynamic_cast<ctlDeadZone*>(stickX->GetFilter()), nullptr);
    EXPECT_EQ(stickX->GetFilter()->GetParameter(), 0.2f);
    EXPECT_STREQ(stickX->GetFilter()->GetName(), "StickX");

    const ctlLogicalSignal* pitch = manager.FindSignal(crString("PlayerControl_Pitch"));
    ASSERT_NE(pitch, nullptr);
    EXPECT_EQ(pitch->GetInput()->GetParameter(), 0.25f);
    EXPECT_STREQ(static_cast<const dbNamedObject*>(pitch->GetInput())->GetName(), "PlayerControl_Pitch");
    ASSERT_EQ(pitch->GetSourceCount(), 2);
    EXPECT_STREQ(pitch->GetSourceName(1).c_str(), "StickX");

    // The opaque signal is internal; the public ones are not.
    const ctlLogicalSignal* turn = manager.FindSignal(crString("RawTurn"));
    ASSERT_NE(turn, nullptr);
    // FindSignal reaches an opaque signal as well, so it cannot tell public from internal; which
    // of the two sets owns the head does.
    EXPECT_TRUE(manager.GetInternalSignals().OwnsHead(turn->GetHead()));
    EXPECT_FALSE(manager.OwnsHead(turn->GetHead()));
    EXPECT_TRUE(manager.OwnsHead(pitch->GetHead()));

    const ctlDeviceSignal* space = manager.FindDeviceSignal(crString("key_space"));
    ASSERT_NE(space, nullptr);
    EXPECT_EQ(space->code, kSpace);
    // No controller is attached here, so a key name still waits for its code to be turned into an
    // input position. A nonstandard name carries the position itself: code -1, index 7, nothing
    // left to resolve.
    EXPECT_TRUE(space->needsResolve);
    const ctlDeviceSignal* seven = manager.FindDeviceSignal(crString("nonstandard_7"));
    ASSERT_NE(seven, nullptr);
    EXPECT_EQ(seven->code, -1);
    EXPECT_EQ(seven->index, 7);
    EXPECT_FALSE(seven->needsResolve);
}

TEST_F(ctlInputConfigTest, BuildExportBuildGivesTheSameGraph)
{
    ctlSignalManager first;
    first.Build(MixedSet());
    ctlInputSignals exported;
    // Export has to replace what the target held, so a record is planted that must be gone
    // afterwards.
    exported.Append(tctl_Logical("Stale", "ctlOrInputs", {}));
    first.Export(exported);

    // Every signal once, after every signal it uses; logical parameters are not written.
    const std::vector<std::string> lines = Describe(exported);
    EXPECT_EQ(lines.size(), 8u);
    // Position of a record by name, or -1 when the export has none, as for a source that is a
    // device input.
    const auto position = [&](const char* name) {
        for (size_t i = 0; i < exported.Signals.size(); ++i)
            if (exported.Signals[i].Name == name)
                return int(i);
        return -1;
    };
    for (const ctlInputConfigSignal& record : exported.Signals)
    {
        for (const crString& source : record.Sources)
        {
            // Device inputs such as key_space are not records and have no place in the order. For
            // the rest, a source listed after its user would be dropped when the set is built
            // again.
            if (position(source.c_str()) < 0)
                continue;
            EXPECT_LT(position(source.c_str()), position(record.Name.c_str())) << record.Name.c_str();
        }
    }
    EXPECT_EQ(position("Stale"), -1);
    const ctlInputConfigSignal* roll = exported.FindSignal(crString("PlayerControl_Roll"));
    ASSERT_NE(roll, nullptr);
    // MixedSet gave this record 0.5, but the export leaves a logical initialiser at 0. A filter
    // keeps its own: StickY comes back with 0.1.
    EXPECT_EQ(roll->Initialiser, 0.0f);
    EXPECT_EQ(roll->Type, InputConfigType_Add);
    EXPECT_FALSE(roll->Opaque);
    const ctlInputConfigSignal* smart = exported.FindSignal(crString("StickY"));
    ASSERT_NE(smart, nullptr);
    EXPECT_EQ(smart->Signal, InputConfigSignal_Filter);
    EXPECT_EQ(smart->Type, InputConfigType_SmartDeadZone);
    EXPECT_EQ(smart->Initialiser, 0.1f);
    EXPECT_TRUE(smart->Opaque);
    EXPECT_TRUE(exported.FindSignal(crString("RawTurn"))->Opaque);

    ctlSignalManager second;
    second.Build(exported);
    ctlInputSignals again;
    second.Export(again);
    // The second export is compared with the first, not with MixedSet, since the logical
    // initialisers are already gone after one export. Describe shows which record differs; the
    // comparison below covers the records themselves.
    EXPECT_EQ(Describe(again), lines);
    EXPECT_TRUE(again == exported);
    EXPECT_EQ(second.GetDeviceSignalCount(), first.GetDeviceSignalCount());

    // And the rebuilt graph computes the same values.
    tctlSignalRig a(MixedSet()), b(exported);
    tctlCallLog log;
    tctlRecorder ra(&log, "a"), rb(&log, "b");
    ASSERT_TRUE(ra.Connect(a.manager, "PlayerControl_Roll"));
    ASSERT_TRUE(rb.Connect(b.manager, "PlayerControl_Roll"));
    for (tctlSignalRig* rig : {&a, &b})
    {
        // Roll adds StickX, which rests at 0, and RawTurn. With left alone RawTurn is 0 - 1 = -1;
        // in the next frame left drops to 0 and right rises to 1, which gives 1.
        rig->Frame({{kLeft, 1.0f}});
        rig->Frame({{kLeft, 0.0f}, {kRight, 1.0f}});
    }
    EXPECT_EQ(log.calls, (std::vector<std::string>{"a:PlayerControl_Roll=-1", "a:PlayerControl_Roll=1",
                                                   "b:PlayerControl_Roll=-1", "b:PlayerControl_Roll=1"}));
}

TEST_F(ctlInputConfigTest, NonstandardNames)
{
    tctlSignalRig rig(tctl_Set({
        tctl_Logical("Seven", "ctlSingleInput", {"nonstandard_7"}),
        tctl_Logical("ZeroSeven", "ctlSingleInput", {"nonstandard_07"}),
        tctl_Logical("Letter", "ctlSingleInput", {"nonstandard_x"}),
        tctl_Logical("Bare", "ctlSingleInput", {"nonstandard_"}),
        tctl_Logical("Signed", "ctlSingleInput", {"nonstandard_+4"}),
    }));
    // Two names, two device signals, one controller input.
    const ctlDeviceSignal* seven = rig.manager.FindDeviceSignal(crString("nonstandard_7"));
    const ctlDeviceSignal* zeroSeven = rig.manager.FindDeviceSignal(crString("nonstandard_07"));
    ASSERT_NE(seven, nullptr);
    ASSERT_NE(zeroSeven, nullptr);
    EXPECT_NE(seven->head, zeroSeven->head);
    EXPECT_EQ(seven->index, 7);
    EXPECT_EQ(zeroSeven->index, 7);
    // Text that is no number reads as index 0, while a leading sign or zero is accepted: "+4"
    // gives 4 and "07" gives 7.
    EXPECT_EQ(rig.manager.FindDeviceSignal(crString("nonstandard_x"))->index, 0);
    EXPECT_EQ(rig.manager.FindDeviceSignal(crString("nonstandard_+4"))->index, 4);
    // The bare prefix is no controller input: the signal has no source.
    EXPECT_EQ(rig.manager.FindDeviceSignal(crString("nonstandard_")), nullptr);
    EXPECT_EQ(rig.manager.FindSignal(crString("Bare"))->GetSourceCount(), 0);

    tctlCallLog log;
    tctlRecorder a(&log, "a"), b(&log, "b");
    ASSERT_TRUE(a.Connect(rig.manager, "Seven"));
    ASSERT_TRUE(b.Connect(rig.manager, "ZeroSeven"));
    // On the scripted device an input's position equals its code, so code 7 is the input both
    // names address, and one value reaches both handlers.
    rig.Frame({{7, 1.0f}});
    EXPECT_EQ(log.calls, (std::vector<std::string>{"a:Seven=1", "b:ZeroSeven=1"}));
}

TEST_F(ctlInputConfigTest, SourcesResolveOnlyToEarlierSignals)
{
    ctlSignalManager manager;
    manager.Build(tctl_Set({
        tctl_Logical("UsesLater", "ctlOrInputs", {"Later", "key_a"}),
        tctl_Logical("Later", "ctlOrInputs", {"key_a"}),
        tctl_Logical("Unknown", "ctlOrInputs", {"no_such_input", "key_a"}),
    }));
    const ctlLogicalSignal* uses = manager.FindSignal(crString("UsesLater"));
    // Later has no node yet when UsesLater is built, so that source is left out and key_a becomes
    // the single source. The record itself is still built.
    ASSERT_EQ(uses->GetSourceCount(), 1);
    EXPECT_STREQ(uses->GetSourceName(0).c_str(), "key_a");
    // An unknown name costs the record that one source and not the rest of its list.
    EXPECT_EQ(manager.FindSignal(crString("Unknown"))->GetSourceCount(), 1);
    // Two signals naming one key share its device signal.
    EXPECT_EQ(manager.GetDeviceSignalCount(), 1u);
}

TEST_F(ctlInputConfigTest, RecordsThatBuildNothing)
{
    ctlInputConfigSignal noClass = tctl_Logical("NoClass", "ctlSingleInput", {"key_a"});
    // The constructor derives the type from a class name and cannot yield these numbers, so the
    // type is overwritten in an otherwise valid record, much as bad data could set it.
    noClass.Type = InputConfigType(13);
    ctlInputConfigSignal farType = tctl_Filter("FarType", "ctlDeadZone", {"key_a"}, 0.1f);
    farType.Type = InputConfigType(77);
    ctlSignalManager manager;
    manager.Build(tctl_Set({
        noClass,
        farType,
        tctl_Filter("WrongKind", "ctlOrInputs", {"key_a"}, 0.1f),
        tctl_Logical("Dup", "ctlOrInputs", {"key_a"}),
        tctl_Logical("Dup", "ctlAddInputs", {"key_b"}),
    }));
    EXPECT_EQ(manager.FindSignal(crString("NoClass")), nullptr);
    EXPECT_EQ(manager.FindFilter(crString("FarType")), nullptr);
    // ctlOrInputs is a known class but not one a filter record can use, so the kind and the class
    // have to agree for a node to be made.
    EXPECT_EQ(manager.FindFilter(crString("WrongKind")), nullptr);
    // The published head of a logical record without a node stays.
    EXPECT_NE(manager.FindSignalHead(ctlSignalName_GetIndex(crString("NoClass"))), nullptr);
    // The first of two records of one name wins.
    ASSERT_NE(manager.FindSignal(crString("Dup")), nullptr);
    EXPECT_NE(dynamic_cast<ctlOrInputs*>(manager.FindSignal(crString("Dup"))->GetInput()), nullptr);
}

// With the sources firing in listing order, a pair gives the input with the greater code minus the
// other, whichever way round it lists them.
TEST_F(ctlInputConfigTest, PairOrderFollowsTheInputCodes)
{
    struct Case
    {
        // The list refers to a temporary array that lives as long as cases, because the braces
        // below initialise the member directly. Assigning a braced list to it later would leave it
        // dangling.
        std::initializer_list<const char*> sources;
        // Expected GetOrder: true when the first listed source has the lesser code and is the one
        // subtracted. Left is 1 and right is 2, so left, right gives true and right, left gives
        // false.
        bool subtractFirst;
        float leftOnly;
        float rightOnly;
    };
    const Case cases[] = {
        {{"key_left", "key_right"}, true, -1.0f, 1.0f},
        {{"key_right", "key_left"}, false, -1.0f, 1.0f},
        // A source that is no key name counts as the greatest code.
        {{"nonstandard_2", "key_left"}, false, -1.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        // Device signals fire in the order of their names' indices: a fresh table makes that the
        // listing order.
        ctlSignalName_Clear();
        tctlSignalRig rig(tctl_Set({tctl_Logical("Turn", "ctlPairInputs", c.sources)}));
        // The cast is unchecked and relies on the record above naming ctlPairInputs.
        const ctlPairInputs* pair = static_cast<ctlPairInputs*>(rig.manager.FindSignal(crString("Turn"))->GetInput());
        EXPECT_EQ(pair->GetOrder(), c.subtractFirst);
        tctlCallLog log;
        tctlRecorder turn(&log, "t");
        ASSERT_TRUE(turn.Connect(rig.manager, "Turn"));
        // In the last case nonstandard_2 addresses position 2, which is the input kRight sets, so
        // the same two frames serve all the cases.
        rig.Frame({{kLeft, 1.0f}, {kRight, 0.0f}});
        rig.Frame({{kLeft, 0.0f}, {kRight, 1.0f}});
        char expected[2][32];
        // Uses the %g form that tctlCallLog::Add writes, so the texts can be compared directly.
        std::snprintf(expected[0], sizeof(expected[0]), "t:Turn=%g", double(c.leftOnly));
        std::snprintf(expected[1], sizeof(expected[1]), "t:Turn=%g", double(c.rightOnly));
        EXPECT_EQ(log.calls, (std::vector<std::string>{expected[0], expected[1]}));
    }
    twLogCapture capture;
    ctlSignalManager manager;
    manager.Build(tctl_Set({tctl_Logical("Three", "ctlPairInputs", {"key_a", "key_b", "key_c"})}));
    // With three sources there is no pair to order: the node is still built, its order is true,
    // and the mismatch is reported in the log.
    EXPECT_TRUE(static_cast<ctlPairInputs*>(manager.FindSignal(crString("Three"))->GetInput())->GetOrder());
    EXPECT_NE(capture.Text().find("pair input has more (or less) than 2 sources!"), std::string::npos);
}

// --- the saved form ---

std::vector<uint8_t> FixtureBytes()
{
    // Layout: the record count, then per record the name, kind, type, initialiser bits, one opaque
    // byte, source count and sources. For Fire that puts the name length at 4, the kind at 12, the
    // type at 16, the initialiser at 20, the opaque byte at 24, the source count at 25 and the
    // first source's length at 29. BadSavesKeepTheBindings patches by these offsets, so a change
    // here has to be carried over there.
    std::vector<uint8_t> bytes;
    // Least significant byte first whatever the machine: 0x3F000000 is stored as 00 00 00 3F.
    const auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(v >> (8 * i)));
    };
    // A string is its length and then its characters, with no terminator, so "Fire" takes 4 + 4
    // bytes.
    const auto text = [&](const char* s) {
        u32(uint32_t(std::strlen(s)));
        bytes.insert(bytes.end(), s, s + std::strlen(s));
    };
    u32(2);
    text("Fire");
    u32(0);           // Logical
    u32(1);           // Or
    u32(0x3F000000);  // 0.5
    bytes.push_back(0);
    u32(2);
    text("key_space");
    text("button_a");
    text("Dz");
    u32(1);           // Filter
    u32(10);          // DeadZone
    u32(0x3E800000);  // 0.25
    bytes.push_back(1);
    u32(1);
    text("axis_left_x");
    return bytes;
}

ctlInputSignals FixtureSet()
{
    // The same two records as the bytes above. Both initialisers are exact in binary, so their bit
    // patterns can be written down, and tctl_Filter sets the opaque flag stored as 1.
    return tctl_Set({tctl_Logical("Fire", "ctlOrInputs", {"key_space", "button_a"}, 0.5f),
                     tctl_Filter("Dz", "ctlDeadZone", {"axis_left_x"}, 0.25f)});
}

// Serialise runs twice: once to measure, once to write into a buffer of exactly that size. The two
// passes must agree, hence the check on the bytes used. EXPECT is used because ASSERT needs a
// function returning void.
std::vector<uint8_t> Save(ctlInputSignals& set)
{
    utlSerialSizer sizer;
    EXPECT_TRUE(set.Serialise(sizer));
    std::vector<uint8_t> bytes(sizer.GetSize());
    utlSerialSaver saver(bytes.data(), uint32_t(bytes.size()));
    EXPECT_TRUE(set.Serialise(saver));
    EXPECT_EQ(saver.GetUsed(), bytes.size());
    return bytes;
}

TEST_F(ctlInputConfigTest, SavedSetMatchesTheByteLayoutAndReadsBack)
{
    ctlInputSignals set = FixtureSet();
    EXPECT_EQ(Save(set), FixtureBytes());

    // Reads the hand-written bytes instead of the output of Save, so a mistake made alike in
    // writing and reading cannot cancel itself out.
    const std::vector<uint8_t> bytes = FixtureBytes();
    ctlInputSignals loaded;
    utlSerialLoader loader(bytes.data(), uint32_t(bytes.size()));
    ASSERT_TRUE(loaded.Serialise(loader));
    EXPECT_EQ(loader.GetRemaining(), 0u);
    EXPECT_TRUE(loaded == set);
    EXPECT_EQ(Describe(loaded), Describe(set));
}

TEST_F(ctlInputConfigTest, ReadingGrowsListsButNeverShrinksThem)
{
    ctlInputSignals one = tctl_Set({tctl_Logical("A", "ctlOrInputs", {"key_a"})});
    const std::vector<uint8_t> bytes = Save(one);
    ctlInputSignals target = tctl_Set({tctl_Logical("X", "ctlAddInputs", {"key_x", "key_y"}),
                                       tctl_Logical("Y", "ctlAddInputs", {"key_z"})});
    utlSerialLoader loader(bytes.data(), uint32_t(bytes.size()));
    ASSERT_TRUE(target.Serialise(loader));
    // The save holds one record with one source. It overwrites X's fields and its first source,
    // while key_y and the whole record Y stay. A caller that wants exactly the saved set has to
    // read into an empty one.
    EXPECT_EQ(Describe(target), (std::vector<std::string>{"A 0 1 0 0: key_a key_y", "Y 0 2 0 0: key_z"}));
}

// A bad save (cut short, or counts and lengths beyond the bytes it holds) reads as a failure and
// keeps the bindings the set had.
TEST_F(ctlInputConfigTest, BadSavesKeepTheBindings)
{
    const std::vector<uint8_t> good = FixtureBytes();
    std::vector<std::vector<uint8_t>> bad;
    // Every proper prefix of the 92 fixture bytes, from none at all up to 91, so the data ends
    // once inside each field and between fields. These are cases 0 to 91 in a failure message, and
    // the patched ones follow from 92.
    for (size_t length = 0; length < good.size(); ++length)
        bad.emplace_back(good.begin(), good.begin() + long(length));
    // Overwrites one four-byte field in a copy of the good bytes and leaves the rest intact, so
    // each patch spoils a single count or length.
    const auto patched = [&](size_t offset, uint32_t value) {
        std::vector<uint8_t> bytes = good;
        std::memcpy(bytes.data() + offset, &value, 4);
        return bytes;
    };
    bad.push_back(patched(0, 0xFFFFFFFFu));   // record count
    bad.push_back(patched(0, 3));             // one record more than the bytes hold
    bad.push_back(patched(4, 0xFFFFFFF0u));   // name length
    bad.push_back(patched(4, 70000));         // longer than a string can be, within no file
    bad.push_back(patched(25, 0x40000000u));  // source count of the first record
    bad.push_back(patched(29, 1000));         // a source name running past the end

    const ctlInputSignals defaults = MixedSet();
    for (size_t i = 0; i < bad.size(); ++i)
    {
        // A fresh copy for each case, with contents unlike the fixture's, so a record taken over
        // before the failure was noticed would show in the comparison.
        ctlInputSignals set = defaults;
        utlSerialLoader loader(bad[i].data(), uint32_t(bad[i].size()));
        EXPECT_FALSE(set.Serialise(loader)) << "case " << i;
        EXPECT_TRUE(set == defaults) << "case " << i;
    }
}
}  // namespace
