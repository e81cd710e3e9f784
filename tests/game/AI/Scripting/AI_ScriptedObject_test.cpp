// What the scripted objects share: the activation hook, the reading of placement attributes,
// id and team lists, the naming and sharing of the objects' scripts, and, in a loaded mission,
// the tables the script manager builds, their look-ups, their per-frame update and their rows
// of the checkpoint record.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AI/Mission/AI_Mission.h"
#include "AI/Mission/AI_PlacementRecords.h"
#include "AI/Scripting/AI_ScriptedObject.h"
#include "AI/Mission/AI_Team.h"
#include "AI_MissionTestSupport.h"
#include "AI_ScriptedObjectTestSupport.h"
#include "AI_TestSupport.h"
#include "DevSupport/Messages/DS_DebugMessage.h"
#include "TW_TestSupport.h"
#include "UTL_Serializer.h"

namespace
{
// Counts its activations.
class twActivated : public aiScriptedObject
{
public:
    void OnActivated() override { ++activations; }
    int32_t activations = 0;
};
} // namespace

// The hook hangs on the change of state, not on the call. Traced through the test: the active
// placement takes state 0 to 1 (count 1), a repeated SetActive(true) finds 1 and adds nothing, off
// and on again gives 2, and the step from 7 to 1 gives 3.
TEST(aiScriptedObject, OnActivatedRunsWhenTheStateBecomesOne)
{
    twActivated object;
    EXPECT_EQ(object.placementId, -1);
    EXPECT_EQ(object.state, 0);
    object.InitFromPlacement(aiPlacement(44, aiPlacementStatus_Active));
    EXPECT_EQ(object.placementId, 44);
    EXPECT_TRUE(object.IsActive());
    EXPECT_EQ(object.activations, 1);
    // Active again: no second call; off and on: one more.
    object.SetActive(true);
    EXPECT_EQ(object.activations, 1);
    object.SetActive(false);
    EXPECT_EQ(object.state, 0);
    object.SetActive(true);
    EXPECT_EQ(object.activations, 2);
    // A state that was neither 0 nor 1 counts as "not active" before.
    object.state = 7;
    // The 7 is written straight to the field, past SetActive, so the hook has not run for it. Only
    // a state of exactly 1 holds the next call back.
    object.SetActive(true);
    EXPECT_EQ(object.activations, 3);
    // An inactive placement never activates.
    twActivated quiet;
    quiet.InitFromPlacement(aiPlacement(45, aiPlacementStatus_Inactive));
    EXPECT_EQ(quiet.activations, 0);
    EXPECT_EQ(quiet.state, 0);
}

TEST(aiScriptedObject, PlacementAttributesFallBackToTheirDefaults)
{
    struct Case
    {
        const char* what;
        std::string children;
        int32_t state;
        int32_t type;
        float triggerTime;
        const char* trigger;
    };
    // A missing or "Default" attribute takes the default, which for Active is 1. A text that is
    // given but not known, such as "yes", gives 0 instead, so the two cases must not be merged.
    const Case cases[] = {
        {"nothing given", "", 1, aiTimerType_OnceOff, 0.0f, ""},
        {"lower-case true", aiTestChild("Active", "true"), 1, aiTimerType_OnceOff, 0.0f, ""},
        {"yes", aiTestChild("Active", "yes"), 0, aiTimerType_OnceOff, 0.0f, ""},
        {"Default texts",
         aiTestChild("Active", "Default") + aiTestChild("Type", "Default") + aiTestChild("On_Trigger", "Default"), 1,
         aiTimerType_OnceOff, 0.0f, ""},
        {"empty number", aiTestChild("TriggerTime", ""), 1, aiTimerType_OnceOff, 0.0f, ""},
        {"leading number", aiTestChild("TriggerTime", "2.5s") + aiTestChild("Type", "SETNUMBER"), 1,
         aiTimerType_SetNumber, 2.5f, ""},
        {"script", aiTestChild("On_Trigger", "x = 1"), 1, aiTimerType_OnceOff, 0.0f, "x = 1"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        aiTestXml xml(aiTestElement("AITimer", aiTestChild("PlacementID", "9") + c.children));
        const aiTimerPlacement placement(xml.Element());
        EXPECT_EQ(placement.GetPlacementID(), 9);
        EXPECT_EQ(aiScriptedObject_StateOf(placement), c.state);
        EXPECT_EQ(placement.TimerType, c.type);
        // An exact comparison is fine here because 0 and 2.5 have exact binary forms. "2.5s" is
        // read up to the letter.
        EXPECT_EQ(placement.TriggerTime, c.triggerTime);
        EXPECT_STREQ(placement.On_Trigger.c_str(), c.trigger);
    }
}

TEST(aiScriptedObject, IdListsSkipEmptyItems)
{
    struct Case
    {
        const char* text;
        std::vector<int32_t> ids;
    };
    // Only empty items are dropped. An item with text still yields an id: "4x" gives its leading
    // 4, and "x", which has no digits, gives 0.
    const Case cases[] = {
        {"", {}}, {"5", {5}}, {"1,,2,3", {1, 2, 3}}, {",7,", {7}}, {"-1,4x,x", {-1, 4, 0}},
    };
    for (const Case& c : cases)
    {
        // The 99 is there to show that the reader appends. If it cleared the list first, the erase
        // below would take away a real id, and "5" would compare as an empty list.
        std::vector<int32_t> ids = {99};
        aiScriptedObject_ReadIdList(c.text, ids);
        ids.erase(ids.begin());
        EXPECT_EQ(ids, c.ids) << c.text;
    }
}

TEST(aiScriptedObject, TeamListsTakeNamesAndNumbers)
{
    struct Case
    {
        const char* text;
        std::vector<int32_t> teams;
        bool warns;
    };
    // Names are matched with their letter case: "Allies" is 1, but "allies" is unknown, is read as
    // a number and becomes 0. Empty items are skipped without a warning.
    const Case cases[] = {
        // A number is not a name: it is read, with the warning.
        {"Allies,2", {1, 2}, true},
        {"Neutral,Axis,Hostile", {0, 2, 3}, false},
        {"allies", {0}, true},
        {"3,,1", {3, 1}, true},
        {"", {}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // The capture is made anew for each row, so a warning from one row cannot satisfy or spoil
        // the check of the next.
        twLogCapture log;
        std::vector<int32_t> teams;
        aiScriptedObject_ReadTeamList(c.text, teams);
        EXPECT_EQ(teams, c.teams);
        EXPECT_EQ(log.Text().find("Unknown Team '") != std::string::npos, c.warns) << log.Text();
    }
    twLogCapture log;
    // The 0 for an unknown name is also the number of "Neutral", so the value alone cannot tell
    // the two apart; the log line is the only sign.
    EXPECT_EQ(aiTeam_FromName("allies"), 0);
    EXPECT_NE(log.Text().find("Unknown Team 'allies'.  Using direct number, may not be desired result.  Will error "
                              "eventually, you have been warned.\n"),
              std::string::npos);
}

TEST(aiScriptedObject, ScriptsAreNamedAfterTheObjectAndSharedByName)
{
    twObjectScripts lua(4);
    aiScriptManager& scripts = lua.Scripts();
    // An object without a script gets -1 and uses up no slot, which is why the first real script
    // below lands at index 0.
    EXPECT_EQ(aiScriptedObject_AddScript(scripts, crString(""), "Counter(%d)OnIncrement", 5), -1);
    // The name is the key: when a later object formats to the same name, its own text ("x = 2"
    // below) is not compiled and it runs the first one.
    const int32_t first = aiScriptedObject_AddScript(scripts, crString("x = 1"), "Counter(%d)OnIncrement", 5);
    ASSERT_EQ(first, 0);
    EXPECT_STREQ(scripts.GetScript(first)->name, "Counter(5)OnIncrement");
    // The same name (a placement id used twice) or the same script id share the compiled script.
    EXPECT_EQ(aiScriptedObject_AddScript(scripts, crString("x = 2"), "Counter(%d)OnIncrement", 5), first);
    // The tag sits in a Lua comment, so the script itself is unaffected by it. It makes the object
    // with id 7 share the script named after id 6, although the two names differ.
    const int32_t tagged = aiScriptedObject_AddScript(scripts, crString("--[[*42*]] y = 1"), "Timer(%d)OnWarn", 6);
    EXPECT_EQ(aiScriptedObject_AddScript(scripts, crString("--[[*42*]] y = 1"), "Timer(%d)OnWarn", 7), tagged);
    // Five calls leave two scripts: the empty one adds none, and the repeated name and the
    // repeated tag each reuse one.
    EXPECT_EQ(scripts.GetCompiledCount(), 2u);
}

TEST(aiCheckpointFields, ReadersStopAtTheEnd)
{
    std::vector<uint8_t> bytes;
    aiCheckpointWriter out(bytes);
    out.WriteInt(-2);
    out.WriteFloat(1.5f);
    out.WriteByte(7);
    // Four bytes for the int, four for the float and one for the byte, with no padding between
    // them.
    ASSERT_EQ(bytes.size(), 9u);
    // -2 is 0xfffffffe, and the lowest byte is stored first.
    EXPECT_EQ(bytes[0], 0xfe);
    aiCheckpointReader in(bytes.data(), uint32_t(bytes.size()));
    EXPECT_EQ(in.ReadInt(), -2);
    EXPECT_EQ(in.ReadFloat(), 1.5f);
    EXPECT_EQ(in.ReadByte(), 7);
    EXPECT_FALSE(in.IsOverrun());
    EXPECT_EQ(in.GetRemaining(), 0u);
    // A read past the end returns 0, which is also a valid value, so a caller has to ask IsOverrun
    // before trusting what it read.
    EXPECT_EQ(in.ReadInt(), 0);
    EXPECT_TRUE(in.IsOverrun());
    // Three bytes left are not an int.
    aiCheckpointReader shortIn(bytes.data(), 3);
    // The three bytes are not put together into a partial value; the result is 0, just as at the
    // very end.
    EXPECT_EQ(shortIn.ReadInt(), 0);
    EXPECT_TRUE(shortIn.IsOverrun());
}

// ---------------------------------------------------------------------------
// A loaded mission's objects.

namespace
{
std::string Child(const char* name, const std::string& text)
{
    return aiTestChild(name, text);
}

// Only the first timer carries a script, so a recorded "timer" line can come from no other object.
// The detector watches two entities, 0 and 1, which the count and the damaged-record test rely on.
const std::string kObjects =
    // Two timers with one placement id: the first is the one found.
    "<AITimer>" + Child("PlacementID", "60") + Child("TriggerTime", "1") +
    Child("On_Trigger", "function On_Trigger_Bridge(count) Record('timer ' .. count) end") + "</AITimer>" +
    "<AITimer>" + Child("PlacementID", "60") + Child("TriggerTime", "2") + Child("Active", "False") + "</AITimer>" +
    "<AICounter>" + Child("PlacementID", "61") +
    Child("On_Increment", "function On_Increment_Bridge(a, b) Record('counter ' .. a .. ' ' .. b) end") +
    "</AICounter>" + "<AIProximityDetector>" + Child("PlacementID", "62") + Child("Entities", "0,1") +
    Child("Type", "Sphere") + Child("InnerDistance", "5") + Child("OuterDistance", "10") + "</AIProximityDetector>";

// The bytes of the script-state record after the detector row: the empty fire-zone and flak-zone
// rows, the two event buffers and the memory accounting.
constexpr size_t kBytesAfterDetectors = 4 + 4 + 2 * (4 + 50 * 64) + 17;
} // namespace

class aiScriptedObjectMissionTest : public twMissionFixture
{
protected:
    void SetUp() override
    {
        twMissionFixture::SetUp();
        // The recorded lines are shared by all tests that use the recorder, so lines left by an
        // earlier test must go first.
        twScriptRecorded().clear();
        dsDebugMessage::CreateInstance();
        luaScriptEnvironment::CreateInstance(-1);
        // Bind is what registers Record, which the placements' scripts call, so it is set before
        // BindAllFunctions runs at the end of SetUp.
        luaScriptEnvironment_SetFunctionBinder(&Bind);
        aiMission::CreateInstance();
        WriteSmallDatabase();
        // A failed assertion here ends SetUp and skips the test body, but TearDown still runs,
        // with the instances above already made.
        ASSERT_NE(LoadMission("", kObjects), nullptr);
        aiMission::GetInstance()->Initialise(spec);
        luaScriptEnvironment::GetInstance()->BindAllFunctions();
    }

    void TearDown() override
    {
        // The mission goes before the Lua environment that its scripts live in. The binder is
        // reset as well, because it is global and would otherwise carry over into later tests.
        aiMission::DestroyInstance();
        luaScriptEnvironment::DestroyInstance();
        luaScriptEnvironment_SetFunctionBinder(nullptr);
        dsDebugMessage::DestroyInstance();
        twMissionFixture::TearDown();
    }

    static void Bind(LuaScriptEngine* engine)
    {
        luaScriptEnvironment_RegisterFunction(engine, "", "Record", &twScriptRecord, luaScript_GlobalsIndex);
    }

    static aiScriptManager& Scripts() { return aiMission::GetInstance()->GetScriptManager(); }

    static std::vector<uint8_t> SaveMission()
    {
        // Two passes over the same Serialise: the first only measures, the second writes into a
        // buffer of exactly that size. Both must visit the same fields, or the sizes part.
        utlSerialSizer sizer;
        aiMission::GetInstance()->Serialise(sizer);
        std::vector<uint8_t> bytes(sizer.GetSize());
        utlSerialSaver saver(bytes.data(), uint32_t(bytes.size()));
        // An ASSERT cannot be used in a function that returns a value, so a failed save is noted
        // and the bytes are returned all the same.
        EXPECT_TRUE(aiMission::GetInstance()->Serialise(saver));
        return bytes;
    }

    static bool LoadMissionRecord(const std::vector<uint8_t>& bytes)
    {
        utlSerialLoader loader(bytes.data(), uint32_t(bytes.size()));
        return aiMission::GetInstance()->Serialise(loader);
    }
};

TEST_F(aiScriptedObjectMissionTest, TablesFollowThePlacementsAndLookUpsFindTheFirst)
{
    aiTimer* timer = Scripts().FindTimer(60);
    ASSERT_NE(timer, nullptr);
    // Both timers have id 60; the trigger time of 1 instead of 2 shows that the first placement
    // was found.
    EXPECT_EQ(timer->triggerTime, 1.0f);
    EXPECT_EQ(timer->state, 1);
    ASSERT_NE(Scripts().FindCounter(61), nullptr);
    aiProximityDetector* detector = Scripts().FindProximityDetector(62);
    ASSERT_NE(detector, nullptr);
    EXPECT_EQ(detector->shape, aiDetectorShape_Sphere);
    EXPECT_EQ(detector->GetCount(), 2u);
    // Other kinds and ids are not found.
    EXPECT_EQ(Scripts().FindTimer(61), nullptr);
    EXPECT_EQ(Scripts().FindCounter(60), nullptr);
    EXPECT_EQ(Scripts().FindProximityDetector(-1), nullptr);
    EXPECT_STREQ(Scripts().GetScript(timer->triggerScript)->name, "Timer(60)OnTrigger");
}

TEST_F(aiScriptedObjectMissionTest, TheMissionUpdateRunsTheActiveTimers)
{
    // Forty frames of 1/30 s make about 1.33 s, past the trigger time of 1 s. With no Type given
    // the timer is once-off, so it fires once and switches itself off.
    for (int32_t frame = 0; frame < 40; ++frame)
        aiMission::GetInstance()->Update(1.0f / 30.0f);
    EXPECT_EQ(twScriptRecorded(), std::vector<std::string>{"timer 1"});
    EXPECT_FALSE(Scripts().FindTimer(60)->GetActive());
}

TEST_F(aiScriptedObjectMissionTest, TheObjectRowsRoundTripAndABadRowReplacesNothing)
{
    aiCounter& counter = *Scripts().FindCounter(61);
    aiTimer& timer = *Scripts().FindTimer(60);
    aiProximityDetector& detector = *Scripts().FindProximityDetector(62);
    counter.Increment(Scripts(), 5);
    // A quarter second stays below the trigger time, so the timer is saved while still running,
    // and 0.25 compares exactly after the load.
    timer.Advance(Scripts(), 0.25f);
    timer.SetPaused(true);
    detector.SetActive(0);
    const std::vector<uint8_t> saved = SaveMission();

    // Each object is moved away from its saved state (the counter to 5 + 3 = 8), so the load has
    // something to put back. The references are used again afterwards, so the load has to fill the
    // existing objects.
    counter.Increment(Scripts(), 3);
    timer.SetActive(false);
    detector.SetActive(1);
    ASSERT_TRUE(LoadMissionRecord(saved));
    EXPECT_EQ(counter.GetValue(), 5);
    EXPECT_TRUE(timer.GetActive());
    EXPECT_TRUE(timer.GetPaused());
    EXPECT_EQ(timer.elapsed, 0.25f);
    EXPECT_FALSE(detector.GetActive());
    // Saving again and comparing all bytes also covers the fields that are not checked one by one
    // above.
    EXPECT_EQ(SaveMission(), saved);

    // The detector's last ring slot naming an entity it does not watch: refused, nothing replaced.
    counter.Increment(Scripts(), 3);
    std::vector<uint8_t> bad = saved;
    // The offset is counted back from the end: 6433 bytes follow the detector row, and the slot
    // takes the 4 before them. Anything added to the record behind the detectors must be added to
    // kBytesAfterDetectors too.
    const size_t lastOuter = bad.size() - kBytesAfterDetectors - 4;
    // This guards the offset: if the layout has moved, the test most likely stops here instead of
    // damaging some other field.
    ASSERT_EQ(bad[lastOuter], 0xff);
    bad[lastOuter] = 9;
    // With the upper bytes cleared the slot reads as entity 9, while the detector watches only 0
    // and 1.
    bad[lastOuter + 1] = bad[lastOuter + 2] = bad[lastOuter + 3] = 0;
    twLogCapture log;
    EXPECT_FALSE(LoadMissionRecord(bad));
    EXPECT_NE(log.Text().find("proximity detector 0: a ring names an entity the detector does not watch"),
              std::string::npos)
        << log.Text();
    // The live counter stands at 8 and the record holds 5, so 8 shows that the refused record
    // changed nothing.
    EXPECT_EQ(counter.GetValue(), 8);
    // A timer row cut short: the record is refused as well.
    const std::vector<uint8_t> cut(saved.begin(), saved.begin() + 28 + 10 * 14 + 5 * 4 + 4 + 13);
    EXPECT_FALSE(LoadMissionRecord(cut));
    EXPECT_EQ(counter.GetValue(), 8);
}
