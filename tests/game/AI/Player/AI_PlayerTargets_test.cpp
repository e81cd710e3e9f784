/*
 * Builds small worlds of entities and checks how the player's target selector scores, lists,
 * cycles, validates and saves targets, and how button input drives it. Entities are added first;
 * Start then builds the manager, activates them and sizes the selector by their count. From there
 * a test passes time with Update, steps with CycleTarget and reads the candidates or the current
 * target. Marker kinds come from a global map that the selector reaches through hooks. The last
 * two tests use the selector owned by a player aircraft instead of the fixture's.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "AI/Mission/AI_Anchor.h"
#include "Graphics/Simulation/Cameras/GFX_Camera.h"
#include "Graphics/Simulation/Cameras/GFX_PlayerCameras.h"
#include "AI/World/AI_EntitySettings.h"
#include "AI/Player/AI_PlayerAircraftEntity.h"
#include "AI/Player/AI_PlayerInput.h"
#include "AI/Player/AI_PlayerTargets.h"
#include "AI_EntityManagerTestSupport.h"
#include "TW_TestSupport.h"
#include "UTL_Serializer.h"

namespace
{
// Maps an entity id to its marker kind, 0 for primary and 1 for secondary. The hooks are plain
// function pointers without a context argument, so the map has to be global.
std::map<int32_t, int32_t> g_markers;

int32_t MarkerOf(aiEntityId id)
{
    auto found = g_markers.find(id);
    return found != g_markers.end() ? found->second : -1;
}

bool Accepts(aiEntityId id)
{
    // Having an entry is enough here, whatever its kind; one test uses kind 2.
    return g_markers.count(id) != 0;
}

maVector3D V(float x, float y, float z)
{
    return maVector3D(x, y, z);
}

const maVector3D k_ahead = V(0, 0, 1);

// A player (Allies, entity 0) at the origin looking down +z, and what a test adds after it.
class PlayerTargetsTest : public EntityManagerTest
{
protected:
    void SetUp() override
    {
        EntityManagerTest::SetUp();
        g_markers.clear();
        aiPlayerTargetHooks hooks;
        hooks.markerKind = &MarkerOf;
        hooks.markerAccepts = &Accepts;
        aiPlayerTargets_SetHooks(hooks);
        // The player is added first and takes id 0, so the enemies are numbered from 1 in the
        // order of their calls. The expected lists in the tests depend on this.
        aiEntity* player = Add({aiEntityType_PlayerAircraft, 100.0f, true, V(0, 0, 0)});
        player->team = aiTeam_Allies;
    }
    void TearDown() override
    {
        // The hooks are global, so the defaults are put back to keep later tests from reading this
        // file's marker map.
        aiPlayerTargets_SetHooks(aiPlayerTargetHooks());
        EntityManagerTest::TearDown();
    }
    aiEntity* Enemy(const maVector3D& at, aiEntityType type = aiEntityType_SimpleVehicle)
    {
        aiEntity* entity = Add({type, 100.0f, true, at});
        entity->team = aiTeam_Axis;
        return entity;
    }
    // Builds the manager, activates everything and sizes the selector.
    void Start()
    {
        // The order counts: activation needs the built manager, and an entity that isn't active is
        // no valid target. Resize comes last because the exclude and critical lists hold one entry
        // per entity.
        Build();
        m_manager->ActivateInitialEntities();
        meGameState::GetInstance()->SetPlayerEntityId(0);
        m_selector.SetSettings(&m_settings);
        m_selector.Resize(m_manager->GetEntityCount());
    }
    // Entity 0 becomes a player aircraft with its own selector (the local one).
    aiPlayerTargetSelector& StartWithPlayerAircraft()
    {
        // The new object replaces the player made in SetUp, so its type, team, id, health and
        // status must all be set again.
        auto owned = std::make_unique<aiPlayerAircraftEntity>();
        owned->type = aiEntityType_PlayerAircraft;
        owned->team = aiTeam_Allies;
        owned->entityID = 0;
        owned->currentHealth = 100.0f;
        owned->SetStatus(aiPlacementStatus_Active);
        // The pointer is taken before the move, which leaves the owning pointer empty. The
        // assignment below also destroys the old player, and it has to happen before Start builds
        // the manager from these entities.
        m_player = owned.get();
        m_entities[0] = std::move(owned);
        Start();
        // A selector is created just when the aircraft has none yet. Start has sized the fixture's
        // own selector, so this one needs its own Resize.
        if (m_player->m_targetSelector == nullptr)
            m_player->m_targetSelector = new aiPlayerTargetSelector();
        m_player->m_targetSelector->Resize(m_manager->GetEntityCount());
        return *m_player->m_targetSelector;
    }
    // The candidate array is longer than the list; its unused entries hold entity -1 and are left
    // out here.
    std::vector<int32_t> Listed() const
    {
        std::vector<int32_t> ids;
        for (const aiTargetCandidate& candidate : m_selector.GetCandidates())
            if (candidate.entity != -1)
                ids.push_back(candidate.entity);
        return ids;
    }

    // The selector is given this member's address. Being declared before the selector, the
    // settings are also destroyed after it.
    aiObjectiveCycling m_settings;
    aiPlayerTargetSelector m_selector;
    aiPlayerAircraftEntity* m_player = nullptr;
};

// The value tells whether the button is down and the change gives the edge: 1 on a press, -1 on a
// release, 0 while it is held.
ctlInputData Signal(float value, float change)
{
    ctlInputData data;
    data.value = value;
    data.change = change;
    return data;
}
} // namespace

TEST_F(PlayerTargetsTest, ScoresByAngleAndDistanceAndSortsStably)
{
    Enemy(V(0, 0, 300));   // 1: dead ahead, far
    Enemy(V(0, 0, 100));   // 2: dead ahead, near
    Enemy(V(100, 0, 0));   // 3: square to the side
    Enemy(V(0, 0, -50));   // 4: behind
    Enemy(V(-100, 0, 0));  // 5: the other side, as far as 3
    // At distance 10 straight ahead this ally would score 11 and come first, so its absence shows
    // that the team is checked.
    aiEntity* friendly = Add({aiEntityType_SimpleVehicle, 100.0f, true, V(0, 0, 10)});
    friendly->team = aiTeam_Allies;
    Start();
    // The three flags ask for objectives alone, a preference for marked entities, and the nearest
    // target; the last argument is the aim.
    m_selector.CycleTarget(false, false, false, k_ahead);
    // 3 and 5 score alike and keep their id order.
    EXPECT_EQ(Listed(), (std::vector<int32_t>{2, 1, 3, 5, 4}));
    // A score is the turn away from the aim, up to 1000, plus 1 and the distance. Ahead gives 101
    // and 301, either side 500 + 101 = 601, and behind 1000 + 51 = 1051. Unused entries carry
    // FLT_MAX, which keeps them at the end when the array is sorted.
    const auto& list = m_selector.GetCandidates();
    EXPECT_FLOAT_EQ(list[0].score, 1.0f + 100.0f);
    EXPECT_FLOAT_EQ(list[2].score, 0.5f * 1000.0f + 1.0f + 100.0f);
    EXPECT_FLOAT_EQ(list[4].score, 1000.0f + 1.0f + 50.0f);
    EXPECT_EQ(list[5].entity, -1);
    EXPECT_EQ(list[5].score, FLT_MAX);
    EXPECT_EQ(m_selector.GetCurrentTargetId(), 2);
    EXPECT_EQ(m_selector.GetListKind(), aiTargetListKind_Enemies);
}

TEST_F(PlayerTargetsTest, ModifiersByMarkerAndPreference)
{
    // With one primary allowed, the second one found is dropped from the list altogether and not
    // ranked as an ordinary enemy.
    m_settings.TotalPrimary = 1;
    Enemy(V(0, 0, 100));  // 1: primary
    Enemy(V(0, 0, 100));  // 2: primary beyond the limit
    Enemy(V(0, 0, 100));  // 3: secondary
    Enemy(V(0, 0, 100));  // 4: unmarked
    g_markers = {{1, 0}, {2, 0}, {3, 1}};
    Start();
    const float plain = 101.0f;
    m_selector.CycleTarget(false, false, false, k_ahead);
    ASSERT_EQ(Listed(), (std::vector<int32_t>{1, 3, 4}));
    // All four stand on the same spot with a plain score of 101, so just the modifiers differ:
    // 50.5 for primary, 75.75 for secondary, 101 without a marker.
    EXPECT_FLOAT_EQ(m_selector.GetCandidates()[0].score, plain * 0.5f);
    EXPECT_FLOAT_EQ(m_selector.GetCandidates()[1].score, plain * 0.75f);
    EXPECT_FLOAT_EQ(m_selector.GetCandidates()[2].score, plain);
    // Objectives only: the unmarked one is no candidate; marked preference scales the rest.
    m_selector.CycleTarget(true, true, false, k_ahead);
    // No time has passed, yet the list is new, because another kind of list was asked for. Entity
    // 1 is the current target by now and is still listed, unlike in a rebuilt enemy list.
    ASSERT_EQ(Listed(), (std::vector<int32_t>{1, 3}));
    EXPECT_NEAR(m_selector.GetCandidates()[0].score, plain * 0.5f * 0.0001f, 1e-5f);
    // Nearest: the distance alone.
    m_selector.CycleTarget(true, false, true, k_ahead);
    EXPECT_FLOAT_EQ(m_selector.GetCandidates()[0].score, 100.0f);
    EXPECT_EQ(m_selector.GetListKind(), aiTargetListKind_NearestObjective);
}

TEST_F(PlayerTargetsTest, TwoCyclesWithinTheLifetimeWalkOneList)
{
    Enemy(V(0, 0, 100));   // 1
    Enemy(V(30, 0, 100));  // 2
    Enemy(V(-60, 0, 90));  // 3
    Start();
    // The list is built by this first call and entity 1 is taken from its front.
    m_selector.CycleTarget(false, false, false, k_ahead);
    EXPECT_EQ(m_selector.GetCurrentTargetId(), 1);
    const std::vector<int32_t> first = {1, 2, 3};
    EXPECT_EQ(Listed(), first);
    // Within the lifetime a new aim changes nothing: the next entry of the same list.
    m_selector.Update(0.3f);
    m_selector.CycleTarget(false, false, false, V(-1, 0, 0));
    EXPECT_EQ(m_selector.GetCurrentTargetId(), 2);
    EXPECT_EQ(Listed(), first);
    // After it the list is built from the current aim, without the current target.
    m_selector.Update(0.3f);
    m_selector.CycleTarget(false, false, false, V(-1, 0, 0));
    // Entity 2 is current and left out. With the aim now along -x, entity 3 lies closer to it than
    // entity 1, which is square to it.
    EXPECT_EQ(Listed(), (std::vector<int32_t>{3, 1}));
    EXPECT_EQ(m_selector.GetCurrentTargetId(), 3);
}

TEST_F(PlayerTargetsTest, EnemyCyclingSkipsTheCurrentTarget)
{
    aiEntity* only = Enemy(V(0, 0, 100));
    Start();
    m_selector.CycleTarget(false, false, false, k_ahead);
    EXPECT_EQ(m_selector.GetCurrentTargetId(), only->GetId());
    // The step is longer than the list's lifetime, so the next cycle has to build again instead of
    // wrapping around the old list.
    m_selector.Update(0.6f);
    m_selector.CycleTarget(false, false, false, k_ahead);
    // Nothing else to take: the list is empty and the target stays.
    EXPECT_EQ(m_selector.GetListKind(), aiTargetListKind_None);
    EXPECT_EQ(m_selector.GetCurrentTargetId(), only->GetId());
}

TEST_F(PlayerTargetsTest, CyclingPassesOverEntitiesThatDiedSinceTheBuild)
{
    Enemy(V(0, 0, 100));  // 1
    aiEntity* second = Enemy(V(10, 0, 100));
    Enemy(V(20, 0, 100));  // 3
    Start();
    m_selector.CycleTarget(false, false, false, k_ahead);
    // The flag is set after the list was built, so entity 2 is still an entry. The walk has to
    // check each entry again, and it moves on from 1 to 3.
    second->m_stateFlags |= aiEntityFlag_Dying;
    m_selector.CycleTarget(false, false, false, k_ahead);
    EXPECT_EQ(m_selector.GetCurrentTargetId(), 3);
    // The cursor wraps at the first empty entry.
    m_selector.CycleTarget(false, false, false, k_ahead);
    EXPECT_EQ(m_selector.GetCurrentTargetId(), 1);
}

TEST_F(PlayerTargetsTest, ValidTargetsByTypeStateAndTeam)
{
    aiEntity* enemy = Enemy(V(0, 0, 100));
    aiEntity* ally = Add({aiEntityType_Ship, 100.0f, true, V(0, 0, 100)});
    ally->team = aiTeam_Allies;
    // An enemy landmark or building without a marker is refused, and the marked building below is
    // accepted, so for a building the marker decides.
    aiEntity* landmark = Enemy(V(0, 0, 100), aiEntityType_LandMark);
    aiEntity* building = Enemy(V(0, 0, 100), aiEntityType_Building);
    aiEntity* marked = Enemy(V(0, 0, 100), aiEntityType_Building);
    aiEntity* dead = Enemy(V(0, 0, 100));
    dead->currentHealth = 0.0f;
    // The anchor is made by hand because the test needs the m_targetable member of its own class.
    auto anchorOwned = std::make_unique<aiAnchor>();
    aiAnchor* anchor = anchorOwned.get();
    anchor->type = aiEntityType_Anchor;
    // The id and the placement id are the index the anchor is about to get, so they are read
    // before the push_back.
    anchor->entityID = uint32_t(m_entities.size());
    anchor->m_placementID = int32_t(m_entities.size());
    anchor->SetStatus(aiPlacementStatus_Active);
    anchor->currentHealth = 1.0f;
    m_entities.push_back(std::move(anchorOwned));
    g_markers = {{marked->GetId(), 2}, {anchor->GetId(), 0}};
    Start();
    EXPECT_TRUE(m_selector.IsValidTarget(enemy));
    EXPECT_FALSE(m_selector.IsValidTarget(ally));
    EXPECT_FALSE(m_selector.IsValidTarget(landmark));
    EXPECT_FALSE(m_selector.IsValidTarget(building));
    EXPECT_TRUE(m_selector.IsValidTarget(marked));
    EXPECT_FALSE(m_selector.IsValidTarget(dead));
    EXPECT_FALSE(m_selector.IsValidTarget(anchor));
    // The anchor was marked from the start, so the marker alone isn't enough; this flag has to be
    // set too.
    anchor->m_targetable = true;
    EXPECT_TRUE(m_selector.IsValidTarget(anchor));
    EXPECT_FALSE(m_selector.IsValidTarget(nullptr));
    m_manager->DeactivateEntity(enemy->GetId());
    EXPECT_FALSE(m_selector.IsValidTarget(enemy));

    // Selecting applies the same check as IsValidTarget. A refusal, for an ally or for id 99 that
    // no entity has, returns false and keeps the earlier target.
    EXPECT_FALSE(m_selector.SelectTarget(ally->GetId()));
    EXPECT_TRUE(m_selector.SelectTarget(marked->GetId()));
    EXPECT_EQ(m_selector.GetCurrentTargetId(), marked->GetId());
    EXPECT_FALSE(m_selector.SelectTarget(99));
    EXPECT_EQ(m_selector.GetCurrentTargetId(), marked->GetId());
    // The friendly target is a separate slot with the opposite team rule: the enemy is refused and
    // the ally taken.
    EXPECT_FALSE(m_selector.SetFriendlyTarget(enemy->GetId()));
    EXPECT_TRUE(m_selector.SetFriendlyTarget(ally->GetId()));
    EXPECT_EQ(m_selector.GetFriendlyTargetId(), ally->GetId());
    // Gone targets are dropped by the next update.
    marked->m_stateFlags |= aiEntityFlag_Dead;
    m_manager->DeactivateEntity(ally->GetId());
    m_selector.Update(0.01f);
    EXPECT_EQ(m_selector.GetCurrentTargetId(), -1);
    EXPECT_EQ(m_selector.GetFriendlyTargetId(), -1);
}

TEST_F(PlayerTargetsTest, ExcludeAndCriticalListsCheckTheId)
{
    aiEntity* excluded = Enemy(V(0, 0, 100));
    Enemy(V(0, 0, 200));
    Start();
    const int32_t count = m_manager->GetEntityCount();
    // Ids outside the lists are refused, not indexed.
    for (int32_t id : {-1, count, count + 1000, INT32_MAX})
    {
        EXPECT_FALSE(m_selector.Exclude(id, true)) << id;
        EXPECT_FALSE(m_selector.Critical(id, true)) << id;
        EXPECT_FALSE(m_selector.IsExcluded(id)) << id;
        EXPECT_FALSE(m_selector.IsCritical(id)) << id;
    }
    // Entity 1 is nearer and would lead the list with 101 against 201, but exclusion removes it.
    // Being critical doesn't keep entity 2 out.
    EXPECT_TRUE(m_selector.Exclude(excluded->GetId(), true));
    EXPECT_TRUE(m_selector.Critical(2, true));
    m_selector.CycleTarget(false, false, false, k_ahead);
    EXPECT_EQ(Listed(), (std::vector<int32_t>{2}));
    EXPECT_TRUE(m_selector.IsCritical(2));
    // The result tells whether the id was accepted, not the new flag, so clearing it also returns
    // true.
    EXPECT_TRUE(m_selector.Critical(2, false));
    EXPECT_FALSE(m_selector.IsCritical(2));
    // An unsized selector refuses every id.
    aiPlayerTargetSelector empty;
    EXPECT_FALSE(empty.Exclude(0, true));
}

TEST_F(PlayerTargetsTest, ANewTargetEveryQuarterSecondWithoutOne)
{
    Enemy(V(0, 0, 100));
    g_markers = {{1, 1}};
    Start();
    // These steps add up to 0.2, below the quarter second; the 0.06 that follows makes 0.26 and
    // triggers the search. The one enemy is marked, so it is found through the objectives list.
    const float steps[] = {0.1f, 0.1f};
    for (float step : steps)
    {
        m_selector.Update(step);
        EXPECT_EQ(m_selector.GetCurrentTargetId(), -1);
    }
    m_selector.Update(0.06f);
    EXPECT_EQ(m_selector.GetCurrentTargetId(), 1);
    EXPECT_EQ(m_selector.GetListKind(), aiTargetListKind_Objectives);
}

TEST_F(PlayerTargetsTest, AtMostTenThreatsFromOutsideTheView)
{
    // The twelve get ids 1 to 12 and the visible enemy 13. The sideways offset of at most 11 at a
    // distance of 100 keeps them all behind the camera.
    for (int i = 0; i < 12; ++i)
        Enemy(V(float(i), 0, -100));  // behind the camera
    aiEntity* seen = Enemy(V(0, 0, 100));
    Start();
    // The limit is the cosine of the view angle, about 0.54. An enemy dead ahead has cosine 1 and
    // is in view, so it is not recorded; those behind are close to -1.
    const float cosView = std::cos(1.0f);
    m_selector.AddThreat(seen->GetId(), V(0, 0, 0), k_ahead, cosView);
    EXPECT_TRUE(m_selector.GetThreats().empty());
    for (int32_t id = 1; id <= 12; ++id)
        m_selector.AddThreat(id, V(0, 0, 0), k_ahead, cosView);
    ASSERT_EQ(m_selector.GetThreats().size(), 10u);
    // The first ten are kept and ids 11 and 12 are dropped; a newer threat doesn't push out an
    // older one.
    EXPECT_EQ(m_selector.GetThreats().back().entity, 10);
    // A full list refreshes nothing; below ten a listed threat gets its time back.
    m_selector.Update(1.5f);
    m_selector.AddThreat(1, V(0, 0, 0), k_ahead, cosView);
    EXPECT_FLOAT_EQ(m_selector.GetThreats().front().timeLeft, 0.5f);
    m_selector.Update(0.5f);
    EXPECT_TRUE(m_selector.GetThreats().empty());
    m_selector.AddThreat(3, V(0, 0, 0), k_ahead, cosView);
    m_selector.Update(1.0f);
    // The second report finds the entry with 1 second left and restores its full time; the size of
    // 1 shows that no duplicate is added.
    m_selector.AddThreat(3, V(0, 0, 0), k_ahead, cosView);
    ASSERT_EQ(m_selector.GetThreats().size(), 1u);
    EXPECT_EQ(m_selector.GetThreats()[0].timeLeft, aiPlayerTargets_ThreatTime);
}

TEST_F(PlayerTargetsTest, MissingSettingsUseTheRecordDefaults)
{
    const aiPlayerTargetSelector selector(nullptr);
    // Equal addresses show that a selector without settings refers to the shared default record
    // and holds no copy of it.
    EXPECT_EQ(&selector.GetSettings(), &aiPlayerTargets_DefaultCycling());
    EXPECT_EQ(selector.GetSettings().ListLifetime, 0.5f);
    EXPECT_EQ(selector.GetSettings().ObjectiveHoldTime, 1.0f);
    EXPECT_EQ(selector.GetSettings().TotalOther, 10u);
}

TEST_F(PlayerTargetsTest, ListsAndTargetGoThroughCheckpoints)
{
    Enemy(V(0, 0, 100));
    Enemy(V(0, 0, 100));
    Start();
    m_selector.Exclude(1, true);
    m_selector.Critical(2, true);
    ASSERT_TRUE(m_selector.SelectTarget(2));
    utlSerialSizer sizer;
    m_selector.Serialise(sizer);
    // Each list is a 4-byte count followed by one byte per entity, here three, and the current
    // target's id takes the last 4 bytes: 18 in all.
    EXPECT_EQ(sizer.GetSize(), 4u + 3u + 4u + 3u + 4u);
    std::vector<uint8_t> image(sizer.GetSize());
    utlSerialSaver saver(image.data(), uint32_t(image.size()));
    m_selector.Serialise(saver);

    aiPlayerTargetSelector restored;
    // The restored selector gets its size before loading, as it does in play from the entity
    // count.
    restored.Resize(3);
    utlSerialLoader loader(image.data(), uint32_t(image.size()));
    restored.Serialise(loader);
    EXPECT_TRUE(restored.IsExcluded(1));
    EXPECT_TRUE(restored.IsCritical(2));
    EXPECT_FALSE(restored.IsExcluded(2));
    EXPECT_EQ(restored.GetCurrentTargetId(), 2);

    // A count beyond the data reads what is there and keeps the lists' size.
    std::vector<uint8_t> cut(image.begin(), image.begin() + 5);
    cut[0] = 0xFF;
    cut[1] = 0xFF;
    aiPlayerTargetSelector shortOne;
    shortOne.Resize(3);
    utlSerialLoader shortLoader(cut.data(), uint32_t(cut.size()));
    shortOne.Serialise(shortLoader);
    EXPECT_EQ(shortOne.GetExcludeList().size(), 3u);
}

TEST_F(PlayerTargetsTest, ALongNextObjectivePressPicksTheNearestObjectiveOnce)
{
    Enemy(V(0, 0, 500));   // 1: ahead, far
    Enemy(V(0, 0, -80));   // 2: behind, near
    g_markers = {{1, 0}, {2, 0}};
    aiPlayerTargetSelector& targets = StartWithPlayerAircraft();
    ASSERT_EQ(aiPlayerTargets_GetLocal(), &targets);

    aiPlayerInput input;
    ctlInputData press;
    press.value = 1.0f;
    press.change = 1.0f;
    ctlInputData held;
    held.value = 1.0f;
    ctlInputData release;
    release.change = -1.0f;

    // Short press: the best-scored objective (ahead).
    // The input's update counts the hold time; the targets step runs the selector.
    input.OnNextObjective(press);
    input.m_nextObjectiveHoldTime += 0.1f;
    input.UpdateTargetLook(0.1f);
    input.OnNextObjective(release);
    EXPECT_EQ(targets.GetCurrentTargetId(), 1);

    // Held past the hold time: the nearest, once; the release does nothing more.
    input.OnNextObjective(press);
    // Eleven steps of 0.1 pass the hold time of 1 second.
    for (int i = 0; i < 11; ++i)
    {
        input.m_nextObjectiveHoldTime += 0.1f;
        input.UpdateTargetLook(0.1f);
    }
    // The nearest objective is picked while the button is still down, 80 against 500. The handler
    // then clears the held flag, which is why the later held and release signals change nothing.
    input.OnNextObjective(held);
    EXPECT_EQ(targets.GetCurrentTargetId(), 2);
    EXPECT_FALSE(input.m_nextObjectiveHeld);
    input.OnNextObjective(held);
    input.OnNextObjective(release);
    EXPECT_EQ(targets.GetCurrentTargetId(), 2);
}

TEST_F(PlayerTargetsTest, LookToTargetTapsCycleAndHoldsLockTheCamera)
{
    Enemy(V(0, 0, 100));  // 1
    Enemy(V(5, 0, 100));  // 2
    aiPlayerTargetSelector& targets = StartWithPlayerAircraft();
    gfxCamera_SetCurrentManipulator(gfxCamera_ChaseManipulator);
    aiPlayerInput input;
    input.m_airborneTime = 1.0f;
    // The limit is read from the hooks, so the steps below stay on the right side of it when its
    // value changes.
    const float tap = aiPlayerTargets_GetHooks().lookToTargetTapTime;

    // A tap cycles the enemies.
    input.OnLookToTarget(Signal(1.0f, 1.0f));
    EXPECT_TRUE(input.m_lookToTargetHeld);
    // Half the tap time counts as a tap, so the cycle happens on the release and the camera isn't
    // touched.
    input.UpdateTargetLook(tap / 2.0f);
    input.OnLookToTarget(Signal(0.0f, -1.0f));
    EXPECT_FALSE(input.m_lookToTargetHeld);
    EXPECT_EQ(targets.GetCurrentTargetId(), 1);
    EXPECT_NE(gfxCamera_GetLastBlend().manipulator, gfxCamera_LookToTargetManipulator);

    // Held past the tap time: the look-to-target camera locks on the current target.
    input.OnLookToTarget(Signal(1.0f, 1.0f));
    // The first step reaches the tap time and the second goes past it; the lock is checked after
    // both.
    input.UpdateTargetLook(tap);
    input.UpdateTargetLook(0.01f);
    EXPECT_TRUE(input.m_lockEngaged);
    EXPECT_FALSE(input.m_cameraSteer);
    EXPECT_EQ(gfxCamera_GetLastBlend().manipulator, gfxCamera_LookToTargetManipulator);
    EXPECT_EQ(gfxCamera_GetLastBlend().secondSubject, 1);
    EXPECT_EQ(gfxCamera_GetLookToTargetCamera()->GetPrimaryTarget(), 1);
    // A long release does not cycle.
    input.OnLookToTarget(Signal(0.0f, -1.0f));
    EXPECT_EQ(targets.GetCurrentTargetId(), 1);

    // The bombing view ends the look.
    input.OnLookToTarget(Signal(1.0f, 1.0f));
    input.UpdateTargetLook(tap);
    // The request arrives while the button is still down, and the next update drops both the hold
    // and the lock without waiting for a release.
    input.m_bombingViewRequested = true;
    input.UpdateTargetLook(0.01f);
    EXPECT_FALSE(input.m_lookToTargetHeld);
    EXPECT_FALSE(input.m_lockEngaged);

    // In free look the button does nothing.
    input.m_bombingViewRequested = false;
    // The view is tested when the button is pressed, so a press in free look doesn't even start a
    // hold.
    input.m_viewMode = aiPlayerView_FreeLook;
    input.OnLookToTarget(Signal(1.0f, 1.0f));
    EXPECT_FALSE(input.m_lookToTargetHeld);
}
