/*
 * Checks how damage is worked out and handed on, from plain candidate lists up to real entities.
 * The explosion tests fill the hit location pairs of a damage record, first from hand-made
 * distances and then from a collision model. The aircraft tests drive UpdateAircraftDamageLevel
 * through a scripted subject that logs each request, then through the adapter over a real entity,
 * with the state object carrying levels from one call to the next. The network tests send messages
 * to entities held by a manager. Fixtures set up global counts and singletons before the model
 * exists and take them down in reverse.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "../Collision/CN_CollisionTestSupport.h"
#include "AI/World/AI_Entity.h"
#include "AI/Damage/AI_EntityDamage.h"
#include "AI/Mission/AI_MissionSpec.h"
#include "AI/Mission/AI_PlacementCounts.h"
#include "AI/Mission/AI_NetworkGame.h"
#include "AI/Damage/AI_PlaneDamageSettings.h"
#include "AI_EntityManagerTestSupport.h"
#include "Collision/CN_CollisionModel.h"
#include "Collision/CN_HitLocation.h"
#include "Collision/TW_PhysicsSceneManager.h"
#include "Graphics/Simulation/Effects/GFX_PlaneEffects.h"
#include "Metagame/State/ME_GameState.h"

// ---------------------------------------------------------------------------
// Explosion damage

TEST(aiEntityDamage, SphereKeepsTheEightNearestWithDamageByDistance)
{
    // Ten candidates out of order; hit location id = 100 + distance.
    const float distances[10] = {9.0f, 0.0f, 10.0f, 4.0f, 7.0f, 1.0f, 8.0f, 2.5f, 6.0f, 5.0f};
    // Ids and squared distances are parallel arrays: entry i of both describes one candidate.
    int32_t ids[10];
    float squared[10];
    for (int32_t i = 0; i < 10; ++i)
    {
        // Doubling keeps 2.5 whole, so each id names exactly one distance: 2.5 gives 105, 4.0
        // gives 108 and 5.0 gives 110.
        ids[i] = 100 + int32_t(distances[i] * 2.0f);
        // The function takes squared distances, although the damage it writes falls linearly with
        // the plain distance.
        squared[i] = distances[i] * distances[i];
    }
    // The third argument is the record's own amount, which the fill must leave alone; it is
    // checked at the end.
    evEvent_DamageEffect record(1, 2, 50.0f);
    const float inner = 100.0f, outer = 20.0f, radius = 10.0f;
    // Ten candidates compete for eight slots, so the return value is the number of slots written,
    // not the number met.
    ASSERT_EQ(FillDamageFromCandidates(record, ids, squared, 10, radius, inner, outer), 8);

    // Sorted, the distances are 0, 1, 2.5, 4, 5, 6, 7, 8, 9, 10. The first eight are the expected
    // slots in order, which also proves that slots are written nearest first.
    std::vector<float> nearest(distances, distances + 10);
    std::sort(nearest.begin(), nearest.end());
    for (int32_t i = 0; i < 8; ++i)
    {
        EXPECT_EQ(record.m_hitLocations[i], 100 + int32_t(nearest[size_t(i)] * 2.0f)) << "slot " << i;
        // Linear blend from inner at the centre to outer at the radius. At 2.5 of 10 this is 100 +
        // 0.25 * (20 - 100) = 80.
        EXPECT_FLOAT_EQ(record.m_hitLocationDamages[i], inner + nearest[size_t(i)] / radius * (outer - inner));
    }
    // The centre gets exactly the inner damage; the two farthest (9 and 10) are left out.
    EXPECT_EQ(record.m_hitLocationDamages[0], inner);
    // The pairs are extra detail beside the total amount, so filling them must not change it.
    EXPECT_EQ(record.m_amount, 50.0f);
}

// Each row fixes the inner damage at 100 and the outer at 20 and varies only distance and radius.
// The half way row lists 5 before 0 on purpose: the output comes back nearest first, as 100 and
// then 100 - 0.5 * 80 = 60. The row with radius 0 guards the division by the radius.
TEST(aiEntityDamage, SphereEdgeCentreAndEmptyCases)
{
    struct Case
    {
        const char* what;
        std::vector<float> distances;
        float radius;
        int32_t written;
        std::vector<float> damages;  // of the written slots
    } cases[] = {
        {"edge gets the outer damage", {10.0f}, 10.0f, 1, {20.0f}},
        {"beyond the edge is held at the outer damage", {12.0f}, 10.0f, 1, {20.0f}},
        {"centre gets the inner damage", {0.0f}, 10.0f, 1, {100.0f}},
        {"half way", {5.0f, 0.0f}, 10.0f, 2, {100.0f, 60.0f}},
        {"a sphere of no size gives the inner damage", {0.0f}, 0.0f, 1, {100.0f}},
        {"nothing met leaves the record", {}, 10.0f, 0, {}},
    };
    for (const Case& test : cases)
    {
        evEvent_DamageEffect record;
        // Every slot starts with marker values, so a slot the fill should have left alone shows up
        // if it was touched.
        for (int32_t i = 0; i < evDamage_PairCount; ++i)
        {
            record.m_hitLocations[i] = 77;
            record.m_hitLocationDamages[i] = 7.0f;
        }
        std::vector<int32_t> ids;
        std::vector<float> squared;
        for (size_t i = 0; i < test.distances.size(); ++i)
        {
            // The vectors stay empty for the row without distances, so the call below gets a count
            // of 0 and must read nothing.
            ids.push_back(int32_t(i));
            squared.push_back(test.distances[i] * test.distances[i]);
        }
        const int32_t written = FillDamageFromCandidates(record, ids.data(), squared.data(), int32_t(ids.size()),
                                                         test.radius, 100.0f, 20.0f);
        // Stops here on a mismatch, because the next loop indexes test.damages by the returned
        // count.
        ASSERT_EQ(written, test.written) << test.what;
        for (int32_t i = 0; i < written; ++i)
            EXPECT_FLOAT_EQ(record.m_hitLocationDamages[i], test.damages[size_t(i)]) << test.what;
        // Slots past the written count must still hold the markers: the fill neither clears nor
        // pads the rest of the record.
        for (int32_t i = written; i < evDamage_PairCount; ++i)
        {
            EXPECT_EQ(record.m_hitLocations[i], 77) << test.what;
            EXPECT_EQ(record.m_hitLocationDamages[i], 7.0f) << test.what;
        }
    }
}

// If every candidate were read, those at distance 0 would win all the slots. Ids equal their
// index, so finding only ids below the limit in the record proves that reading stopped there.
TEST(aiEntityDamage, SphereReadsAtMostTheQueryLimit)
{
    // 200 candidates where only those past the limit are near: the limit bounds what is read.
    std::vector<int32_t> ids(200);
    std::vector<float> squared(200);
    for (int32_t i = 0; i < 200; ++i)
    {
        ids[size_t(i)] = i;
        // A square of 50 is a distance of about 7.07, inside the radius of 10 but much farther
        // than the zeros behind the limit.
        squared[size_t(i)] = i < aiDamage_MaxSphereCandidates ? 50.0f : 0.0f;
    }
    evEvent_DamageEffect record;
    EXPECT_EQ(FillDamageFromCandidates(record, ids.data(), squared.data(), 200, 10.0f, 1.0f, 0.0f), 8);
    for (int32_t i = 0; i < evDamage_PairCount; ++i)
        EXPECT_LT(record.m_hitLocations[i], aiDamage_MaxSphereCandidates);
    // A missing id array gives 0 even with a count of 3, before any candidate is read.
    EXPECT_EQ(FillDamageFromCandidates(record, nullptr, squared.data(), 3, 10.0f, 1.0f, 0.0f), 0);
}

namespace
{
// An entity with a collision model of twelve small boxes along +x at 0, 1, ..., 11 (box 10 of
// query key 2, box 11 broken), at the origin.
class aiSphereDamageTest : public ::testing::Test
{
protected:
    // Builds everything the collision model depends on before the model itself: placement counts,
    // then the physics scene manager, then the prototype. The entity gets the model last, once one
    // location has been broken.
    void SetUp() override
    {
        // The counts are global, so they are reset first to drop whatever an earlier test left.
        // Four placements are then set for an entity whose id is 3.
        aiMissionSpec_GetPlacementCounts() = aiPlacementCounts();
        aiMissionSpec_GetPlacementCounts().counts[0] = 4;
        twPhysicsSceneManager::CreateInstance();
        static const char* const k_names[12] = {"COL_P0", "COL_P1", "COL_P2", "COL_P3", "COL_P4",  "COL_P5",
                                                "COL_P6", "COL_P7", "COL_P8", "COL_P9", "COL_P10", "COL_P11"};
        std::vector<cnTestBox> boxes;
        // The half size is only 0.01, so the distance to a box is nearly the distance to its
        // centre and the expected damages stay simple.
        for (int32_t i = 0; i < 12; ++i)
            boxes.push_back({k_names[i], maVector3D(float(i), 0, 0), maVector3D(0.01f, 0.01f, 0.01f),
                             i == 10 ? 2u : 0u, 0.0f});
        prototype.reset(cnTest_BuildPrototype(boxes, maMatrix4x4_Identity));
        cnCollisionModel::Params params;
        params.entityType = aiEntityType_ComplexVehicle;
        params.entityId = 3;
        // Init gets a plain pointer, while the prototype stays owned by the fixture and must
        // outlive the model's use of it.
        model.Init(params, prototype.get(), maVector3D(0, 0, 0), maQuaternion_Identity);
        // The flag belongs to this model's hit location, so it can only be set after Init has
        // created the locations.
        model.GetHitLocation(11)->SetStateFlag(cnHitLocationState_Broken);
        entity.entityID = 3;
        entity.m_collisionModel = &model;
    }
    // Undoes SetUp backwards. The entity lets go of the model first, the model is released before
    // its prototype is freed, and the scene manager goes after both. The global counts are put
    // back to their defaults for the next test.
    void TearDown() override
    {
        entity.m_collisionModel = nullptr;
        model.Release();
        prototype.reset();
        twPhysicsSceneManager::DestroyInstance();
        aiMissionSpec_GetPlacementCounts() = aiPlacementCounts();
    }

    std::unique_ptr<cnCollisionModelPrototype> prototype;
    cnCollisionModel model;
    aiEntity entity;
};
}  // namespace

// Runs the sphere query over a real model, so the filters for query key and broken state act
// before the nearest eight are chosen.
TEST_F(aiSphereDamageTest, ExplosionOverTheModelsHitLocations)
{
    // Centre at x = -1: box i lies i + 1 (less its half size) away. Boxes 0..9 are met, 10 has
    // another key and 11 is broken: the 8 nearest of the 10 get damage by distance.
    evEvent_DamageEffect record(-1, 3, 10.0f);
    // With radius 12 even box 11, about 11.99 away, lies inside, so its absence can only come from
    // its broken state.
    const maBoundingSphere sphere = {maVector3D(-1.0f, 0.0f, 0.0f), 12.0f};
    ASSERT_EQ(FillDamageFromSphere(entity, record, sphere, 120.0f, 0.0f), 8);
    for (int32_t i = 0; i < 8; ++i)
    {
        EXPECT_EQ(record.m_hitLocations[i], i);
        // Damage falls by 120 / 12 = 10 per unit. Box 0 is 0.99 away and gets 110.1; box 7 is 7.99
        // away and gets 40.1.
        EXPECT_NEAR(record.m_hitLocationDamages[i], 120.0f - 10.0f * (float(i) + 0.99f), 1e-3f) << i;
    }

    // A sphere that meets nothing leaves the record.
    evEvent_DamageEffect untouched(-1, 3, 10.0f);
    // The boxes lie on the x axis, 50 away from this centre along y, far outside its radius of 5.
    const maBoundingSphere away = {maVector3D(0.0f, 50.0f, 0.0f), 5.0f};
    EXPECT_EQ(FillDamageFromSphere(entity, untouched, away, 120.0f, 0.0f), 0);
    // A new record holds -1 as its first hit location, and a sphere that meets nothing must keep
    // it.
    EXPECT_EQ(untouched.m_hitLocations[0], -1);

    // Without a collision model nothing is written.
    aiEntity bare;
    EXPECT_EQ(FillDamageFromSphere(bare, record, sphere, 1.0f, 1.0f), 0);
}

// ApplyDamage builds a record from just an entity and an amount. The checks pin what the other
// fields hold: source -1, no flags and no hit location, with the target taken from the entity's
// id.
TEST(aiEntityDamage, ApplyDamageHandsTheShortRecordToTheEntity)
{
    // Overriding TakeDamage keeps a copy of what arrives, so the test sees the record itself
    // rather than its effect on health.
    struct Recorder : aiEntity
    {
        void TakeDamage(const evEvent_DamageEffect& damage) override { taken.push_back(damage); }
        std::vector<evEvent_DamageEffect> taken;
    } entity;
    entity.entityID = 12;
    ApplyDamage(entity, 33.0f);
    ASSERT_EQ(entity.taken.size(), 1u);
    EXPECT_EQ(entity.taken[0].m_source, -1);
    EXPECT_EQ(entity.taken[0].m_target, 12);
    EXPECT_EQ(entity.taken[0].m_amount, 33.0f);
    EXPECT_EQ(entity.taken[0].m_flags, 0u);
    EXPECT_EQ(entity.taken[0].m_hitLocations[0], -1);
}

// ---------------------------------------------------------------------------
// Attacker table

TEST(aiEntityDamage, RecordAttacker)
{
    // One row is a table before and after a single call. The rows fix the order of choice: a known
    // attacker first, then the first empty pair, and only in a full table the pair with the
    // largest value. In (0, 3, 3, 1) the tie at 3 goes to the earlier pair. With all values
    // negative the search starts from 0 at pair 0, so -1 does not beat it and pair 0 is replaced.
    struct Case
    {
        const char* what;
        aiAttackerRecord before[4];
        int32_t attacker;
        float value;
        int32_t slot;
        aiAttackerRecord after[4];
    } cases[] = {
        {"full (0, 3, 3, 1) replaces pair 1",
         {{1, 0.0f}, {2, 3.0f}, {3, 3.0f}, {4, 1.0f}}, 9, 0.0f, 1,
         {{1, 0.0f}, {9, 0.0f}, {3, 3.0f}, {4, 1.0f}}},
        {"full of zeros replaces pair 0",
         {{1, 0.0f}, {2, 0.0f}, {3, 0.0f}, {4, 0.0f}}, 9, 0.0f, 0,
         {{9, 0.0f}, {2, 0.0f}, {3, 0.0f}, {4, 0.0f}}},
        {"a negative pair 0 counts as 0",
         {{1, -5.0f}, {2, -1.0f}, {3, -2.0f}, {4, -3.0f}}, 9, 0.0f, 0,
         {{9, 0.0f}, {2, -1.0f}, {3, -2.0f}, {4, -3.0f}}},
        {"the largest is replaced", {{1, 2.0f}, {2, 1.0f}, {3, 0.5f}, {4, 6.0f}}, 9, 0.0f, 3,
         {{1, 2.0f}, {2, 1.0f}, {3, 0.5f}, {9, 0.0f}}},
        {"a known attacker keeps the larger value", {{1, 0.0f}, {2, 3.0f}, {-1, 0.0f}, {4, 1.0f}}, 2, 0.0f, 1,
         {{1, 0.0f}, {2, 3.0f}, {-1, 0.0f}, {4, 1.0f}}},
        {"a known attacker takes a larger value", {{1, 0.0f}, {2, 3.0f}, {-1, 0.0f}, {4, 1.0f}}, 1, 2.0f, 0,
         {{1, 2.0f}, {2, 3.0f}, {-1, 0.0f}, {4, 1.0f}}},
        {"the first empty pair", {{1, 9.0f}, {-1, 0.0f}, {-1, 0.0f}, {4, 1.0f}}, 7, 0.0f, 1,
         {{1, 9.0f}, {7, 0.0f}, {-1, 0.0f}, {4, 1.0f}}},
    };
    // The loop variable is not const because the call edits test.before in place, which is then
    // compared with test.after.
    for (Case& test : cases)
    {
        EXPECT_EQ(aiAttackerTable_Record(test.before, test.attacker, test.value), test.slot) << test.what;
        for (int32_t i = 0; i < 4; ++i)
        {
            EXPECT_EQ(test.before[i].id, test.after[i].id) << test.what << " pair " << i;
            EXPECT_EQ(test.before[i].value, test.after[i].value) << test.what << " pair " << i;
        }
    }
}

// An attacker is recent when one of its pairs holds a value of at least 0 that is strictly below
// the threshold. So 2 under a threshold of 2 fails, 0 under 0.5 passes, and -1 under 30 fails
// although it is smaller.
TEST(aiEntityDamage, RecentAttackersAndRemoval)
{
    aiAttackerRecord table[4];
    aiAttackerTable_Clear(table);
    for (const aiAttackerRecord& pair : table)
        EXPECT_EQ(pair.id, -1);
    // Attacker 5 appears twice, with 10 and 2, so the lookup has to go on past a first pair that
    // is too old and removal has to show which pair it takes.
    table[0] = {5, 10.0f};
    table[1] = {6, -1.0f};
    table[2] = {7, 0.0f};
    table[3] = {5, 2.0f};
    struct Case
    {
        int32_t attacker;
        float threshold;
        bool recent;
    } cases[] = {{5, 30.0f, true}, {5, 10.0f, true},  // the second pair of 5 is recent
                 {5, 2.0f, false}, {6, 30.0f, false}, {7, 0.0f, false}, {7, 0.5f, true}, {8, 30.0f, false}};
    for (const Case& c : cases)
        EXPECT_EQ(aiAttackerTable_IsRecentAttacker(table, c.attacker, c.threshold), c.recent)
            << c.attacker << " under " << c.threshold;

    EXPECT_TRUE(aiAttackerTable_Remove(table, 5));
    EXPECT_EQ(table[0].id, -1);
    EXPECT_EQ(table[3].id, 5);  // only the first
    // Removing an id that is not in the table reports false.
    EXPECT_FALSE(aiAttackerTable_Remove(table, 8));
}

// ---------------------------------------------------------------------------
// Aircraft damage level

namespace
{
// Stands in for an aircraft: the update reads its public fields through the getters and its
// requests are logged in order. Breaking a location and applying smoke also change the fields, so
// a later update sees the results of an earlier one.
class FakeAircraft : public aiAircraftDamageSubject
{
public:
    explicit FakeAircraft(int32_t hitLocations) : intact(size_t(hitLocations), true) {}

    float GetHealthFraction() const override { return health; }
    bool HasSmokeEffect() const override { return smokeEffect; }
    bool IsDrivenRemotely() const override { return remote; }
    // Any level but 0 counts as a live effect, so HasSmokeEffect answers in line with the last
    // request until a test clears the flag by hand.
    void ApplySmoke(int32_t level) override
    {
        smokeCalls.push_back(level);
        smokeEffect = level != 0;
    }
    int32_t GetHitLocationCount() const override { return int32_t(intact.size()); }
    bool IsHitLocationIntact(int32_t index) const override { return intact[size_t(index)]; }
    // Breaking a location twice is reported as a failure, which checks in every test here that the
    // random choice never repeats an index.
    void BreakHitLocation(int32_t index) override
    {
        EXPECT_TRUE(intact[size_t(index)]) << "broken twice: " << index;
        intact[size_t(index)] = false;
        broken.push_back(index);
    }
    // Damage is 1 minus health, so the cover is due once health is below 0.2.
    float GetEngineCoverThreshold() const override { return 0.8f; }
    void BreakOffChunks(uint32_t mask) override { chunks.push_back(mask); }
    // A linear congruential generator with a fixed start makes each run choose the same locations.
    // The low 8 bits are dropped because they repeat after short cycles in such a generator. A
    // bound of 0 is reported, then answered with 0 rather than a division by zero.
    uint32_t RandomBelow(uint32_t bound) override
    {
        EXPECT_GE(bound, 1u);
        seed = seed * 1664525u + 1013904223u;
        return bound != 0 ? (seed >> 8) % bound : 0;
    }
    int32_t CountIntact() const { return int32_t(std::count(intact.begin(), intact.end(), true)); }

    float health = 1.0f;
    bool smokeEffect = false;
    bool remote = false;
    uint32_t seed = 12345;
    std::vector<bool> intact;
    std::vector<int32_t> broken;
    std::vector<int32_t> smokeCalls;
    std::vector<uint32_t> chunks;
};
}  // namespace

// One aircraft and one state go through all the steps, so the order of the rows matters. Each
// newly reached level breaks two locations. The stored level also falls when health rises: after
// 0.6 it is 2, so the drop to 0.1 counts levels 3 to 6 as new and breaks eight more, although 3
// and 4 were passed before. Thirty locations are enough that the 18 are never cut short.
TEST(aiAircraftDamageLevel, StepsAsHealthFalls)
{
    const aiPlaneDamageSettings settings;
    FakeAircraft aircraft(30);
    aiAircraftDamageLevelState state;
    struct Step
    {
        float health;
        int32_t level;          // stored afterwards
        int32_t totalBroken;    // hit locations broken so far
        int32_t smoke;          // stored smoke level afterwards
        size_t smokeCalls;
        size_t chunkCalls;
    } steps[] = {
        {0.9f, 7, 0, 0, 0, 0},    // above DamageLevel_1: nothing
        {0.8f, 0, 2, 0, 0, 0},    // first level reached: levels 0..0, 2 hit locations
        {0.8f, 0, 2, 0, 0, 0},    // same level: no more
        {0.3f, 4, 10, 5, 1, 0},   // four levels more: 8 more, smoke 5
        {0.6f, 2, 10, 0, 2, 0},   // health rose: nothing breaks, smoke back to 0
        {0.1f, 6, 18, 7, 3, 1},   // four levels more; damage 0.9 beyond 0.8: the engine cover
        {0.05f, 6, 18, 7, 3, 1},  // the cover comes off once
    };
    for (const Step& step : steps)
    {
        aircraft.health = step.health;
        // Smoke is applied only when its level changes, which is why the call count stays at 3
        // over the last two steps.
        UpdateAircraftDamageLevel(aircraft, state, &settings);
        EXPECT_EQ(state.damageLevel, step.level) << step.health;
        EXPECT_EQ(int32_t(aircraft.broken.size()), step.totalBroken) << step.health;
        EXPECT_EQ(state.smokeLevel, step.smoke) << step.health;
        EXPECT_EQ(aircraft.smokeCalls.size(), step.smokeCalls) << step.health;
        EXPECT_EQ(aircraft.chunks.size(), step.chunkCalls) << step.health;
    }
    EXPECT_EQ(aircraft.chunks[0], aiAircraftDamage_EngineCoverChunkMask);
    // This stored flag is what keeps the cover from being broken off again while the damage stays
    // above the threshold.
    EXPECT_EQ(state.engineCoverOff, 1);
}

// The same health gives different smoke for a local and a remote driver: 5 and 7 locally, 1 and 2
// remotely. The switches lie between 0.7 and 0.45 and between 0.3 and 0.2 for both.
TEST(aiAircraftDamageLevel, SmokeLevelsByDriverAndLostEffects)
{
    const aiPlaneDamageSettings settings;
    struct Case
    {
        float health;
        bool remote;
        int32_t smoke;
    } cases[] = {{0.7f, false, 0}, {0.45f, false, 5}, {0.3f, false, 5}, {0.2f, false, 7}, {0.1f, false, 7},
                 {0.7f, true, 0},  {0.45f, true, 1},  {0.3f, true, 1},  {0.2f, true, 2},  {0.1f, true, 2}};
    for (const Case& c : cases)
    {
        // A new aircraft and state for each row keep an earlier smoke level from hiding a missing
        // request.
        FakeAircraft aircraft(4);
        aircraft.remote = c.remote;
        aiAircraftDamageLevelState state;
        aircraft.health = c.health;
        UpdateAircraftDamageLevel(aircraft, state, &settings);
        EXPECT_EQ(state.smokeLevel, c.smoke) << c.health << (c.remote ? " remote" : " local");
    }

    // The effect went away (a respawn, a reset): the stored level is forgotten and applied again.
    FakeAircraft aircraft(4);
    aiAircraftDamageLevelState state;
    aircraft.health = 0.3f;
    UpdateAircraftDamageLevel(aircraft, state, &settings);
    ASSERT_EQ(aircraft.smokeCalls, std::vector<int32_t>({5}));
    // With the effect still alive and the same level, a repeated update must not ask for smoke
    // again.
    UpdateAircraftDamageLevel(aircraft, state, &settings);
    EXPECT_EQ(aircraft.smokeCalls.size(), 1u);
    // Clearing the flag imitates an effect that vanished outside the update. The stored level 5 no
    // longer counts, so the same level is requested a second time.
    aircraft.smokeEffect = false;
    UpdateAircraftDamageLevel(aircraft, state, &settings);
    EXPECT_EQ(aircraft.smokeCalls, std::vector<int32_t>({5, 5}));
}

// Going straight from no level to level 6 passes seven levels and asks for 14 locations. The rows
// check that the number broken is the smaller of 14 and the intact ones.
TEST(aiAircraftDamageLevel, BreaksNoMoreThanItCollected)
{
    const aiPlaneDamageSettings settings;
    struct Case
    {
        int32_t hitLocations;
        int32_t alreadyBroken;  // the first few
        int32_t expectBroken;
    } cases[] = {
        {0, 0, 0},    // no hit locations
        {1, 0, 1},    // one alone: nothing to shuffle with
        {3, 0, 3},    // level 6 at once wants 14
        {10, 8, 2},   // only two intact
        {50, 0, 14},  // plenty
    };
    for (const Case& c : cases)
    {
        FakeAircraft aircraft(c.hitLocations);
        // Written straight into the field rather than through BreakHitLocation, so these do not
        // count in the broken list.
        for (int32_t i = 0; i < c.alreadyBroken; ++i)
            aircraft.intact[size_t(i)] = false;
        aiAircraftDamageLevelState state;
        aircraft.health = 0.05f;
        UpdateAircraftDamageLevel(aircraft, state, &settings);
        EXPECT_EQ(int32_t(aircraft.broken.size()), c.expectBroken) << c.hitLocations;
        // The level is stored even when there were too few locations to break, so the shortfall is
        // not made up on later updates.
        EXPECT_EQ(state.damageLevel, 6);
    }

    // Only the first 40 intact hit locations are candidates: six new levels break 12 of them.
    FakeAircraft aircraft(60);
    aiAircraftDamageLevelState state;
    // Round 0 can only choose from indices 0 to 39. After 12 of those are broken, 28 remain and
    // the 40th intact one is index 51. After 24 only 36 are intact, so all of them are candidates.
    const int32_t limits[] = {40, 52, 60};  // the 40th intact hit location before each round, + 1
    for (int32_t round = 0; round < 3; ++round)
    {
        // Setting level 0 rather than no level leaves levels 1 to 6 as new, which is 12 locations
        // instead of 14.
        state.damageLevel = 0;
        aircraft.health = 0.05f;
        // Only the log is emptied. The intact flags stay, so each round starts with 12 fewer
        // intact locations.
        aircraft.broken.clear();
        UpdateAircraftDamageLevel(aircraft, state, &settings);
        ASSERT_EQ(aircraft.broken.size(), 12u) << "round " << round;
        for (int32_t index : aircraft.broken)
            EXPECT_LT(index, limits[round]) << "round " << round;
    }
    // Three rounds of 12 leave 60 - 36 = 24.
    EXPECT_EQ(aircraft.CountIntact(), 24);
}

// Even at health 0 a null settings pointer makes the update do nothing at all: no breaks, no
// smoke, no chunks, and the stored level is still the initial one.
TEST(aiAircraftDamageLevel, WithoutSettingsNothingBreaks)
{
    FakeAircraft aircraft(10);
    aiAircraftDamageLevelState state;
    aircraft.health = 0.0f;
    UpdateAircraftDamageLevel(aircraft, state, nullptr);
    EXPECT_TRUE(aircraft.broken.empty());
    EXPECT_TRUE(aircraft.smokeCalls.empty());
    EXPECT_TRUE(aircraft.chunks.empty());
    EXPECT_EQ(state.damageLevel, aiAircraftDamageLevelState::kNoLevel);
}

// Repeats the level 6 case with the real adapter, so breaking, smoke and the engine cover reach
// the collision model and the effects handler instead of a log.
TEST_F(aiSphereDamageTest, AircraftEntityBreaksHitLocationsSmokesAndLosesItsCover)
{
    gfxPlaneEffectsListener::CreateInstance();
    // The handler is made for id 3, the entity's own id, and this is how the adapter's smoke and
    // chunk requests are observed.
    gfxPlaneEffectsHandler* handler = gfxPlaneEffectsListener::GetInstance()->CreateHandler(3);
    entity.maxHealth = 100.0f;
    // 10 of 100 is a health fraction of 0.1: level 6, and a damage of 0.9 that passes the cover
    // threshold of 0.8.
    entity.currentHealth = 10.0f;
    model.GetHitLocation(2)->SetStateFlag(cnHitLocationState_Damaged);  // not intact
    std::vector<int32_t> marks;
    // The marks vector is passed in empty. Afterwards it holds one entry per hit location, 1 for
    // those broken through this adapter.
    aiEntityAircraftDamage aircraft(entity, 0.8f, &marks);
    EXPECT_FALSE(aircraft.IsDrivenRemotely());
    EXPECT_EQ(aircraft.GetHitLocationCount(), 12);
    EXPECT_FALSE(aircraft.IsHitLocationIntact(2));
    EXPECT_FALSE(aircraft.IsHitLocationIntact(11));  // broken off
    // An index one past the end is answered with false instead of being read.
    EXPECT_FALSE(aircraft.IsHitLocationIntact(12));

    // Level 6 at once wants 14 of the 10 intact hit locations: all 10 break, once each.
    const aiPlaneDamageSettings settings;
    aiAircraftDamageLevelState state;
    UpdateAircraftDamageLevel(aircraft, state, &settings);
    EXPECT_EQ(state.damageLevel, 6);
    int32_t damaged = 0;
    for (int32_t i = 0; i < 12; ++i)
        damaged += (model.GetHitLocation(i)->GetState() & cnHitLocationState_Damaged) != 0 ? 1 : 0;
    // Ten locations broken now plus location 2 from before. Location 11 carries the broken flag
    // but not the damaged one, so it is not counted.
    EXPECT_EQ(damaged, 11);
    ASSERT_EQ(marks.size(), 12u);
    EXPECT_EQ(marks[2], 0);   // damaged before, not by this
    EXPECT_EQ(marks[11], 0);  // broken off before
    // A sample of four marks, each expected to be 1. Location 10 is among them: its other query
    // key keeps it out of explosions but not out of this choice.
    EXPECT_EQ(marks[0] + marks[1] + marks[3] + marks[10], 4);
    EXPECT_EQ(handler->GetSmoke(), 7);
    EXPECT_TRUE(aircraft.HasSmokeEffect());
    EXPECT_EQ(handler->GetDetachedChunks(), aiAircraftDamage_EngineCoverChunkMask);

    // In a network game an aircraft that is not the local player's is driven elsewhere.
    meGameState::CreateInstance();
    meGameState::GetInstance()->SetNetworkGame(true);
    // The entity is number 3, so a local player with id 4 makes it remote and one with id 3 makes
    // it local again.
    meGameState::GetInstance()->SetPlayerEntityId(4);
    EXPECT_TRUE(aircraft.IsDrivenRemotely());
    meGameState::GetInstance()->SetPlayerEntityId(3);
    EXPECT_FALSE(aircraft.IsDrivenRemotely());
    meGameState::DestroyInstance();

    // Without a handler nothing smokes and no chunk is asked for.
    gfxPlaneEffectsListener::DestroyInstance();
    EXPECT_FALSE(aircraft.HasSmokeEffect());
    aircraft.BreakOffChunks(32);
    // A bound of 1 leaves 0 as the only possible answer.
    for (uint32_t bound : {1u, 2u, 40u})
        EXPECT_LT(aircraft.RandomBelow(bound), bound);
}

namespace
{
// Records the damage it takes.
class aiDamageRecorder : public aiEntity
{
public:
    void TakeDamage(const evEvent_DamageEffect& damage) override { taken.push_back(damage); }
    std::vector<evEvent_DamageEffect> taken;
};

// Adds recording entities to the manager fixture. All entities have to be added before Build is
// called.
class aiNetworkDamageTest : public EntityManagerTest
{
protected:
    aiDamageRecorder* AddRecorder()
    {
        auto entity = std::make_unique<aiDamageRecorder>();
        // The plain pointer is taken before ownership moves into m_entities. It stays valid
        // because moving the unique_ptr does not move the entity.
        aiDamageRecorder* recorder = entity.get();
        entity->type = aiEntityType_SimpleVehicle;
        // Both ids are the index the entity is about to get, read before the push, so messages can
        // address it by its position.
        entity->entityID = uint32_t(m_entities.size());
        entity->m_placementID = int32_t(m_entities.size());
        entity->currentHealth = 100.0f;
        entity->SetStatus(aiPlacementStatus_Active);
        m_entities.push_back(std::move(entity));
        return recorder;
    }
};
}  // namespace

// A received message goes to the entity named by its target, with its contents kept and one flag
// added.
TEST_F(aiNetworkDamageTest, DamageMessagesReachTheirTargetMarked)
{
    aiDamageRecorder* target = AddRecorder();
    Build();
    evEvent_DamageEffect sent(4, 0, 25.0f, 5.0f, maVector3D(0.5f, 0, 0), maVector3D(1, 0, 0), 2, evDamageFlag_Collision,
                              0);
    ASSERT_TRUE(aiEntityDamage_ReceiveNetworkDamage(sent));
    ASSERT_EQ(target->taken.size(), 1u);
    const evEvent_DamageEffect& taken = target->taken[0];
    EXPECT_EQ(taken.m_source, 4);
    EXPECT_EQ(taken.m_amount, 25.0f);
    // The network flag is added to the sender's flags, not put in their place.
    EXPECT_EQ(taken.m_flags, evDamageFlag_Collision | evDamageFlag_FromNetwork);

    // Three targets nobody has: a negative id, the first id after the only entity, and one far out
    // of range. Each is refused, and the count below shows that nothing was delivered.
    for (int32_t id : {-1, 1, 500})
    {
        sent.m_target = id;
        EXPECT_FALSE(aiEntityDamage_ReceiveNetworkDamage(sent)) << id;
    }
    EXPECT_EQ(target->taken.size(), 1u);
}

// The second argument says whether this side decides over the entity. If it does, the message is
// ignored; otherwise it is acted on once, and a repeat for an entity already dying is refused. The
// trace line is written only when the message is acted on.
TEST_F(aiNetworkDamageTest, DyingMessagesActUnlessAuthorityOrAlreadyDying)
{
    Add({aiEntityType_SimpleVehicle});
    Add({aiEntityType_SimpleVehicle});
    Build();
    meGameState::GetInstance()->SetNetworkGame(true);
    ngTrace_Clear();

    const evEvent_EntityDying dying(1, 2, -2, evEvent_DamageEffect(0, 1, 100.0f), 5);
    EXPECT_FALSE(aiEntityDamage_ReceiveNetworkDying(dying, true));  // ours to decide
    EXPECT_FALSE(m_entities[1]->IsDying());
    EXPECT_STREQ(ngTrace_GetLastLine(), "");

    EXPECT_TRUE(aiEntityDamage_ReceiveNetworkDying(dying, false));
    EXPECT_TRUE(m_entities[1]->IsDying());
    EXPECT_STREQ(ngTrace_GetLastLine(), "Received NV_EventDying for (1), and we are acting upon it.\n");

    // Emptied again so that the final check covers both refusals, the repeat and the unknown
    // target.
    ngTrace_Clear();
    EXPECT_FALSE(aiEntityDamage_ReceiveNetworkDying(dying, false));  // dying already
    evEvent_EntityDying nobody = dying;
    // Only ids 0 and 1 exist here.
    nobody.m_target = 9;
    EXPECT_FALSE(aiEntityDamage_ReceiveNetworkDying(nobody, false));
    EXPECT_STREQ(ngTrace_GetLastLine(), "");
}
