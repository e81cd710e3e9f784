/*
 * Checks projectiles in motion: how far a step carries them, which target they strike, when they
 * end and what they leave behind for messages and drawing. Some tests run whole frames with Frame,
 * others call the move, entity-test and blast jobs directly on the pool's arrays to look at the
 * results between stages. Ended projectiles queue events that reach the recorded list once
 * DispatchEvents runs, so checks of that list follow a dispatch. Slots belong to the pool, which
 * lets a test read a projectile's fields after it has ended.
 */
#include "WS_ProjectileTestSupport.h"

#include <cmath>

#include "AI/World/AI_EntityMessages.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmWeapons.h"
#include "SL_Effects.h"
#include "TW_TestSupport.h"

namespace
{
// Entities: 0 an Axis fighter (the shooter), 1 and 2 Allied fighters.
class wsFlightTest : public wsProjectileTest
{
protected:
    void SetUp() override
    {
        wsProjectileTest::SetUp();
        shooter = AddRecorder(aiEntityType_ComplexAIAircraft, aiTeam_Axis);
        near = AddRecorder(aiEntityType_ComplexAIAircraft, aiTeam_Allies);
        far = AddRecorder(aiEntityType_ComplexAIAircraft, aiTeam_Allies);
        Build();
    }
    wsRecordingEntity* shooter = nullptr;
    wsRecordingEntity* near = nullptr;
    wsRecordingEntity* far = nullptr;
};
} // namespace

// The shell starts at x 10 with 80 left to its fuse, so it must stop at exactly 90 for every time
// step. At speed 400 a step of 0.016 would cover 6.4 and a step of 3 would cover 1200, so the move
// goes to the fuse point whatever the speed allows. The fighter at x 50 lies in between and must
// not be struck.
TEST_F(wsFlightTest, FusedShellReachesItsFuseInOneStepAndIsNeverEntityTested)
{
    wsWeaponSpec spec = wsTest_Spec(wsWeaponType_Flak);
    // A fighter right on the shell's path.
    SetTargets({Item(1, aiEntityType_ComplexAIAircraft, aiTeam_Allies, maVector3D(50.0f, 100.0f, 0.0f), 5.0f)},
               maVector3D(5.0f, 5.0f, 5.0f));
    for (float dt : {0.016f, 0.1f, 1.0f, 3.0f})
    {
        wsEndedEvents::Get().clear();
        wsProjectile* p = Launch(0, spec, maVector3D(10.0f, 100.0f, 0.0f), maVector3D(400.0f, 0.0f, 0.0f),
                                 wsProjectileFlag_Fused);
        ASSERT_NE(p, nullptr);
        p->fuseDistance = 80.0f;
        const int32_t slot = p->slotIndex;
        // The move job runs alone here, so the burst position can be read before the rest of the
        // frame ends the shell.
        wsProjectileJobs_Move(pool->GetProjectile(0), wsProjectilePool_SlotCount, dt, true);
        EXPECT_EQ(p->position.x, 90.0f) << dt;
        EXPECT_EQ(p->distanceTravelled, 80.0f) << dt;
        // A frame of zero length resolves the burst without adding any travel.
        Frame(0.0f);
        EXPECT_EQ(pool->GetEntityHits()[slot].entity, wsProjectile_NoEntity) << dt;
        EXPECT_FALSE(pool->IsActive(slot)) << dt;
        ASSERT_EQ(wsEndedEvents::Get().size(), 0u) << "events wait for dispatch";
        events->DispatchEvents();
        ASSERT_EQ(wsEndedEvents::Get().size(), 1u) << dt;
        EXPECT_EQ(wsEndedEvents::Get()[0].projectileIndex, slot);
    }
    EXPECT_TRUE(near->taken.empty());
}

// With no direction to travel in, the fuse distance of 80 cannot be covered. The shell ends in its
// first frame at its starting point, and the event carries that position.
TEST_F(wsFlightTest, FusedShellAtZeroSpeedBurstsInPlace)
{
    wsWeaponSpec spec = wsTest_Spec(wsWeaponType_Flak);
    wsProjectile* p = Launch(0, spec, maVector3D(10.0f, 100.0f, 0.0f), maVector3D(0.0f, 0.0f, 0.0f),
                             wsProjectileFlag_Fused);
    ASSERT_NE(p, nullptr);
    p->fuseDistance = 80.0f;
    Frame(0.1f);
    EXPECT_FALSE(pool->IsActive(p->slotIndex));
    events->DispatchEvents();
    ASSERT_EQ(wsEndedEvents::Get().size(), 1u);
    EXPECT_EQ(wsEndedEvents::Get()[0].position[0], 10.0f);
    EXPECT_EQ(wsEndedEvents::Get()[0].position[1], 100.0f);
}

TEST_F(wsFlightTest, TheNearerBoxHitWins)
{
    // The farther fighter comes first in the item list; the nearer one is struck.
    SetTargets({Item(2, aiEntityType_ComplexAIAircraft, aiTeam_Allies, maVector3D(70.0f, 10.0f, 0.0f), 5.0f),
                Item(1, aiEntityType_ComplexAIAircraft, aiTeam_Allies, maVector3D(30.0f, 10.0f, 0.0f), 5.0f)},
               maVector3D(2.0f, 2.0f, 2.0f));
    // The step covers 1000 x 0.1 = 100 along x. The nearer box is centred at 30 with a half size
    // of 2, so its front face is met at 28, which is the fraction 0.28 of the step. Taking the
    // first hit in list order would have struck fighter 2 at 68.
    wsWeaponSpec spec = wsTest_Spec(wsWeaponType_MachineGun, 10.0f);
    wsProjectile* p = Launch(0, spec, maVector3D(0.0f, 10.0f, 0.0f), maVector3D(1000.0f, 0.0f, 0.0f));
    ASSERT_NE(p, nullptr);
    const int32_t slot = p->slotIndex;
    Frame(0.1f);
    EXPECT_EQ(pool->GetEntityHits()[slot].entity, 1);
    EXPECT_EQ(pool->GetEntityHits()[slot].hitBoxValue, 7);
    EXPECT_NEAR(pool->GetEntityHits()[slot].fraction, 0.28f, 1e-5f);
    ASSERT_EQ(near->taken.size(), 1u);
    EXPECT_TRUE(far->taken.empty());
    EXPECT_EQ(near->taken[0].m_source, 0);
    EXPECT_EQ(near->taken[0].m_weaponType, wsWeaponType_MachineGun);
    EXPECT_FALSE(pool->IsActive(slot));
    // The event reports the place of impact at x 28, not the end of the step at 100.
    events->DispatchEvents();
    ASSERT_EQ(wsEndedEvents::Get().size(), 1u);
    EXPECT_EQ(wsEndedEvents::Get()[0].reason, wsProjectileDeath_HitEntity);
    EXPECT_NEAR(wsEndedEvents::Get()[0].position[0], 28.0f, 1e-3f);
}

// One step of a second takes the bullet from x 0 to 100, through a box whose front face is at 78.
// With a damage range of 50 that face is out of reach, so the bullet passes through; a visual
// range of 60 is also exceeded by the 100 travelled, which ends the flight.
TEST_F(wsFlightTest, RangesEndFlightAndHits)
{
    SetTargets({Item(1, aiEntityType_ComplexAIAircraft, aiTeam_Allies, maVector3D(80.0f, 10.0f, 0.0f), 5.0f)},
               maVector3D(2.0f, 2.0f, 2.0f));
    struct Case
    {
        const char* what;
        float damageRange;
        float visualRange;
        bool alive;
        uint8_t reason; // of event 7 when not alive
        bool hit;
    } cases[] = {
        {"within both: the hit lands", 1000.0f, 2000.0f, false, wsProjectileDeath_HitEntity, true},
        {"past DamageRange: flies through", 50.0f, 2000.0f, true, 0, false},
        {"past VisualRange: OutOfRange", 50.0f, 60.0f, false, wsProjectileDeath_OutOfRange, false},
    };
    for (const Case& c : cases)
    {
        near->taken.clear();
        wsEndedEvents::Get().clear();
        wsWeaponSpec spec = wsTest_Spec(wsWeaponType_MachineGun, 10.0f, c.damageRange, c.visualRange);
        wsProjectile* p = Launch(0, spec, maVector3D(0.0f, 10.0f, 0.0f), maVector3D(100.0f, 0.0f, 0.0f));
        ASSERT_NE(p, nullptr);
        Frame(1.0f);
        EXPECT_EQ(pool->IsActive(p->slotIndex), c.alive) << c.what;
        EXPECT_EQ(near->taken.size(), c.hit ? 1u : 0u) << c.what;
        events->DispatchEvents();
        if (c.alive)
        {
            EXPECT_TRUE(wsEndedEvents::Get().empty()) << c.what;
            // The surviving bullet is removed so that it does not fly on into the next case.
            pool->ReleaseAll();
        }
        else
        {
            ASSERT_EQ(wsEndedEvents::Get().size(), 1u) << c.what;
            EXPECT_EQ(wsEndedEvents::Get()[0].reason, c.reason) << c.what;
            EXPECT_EQ(wsEndedEvents::Get()[0].weaponKind, wsWeaponType_MachineGun) << c.what;
        }
    }
}

// A previous position at the origin marks a projectile that has not moved yet. Its first step
// leaves the position alone and copies it into the previous position, so no false travel from the
// origin is counted, yet that step's gravity is still stored.
TEST_F(wsFlightTest, FirstStepFromTheOriginAndGravity)
{
    wsWeaponSpec spec = wsTest_Spec(wsWeaponType_Bomb);
    spec.Gravity = 10.0f;
    wsProjectile* p = Launch(0, spec, maVector3D(5.0f, 100.0f, 0.0f), maVector3D(0.0f, 0.0f, 0.0f));
    ASSERT_NE(p, nullptr);
    // Overwrites what the launch set, to bring about the first-step case.
    p->previousPosition = maVector3D(0.0f, 0.0f, 0.0f);
    wsProjectileJobs_Move(pool->GetProjectile(0), wsProjectilePool_SlotCount, 1.0f, true);
    EXPECT_EQ(p->position.y, 100.0f);
    EXPECT_EQ(p->previousPosition.y, 100.0f);
    EXPECT_EQ(p->distanceTravelled, 0.0f);
    // The second step adds another 10 to the stored 10, turns the sum into velocity and clears it.
    // The new velocity is then used for the move: 100 - 20 x 1 = 80.
    wsProjectileJobs_Move(pool->GetProjectile(0), wsProjectilePool_SlotCount, 1.0f, true);
    // The accumulator from both steps: v = -20, y = 80.
    EXPECT_EQ(p->velocity.y, -20.0f);
    EXPECT_EQ(p->position.y, 80.0f);
    EXPECT_EQ(p->acceleration.y, 0.0f);
}

TEST_F(wsFlightTest, CountedCaps)
{
    // Seven fighters on the path: five candidates kept, two counted. Twenty-seven near the player's
    // bullet: 25 kept. Fifty-two within a blast's reach: 50 kept.
    std::vector<wsProjectileTargetItem> items;
    // The grid has seven columns, x 200 to 260, and rows at z 0 to 7, the last row holding three
    // items. Since z stays below the radius of 8, the bullet's line at z 0 touches the bounding
    // sphere of every item.
    for (int32_t i = 0; i < 52; ++i)
        items.push_back(Item(uint16_t(100 + i), aiEntityType_Building, aiTeam_Allies,
                             maVector3D(200.0f + float(i % 7) * 10.0f, 10.0f, float(i / 7)), 8.0f));
    SetTargets(items, maVector3D(0.5f, 0.5f, 0.5f));
    wsWeaponSpec gun = wsTest_Spec(wsWeaponType_MachineGun);
    wsWeaponSpec bomb = wsTest_Spec(wsWeaponType_Bomb, 0.0f, 5000.0f, 5000.0f);
    bomb.ExplosionDamageRadius = 10.0f;
    // An AI shooter fills slots from 0, so the bullet takes slot 0 and the bomb slot 1. The calls
    // below count on that: the entity test covers one slot, the blast search two, and the bomb's
    // list is number 1.
    ASSERT_NE(Launch(0, gun, maVector3D(190.0f, 10.0f, 0.0f), maVector3D(100.0f, 0.0f, 0.0f),
                     wsProjectileFlag_NearMissWarning),
              nullptr);
    ASSERT_NE(Launch(0, bomb, maVector3D(230.0f, 10.0f, 3.0f), maVector3D(0.0f, 0.0f, 0.0f)), nullptr);
    uint32_t past[3] = {};
    wsProjectileJobs_Move(pool->GetProjectile(0), wsProjectilePool_SlotCount, 1.0f, true);
    wsProjectileJobs_TestEntities(pool->GetTargets(), pool->GetProjectile(0), 1, pool->GetEntityHits(),
                                  pool->GetNearEntities(0), &past[0], &past[1]);
    wsProjectileJobs_FindBlastCandidates(pool->GetTargets(), pool->GetProjectile(0), 2, pool->GetBlastCandidates(0),
                                         &past[2]);
    // The step x 190..290 at z 0 passes the seven of row 0 (radius 8); rows 1..7 (z 1..7) too.
    EXPECT_GT(past[0], 0u);
    EXPECT_EQ(past[1], 52u - 25u);
    EXPECT_EQ(past[2], 52u - 50u);
    // Nearest first: the near list starts with one of row 0 at x 290 (the bullet's end).
    EXPECT_EQ(pool->GetNearEntities(0)[0], 106);
    // Index 24 is the last of the 25 places in the near list, as 49 is the last of the 50 for a
    // blast: both lists are full.
    EXPECT_NE(pool->GetNearEntities(0)[24], wsProjectile_NoEntity);
    EXPECT_NE(pool->GetBlastCandidates(1)[49], wsProjectile_NoEntity);

    // The jobs were called directly and returned their overflow through pointers, so the test adds
    // it to the pool's shared counters itself.
    pool->GetSegmentOverflowCounter()->fetch_add(past[0]);
    pool->GetNearOverflowCounter()->fetch_add(past[1]);
    pool->GetBlastOverflowCounter()->fetch_add(past[2]);
    // Taking the counts also resets them, as the last check shows.
    const wsProjectileCapCounts counts = pool->TakeCapCounts();
    EXPECT_EQ(counts.segmentCandidatesPast5, past[0]);
    EXPECT_EQ(counts.nearEntitiesPast25, 27u);
    EXPECT_EQ(counts.blastCandidatesPast50, 2u);
    EXPECT_EQ(pool->GetCapCounts().nearEntitiesPast25, 0u);
}

// A lingering blast stays in its slot while its effect lasts. An entry without an effect must
// count as finished, otherwise the slot would stay taken; the frame ends the projectile and
// removes the entry as well.
TEST_F(wsFlightTest, LingeringBlastWithoutEffectEnds)
{
    wsProjectileEffectList effects;
    pool->SetEffectList(&effects);
    wsWeaponSpec spec = wsTest_Spec(wsWeaponType_BattleCannon);
    wsProjectile* p = Launch(0, spec, maVector3D(5.0f, 0.0f, 5.0f), maVector3D(0.0f, 0.0f, 0.0f),
                             wsProjectileFlag_LingeringBlast | wsProjectileFlag_NoGravity);
    ASSERT_NE(p, nullptr);
    // The splash effect could not be created: the entry holds nothing.
    effects.Add(nullptr, p->slotIndex);
    Frame(0.1f);
    EXPECT_FALSE(pool->IsActive(p->slotIndex));
    EXPECT_EQ(effects.GetCount(), 0u);
    events->DispatchEvents();
    EXPECT_EQ(wsEndedEvents::Get().size(), 1u);
}

// A segment is valid when its length is above zero and below 1000000; both limits themselves are
// refused.
TEST_F(wsFlightTest, SegmentRecord)
{
    struct Case
    {
        float length;
        bool valid;
    } cases[] = {{0.0f, false}, {1.0f, true}, {999999.0f, true}, {1000000.0f, false}};
    for (const Case& c : cases)
    {
        const wsProjectileSegment segment(1, maVector3D(0.0f, 0.0f, 0.0f), maVector3D(c.length, 0.0f, 0.0f));
        EXPECT_EQ(segment.IsValid(), c.valid) << c.length;
    }
    wsProjectileSegment segment(1, maVector3D(0.0f, 0.0f, 0.0f), maVector3D(1.0f, 0.0f, 0.0f));
    const float distances[7] = {5.0f, 3.0f, 6.0f, 1.0f, 4.0f, 2.0f, 0.5f};
    int32_t dropped = 0;
    // The insert returns false when an entry is lost, even if the new one was kept. Five entries
    // fill the list; distance 2 then pushes out node 2 at distance 6, and 0.5 pushes out node 0 at
    // distance 5. That makes two dropped and leaves the nodes 6, 3, 5, 1, 4 by rising distance.
    for (int32_t i = 0; i < 7; ++i)
        dropped += aiQueryHitList_Insert(uint16_t(i), distances[i], segment.m_hits, aiQueryHitList_SegmentEntries) ? 0 : 1;
    EXPECT_EQ(dropped, 2);
    const int32_t expected[5] = {6, 3, 5, 1, 4};
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(segment.m_hits[i].node, expected[i]) << i;
}

TEST_F(wsFlightTest, NearMissesWarnTheEntitiesNearby)
{
    // The bullet ends 30 from fighter 1 (within its radius + 100) and 1000 from fighter 2.
    SetTargets({Item(1, aiEntityType_ComplexAIAircraft, aiTeam_Allies, maVector3D(100.0f, 40.0f, 0.0f), 5.0f),
                Item(2, aiEntityType_ComplexAIAircraft, aiTeam_Allies, maVector3D(1100.0f, 10.0f, 0.0f), 5.0f)},
               maVector3D(2.0f, 2.0f, 2.0f));
    wsWeaponSpec spec = wsTest_Spec(wsWeaponType_MachineGun);
    wsProjectile* p = Launch(0, spec, maVector3D(0.0f, 10.0f, 0.0f), maVector3D(100.0f, 0.0f, 0.0f),
                             wsProjectileFlag_NearMissWarning);
    ASSERT_NE(p, nullptr);
    uint32_t past[2] = {};
    // The path stays at y 10 while fighter 1's box starts at y 38, so the bullet misses it and the
    // warning does not come from a hit.
    wsProjectileJobs_Move(pool->GetProjectile(0), wsProjectilePool_SlotCount, 1.0f, true);
    wsProjectileJobs_TestEntities(pool->GetTargets(), pool->GetProjectile(0), wsProjectilePool_SlotCount,
                                  pool->GetEntityHits(), pool->GetNearEntities(0), &past[0], &past[1]);
    const uint16_t* list = pool->GetNearEntities(p->slotIndex);
    EXPECT_EQ(list[0], 1);
    // NoEntity closes the list after its last entry.
    EXPECT_EQ(list[1], wsProjectile_NoEntity);
    // The jobs merely fill the lists; this separate step turns them into messages, with the
    // shooter as sender.
    pool->SendNearMissMessages();
    EXPECT_EQ(pool->GetNearMissMessageCount(), 1u);
    const aiEntityMessageQueue* queue = aiMessagingRights_GetMessageQueue(*near);
    ASSERT_NE(queue, nullptr);
    EXPECT_EQ(queue->slots[0].type, 1);
    EXPECT_EQ(queue->slots[0].senderId, 0);
    EXPECT_EQ(queue->slots[0].value1, 10.0f);
}

// Projectiles drawn with a model take one in-flight instance of their spec's swarm weapon each
// frame they fly, placed along their velocity; bullets, cannon and flak shells take none, nor do
// projectiles that end in the frame.
TEST_F(wsFlightTest, ModelledProjectilesTakeAnInFlightInstanceEachFrame)
{
    twLogCapture log;  // the test weapons have no model file
    gfxSwarmWeapons_Startup(32);
    const struct
    {
        int32_t type;
        bool drawn;
    } cases[] = {{wsWeaponType_Rocket, true},      {wsWeaponType_Bomb, true},     {wsWeaponType_Torpedo, true},
                 {wsWeaponType_Flare, true},       {wsWeaponType_BattleCannon, true}, {wsWeaponType_MachineGun, false},
                 {wsWeaponType_Cannon, false},     {wsWeaponType_Flak, false}};
    for (const auto& c : cases)
    {
        wsWeaponSpec spec = wsTest_Spec(c.type);
        // Each weapon type gets an index of its own, so its instance count starts apart from those
        // of the other cases.
        spec.index = 20 + c.type;
        gfxSwarmWeapon* weapon = gfxSwarmWeapons_GetOrCreate(spec.index, "testmodel", "", 4);
        gfxSwarmWeapons_ResetInstances(-1);
        // The velocity (30, 0, 40) has length 50, so its direction is (0.6, 0, 0.8). Crossing up
        // (0, 1, 0) with it gives the X axis (0.8, 0, -0.6), and Z cross X gives back (0, 1, 0).
        // The matrix holds these axes in its rows, with the position in row 3.
        wsProjectile* p = Launch(0, spec, maVector3D(0.0f, 500.0f, 0.0f), maVector3D(30.0f, 0.0f, 40.0f));
        ASSERT_NE(p, nullptr);
        Frame(0.1f);
        ASSERT_TRUE(pool->IsActive(p->slotIndex)) << c.type;
        ASSERT_EQ(weapon->GetUsedCount(), c.drawn ? 1u : 0u) << c.type;
        if (c.drawn)
        {
            const gfxSwarmWeaponInstance* instance = weapon->GetInstance(0);
            EXPECT_EQ(instance->attached, 0);
            EXPECT_EQ(instance->tag, -1);
            const maMatrix4x4& m = instance->transform;
            EXPECT_NEAR(m.m[2][0], 0.6f, 1e-5f) << "Z along the velocity";
            EXPECT_NEAR(m.m[2][2], 0.8f, 1e-5f);
            EXPECT_NEAR(m.m[0][0], 0.8f, 1e-5f) << "X = up x Z";
            EXPECT_NEAR(m.m[0][2], -0.6f, 1e-5f);
            EXPECT_NEAR(m.m[1][1], 1.0f, 1e-5f) << "Y = Z x X";
            EXPECT_NEAR(m.m[3][0], p->position.x, 1e-4f);
            EXPECT_NEAR(m.m[3][1], p->position.y, 1e-4f);
            EXPECT_NEAR(m.m[3][2], p->position.z, 1e-4f);
            EXPECT_EQ(m.m[3][3], 1.0f);
        }
        // A second frame without the reset takes a second instance.
        Frame(0.1f);
        EXPECT_EQ(weapon->GetUsedCount(), c.drawn ? 2u : 0u) << c.type;
        pool->ReleaseAll();
    }

    // A bomb past its visual range ends in the frame: no instance.
    wsWeaponSpec shortBomb = wsTest_Spec(wsWeaponType_Bomb, 10.0f, 1000.0f, 1.0f);
    shortBomb.index = 40;
    gfxSwarmWeapon* weapon = gfxSwarmWeapons_GetOrCreate(shortBomb.index, "testmodel", "", 4);
    ASSERT_NE(Launch(0, shortBomb, maVector3D(0.0f, 500.0f, 0.0f), maVector3D(50.0f, 0.0f, 0.0f)), nullptr);
    Frame(0.1f);
    EXPECT_EQ(weapon->GetUsedCount(), 0u);
    gfxSwarmWeapons_Shutdown();
}

// A zero velocity gives no direction to normalise, and one straight down is parallel to the up
// vector, so their cross product vanishes. Either would put invalid numbers into the matrix, so
// the transform falls back on the stored orientation.
TEST(wsProjectileVisual, ABombAtRestOrFallingStraightDownKeepsItsOrientation)
{
    wsProjectile p;
    p.Reset();
    // A quarter turn about y: its Z axis points along +x.
    p.orientation = maQuaternion(std::sqrt(0.5f), 0.0f, std::sqrt(0.5f), 0.0f);
    p.position = maVector3D(1.0f, 2.0f, 3.0f);
    for (const maVector3D& velocity : {maVector3D(0.0f, 0.0f, 0.0f), maVector3D(0.0f, -120.0f, 0.0f)})
    {
        p.velocity = velocity;
        const maMatrix4x4 m = wsProjectile_VisualTransform(p);
        maMatrix4x4 expected;
        maMatrix4x4_FromQuaternionAndPosition(&expected, p.orientation, p.position);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(m.m[r][c], expected.m[r][c], 1e-6f) << r << c << " v.y " << velocity.y;
        EXPECT_TRUE(std::isfinite(m.m[0][0]));
    }
}
