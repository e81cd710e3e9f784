/*
 * Checks how the swarm pools hand out, take back and store instances, and how actors look up nodes
 * in their LOD data. Pool tests compare the instance pointers with the store beneath them,
 * including its alignment and its locked state. Fatal errors are tested in two ways: once as a
 * death, and once in a child process whose handler returns, which shows the value the caller then
 * gets. The node tests put the same LOD into ships, vehicles and planes to compare their name
 * searches, then pass broken tables straight to the functions that read them.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdlib>
#include <string>

#include "Debugging/CR_Debug.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorShip.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorVehicle.h"
#include "Graphics/Scene/Swarms/GFX_SwarmInstancePool.h"
#include "Graphics/Scene/Swarms/GFX_SwarmPlaneRegistry.h"
#include "TW_TestSupport.h"

using ::testing::HasSubstr;

namespace
{
// Returning, rather than ending the process, lets the code after the fatal error run on to its
// fallback value. The user pointer carries the caller's counter.
void gfxPoolTest_ReturningFatal(const char*, va_list, void* user)
{
    ++*static_cast<int*>(user);
}

// A child process with a fatal handler that returns: runs the body and exits 0 when it answers
// true.
template <class Body> void RunWithReturningFatal(Body body)
{
    // The body runs in a child process, so its changes to a pool do not reach the parent and its
    // result must travel as the exit code. That is why bodies return a bool instead of using
    // expectations.
    EXPECT_EXIT(
        {
            int fatals = 0;
            crDebug_SetFatalErrorHandler(gfxPoolTest_ReturningFatal, &fatals);
            const bool ok = body(fatals);
            crDebug_SetFatalErrorHandler(nullptr, nullptr);
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// The offset goes in the fourth row, where the bind matrix checks below read it.
maMatrix4x4 Translation(float x, float y, float z)
{
    maMatrix4x4 m = maMatrix4x4_Identity;
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
    return m;
}
}  // namespace

TEST(gfxSwarmInstancePool, IndicesGoOutInOrderAndFreedOnesComeBackFirst)
{
    gfxSwarmVehicleActor pool(3);
    EXPECT_EQ(pool.AllocateInstance(), 0);
    EXPECT_EQ(pool.AllocateInstance(), 1);
    EXPECT_EQ(pool.AllocateInstance(), 2);
    EXPECT_TRUE(pool.Free(1));
    // A second free is refused; accepting it could hand the same index out twice.
    EXPECT_FALSE(pool.Free(1));
    EXPECT_FALSE(pool.IsInUse(1));
    EXPECT_EQ(pool.AllocateInstance(), 1);
    EXPECT_EQ(pool.GetUsedCount(), 3u);
    // Out of range: no instance.
    EXPECT_EQ(pool.GetInstance(-1), nullptr);
    EXPECT_EQ(pool.GetInstance(3), nullptr);
    // Instances live in the store, in index order, each in its default state.
    ASSERT_EQ(pool.GetStore().GetCount(), 3u);
    // The typed pointer and the store's own object must be the same address, not a copy.
    EXPECT_EQ(static_cast<void*>(pool.GetInstance(2)), pool.GetStore().GetObject(2));
    EXPECT_EQ(pool.GetInstance(2)->matrix.m[3][3], 1.0f);
}

TEST(gfxSwarmInstancePool, InstancesSitAtTheirTypesAlignment)
{
    // The three floats take 12 bytes, but the alignment pads the type to 64, which is the stride
    // expected below.
    struct alignas(64) Wide
    {
        float values[3] = {1.0f, 2.0f, 3.0f};
    };
    gfxSwarmInstancePoolOf<Wide> wide("Wide", 5);
    gfxSwarmDebugBoxActor boxes(4);
    for (int32_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ(reinterpret_cast<uintptr_t>(wide.GetInstance(i)) % 64, 0u) << i;
        EXPECT_EQ(wide.GetInstance(i)->values[2], 3.0f);
    }
    EXPECT_EQ(wide.GetStore().GetStride(), 64u);
    // A debug box starts at the identity with no entity.
    EXPECT_EQ(boxes.GetInstance(3)->transform.m[0][0], 1.0f);
    EXPECT_EQ(boxes.GetInstance(3)->entity, -1);
    // Ships own vectors: built and destroyed with the pool (the sanitizers watch this).
    gfxSwarmActorShip ships(2);
    // A hundred effects force a heap allocation, so a pool that skipped the destructor would show
    // up as a leak.
    ships.GetInstance(1)->effects.assign(100, {"deadstatesmokemedium", 7, maVector3D(0.0f, 1.0f, 0.0f)});
    EXPECT_EQ(ships.GetInstance(0)->animationTime, -1.0f) << "no animation plays";
}

using gfxSwarmInstancePoolDeathTest = ::testing::Test;

TEST_F(gfxSwarmInstancePoolDeathTest, ExhaustionAndLockedAccessAreReported)
{
    gfxSwarmVehicleActor pool(1);
    pool.AllocateInstance();
    // The extra allocation happens in a child process, so this pool still holds just its one used
    // instance afterwards.
    EXPECT_DEATH(pool.AllocateInstance(), "Not enough instances \\(gfxSwarmVehicleInstance\\)!");
    RunWithReturningFatal([&](int& fatals) {
        twLogCapture log;
        // The allocation has to come first in the condition, because the fatal count is only read
        // once it has run.
        const bool exhausted = pool.AllocateInstance() == -1 && fatals == 1;
        pool.GetStore().Lock();
        // Access under a lock is logged but still answered: the pointer is the start of the
        // store's data, as for index 0 without a lock.
        void* locked = pool.GetInstance(0);
        pool.GetStore().Unlock();
        return exhausted && locked == pool.GetStore().GetData() &&
               log.Text().find("dfBuffer is locked, how???") != std::string::npos;
    });
}

TEST_F(gfxSwarmInstancePoolDeathTest, ActorTypesWithoutNodeQueriesSayNotYetImplemented)
{
    gfxSwarmDebugBoxActor boxes(1);
    EXPECT_DEATH(boxes.FindNode("Pilot", 0), "Not yet implemented");
    RunWithReturningFatal([&](int&) {
        twLogCapture log;
        const maMatrix4x4 m = boxes.GetNodeBindTransform(3, 0);
        const bool identity = m.m[0][0] == 1.0f && m.m[3][0] == 0.0f && m.m[1][1] == 1.0f;
        const bool noNodes = boxes.GetGroupNode(0, 0, 0) == gfxSwarmLOD_NoNode &&
                             boxes.GetGroupNodeChecked(0, 0, 0) == gfxSwarmLOD_NoNode &&
                             boxes.FindNode("Wing", 0) == gfxSwarmLOD_NoNode;
        // One message for each of the four queries. The chain above stops at the first wrong
        // answer, which would also leave the count short.
        return identity && noNodes && twCountOf(log.Text(), "Not yet implemented") == 4;
    });
}

TEST(gfxSwarmNodeQueries, NamesAreTriedBareThenWithLevelPrefixes)
{
    struct Case
    {
        const char* what;
        std::vector<std::string> names;
        const char* asked;
        uint16_t ship;  // also vehicles and flak guns
        uint16_t plane;
    };
    // A leading c moves in front of the level prefix. For cPilot the tries run cPilot, L0_cPilot,
    // cL0_Pilot, L1_cPilot, cL1_Pilot, which makes the last one the fifth. The order of tries
    // decides, not the order of the nodes, so L0_cPilot wins at index 1.
    const Case cases[] = {
        {"bare name first", {"L0_Pilot", "pilot"}, "Pilot", 1, 1},
        {"cPilot finds cL1_Pilot on the fifth try", {"Body", "cL1_Pilot"}, "cPilot", 1, 1},
        {"L0 before cL0", {"cL0_Pilot", "L0_cPilot"}, "cPilot", 1, 1},
        {"only planes reach L3", {"Body", "L3_Wing"}, "Wing", gfxSwarmLOD_NoNode, 1},
        {"only planes reach cL4", {"cL4_Gun"}, "cGun", gfxSwarmLOD_NoNode, 0},
        {"no c, no c prefixes", {"cL0_Pilot"}, "Pilot", gfxSwarmLOD_NoNode, gfxSwarmLOD_NoNode},
        {"case ignored", {"l1_wing"}, "WING", 0, 0},
        {"absent", {"Body"}, "Tail", gfxSwarmLOD_NoNode, gfxSwarmLOD_NoNode},
    };
    for (const Case& c : cases)
    {
        gfxSwarmActorShip ship(1);
        gfxSwarmVehicleActor vehicle(1);
        gfxSwarmPlanePool plane(1);
        gfxSwarmLOD lod;
        lod.nodeNames = c.names;
        // Each actor gets a single level, which makes level 1 the first one out of range.
        ship.lods = {lod};
        vehicle.lods = {lod};
        plane.lods = {lod};
        EXPECT_EQ(ship.FindNode(c.asked, 0), c.ship) << c.what;
        EXPECT_EQ(vehicle.FindNode(c.asked, 0), c.ship) << c.what;
        EXPECT_EQ(plane.FindNode(c.asked, 0), c.plane) << c.what;
        // A level the actor does not have.
        EXPECT_EQ(plane.FindNode(c.asked, 1), gfxSwarmLOD_NoNode) << c.what;
    }
}

TEST(gfxSwarmNodeQueries, PlanesComposeBindMatricesAndReadGroupTables)
{
    gfxSwarmPlanePool plane(1);
    gfxSwarmLOD lod;
    lod.nodeNames = {"Root", "Wing", "Aileron"};
    lod.parents = {gfxSwarmLOD_NoNode, 0, 1};
    lod.bindMatrices = {Translation(1, 0, 0), Translation(0, 2, 0), Translation(0, 0, 3)};
    // Two groups at byte offsets 4 and 10: {2: 7, 8} and {1: 9}.
    lod.groupTable = {4, 10, 2, 7, 8, 1, 9};
    lod.checkedGroupTable = lod.groupTable;
    // Only group 0 is within the checked count, so the checked query refuses group 1 although the
    // table holds it.
    lod.checkedGroupCount = 1;
    plane.lods = {lod};
    // The result includes the parents' matrices: (0, 0, 3) for the aileron, (0, 2, 0) for the wing
    // and (1, 0, 0) for the root add up to (1, 2, 3).
    const maMatrix4x4 aileron = plane.GetNodeBindTransform(2, 0);
    EXPECT_EQ(aileron.m[3][0], 1.0f);
    EXPECT_EQ(aileron.m[3][1], 2.0f);
    EXPECT_EQ(aileron.m[3][2], 3.0f);
    // Node 7 does not exist, and the answer carries no translation.
    EXPECT_EQ(plane.GetNodeBindTransform(7, 0).m[3][0], 0.0f);

    struct Case
    {
        uint32_t group, position;
        uint16_t plain, checked;
    };
    // Position 2 is one past the two nodes of group 0, and group 5 has no offset of its own in the
    // table.
    for (const Case& c : {Case{0, 0, 7, 7}, Case{0, 1, 8, 8}, Case{0, 2, gfxSwarmLOD_NoNode, gfxSwarmLOD_NoNode},
                          Case{1, 0, 9, gfxSwarmLOD_NoNode}, Case{1, 1, gfxSwarmLOD_NoNode, gfxSwarmLOD_NoNode},
                          Case{5, 0, gfxSwarmLOD_NoNode, gfxSwarmLOD_NoNode}})
    {
        EXPECT_EQ(plane.GetGroupNode(c.group, c.position, 0), c.plain) << c.group << "," << c.position;
        EXPECT_EQ(plane.GetGroupNodeChecked(c.group, c.position, 0), c.checked) << c.group << "," << c.position;
    }
}

TEST(gfxSwarmNodeQueries, MalformedTablesGiveNoNode)
{
    gfxSwarmLOD lod;
    // A cycle in the parents stops after the node count; odd and overrunning offsets give no node.
    lod.parents = {1, 0};
    lod.bindMatrices = {Translation(1, 0, 0), Translation(1, 0, 0)};
    // Node 0 adds its own offset of 1, then two parent steps, one per node, add 1 each before the
    // walk gives up at 3.
    EXPECT_EQ(gfxSwarmLOD_GetNodeBindTransform(lod, 0).m[3][0], 3.0f);
    const std::vector<uint16_t> odd = {3, 1, 5};
    // Byte offset 40 would be entry 20 of a table that has one.
    const std::vector<uint16_t> past = {40};
    // Offset 2 leads to a count of 9 with only one node behind it. Position 0 still gives node 4,
    // but position 1 lies past the end of the table even though the count allows it.
    const std::vector<uint16_t> longCount = {2, 9, 4};
    EXPECT_EQ(gfxSwarmLOD_GetGroupNode(odd, -1, 0, 0), gfxSwarmLOD_NoNode);
    EXPECT_EQ(gfxSwarmLOD_GetGroupNode(past, -1, 0, 0), gfxSwarmLOD_NoNode);
    EXPECT_EQ(gfxSwarmLOD_GetGroupNode(longCount, -1, 0, 1), gfxSwarmLOD_NoNode);
    EXPECT_EQ(gfxSwarmLOD_GetGroupNode(longCount, -1, 0, 0), 4);
    EXPECT_EQ(gfxSwarmLOD_FindNode(lod, nullptr, 5), gfxSwarmLOD_NoNode);
}
