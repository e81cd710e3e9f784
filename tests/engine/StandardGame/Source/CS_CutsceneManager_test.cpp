// The cutscene records, the sequence player and the engine cutscene manager.

#include <gtest/gtest.h>

#include <memory>
#include <type_traits>
#include <string>
#include <vector>

#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_TypeManager.h"
#include "Database/DB_XmlObjectFile.h"
#include "LUAScripting/LUA_ScriptEnvironment.h"
#include "StandardGame/CS_CutsceneExecutor.h"
#include "StandardGame/CS_CutsceneManager.h"
#include "StandardGame/CS_SequenceData.h"
#include "TW_TestSupport.h"

namespace
{
// Records what the manager's hooks were given.
class RecordingManager : public csCutsceneManager
{
public:
    // One ApplyCameraChange call. The change pointer is borrowed from the sequence's records, so
    // it may be followed only while the TestSequence that owns the record is alive.
    struct Change
    {
        const changeCamera* change;
        float elapsed;
        int32_t index;
        bool continuing;
    };
    struct State
    {
        // Held as a copy, so a recorded state can be compared after the sequence itself has gone.
        std::string name;
        bool started;
        bool stopped;
    };

    // Counts the call and then runs the base version, so the manager still ends its sequence as
    // usual. Dropping the base call would change the behaviour under test.
    bool EndCutscene() override
    {
        ++ends;
        return csCutsceneManager::EndCutscene();
    }
    // Only records and does not call the base hook. The sequence is dereferenced for its name, so
    // it must not be null here.
    void OnSequenceStateChanged(sequenceData* sequence, bool started, bool stopped, uint8_t) override
    {
        states.push_back(State{sequence->sequenceName, started, stopped});
    }
    // Stands in for the base hook without calling it: no camera is needed, and the tests read from
    // changes which record was applied, how long after its start, and whether it was a repeat.
    void ApplyCameraChange(changeCamera* change, float elapsed, uint8_t, void*, int32_t index, bool continuing) override
    {
        changes.push_back(Change{change, elapsed, index, continuing});
    }
    // Reads the time of the manager's own player. GetCurrentTime can differ from it while another
    // player is being updated, as CurrentTimeIsThePlayingPlayers shows.
    float Time() const { return m_executor.sequenceTime; }

    int32_t ends = 0;
    std::vector<State> states;
    std::vector<Change> changes;
};

// A sequence built in code; the records it points at live as long as it does.
struct TestSequence
{
    sequenceData data;
    // Owns the records through their base class. The keyframes in data hold plain pointers to the
    // same objects, so an entry must stay here as long as its keyframe is used.
    std::vector<std::unique_ptr<dbNamedObject>> sections;

    // Takes ownership of section, which must come from new; null makes a keyframe without a
    // record, used to give a sequence more length. The returned reference points into the
    // Keyframes vector, and the next Add can move that storage, so finish changing a keyframe
    // before adding another.
    csSeqKeyframe& Add(float start, float end, dbNamedObject* section = nullptr, bool oneShot = true)
    {
        if (section != nullptr)
            sections.emplace_back(section);
        csSeqKeyframe keyframe;
        keyframe.startTime = start;
        keyframe.endTime = end;
        keyframe.sectionObject = section;
        keyframe.oneShot = oneShot;
        // Numbers keyframes in the order they are added, from 0. The number becomes part of the
        // generated Lua function name, and a test may overwrite it through the returned reference.
        keyframe.keyframeNum = uint32_t(data.Keyframes.size());
        data.Keyframes.push_back(keyframe);
        return data.Keyframes.back();
    }
    // Adds a camera keyframe without an end time. Unlike the reference from Add, the returned
    // pointer survives later additions, because the record has its own heap allocation; sections
    // deletes it.
    changeCamera* Camera(float start, csCameraType type, float duration = 0.0f)
    {
        changeCamera* change = new changeCamera();
        change->position.cameraType = type;
        change->duration = duration;
        Add(start, -1.0f, change);
        return change;
    }
    // Adds a keyframe whose Lua body AddSequence wraps in a generated function. The body only runs
    // after StartScripts has compiled and run that text.
    csSeqKeyframe& Script(float start, const char* body, float end = -1.0f, bool oneShot = true)
    {
        luaFunctions* record = new luaFunctions();
        record->LuaFunctions = crString(body);
        return Add(start, end, record, oneShot);
    }
};

class CutsceneManagerTest : public ::testing::Test
{
protected:
    void SetUp() override { m_manager = std::make_unique<RecordingManager>(); }
    // The manager goes before the Lua environment in which its scripts were compiled. This also
    // runs after tests that never called StartScripts, when there is no environment from this
    // fixture to destroy.
    void TearDown() override
    {
        m_manager.reset();
        luaScriptEnvironment::DestroyInstance();
    }

    // A Lua environment holding the manager's generated script and a counter the keyframes bump.
    // Every compile replaces the Lua state: both scripts compile first, then both run.
    void StartScripts()
    {
        // Call this after the last AddSequence, since CompileScripts works on the text those calls
        // have generated. A failing ASSERT in here leaves only this helper, not the calling test,
        // so later counter checks would then fail as well.
        luaScriptEnvironment::CreateInstance();
        luaCompiledScript helpers;
        // The counter starts at 0 and seen at -1, a time no playing sequence reports, so a
        // keyframe that never ran can be told from one that saw time 0.
        ASSERT_TRUE(luaScriptEnvironment::GetInstance()->CompileScript(
            "helpers", "count = 0\nseen = -1\nfunction Count() return count end\nfunction Seen() return seen end\n",
            &helpers, false));
        ASSERT_TRUE(m_manager->CompileScripts());
        ASSERT_TRUE(luaScriptEnvironment::GetInstance()->RunScript(&helpers));
        ASSERT_TRUE(m_manager->RunScripts());
        luaScriptEnvironment::GetInstance()->FreeScript(&helpers);
    }
    int32_t Count()
    {
        // Stays -1 if the Lua call fails, which no test expects as a count. The format string
        // means no arguments and one integer result.
        int32_t count = -1;
        EXPECT_TRUE(luaScriptEnvironment::GetInstance()->CallFunction("Count", ">i", &count));
        return count;
    }

    std::unique_ptr<RecordingManager> m_manager;
};
}  // namespace

// ---------------------------------------------------------------------------
// Records

TEST(csSequenceData, DefaultsAndEnumerationValues)
{
    const csSeqKeyframe keyframe;
    EXPECT_EQ(keyframe.startTime, -1.0f);
    EXPECT_EQ(keyframe.endTime, -1.0f);
    EXPECT_TRUE(keyframe.oneShot);
    EXPECT_EQ(keyframe.keyframeType, csKeyframeType_Normal);
    const sequenceData sequence;
    EXPECT_STREQ(sequence.Version.c_str(), "1.0");
    EXPECT_EQ(sequence.SkipToTime, -1.0f);
    const cameraDetails details;
    EXPECT_EQ(details.eID, -1);
    EXPECT_EQ(details.chunk, -1);
    EXPECT_EQ(details.locator, 0);
    EXPECT_EQ(details.cameraType, csCameraType_None);
    EXPECT_EQ(changeCamera().transitionType, cameraTransitionType_None);
    // The None values are not zero, so a record that is merely zeroed does not mean "no camera" or
    // "no transition"; the constructors have to set them.
    EXPECT_EQ(int32_t(csCameraType_None), 10);
    EXPECT_EQ(int32_t(cameraTransitionType_None), 6);
}

TEST(csSequenceData, ParentTrackLookUp)
{
    sequenceData sequence;
    csSequenceTrackManager group;
    group.parentTrack = crString("Spitfire");
    group.childTracks.push_back(crString("Camera"));
    group.childTracks.push_back(crString("Sound"));
    sequence.TrackList.push_back(group);
    // A parent name resolves to itself and a child name to the parent of its group. The comparison
    // is case-sensitive, and a name found nowhere gives an empty string rather than an error.
    EXPECT_STREQ(sequence.GetParentTrack("Spitfire").c_str(), "Spitfire");
    EXPECT_STREQ(sequence.GetParentTrack("Sound").c_str(), "Spitfire");
    EXPECT_STREQ(sequence.GetParentTrack("sound").c_str(), "");
    EXPECT_STREQ(sequence.GetParentTrack("Nothing").c_str(), "");
    EXPECT_TRUE(sequence.IsParentTrack("Spitfire"));
    EXPECT_FALSE(sequence.IsParentTrack("Camera"));
}

TEST(csSequenceData, ReadsFromObjectXmlWithBoundSections)
{
    dbFolder* root = dbObjectManager::Instance()->GetRootFolder();
    dbFolder* folder = dbObjectManager::Instance()->CreateFolder("xmlSequenceTest");
    root->AddSubFolder(folder);
    // The folder element has the name of the folder just added below the root, so the objects land
    // in that existing folder. The keyframe refers to its record by path, /xmlSequenceTest/Shot,
    // which the reader must turn into a pointer.
    const char* text = R"(<?xml version="1.0" encoding="us-ascii" ?>
<dbFolder name="xmlSequenceTest">
<dbNamedObject name="Shot" type="changeCamera">
  <dbAttribute name="position"><dbAttribute name="cameraType" value="Orbit" /><dbAttribute name="distance" value="10" /></dbAttribute>
  <dbAttribute name="transtionTime" value="0.5" />
  <dbAttribute name="transitionType" value="EaseInOut" />
</dbNamedObject>
<dbNamedObject name="intro" type="sequenceData">
  <dbAttribute name="SkipToTime" value="12.5" />
  <dbVector name="Keyframes" size="1">
    <dbVectorElement>
      <dbAttribute name="sectionObject" value="/xmlSequenceTest/Shot" />
      <dbAttribute name="startTime" value="1.0" />
      <dbAttribute name="keyframeType" value="End" />
    </dbVectorElement>
  </dbVector>
</dbNamedObject>
</dbFolder>)";
    ASSERT_TRUE(dbXmlObjectReader_ReadStringInto(dbTypeManager::Instance(), root, text));
    sequenceData* sequence = sequenceData_FromObject(folder->FindObject("intro"));
    ASSERT_NE(sequence, nullptr);
    EXPECT_EQ(sequence->SkipToTime, 12.5f);
    ASSERT_EQ(sequence->Keyframes.size(), 1u);
    EXPECT_EQ(sequence->Keyframes[0].keyframeType, csKeyframeType_End);
    // The keyframe holds only a base pointer and this cast checks nothing; it is right because the
    // XML declares Shot as a changeCamera.
    const changeCamera* shot = static_cast<const changeCamera*>(sequence->Keyframes[0].sectionObject);
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->position.cameraType, csCameraType_Orbit);
    EXPECT_EQ(shot->position.distance, 10.0f);
    EXPECT_EQ(shot->transitionType, cameraTransitionType_EaseInOut);
    // Shot exists but has another type, so the conversion gives null. Callers can use it as a type
    // check.
    EXPECT_EQ(sequenceData_FromObject(folder->FindObject("Shot")), nullptr);
    // The root folder belongs to the shared object manager and outlives this test, so the folder
    // is unlinked before it is deleted; otherwise the root would keep a dangling pointer.
    root->RemoveSubFolder(folder);
    dbDeleteNamedObject(&folder);
}

// ---------------------------------------------------------------------------
// Adding sequences

TEST_F(CutsceneManagerTest, AddSequenceGeneratesFunctionsAndLength)
{
    TestSequence s;
    // The number is changed from its default 0 to 3 so that the expected function name shows that
    // keyframeNum is used and not the position in the vector.
    s.Script(1.0f, "Explode()").keyframeNum = 3;
    s.Add(2.0f, 7.5f);
    csSeqKeyframe& begin = s.Add(0.0f, -1.0f);
    begin.keyframeType = csKeyframeType_Begin;
    m_manager->AddSequence(&s.data, "intro");
    // The length is the latest start or end time: starts 1.0, 2.0 and 0.0, ends -1, 7.5 and -1, so
    // 7.5. An end of -1 means none and adds nothing.
    EXPECT_EQ(s.data.totalDuration, 7.5f);
    // beginKeyframe points into the Keyframes vector, so adding keyframes after AddSequence could
    // leave it dangling.
    EXPECT_EQ(s.data.beginKeyframe, &s.data.Keyframes[2]);
    EXPECT_EQ(s.data.endKeyframe, nullptr);
    EXPECT_STREQ(m_manager->GetScriptText().c_str(),
                 "--EMBEDDEDSCRIPT\nfunction intro_dkeyframe3()\n\tExplode()\nend\n\n");
    // Sequence names are found regardless of case, unlike the track names above.
    EXPECT_EQ(m_manager->FindSequence("INTRO"), &s.data);
    EXPECT_EQ(m_manager->FindSequence("outro"), nullptr);
}

TEST_F(CutsceneManagerTest, LongNamesAreCutTo95Characters)
{
    TestSequence s;
    const std::string name(120, 'n');
    m_manager->AddSequence(&s.data, name.c_str());
    // Only the stored name is cut. The look-up compares the full 120 characters and so misses;
    // callers must ask with the first 95.
    EXPECT_EQ(m_manager->FindSequence(name.c_str()), nullptr);
    EXPECT_EQ(m_manager->FindSequence(name.substr(0, 95).c_str()), &s.data);
}

TEST_F(CutsceneManagerTest, EmptySequenceHasLengthMinusOneAndFinishesAtOnce)
{
    TestSequence s;
    m_manager->AddSequence(&s.data, "empty");
    // Without keyframes nothing raises the length from -1, so the first update is already past the
    // end. Triggering still succeeds.
    EXPECT_EQ(s.data.totalDuration, -1.0f);
    ASSERT_TRUE(m_manager->TriggerSequence("empty", 1, false, 0, nullptr, 0));
    m_manager->Update(0.01f);
    EXPECT_FALSE(m_manager->IsRunning());
}

using CutsceneManagerDeathTest = CutsceneManagerTest;

TEST_F(CutsceneManagerDeathTest, MoreThan256KeyframesIsFatal)
{
    // Exactly 256 keyframes must still be accepted, which pins the limit from both sides.
    TestSequence exact;
    for (int32_t i = 0; i < 256; ++i)
        exact.Add(float(i), -1.0f);
    m_manager->AddSequence(&exact.data, "exact");
    EXPECT_TRUE(m_manager->HasSequence("exact"));
    TestSequence over;
    for (int32_t i = 0; i < 257; ++i)
        over.Add(float(i), -1.0f);
    // The statement runs in a child process, so the fixture's manager is not changed by it. The
    // expected message is a regular expression, hence the escaped brackets.
    EXPECT_DEATH(m_manager->AddSequence(&over.data, "over"), "exceeds keyframe limit \\(257 > 256\\)");
}

// ---------------------------------------------------------------------------
// Playing

TEST_F(CutsceneManagerTest, PriorityDecidesReplacement)
{
    struct Case
    {
        int32_t running;
        int32_t next;
        bool accepted;
        bool warned;
    };
    // A lower priority is refused, 2 against 1; a higher one replaces the running sequence
    // silently; an equal one replaces it too but logs a warning.
    const Case cases[] = {{2, 1, false, false}, {1, 2, true, false}, {2, 2, true, true}};
    for (const Case& c : cases)
    {
        // A new manager for each case, so ends and states start empty and the counts below belong
        // to this case alone.
        RecordingManager manager;
        TestSequence a;
        TestSequence b;
        a.Add(10.0f, -1.0f);
        b.Add(10.0f, -1.0f);
        manager.AddSequence(&a.data, "a");
        manager.AddSequence(&b.data, "b");
        ASSERT_TRUE(manager.TriggerSequence("a", c.running, false, 0, nullptr, 0));
        // Capturing starts after the first trigger, so a warning found in the log can only come
        // from the second.
        twLogCapture log;
        EXPECT_EQ(manager.TriggerSequence("b", c.next, false, 0, nullptr, 0), c.accepted) << c.running << c.next;
        EXPECT_EQ(manager.GetRunningSequence(), c.accepted ? &b.data : &a.data);
        EXPECT_EQ(manager.ends, c.accepted ? 1 : 0);
        EXPECT_EQ(log.Text().find("same priority is already running") != std::string::npos, c.warned);
        // Start a, then (when accepted) stop a and start b.
        ASSERT_EQ(manager.states.size(), c.accepted ? 3u : 1u);
        if (c.accepted)
        {
            EXPECT_EQ(manager.states[1].name, "a");
            EXPECT_TRUE(manager.states[1].stopped);
            EXPECT_EQ(manager.states[2].name, "b");
            EXPECT_TRUE(manager.states[2].started);
        }
    }
}

TEST_F(CutsceneManagerTest, SilentTriggerSendsNoNotification)
{
    TestSequence s;
    s.Add(1.0f, -1.0f);
    m_manager->AddSequence(&s.data, "quiet");
    // The third argument makes the trigger silent. It suppresses the stop notification as well as
    // the start, but EndCutscene still runs.
    ASSERT_TRUE(m_manager->TriggerSequence("quiet", 0, true, 0, nullptr, 0));
    m_manager->StopSequence();
    EXPECT_TRUE(m_manager->states.empty());
    EXPECT_EQ(m_manager->ends, 1);
}

TEST_F(CutsceneManagerTest, UnknownNameIsReportedAndPlaysNothing)
{
    twLogCapture log;
    // The result is true even though nothing starts, so it does not prove that a sequence is
    // playing; IsRunning does.
    EXPECT_TRUE(m_manager->TriggerSequence("missing", 1, false, 0, nullptr, 0));
    EXPECT_FALSE(m_manager->IsRunning());
    EXPECT_NE(log.Text().find("TriggerSequence(missing, ...) was called, but sequence not found!"), std::string::npos);
}

TEST_F(CutsceneManagerTest, SkipJumpsOrEndsOncePerTrigger)
{
    struct Case
    {
        float skipTo;
        float now;
        float timeAfterUpdate;  // -1: ended
    };
    // From time 3.0, a target of 12.5 jumps there and the 0.1 update gives 12.6. Targets of -1 and
    // 0 both end the sequence. A target of 2.0 is already past, so time is not turned back and
    // runs on to 3.1.
    const Case cases[] = {{12.5f, 3.0f, 12.6f}, {-1.0f, 3.0f, -1.0f}, {0.0f, 3.0f, -1.0f}, {2.0f, 3.0f, 3.1f}};
    for (const Case& c : cases)
    {
        RecordingManager manager;
        TestSequence s;
        s.data.SkipToTime = c.skipTo;
        // The keyframe at 20 lies beyond every time reached here, so a sequence that stops was
        // ended by the skip and not by its own length.
        s.Add(20.0f, -1.0f);
        manager.AddSequence(&s.data, "skippable");
        ASSERT_TRUE(manager.TriggerSequence("skippable", 1, false, 0, nullptr, 0));
        manager.SetTime(c.now);
        manager.Skip();
        EXPECT_TRUE(manager.WasSkipped());
        manager.Skip();  // ignored
        manager.Update(0.1f);
        if (c.timeAfterUpdate < 0.0f)
            EXPECT_FALSE(manager.IsRunning()) << c.skipTo;
        else
        {
            ASSERT_TRUE(manager.IsRunning()) << c.skipTo;
            EXPECT_NEAR(manager.Time(), c.timeAfterUpdate, 1e-4f) << c.skipTo;
        }
    }
}

TEST_F(CutsceneManagerTest, NoSkipWhileNotSkippable)
{
    TestSequence s;
    s.Add(20.0f, -1.0f);
    m_manager->AddSequence(&s.data, "locked");
    ASSERT_TRUE(m_manager->TriggerSequence("locked", 1, false, 0, nullptr, 0));
    m_manager->SetSkippable(false);
    // A refused skip leaves no trace: the sequence plays on and WasSkipped stays false.
    m_manager->Skip();
    m_manager->Update(0.1f);
    EXPECT_TRUE(m_manager->IsRunning());
    EXPECT_FALSE(m_manager->WasSkipped());
}

// ---------------------------------------------------------------------------
// The player

TEST_F(CutsceneManagerTest, KeyframesFireStrictlyAfterTheirStart)
{
    TestSequence s;
    s.Script(0.5f, "count = count + 1");
    m_manager->AddSequence(&s.data, "strict");
    StartScripts();
    ASSERT_TRUE(m_manager->TriggerSequence("strict", 1, false, 0, nullptr, 0));
    // 0.5 is exact in binary, so the player's time equals the start time here and the keyframe
    // must not fire yet. At 0.51 it fires once, and at 0.52 it is already done.
    m_manager->Update(0.5f);
    EXPECT_EQ(Count(), 0);
    m_manager->Update(0.01f);
    EXPECT_EQ(Count(), 1);
    m_manager->Update(0.01f);
    EXPECT_EQ(Count(), 1);
    EXPECT_TRUE(m_manager->GetExecutor().IsDone(0));
}

TEST_F(CutsceneManagerTest, ContinuousKeyframeRunsStrictlyInsideItsSpan)
{
    TestSequence s;
    // With oneShot false the body runs again on each update inside the span, instead of once.
    s.Script(0.0f, "count = count + 1", 0.35f, false);
    m_manager->AddSequence(&s.data, "continuous");
    StartScripts();
    ASSERT_TRUE(m_manager->TriggerSequence("continuous", 1, false, 0, nullptr, 0));
    for (int32_t i = 0; i < 5; ++i)
        m_manager->Update(0.1f);  // 0.1, 0.2, 0.3 run; 0.4 reaches the end
    EXPECT_EQ(Count(), 3);
}

TEST_F(CutsceneManagerTest, OnlyTheFirstDueCameraChangeApplies)
{
    TestSequence s;
    changeCamera* first = s.Camera(1.0f, csCameraType_Entity);
    s.Camera(2.0f, csCameraType_Vector);
    s.Add(10.0f, -1.0f);
    m_manager->AddSequence(&s.data, "cameras");
    ASSERT_TRUE(m_manager->TriggerSequence("cameras", 1, false, 0, nullptr, 0));
    // One large step makes both camera keyframes due together. The first in keyframe order wins,
    // with an elapsed time of 3.0 - 1.0 = 2.0.
    m_manager->Update(3.0f);
    ASSERT_EQ(m_manager->changes.size(), 1u);
    EXPECT_EQ(m_manager->changes[0].change, first);
    EXPECT_FLOAT_EQ(m_manager->changes[0].elapsed, 2.0f);
    EXPECT_EQ(m_manager->changes[0].index, 0);
    EXPECT_TRUE(m_manager->GetExecutor().IsDone(0));
    // The second change is used up although it was never applied, so it cannot turn up on a later
    // update.
    EXPECT_TRUE(m_manager->GetExecutor().IsDone(1));
    m_manager->Update(0.1f);
    EXPECT_EQ(m_manager->changes.size(), 1u);
}

TEST_F(CutsceneManagerTest, LastingCameraChangesAreReapplied)
{
    struct Case
    {
        csCameraType type;
        float duration;
        size_t applications;  // over five updates of 0.1 s after the keyframe
    };
    // The updates fall about 0.05, 0.15, 0.25, 0.35 and 0.45 s after the start. An entity camera
    // applies once and an orbit on every update even with no duration. The spiral stops after its
    // 0.25 s, giving three. The locator offset goes on far beyond its tiny duration.
    const Case cases[] = {{csCameraType_Entity, 0.0f, 1u},
                          {csCameraType_Orbit, 0.0f, 5u},
                          {csCameraType_Spiral, 0.25f, 3u},
                          {csCameraType_LocatorOffset, 0.0001f, 5u}};
    for (const Case& c : cases)
    {
        RecordingManager manager;
        TestSequence s;
        s.Camera(0.05f, c.type, c.duration);
        s.Add(10.0f, -1.0f);
        manager.AddSequence(&s.data, "lasting");
        ASSERT_TRUE(manager.TriggerSequence("lasting", 1, false, 0, nullptr, 0));
        for (int32_t i = 0; i < 5; ++i)
            manager.Update(0.1f);
        EXPECT_EQ(manager.changes.size(), c.applications) << int32_t(c.type);
        // Starts at the second application: only the repeats have to be marked as continuing.
        for (size_t i = 1; i < manager.changes.size(); ++i)
            EXPECT_TRUE(manager.changes[i].continuing);
    }
}

TEST_F(CutsceneManagerTest, BeginAndEndKeyframesRunOnlyAtTheEdges)
{
    TestSequence s;
    // Adding 10 at the beginning and 100 at the end lets the count show which keyframe ran and how
    // often; 110 means each ran once.
    s.Script(-1.0f, "count = count + 10").keyframeType = csKeyframeType_Begin;
    s.Script(-1.0f, "count = count + 100").keyframeType = csKeyframeType_End;
    s.Add(0.5f, -1.0f);
    m_manager->AddSequence(&s.data, "edges");
    StartScripts();
    ASSERT_TRUE(m_manager->TriggerSequence("edges", 1, false, 0, nullptr, 0));
    m_manager->BeginCutscene();
    EXPECT_EQ(Count(), 10);
    // Both edge keyframes start at -1 and would look overdue, yet ordinary updates must not run
    // them. They are marked done, and stopping still runs the end keyframe.
    m_manager->Update(0.1f);
    m_manager->Update(0.1f);
    EXPECT_EQ(Count(), 10);
    EXPECT_TRUE(m_manager->GetExecutor().IsDone(0));
    EXPECT_TRUE(m_manager->GetExecutor().IsDone(1));
    m_manager->StopSequence();
    EXPECT_EQ(Count(), 110);
}

TEST_F(CutsceneManagerTest, ForcedFinishRunsDueKeyframesOnceMore)
{
    TestSequence s;
    s.Script(0.05f, "count = count + 1");
    s.Add(10.0f, -1.0f);
    m_manager->AddSequence(&s.data, "forced");
    StartScripts();
    csCutsceneExecutor& player = m_manager->GetExecutor();
    // Drives the player directly, without TriggerSequence, so that the forced flag can be passed
    // to Update.
    player.SetSequence(&s.data);
    // Forcing finishes the sequence although a keyframe at 10 s is still ahead. The one at 0.05 is
    // due at 0.1 and runs; the later one is not waited for, and the time reads 0 afterwards.
    EXPECT_TRUE(player.Update(0.1f, m_manager.get(), true));
    EXPECT_EQ(Count(), 1);
    EXPECT_EQ(player.sequenceTime, 0.0f);
    // The player belongs to the fixture's manager, which outlives the local sequence, so its
    // pointer is cleared before the sequence goes.
    player.ClearSequence();
}

namespace
{
// A plain Lua C function gets nothing but the state, so the manager reaches SeenTime through this
// variable. Set it before the keyframe script can run.
csCutsceneManager* s_timeManager = nullptr;
int SeenTime(lua_State* state)
{
    return luaScript_PushNumber(state, double(s_timeManager->GetCurrentTime()));
}
}  // namespace

TEST_F(CutsceneManagerTest, CurrentTimeIsThePlayingPlayers)
{
    TestSequence story;
    story.Add(10.0f, -1.0f);
    TestSequence landmark;
    landmark.Script(0.1f, "seen = SeenTime()");
    landmark.Add(10.0f, -1.0f);
    m_manager->AddSequence(&story.data, "story");
    m_manager->AddSequence(&landmark.data, "landmark");
    StartScripts();
    s_timeManager = m_manager.get();
    // Registered only after StartScripts, because each compile replaces the Lua state and an
    // earlier registration would be lost with it.
    luaScriptEnvironment_RegisterFunction(luaScriptEnvironment::GetInstance()->GetEngine(), "", "SeenTime", SeenTime,
                                          luaScript_GlobalsIndex);
    ASSERT_TRUE(m_manager->TriggerSequence("story", 1, false, 0, nullptr, 0));
    m_manager->SetTime(5.0f);
    // A second player outside the manager, which is passed to its Update only for the hooks. While
    // it updates, GetCurrentTime has to give its 0.25; afterwards the manager's own 5.0 must be
    // back.
    csCutsceneExecutor other;
    other.SetSequence(&landmark.data);
    other.Update(0.25f, m_manager.get(), false);
    double seen = 0.0;
    ASSERT_TRUE(luaScriptEnvironment::GetInstance()->CallFunction("Seen", ">d", &seen));
    EXPECT_FLOAT_EQ(float(seen), 0.25f);
    EXPECT_FLOAT_EQ(m_manager->GetCurrentTime(), 5.0f);
    // TearDown destroys the manager, so the pointer is not left behind for later tests.
    s_timeManager = nullptr;
}

// ---------------------------------------------------------------------------
// The player as an effect-event handler, and the current manager

static_assert(std::is_base_of_v<slEffectEventHandler, csCutsceneExecutor>, "players are effect-event handlers");
// The test below deletes a player through a slEffectEventHandler pointer, which is undefined
// without a virtual destructor.
static_assert(std::has_virtual_destructor_v<csCutsceneExecutor>, "players are deleted through the handler");

// The effect callbacks keep the base behaviour: a player handed to an effect is left as it was.
TEST(csCutsceneExecutor, EffectCallbacksLeaveThePlayerAlone)
{
    TestSequence s;
    s.Add(1.0f, -1.0f);
    slEffectEventHandler* handler = new csCutsceneExecutor();
    csCutsceneExecutor* player = static_cast<csCutsceneExecutor*>(handler);
    player->SetSequence(&s.data);
    player->sequenceTime = 0.5f;
    // Null effects and events are enough here, since the callbacks are expected to do nothing with
    // them.
    handler->OnEffectStarted(nullptr);
    handler->OnEffectReserved(nullptr);
    handler->OnEffectEvent(nullptr, nullptr);
    handler->OnEffectFinished(nullptr);
    EXPECT_EQ(player->currentSequence, &s.data);
    EXPECT_EQ(player->sequenceTime, 0.5f);
    EXPECT_FALSE(player->IsDone(0));
    delete handler;
}

// The newest manager is current until it goes.
TEST_F(CutsceneManagerTest, NewestManagerIsCurrent)
{
    EXPECT_EQ(csCutsceneManager::GetCurrent(), m_manager.get());
    {
        RecordingManager other;
        EXPECT_EQ(csCutsceneManager::GetCurrent(), &other);
    }
    // The current manager does not fall back to the older one, although that is still alive.
    // Destroying the older one afterwards leaves the current manager null as well.
    EXPECT_EQ(csCutsceneManager::GetCurrent(), nullptr);
    m_manager.reset();
    EXPECT_EQ(csCutsceneManager::GetCurrent(), nullptr);
}
