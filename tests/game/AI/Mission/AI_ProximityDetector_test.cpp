// Proximity detectors: the three shapes, the crossings between outside, the outer ring and the
// inner zone with their bridges in order, switching off, removing entities, entities that do
// not exist, the unknown shape and the detector's checkpoint fields.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AI/Mission/AI_PlacementRecords.h"
#include "AI/Mission/AI_ProximityDetector.h"
#include "AI_EntityManagerTestSupport.h"
#include "AI_ScriptedObjectTestSupport.h"

namespace
{
// Each bridge has a fixed Lua function name and records the id it is given. That id is the
// entity's placement id, so entity 0 shows up as 500 in the expected calls.
const char* const kEnterOuter = "function On_EnterOuter_Bridge(id) Record('enter outer ' .. id) end";
const char* const kExitOuter = "function On_ExitOuter_Bridge(id) Record('exit outer ' .. id) end";
const char* const kEnterInner = "function On_EnterInner_Bridge(id) Record('enter inner ' .. id) end";
const char* const kExitInner = "function On_ExitInner_Bridge(id) Record('exit inner ' .. id) end";

using Calls = std::vector<std::string>;

// The entities are a comma-separated list of entity indices, not placement ids. With scripts set
// to false the four bridge texts stay empty and the detector gets no scripts for them.
aiProximityDetectorPlacement Placement(int32_t shape, const char* entities, float inner, float outer,
                                       bool scripts = true)
{
    aiProximityDetectorPlacement placement;
    placement.m_placementID = 380;
    placement.m_status = aiPlacementStatus_Active;
    // This must stay equal to kCentre in the fixture, because Place moves entities relative to
    // kCentre and the expected distances are measured from here.
    placement.position = maVector3D(100.0f, 50.0f, 200.0f);
    placement.DetectorShape = shape;
    placement.Entities = crString(entities);
    placement.InnerDistance = inner;
    placement.OuterDistance = outer;
    if (scripts)
    {
        placement.On_EnterOuter = crString(kEnterOuter);
        placement.On_ExitOuter = crString(kExitOuter);
        placement.On_EnterInner = crString(kEnterInner);
        placement.On_ExitInner = crString(kExitInner);
    }
    return placement;
}
} // namespace

// Three entities with placement ids 500, 501 and 502, all at the detector's centre at first.
class aiProximityDetectorTest : public EntityManagerTest
{
protected:
    void SetUp() override
    {
        EntityManagerTest::SetUp();
        m_lua = std::make_unique<twObjectScripts>();
        // The placement ids are set before Build, so that the entities it makes can report them to
        // the bridges.
        for (int32_t i = 0; i < 3; ++i)
            Add({aiEntityType_Building, 100.0f, true, kCentre})->m_placementID = 500 + i;
        Build();
    }
    void TearDown() override
    {
        // The scripts go before the base fixture takes down the entities, in the reverse order of
        // SetUp.
        m_lua.reset();
        EntityManagerTest::TearDown();
    }

    aiProximityDetector Make(const aiProximityDetectorPlacement& placement)
    {
        aiProximityDetector detector;
        detector.InitFromPlacement(placement, m_lua->Scripts());
        // Bind has to follow InitFromPlacement, since that call is what adds the detector's
        // scripts.
        m_lua->Bind();
        return detector;
    }
    // Moves the entity to the centre plus the offset.
    void Place(int32_t entity, float dx, float dy, float dz)
    {
        m_entities[size_t(entity)]->SetPosition(maVector3D(kCentre.x + dx, kCentre.y + dy, kCentre.z + dz), true);
    }
    Calls Update(aiProximityDetector& detector)
    {
        detector.Update(m_lua->Scripts());
        // Take also empties the record, so each result holds only the calls made since the last
        // Take.
        return m_lua->Take();
    }

    const maVector3D kCentre = maVector3D(100.0f, 50.0f, 200.0f);
    std::unique_ptr<twObjectScripts> m_lua;
};

TEST_F(aiProximityDetectorTest, InitialisationWatchesTheListInOrderAndNamesTheScripts)
{
    // The empty item between the two commas is skipped and takes up no slot, which leaves two
    // watched entities.
    const aiProximityDetector detector = Make(Placement(aiDetectorShape_Sphere, "2,,0", 10.0f, 20.0f));
    EXPECT_EQ(detector.state, 1);
    EXPECT_EQ(detector.placementId, 380);
    ASSERT_EQ(detector.GetCount(), 2u);
    // GetWatched takes a slot and returns an entity index, while IsInOuter and IsInInner take the
    // entity index. Here slot 0 holds entity 2.
    EXPECT_EQ(detector.GetWatched(0), 2);
    EXPECT_EQ(detector.GetWatched(1), 0);
    EXPECT_FALSE(detector.IsInOuter(2));
    EXPECT_FALSE(detector.IsInInner(2));
    EXPECT_EQ(detector.GetPosition().z, 200.0f);
    EXPECT_EQ(detector.GetOrientation().w, 1.0f);
    EXPECT_EQ(detector.GetVelocity().x, 0.0f);
    // The names carry the placement id and must be in the order of the Script_ values, as the loop
    // uses one index for both arrays.
    const char* const names[] = {"ProximityDetector(380)OnEnterOuter", "ProximityDetector(380)OnExitOuter",
                                 "ProximityDetector(380)OnEnterInner", "ProximityDetector(380)OnExitInner"};
    for (int32_t which = 0; which < aiProximityDetector::Script_Count; ++which)
        EXPECT_STREQ(m_lua->Scripts().GetScript(detector.bridgeScripts[which])->name, names[which]);
    // A record not built from a placement has the unknown shape.
    EXPECT_EQ(aiProximityDetector().shape, aiDetectorShape_Unknown);
}

TEST_F(aiProximityDetectorTest, ShapesAndTheirBounds)
{
    struct Case
    {
        const char* what;
        int32_t shape;
        maVector3D offset;
        bool inside;
    };
    // The sphere and the cylinder leave out their boundary, while the cube includes it. The
    // diagonal (6, 6, 6) is about 10.39 from the centre, so it is outside the sphere although each
    // component is below 10. The cylinder ignores height: (3, 5000, 4) counts as distance 5, and
    // (6, 0, 8) as exactly 10.
    const Case cases[] = {
        {"sphere inside", aiDetectorShape_Sphere, maVector3D(3.0f, 0.0f, 0.0f), true},
        {"sphere exactly at the radius", aiDetectorShape_Sphere, maVector3D(0.0f, 0.0f, 10.0f), false},
        {"sphere diagonal", aiDetectorShape_Sphere, maVector3D(6.0f, 6.0f, 6.0f), false},
        {"cylinder far above", aiDetectorShape_Cylinder, maVector3D(3.0f, 5000.0f, 4.0f), true},
        {"cylinder at the radius", aiDetectorShape_Cylinder, maVector3D(6.0f, 0.0f, 8.0f), false},
        {"cube on a face", aiDetectorShape_Cube, maVector3D(10.0f, 0.0f, 0.0f), true},
        {"cube on a corner", aiDetectorShape_Cube, maVector3D(-10.0f, 10.0f, -10.0f), true},
        {"cube just past a face", aiDetectorShape_Cube, maVector3D(0.0f, 10.01f, 0.0f), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const aiProximityDetector detector = Make(Placement(c.shape, "0", 5.0f, 10.0f));
        Place(0, c.offset.x, c.offset.y, c.offset.z);
        // The distance is an argument, so the inner and outer distances of the placement play no
        // part. The entity is moved after the detector is built, which shows that its position is
        // read at the time of the test.
        EXPECT_EQ(detector.IsInside(0, 10.0f), c.inside);
    }
}

TEST_F(aiProximityDetectorTest, CrossingsCallTheBridgesInOrder)
{
    // Sphere, inner 10, outer 20: the entity moves along x (0 inner, 15 ring, 30 outside).
    struct Step
    {
        float x;
        Calls calls;
        bool inner;
        bool outer;
    };
    // An entity is marked in the inner zone or in the ring, never in both. Reaching the centre
    // from outside therefore enters and leaves the ring within one update before entering the
    // inner zone. Each step starts from the marks left by the step before, so steps cannot be
    // reordered or removed on their own.
    const Step steps[] = {
        {30.0f, {}, false, false},
        {0.0f, {"enter outer 500", "exit outer 500", "enter inner 500"}, true, false},
        {0.0f, {}, true, false},
        // Inner to the ring: exit inner now, enter outer at the next update.
        {15.0f, {"exit inner 500"}, false, false},
        {15.0f, {"enter outer 500"}, false, true},
        {15.0f, {}, false, true},
        {0.0f, {"exit outer 500", "enter inner 500"}, true, false},
        // Inner straight to outside: both exits (the second clears nothing).
        {30.0f, {"exit inner 500", "exit outer 500"}, false, false},
        {15.0f, {"enter outer 500"}, false, true},
        {30.0f, {"exit outer 500"}, false, false},
    };
    // One detector is used for all the steps, since the marks it keeps are what is being tested.
    aiProximityDetector detector = Make(Placement(aiDetectorShape_Sphere, "0", 10.0f, 20.0f));
    for (size_t i = 0; i < std::size(steps); ++i)
    {
        SCOPED_TRACE(i);
        Place(0, steps[i].x, 0.0f, 0.0f);
        EXPECT_EQ(Update(detector), steps[i].calls);
        EXPECT_EQ(detector.IsInInner(0), steps[i].inner);
        EXPECT_EQ(detector.IsInOuter(0), steps[i].outer);
    }
}

TEST_F(aiProximityDetectorTest, EntitiesAreTestedInListOrder)
{
    aiProximityDetector detector = Make(Placement(aiDetectorShape_Cylinder, "2,0,1", 10.0f, 20.0f));
    Place(0, 15.0f, 0.0f, 0.0f);
    Place(1, 30.0f, 0.0f, 0.0f);
    Place(2, 0.0f, 900.0f, 0.0f);
    // Calls are grouped by entity, not by kind of crossing: entity 2 finishes its three calls
    // before entity 0 is tested. Entity 1 is 30 away, beyond the outer distance, and adds nothing;
    // the height of 900 does not matter in a cylinder.
    EXPECT_EQ(Update(detector), (Calls{"enter outer 502", "exit outer 502", "enter inner 502", "enter outer 500"}));
}

TEST_F(aiProximityDetectorTest, MissingScriptsStillMoveTheEntitiesBetweenRings)
{
    aiProximityDetectorPlacement placement = Placement(aiDetectorShape_Sphere, "0", 10.0f, 20.0f, false);
    placement.On_ExitInner = crString(kExitInner);
    aiProximityDetector detector = Make(placement);
    // A bridge without a script has index -1, and the detector must skip the call but still update
    // its marks.
    EXPECT_EQ(detector.bridgeScripts[aiProximityDetector::Script_EnterOuter], -1);
    EXPECT_TRUE(Update(detector).empty());
    EXPECT_TRUE(detector.IsInInner(0));
    Place(0, 15.0f, 0.0f, 0.0f);
    EXPECT_EQ(Update(detector), Calls{"exit inner 500"});
    // The result is empty, yet the entity does enter the ring in this update. Only the check below
    // can show it, because the script for entering is missing.
    EXPECT_TRUE(Update(detector).empty());
    EXPECT_TRUE(detector.IsInOuter(0));
}

TEST_F(aiProximityDetectorTest, SwitchingOffForgetsWhereTheEntitiesWere)
{
    aiProximityDetector detector = Make(Placement(aiDetectorShape_Sphere, "0,1", 10.0f, 20.0f));
    Place(0, 15.0f, 0.0f, 0.0f);
    Place(1, 0.0f, 0.0f, 0.0f);
    // The result is dropped on purpose: it empties the record, so the Take further down sees only
    // what SetActive might have called.
    Update(detector);
    // Before this, entity 0 is in the ring and entity 1 in the inner zone. Both marks are cleared
    // without running any exit bridge.
    detector.SetActive(0);
    EXPECT_FALSE(detector.GetActive());
    EXPECT_FALSE(detector.IsInOuter(0));
    EXPECT_FALSE(detector.IsInInner(1));
    EXPECT_TRUE(m_lua->Take().empty());
    // An inactive detector does nothing; on again, the entities inside enter again.
    EXPECT_TRUE(Update(detector).empty());
    detector.SetActive(1);
    EXPECT_EQ(Update(detector),
              (Calls{"enter outer 500", "enter outer 501", "exit outer 501", "enter inner 501"}));
}

TEST_F(aiProximityDetectorTest, RemovedAndMissingEntitiesAreNeverInside)
{
    // Entity 7 does not exist and -1 is no entity: both stay outside without a call.
    aiProximityDetector detector = Make(Placement(aiDetectorShape_Sphere, "0,7,1", 10.0f, 20.0f));
    // Even a distance of 1000 does not make a missing entity count as inside.
    EXPECT_FALSE(detector.IsInside(7, 1000.0f));
    Update(detector);
    EXPECT_TRUE(detector.IsInInner(1));
    EXPECT_TRUE(detector.RemoveEntity(1));
    EXPECT_FALSE(detector.IsInInner(1));
    // The slot is emptied but not closed up. Entity 1 was third in the list, so slot 2 now holds
    // -1 and the other slots keep their numbers.
    EXPECT_EQ(detector.GetWatched(2), -1);
    // Removing returns false for an entity that was never in the list, and for one that has
    // already been removed.
    EXPECT_FALSE(detector.RemoveEntity(2));
    EXPECT_FALSE(detector.RemoveEntity(1));
    Place(1, 30.0f, 0.0f, 0.0f);
    Place(0, 30.0f, 0.0f, 0.0f);
    // Only entity 0 is reported. Removing entity 1 from the inner zone ran no exit bridge, or its
    // call would be in this record too.
    EXPECT_EQ(Update(detector), (Calls{"exit inner 500", "exit outer 500"}));

    // An empty list never calls anything.
    aiProximityDetector empty = Make(Placement(aiDetectorShape_Sphere, "", 10.0f, 20.0f));
    EXPECT_EQ(empty.GetCount(), 0u);
    EXPECT_TRUE(Update(empty).empty());
}

TEST_F(aiProximityDetectorTest, AnInnerZoneWiderThanTheOuterIsTestedAsGiven)
{
    // The two tests are independent: inside the inner zone alone still runs the three calls.
    aiProximityDetector detector = Make(Placement(aiDetectorShape_Sphere, "0", 20.0f, 10.0f));
    Place(0, 15.0f, 0.0f, 0.0f);
    EXPECT_EQ(Update(detector), (Calls{"enter outer 500", "exit outer 500", "enter inner 500"}));
    // Inside the inner, outside the outer: the entity leaves both.
    EXPECT_EQ(Update(detector), (Calls{"exit inner 500", "exit outer 500"}));
}

TEST_F(aiProximityDetectorTest, CheckpointFieldsAreTheStateAndBothRingsPerSlot)
{
    aiProximityDetector detector = Make(Placement(aiDetectorShape_Sphere, "0,1,2", 10.0f, 20.0f));
    Place(0, 15.0f, 0.0f, 0.0f);
    Place(2, 30.0f, 0.0f, 0.0f);
    Update(detector);
    // Entity 2 is removed before saving to show that the list of watched entities is not part of
    // the checkpoint.
    detector.RemoveEntity(2);
    std::vector<uint8_t> bytes;
    aiCheckpointWriter out(bytes);
    detector.SaveCheckpoint(out);
    ASSERT_EQ(bytes.size(), detector.GetCheckpointSize());
    // There is one word for the state, then two words for each slot, inner before outer. With
    // three slots that makes 28 bytes, and the outer word of slot 2 starts at 4 + 2 * 8 + 4 = 24.
    ASSERT_EQ(bytes.size(), 4u + 3u * 8u);

    aiProximityDetector restored = Make(Placement(aiDetectorShape_Sphere, "0,1,2", 10.0f, 20.0f));
    // The detector is switched off first, so GetActive below can be true only if loading restored
    // the state.
    restored.SetActive(0);
    // The check returns null when the fields are accepted and a non-null result when they are
    // refused. It comes before the load.
    EXPECT_EQ(restored.CheckCheckpoint(aiCheckpointReader(bytes.data(), uint32_t(bytes.size()))), nullptr);
    restored.LoadCheckpoint(aiCheckpointReader(bytes.data(), uint32_t(bytes.size())));
    EXPECT_TRUE(restored.GetActive());
    EXPECT_TRUE(restored.IsInOuter(0));
    EXPECT_TRUE(restored.IsInInner(1));
    // The removed entity is watched again; nothing fires for the others.
    EXPECT_EQ(restored.GetWatched(2), 2);
    Place(2, 0.0f, 0.0f, 0.0f);
    // Entities 0 and 1 have not moved and their marks were restored, so they make no calls.
    // Without the restored marks they would enter again here.
    EXPECT_EQ(Update(restored), (Calls{"enter outer 502", "exit outer 502", "enter inner 502"}));

    // A ring naming an entity the detector does not watch, a bad state or cut fields are refused.
    struct Bad
    {
        const char* what;
        size_t offset;
        uint8_t value;
    };
    // The detector watches entities 0 to 2, so 9 can name none of them. The offsets follow the
    // layout above: 0 is the state, 4 the inner word of slot 0 and 24 the outer word of slot 2.
    for (const Bad& bad : {Bad{"state", 0, 3}, Bad{"inner of slot 0", 4, 9}, Bad{"outer of slot 2", 24, 9}})
    {
        std::vector<uint8_t> copy = bytes;
        copy[bad.offset] = bad.value;
        // The low byte comes first, so clearing the other three makes the whole word equal to
        // bad.value, whatever was stored there before.
        copy[bad.offset + 1] = copy[bad.offset + 2] = copy[bad.offset + 3] = 0;
        EXPECT_NE(restored.CheckCheckpoint(aiCheckpointReader(copy.data(), uint32_t(copy.size()))), nullptr)
            << bad.what;
    }
    // The full size is 28 bytes, so a length of 20 cuts off the words of the last slot.
    EXPECT_NE(restored.CheckCheckpoint(aiCheckpointReader(bytes.data(), 20)), nullptr);
}

// The unknown shape is fatal at the first test; when the program goes on the entity is outside.
TEST_F(aiProximityDetectorTest, AnUnknownShapeIsFatalWhenFirstTested)
{
    // In this style the child process runs the test again from the start, fixture included, and
    // does not continue from a copy of the running one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The handler prints the message and returns, so the code after the fatal error can be tested
    // too. "built" must come before the message, which shows that making the detector does not
    // fail and only the first Update does. The child exits with 3 when no bridge ran and the
    // entity is not in the ring, and with 4 otherwise, so the exit code carries the result back to
    // the parent.
    EXPECT_EXIT(
        {
            crDebug_SetFatalErrorHandler(&twPrintFatalAndGoOn, nullptr);
            aiProximityDetector detector = Make(Placement(aiDetectorShape_Unknown, "0", 10.0f, 20.0f));
            std::fputs("built\n", stderr);
            detector.Update(m_lua->Scripts());
            std::_Exit(m_lua->Take().empty() && !detector.IsInOuter(0) ? 3 : 4);
        },
        ::testing::ExitedWithCode(3), "built\nWhat the hell, prox detecter 380 bad type\\?");
}
