/*
 * Checks how the pool hands out and takes back projectile slots, how its jobs run over them, and
 * how the fly-by sound and the debug display see them. Slots 0 to 499 form block A and 500 to 607
 * block B, and the shooter decides which block is tried. The job tests follow a fixed order:
 * AddJobs, PrepareJobs, running the batch, then WaitForJobs; from PrepareJobs to WaitForJobs the
 * projectiles belong to the jobs. Derived fixtures add a sound hook or a null render device and
 * undo that before the base is torn down.
 */
#include "WS_ProjectileTestSupport.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "AI/Events/AI_SoundHooks.h"
#include "GFX_DebugDraw.h"
#include "Job/JOB_Batch.h"
#include "PM_Draw.h"
#include "PM_RenderControl.h"
#include "PM_TestSupport.h"
#include "PM_VertexPacking.h"
#include "TW_TestSupport.h"

namespace
{
// Entities: 0 the player, 1 an AI fighter, 2 a flak gun.
class wsPoolTest : public wsProjectileTest
{
protected:
    void SetUp() override
    {
        wsProjectileTest::SetUp();
        AddRecorder(aiEntityType_PlayerAircraft, aiTeam_Allies);
        AddRecorder(aiEntityType_ComplexAIAircraft, aiTeam_Axis);
        AddRecorder(aiEntityType_FlakGun, aiTeam_Axis);
        Build();
        meGameState::GetInstance()->SetPlayerEntityId(0);
    }
    // The source chooses the block: the AI fighter fills A, the player fills B first. A failed
    // assertion here leaves this helper but not the calling test.
    void FillBlock(int32_t source, int32_t count)
    {
        for (int32_t i = 0; i < count; ++i)
            ASSERT_NE(pool->Allocate(source), nullptr);
    }
};
} // namespace

// AI fighters may use block A alone, flak falls back from A to B, and the player falls back from B
// to A. Keeping AI fighters out of B leaves its slots for the other two when A is full.
TEST_F(wsPoolTest, BlocksByShooter)
{
    struct Case
    {
        const char* what;
        bool fillA;
        bool fillB;
        int32_t source;
        int32_t slot; // -1 refused
    } cases[] = {
        {"player takes block B first", false, false, 0, 500},
        {"AI takes block A", false, false, 1, 0},
        {"flak takes block A", false, false, 2, 0},
        {"A full refuses an AI shot", true, false, 1, -1},
        {"A full gives flak block B", true, false, 2, 500},
        {"A full gives the player block B", true, false, 0, 500},
        {"B full sends the player to A", false, true, 0, 0},
        {"both full refuse the player", true, true, 0, -1},
        {"both full refuse flak", true, true, 2, -1},
    };
    for (const Case& c : cases)
    {
        // A new pool for each case starts with empty blocks and zero refusal counts.
        pool = std::make_unique<wsProjectilePool>();
        if (c.fillA)
            FillBlock(1, wsProjectilePool_BlockACount);
        if (c.fillB)
            FillBlock(0, wsProjectilePool_BlockBCount);
        wsProjectile* p = pool->Allocate(c.source, wsWeaponType_Cannon);
        EXPECT_EQ(p != nullptr ? p->slotIndex : -1, c.slot) << c.what;
        if (c.slot < 0)
        {
            // A refusal is counted under the weapon type passed to Allocate.
            EXPECT_EQ(pool->GetCapCounts().refusedShots[wsWeaponType_Cannon], 1u) << c.what;
        }
    }
}

// Entities ask which of their projectiles fly: by source and weapon, active slots only.
TEST_F(wsPoolTest, ActiveProjectilesBySourceAndWeapon)
{
    // Both specs have the same contents, so the query must tell them apart by address.
    wsWeaponSpec mg = {};
    wsWeaponSpec rocket = {};
    wsProjectile* bullet = pool->Allocate(1, wsWeaponType_MachineGun);
    ASSERT_NE(bullet, nullptr);
    // The launch names the shooter.
    bullet->sourceEntity = 1;
    bullet->spec = &mg;
    wsProjectile* spent = pool->Allocate(2, wsWeaponType_Rocket);
    ASSERT_NE(spent, nullptr);
    spent->sourceEntity = 2;
    spent->spec = &rocket;
    // Freeing leaves source and spec in the slot, so the query has to look at the active state
    // too.
    pool->Free(spent);
    // A null spec asks about any weapon. The id 0x10001 would become 1 if cut to 16 bits and would
    // then wrongly match the flying bullet, so the comparison must use the full value.
    struct Case
    {
        int32_t source;
        const wsWeaponSpec* spec;
        bool expected;
    } cases[] = {
        {1, &mg, true},      {1, nullptr, true},  {1, &rocket, false}, {0, nullptr, false},
        {2, &rocket, false}, {2, nullptr, false}, {-1, nullptr, false}, {0x10001, nullptr, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pool->HasActiveProjectiles(c.source, c.spec), c.expected) << c.source;
}

TEST_F(wsPoolTest, SlotFlagsInUseBytesAndRelease)
{
    wsProjectile* p = pool->Allocate(1);
    ASSERT_NE(p, nullptr);
    // With every bit set, the check after Free shows that it clears the active bit and nothing
    // else. The reason of death also stays readable until the slot is used again.
    p->flags = 0xFFFFFFFFu;
    p->deathReason = wsProjectileDeath_HitGround;
    pool->Free(p);
    EXPECT_EQ(p->flags, 0xFFFFFFFEu);
    EXPECT_FALSE(pool->IsActive(0));
    EXPECT_EQ(p->deathReason, wsProjectileDeath_HitGround);
    // The freed slot is the first one handed out again, and allocation replaces the old flags as a
    // whole instead of adding to them.
    wsProjectile* again = pool->Allocate(1);
    ASSERT_EQ(again, p);
    EXPECT_EQ(again->flags, uint32_t(wsProjectileFlag_Active | wsProjectileFlag_NeedsTracer));

    // Slot 499 is the last of block A, 500 the first of block B.
    FillBlock(1, wsProjectilePool_BlockACount - 1);
    EXPECT_TRUE(pool->IsActive(499));
    EXPECT_FALSE(pool->IsActive(500));
    EXPECT_EQ(pool->Allocate(0)->slotIndex, 500);
    EXPECT_TRUE(pool->IsActive(500));

    // ReleaseAll covers both blocks and writes OutOfRange as the reason, unlike Free, which leaves
    // the reason as it was.
    pool->ReleaseAll();
    for (int32_t slot = 0; slot < wsProjectilePool_SlotCount; ++slot)
        EXPECT_FALSE(pool->IsActive(slot)) << slot;
    EXPECT_EQ(pool->GetProjectile(499)->deathReason, wsProjectileDeath_OutOfRange);
    EXPECT_EQ(pool->GetProjectile(500)->deathReason, wsProjectileDeath_OutOfRange);
}

// PrepareJobs alone puts the pool into the running state; no batch is needed. The calls are
// reported but not refused, so Allocate still returns a slot.
TEST_F(wsPoolTest, AllocatingOrFreeingWhileJobsRunIsLogged)
{
    twLogCapture log;
    pool->PrepareJobs(0.1f);
    wsProjectile* p = pool->Allocate(1);
    ASSERT_NE(p, nullptr);
    pool->Free(p);
    EXPECT_NE(log.Text().find("Someone is trying to allocate a projectile whilst the master job is running (which "
                              "writes to the projectiles).\nCallstack:"),
              std::string::npos);
    EXPECT_NE(log.Text().find("Someone is trying to deallocate a projectile whilst projectile job is running"),
              std::string::npos);
}

// Projectiles store entity ids in 16 bits, with one value kept for no entity. Id 65535 is
// therefore refused as a shooter and counted as a refused shot, and 65534 is the largest entity
// count accepted.
TEST_F(wsPoolTest, SixteenBitEntityIds)
{
    twLogCapture log;
    EXPECT_EQ(pool->Allocate(65535, wsWeaponType_MachineGun), nullptr);
    EXPECT_EQ(pool->GetCapCounts().refusedShots[wsWeaponType_MachineGun], 1u);
    EXPECT_TRUE(wsProjectile_CheckEntityCount(65534));
    EXPECT_FALSE(wsProjectile_CheckEntityCount(65535));
    EXPECT_NE(log.Text().find("65535 entities are too many"), std::string::npos);
    {
        // The pool writes its summary when it is destroyed, so this capture must be in place
        // before the reset.
        twLogCapture end;
        pool.reset();
        EXPECT_NE(end.Text().find("Projectile limits this mission: refused shots 1 (machine gun 1,"), std::string::npos);
    }
    wsProjectileTargets set;
    // Building a target set fails at the same limit and leaves the tree null.
    std::vector<wsProjectileTargetItem> many(65535);
    EXPECT_FALSE(wsProjectileTargets_Create(&set, many.data(), uint32_t(many.size()), nullptr, 0, nullptr));
    EXPECT_EQ(set.tree, nullptr);
}

TEST_F(wsPoolTest, StageFourVisitsEverySlotEveryFrame)
{
    JobBatch batch("SimulationGodBatch", 4, 0, 64, 0);
    twLogCapture log;
    pool->AddJobs(&batch);
    EXPECT_NE(log.Text().find("GodBatch, Stage 4: The wsProjectilePool set has been added\n"), std::string::npos);
    // The batch's own first list, then motion, entity tests, explosions and the signal.
    ASSERT_EQ(batch.GetListCount(), 5u);
    // The 608 slots divide evenly: 19 jobs of 32 for motion, 38 of 16 for the entity tests and 19
    // of 32 for the explosions.
    EXPECT_EQ(batch.GetList(1)->GetCount(), 19u);
    EXPECT_EQ(batch.GetList(2)->GetCount(), 38u);
    EXPECT_EQ(batch.GetList(3)->GetCount(), 19u);

    // Every slot taken, each with a stale result: one frame moves and clears all 608.
    wsWeaponSpec spec = wsTest_Spec(wsWeaponType_Flak);
    // The flak gun as shooter can fill both blocks, which a fighter could not. The hits and
    // candidates written here belong to no real target, so a stage that skipped a slot would leave
    // its 3 behind.
    for (int32_t i = 0; i < wsProjectilePool_SlotCount; ++i)
    {
        wsProjectile* p = Launch(2, spec, maVector3D(1.0f, 1.0f, float(i)), maVector3D(1.0f, 0.0f, 0.0f));
        ASSERT_NE(p, nullptr) << i;
        pool->GetEntityHits()[i] = {3, 3, 0.5f};
        pool->GetBlastCandidates(i)[0] = 3;
    }
    pool->SetBattleCameraActive(true);
    // A step of 0.5 at speed 1 moves each shell from x 1 to 1.5. Slots are checked after
    // WaitForJobs, when the jobs no longer write to them.
    pool->PrepareJobs(0.5f);
    JobBatch_RunInline(batch);
    pool->WaitForJobs();
    EXPECT_FALSE(pool->AreJobsRunning());
    for (int32_t i = 0; i < wsProjectilePool_SlotCount; ++i)
    {
        EXPECT_EQ(pool->GetProjectile(i)->lastTimeStep, 0.5f) << i;
        EXPECT_EQ(pool->GetProjectile(i)->position.x, 1.5f) << i;
        EXPECT_EQ(pool->GetEntityHits()[i].entity, wsProjectile_NoEntity) << i;
        EXPECT_EQ(pool->GetBlastCandidates(i)[0], wsProjectile_NoEntity) << i;
    }
}

namespace
{
// The fly-by sound as the test plays it: records what it is offered and takes the candidate flag
// of the first one only.
std::vector<wsProjectile*> s_offered;
// The hook takes no context, so the record is a file-level list. Being empty is what marks the
// first offer, and clearing the list makes the next projectile the first again.
void TakeFirstFlyby(wsProjectile* projectile)
{
    if (s_offered.empty())
        projectile->flags &= ~uint32_t(wsProjectileFlag_FlybySound);
    s_offered.push_back(projectile);
}

class wsFlybyOfferTest : public wsPoolTest
{
protected:
    void SetUp() override
    {
        wsPoolTest::SetUp();
        // The hooks are global, so a copy is kept and written back in TearDown; otherwise later
        // tests would still call this hook.
        saved = aiSound_GetHooks();
        aiSound_GetHooks().checkFlyby = &TakeFirstFlyby;
        s_offered.clear();
    }
    void TearDown() override
    {
        aiSound_GetHooks() = saved;
        // The offer test may leave the sound switched off.
        meGameState::GetInstance()->SetSoundEnabled(true);
        wsPoolTest::TearDown();
    }
    aiSoundHooks saved;
};
} // namespace

// An offer needs three things at once: the candidate flag, a shooter other than the player, and
// sound enabled in the game. The last three rows each take away one of them.
TEST_F(wsFlybyOfferTest, OnlyOthersCandidatesGoToTheSoundWhileTheGameHasSound)
{
    struct Case
    {
        uint32_t flags;
        bool sound;
        bool offered;
    };
    const Case cases[] = {
        {wsProjectileFlag_FlybySound, true, true},
        {wsProjectileFlag_FlybySound | wsProjectileFlag_PlayerFired, true, false},
        {0u, true, false},
        {wsProjectileFlag_FlybySound, false, false},
    };
    for (const Case& c : cases)
    {
        s_offered.clear();
        meGameState::GetInstance()->SetSoundEnabled(c.sound);
        wsProjectile projectile;
        projectile.Reset();
        projectile.flags = wsProjectileFlag_Active | c.flags;
        wsProjectile_OfferFlyby(projectile);
        EXPECT_EQ(s_offered.size(), c.offered ? 1u : 0u) << c.flags << " " << c.sound;
    }
}

TEST_F(wsFlybyOfferTest, FlyingBulletsAreOfferedAndTheTakenFlagStaysOutOfTheStateHash)
{
    // Two bullets of the AI fighter flying clear of the ground, one of the player.
    wsWeaponSpec spec = wsTest_Spec(wsWeaponType_MachineGun);
    wsProjectile* first = Launch(1, spec, maVector3D(0.0f, 500.0f, 0.0f), maVector3D(10.0f, 0.0f, 0.0f),
                                 wsProjectileFlag_FlybySound);
    // Same flags as the first bullet, so one hash value serves for both comparisons below.
    wsProjectile* second = Launch(1, spec, maVector3D(0.0f, 500.0f, 50.0f), maVector3D(10.0f, 0.0f, 0.0f),
                                  wsProjectileFlag_FlybySound);
    wsProjectile* player = Launch(0, spec, maVector3D(0.0f, 500.0f, 90.0f), maVector3D(10.0f, 0.0f, 0.0f),
                                  wsProjectileFlag_FlybySound | wsProjectileFlag_PlayerFired);
    ASSERT_TRUE(first != nullptr && second != nullptr && player != nullptr);
    const uint32_t before = wsProjectile_HashedFlags(*first);
    // The player's bullet sits in block B and is passed over; the AI bullets are offered in slot
    // order.
    Frame(0.1f);
    ASSERT_EQ(s_offered.size(), 2u);
    EXPECT_EQ(s_offered[0], first);
    EXPECT_EQ(s_offered[1], second);
    // The sound took the first one's flag: it is not offered again, yet hashes as before.
    EXPECT_EQ(first->flags & wsProjectileFlag_FlybySound, 0u);
    // The hook just clears the candidate flag. The pool notices this and sets FlybyHeard, which
    // the hashed flags count as the candidate flag, so what the sound does leaves the state hash
    // unchanged.
    EXPECT_NE(first->flags & wsProjectileFlag_FlybyHeard, 0u);
    EXPECT_EQ(wsProjectile_HashedFlags(*first), before);
    EXPECT_EQ(wsProjectile_HashedFlags(*second), before);
    Frame(0.1f);
    // The total grows from two to three: the first bullet is no longer a candidate, while the
    // second kept its flag and is offered again.
    ASSERT_EQ(s_offered.size(), 3u);
    EXPECT_EQ(s_offered[2], second);
}

namespace
{
// The debug display on the null device: every line counted, the last one's vertices kept.
class wsPoolDebugDisplayTest : public wsPoolTest
{
protected:
    void SetUp() override
    {
        wsPoolTest::SetUp();
        m_control = std::make_unique<pmTestControl>(pmBackEnd_Null, 64, 64);
        ASSERT_NE(m_control->Get(), nullptr);
        pmDrawImmediateVertices_Startup(1 << 16);
        pmMatrixStack_Startup(8);
        gfxDebugDraw_CreateVertexFormats();
        // Counting starts after the setup, so the draw counts in the test come from the display.
        pmDrawStats_Reset();
    }
    void TearDown() override
    {
        // The current vertex declaration may be one of the debug formats, so it is unset before
        // they are destroyed. The device control goes last, after everything created on it.
        pmVertexDecl_Set(nullptr);
        gfxDebugDraw_DestroyVertexFormats();
        pmMatrixStack_Shutdown();
        pmDrawImmediateVertices_Shutdown();
        m_control.reset();
        wsPoolTest::TearDown();
    }
    // Vertex v of the last draw: its position and packed colour.
    static maVector3D LastPosition(uint32_t v)
    {
        // A vertex takes 16 bytes, three floats of position followed by four bytes of colour.
        // Copying the bytes avoids reading the buffer through a pointer of another type.
        maVector3D p;
        std::memcpy(&p, pmDraw_GetLastVertices() + v * 16, 12);
        return p;
    }
    static uint32_t LastColour()
    {
        uint32_t c;
        std::memcpy(&c, pmDraw_GetLastVertices() + 12, 4);
        return c;
    }
    std::unique_ptr<pmTestControl> m_control;
};
}  // namespace

// Off by default; on, each projectile is a box (12 lines), its direction and its last step, with
// one more line to the previous place for HalfChanceOnPlayer ones; the last step is blue for a
// near miss, red otherwise. While the jobs move the projectiles the display draws its last look.
TEST_F(wsPoolDebugDisplayTest, ProjectilesDrawAsBoxesAndLinesFromTheLastMainThreadLook)
{
    wsWeaponSpec spec = wsTest_Spec(wsWeaponType_Flak);
    wsProjectile* plain = Launch(2, spec, maVector3D(0.0f, 100.0f, 0.0f), maVector3D(20.0f, 0.0f, 0.0f));
    ASSERT_NE(plain, nullptr);
    // The last step is velocity times this value, 20 x 0.1 = 2, so its line runs from x -2 to the
    // projectile at 0.
    plain->lastTimeStep = 0.1f;
    EXPECT_EQ(pool->DebugDraw(), 0);
    EXPECT_EQ(pmDrawStats_Get().draws, 0u);

    pool->SetDebugDisplay(true);
    // The return value counts projectiles, while the draw statistics count lines: 12 for the box,
    // one for the direction and one for the last step.
    EXPECT_EQ(pool->DebugDraw(), 1);
    EXPECT_EQ(pmDrawStats_Get().draws, 14u);
    // The last step, red, ends at the projectile.
    EXPECT_FLOAT_EQ(LastPosition(0).x, -2.0f);
    EXPECT_FLOAT_EQ(LastPosition(1).x, 0.0f);
    EXPECT_EQ(LastColour(), pmUByteNormalised_FromFloats(1.0f, 0.0f, 0.0f, 1.0f));

    wsProjectile* halfChance = Launch(2, spec, maVector3D(0.0f, 200.0f, 0.0f), maVector3D(0.0f, 0.0f, 5.0f),
                                      wsProjectileFlag_HalfChanceOnPlayer);
    ASSERT_NE(halfChance, nullptr);
    wsProjectile* nearMiss = Launch(2, spec, maVector3D(0.0f, 300.0f, 0.0f), maVector3D(0.0f, 0.0f, 0.0f),
                                    wsProjectileFlag_NearMissWarning);
    ASSERT_NE(nearMiss, nullptr);
    // The next total is for three projectiles together: 14 for the plain one, 15 with the extra
    // line and 13 for the still one. The near miss was launched last and holds the highest slot,
    // so the last colour is its blue.
    pmDrawStats_Reset();
    EXPECT_EQ(pool->DebugDraw(), 3);
    // A still projectile has no direction line.
    EXPECT_EQ(pmDrawStats_Get().draws, 14u + 15u + 13u);
    EXPECT_EQ(LastColour(), pmUByteNormalised_FromFloats(0.0f, 0.0f, 1.0f, 1.0f));

    // The jobs move them; until they are waited for the display shows where they were.
    JobBatch batch("SimulationGodBatch", 4, 0, 64, 0);
    pool->AddJobs(&batch);
    pool->SetBattleCameraActive(true);
    pool->PrepareJobs(0.5f);
    JobBatch_RunInline(batch);
    // The jobs have already moved the projectile by 20 x 0.5, but the pool counts as busy until
    // WaitForJobs, so the display keeps to its stored look.
    EXPECT_FLOAT_EQ(plain->position.x, 10.0f);
    pool->DebugDraw();
    EXPECT_FLOAT_EQ(LastPosition(1).y, 300.0f);
    pmDrawStats_Reset();
    pool->SetDebugDisplay(false);
    // Switched off, the display draws nothing even while it holds a stored look.
    EXPECT_EQ(pool->DebugDraw(), 0);
    pool->SetDebugDisplay(true);
    // From here the display may read the projectiles again. The statistics were reset before the
    // switched-off call, which added nothing, so the 42 lines come from this one draw.
    pool->WaitForJobs();
    EXPECT_EQ(pool->DebugDraw(), 3);
    EXPECT_EQ(pmDrawStats_Get().draws, 42u);
}
