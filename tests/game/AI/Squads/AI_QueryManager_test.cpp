// The query manager: query evaluation against a brute-force scan, the job partition, the query
// table across frames, the stage-6 jobs and the occupancy tree the entity manager keeps.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "AI/World/AI_EntityOccupancy.h"
#include "AI/World/AI_JobKernels.h"
#include "AI/Squads/AI_QueryCondtions.h"
#include "AI/Squads/AI_QueryManager.h"
#include "AI/Scripting/AI_RemoteCalls.h"
#include "AI/Mission/AI_Team.h"
#include "AI/Combat/AI_Tokens.h"
#include "AI_EntityManagerTestSupport.h"
#include "AI_OccupancyTreeTestSupport.h"
#include "Collision/CN_CollisionModel.h"
#include "Containers/UTL_AABBTree.h"
#include "Job/JOB_Batch.h"
#include "Job/JOB_Manager.h"
#include "TW_TestSupport.h"
#include "Utility/UTL_Random.h"
#include "systemsproxy/DataFlow/DF_Constants.h"
#include "systemsproxy/Invoke/IV_Invoke.h"
#include "systemsproxy/Invoke/IV_Results.h"

namespace
{
// Checks entity queries at three levels: direct evaluation over a hand-made occupancy tree, the
// arithmetic that splits queries into jobs, and the manager running over a live row of entities.
// The first level compares the tree's answers with a plain linear scan that restates the rules on
// its own, so the two must stay independent. The manager tests build entities, rewrite the tree,
// then ask through ExecuteQuery for an answer at once or through QueueQuery for one that
// ActOnJobResults delivers to a result handle. Records, nodes and entity ids share the same index
// throughout, and many expectations rest on that. A token slot equal to the constant below has no
// holder.
constexpr uint16_t kFree = aiOccupancy_FreeToken;

// Both masks start with all bits set, so a test that wants type filtering must narrow them itself.
// The box reaches half to either side of the centre on all three axes: the default spans -1000 to
// 1000 around the origin.
aiQuery MakeQuery(int32_t type, int32_t querier, int32_t tokens, int32_t readiness, float half = 1000.0f,
                  maVector3D centre = maVector3D(0.0f, 0.0f, 0.0f))
{
    aiQuery query;
    query.m_entityTypeMask = 0xFFFFFFFFu;
    query.m_unitTypeMask = 0xFFFFFFFFu;
    query.m_queryType = type;
    query.m_querierId = querier;
    query.m_tokenCondition = tokens;
    query.m_readiness = readiness;
    query.m_boxMin[0] = centre.x - half;
    query.m_boxMin[1] = centre.y - half;
    query.m_boxMin[2] = centre.z - half;
    query.m_boxMax[0] = centre.x + half;
    query.m_boxMax[1] = centre.y + half;
    query.m_boxMax[2] = centre.z + half;
    return query;
}

// An empty holder list gives a token count of 0, which differs from the default of one free token:
// a record with no tokens fails both the untargeted and the free-slot test. Holder entries past
// the count are not written here, so readers must stop at tokenCount.
aiEntityOccupancyData MakeRecord(uint16_t id, maVector3D position, uint8_t team, uint8_t type,
                                 std::vector<uint16_t> holders = {kFree}, uint8_t flags = 0, uint8_t unitType = 1)
{
    aiEntityOccupancyData record;
    record.m_entityId = id;
    record.position = position;
    record.team = team;
    record.type = type;
    record.unitType = unitType;
    record.flags = flags;
    record.radius = 5.0f;
    record.tokenCount = uint8_t(holders.size());
    for (size_t i = 0; i < holders.size(); ++i)
        record.tokenHolders[i] = holders[i];
    return record;
}

// The shared test tree, with the evaluation the scan is checked against.
class OccupancyTree : public aiTestOccupancyTree
{
public:
    using aiTestOccupancyTree::aiTestOccupancyTree;

    // A new generator is seeded on every call, so the same query, tree and seed repeat the same
    // pick and calls don't influence one another. The querier is named twice, by id in the query
    // and by node here, and callers must keep the two in step.
    aiEntityId Evaluate(const aiQuery& query, uint16_t querierNode, uint32_t seed = 1)
    {
        utlRandom random;
        utlRandom_Seed(&random, seed);
        return aiQuery_Evaluate(query, Get(), Record(querierNode), &random, false);
    }
};

// ---------------------------------------------------------------------------
// The rules written out plainly, for the brute-force scan.
bool Enemies(int32_t a, int32_t b)
{
    // Once either side is hostile this is true for every pair, two hostiles and a hostile with a
    // neutral included. Sharing a team therefore doesn't make hostile entities friends.
    if (a == aiTeam_Hostile || b == aiTeam_Hostile)
        return a != b || a == aiTeam_Hostile;
    return a != b && a != aiTeam_Neutral && b != aiTeam_Neutral;
}

// Types come in pairs: 0 and 1 skip the team check, 2 and 3 want enemies, 4 and 5 want everyone
// who is not an enemy. Neutrals pass the last pair for an allied querier, since Enemies is false
// for them.
bool TeamPasses(int32_t queryType, const aiEntityOccupancyData& q, const aiEntityOccupancyData& c)
{
    if (queryType <= 1)
        return true;
    return queryType <= 3 ? Enemies(q.team, c.team) : !Enemies(q.team, c.team);
}

bool Untargeted(const aiEntityOccupancyData& c)
{
    // Without this check the loop below would find nothing held and call an entity with no tokens
    // untargeted.
    if (c.tokenCount == 0)
        return false;
    for (int32_t i = 0; i < c.tokenCount; ++i)
        if (c.tokenHolders[i] != kFree)
            return false;
    return true;
}

// A slot the querier already holds counts as free to it, so holders {0, 9} pass for entity 0 and
// fail for entity 2. With no tokens the loop never runs and the answer is false.
bool FreeSlot(const aiEntityOccupancyData& c, uint16_t querier)
{
    for (int32_t i = 0; i < c.tokenCount; ++i)
        if (c.tokenHolders[i] == kFree || c.tokenHolders[i] == querier)
            return true;
    return false;
}

bool Airborne(const aiEntityOccupancyData& c)
{
    // Types 0 to 2 are the aircraft here. Any higher type fails whatever its flags say, so a
    // ground unit without the on-ground flag is still not airborne.
    return c.type <= 2 && (c.flags & aiOccupancyFlag_OnGround) == 0;
}

bool InBox(const aiQuery& query, const aiEntityOccupancyData& c)
{
    for (int32_t k = 0; k < 3; ++k)
    {
        const float p = k == 0 ? c.position.x : k == 1 ? c.position.y : c.position.z;
        // The candidate counts as a cube of half-size radius, not as a sphere, and touching the
        // box is enough. With a box maximum of 100 and a radius of 5, a candidate at 105 is in,
        // because 105 - 5 is not greater than 100, while one at 500 is out.
        if (p + c.radius < query.m_boxMin[k] || p - c.radius > query.m_boxMax[k])
            return false;
    }
    return true;
}

// The candidates that compete: the primary tier, or the fallback tier when it is empty.
std::vector<size_t> WinningTier(const std::vector<aiEntityOccupancyData>& records, size_t querier,
                                const aiQuery& query)
{
    const aiEntityOccupancyData& q = records[querier];
    std::vector<size_t> primary;
    std::vector<size_t> fallback;
    // Only readiness 0 or 1 together with a token condition from 0 to 3 has rules of its own. Any
    // other pairing, such as readiness 4 or token condition 7, drops the team, airborne and token
    // tests for the whole query.
    const bool known = (query.m_readiness == 0 || query.m_readiness == 1) && query.m_tokenCondition >= 0 &&
                       query.m_tokenCondition <= 3;
    for (size_t i = 0; i < records.size(); ++i)
    {
        const aiEntityOccupancyData& c = records[i];
        // These filters hold for every query, even one with unknown conditions: box, not the
        // querier itself, both type masks, and no aircraft with the parked flag. The masks are
        // indexed by type modulo 32, which keeps the shift within the width of the mask.
        if (!InBox(query, c) || c.m_entityId == q.m_entityId || (query.m_entityTypeMask & (1u << (c.type % 32))) == 0 ||
            (query.m_unitTypeMask & (1u << (c.unitType % 32))) == 0 ||
            (c.type <= 2 && (c.flags & aiOccupancyFlag_FlightBit8) != 0))
            continue;
        if (!known)
        {
            // The candidate goes straight to the primary tier, so even a friend or an entity
            // without tokens competes here.
            primary.push_back(i);
            continue;
        }
        // Readiness 1 takes any candidate the team check lets through, while readiness 0 also
        // demands an aircraft in the air.
        const bool base = TeamPasses(query.m_queryType, q, c) && (query.m_readiness == 1 || Airborne(c));
        switch (query.m_tokenCondition)
        {
        case 0:
            if (base && Untargeted(c))
                primary.push_back(i);
            break;
        case 1:
            if (base && FreeSlot(c, q.m_entityId))
                primary.push_back(i);
            break;
        case 2:
            // A candidate lands in one tier at most. Holders {7, free} put it in the fallback
            // tier, {free, free} in the primary one, and {7, 8} in neither unless the querier is 7
            // or 8.
            if (base && Untargeted(c))
                primary.push_back(i);
            else if (base && FreeSlot(c, q.m_entityId))
                fallback.push_back(i);
            break;
        default:
            if (base)
                primary.push_back(i);
            break;
        }
    }
    // One primary candidate is enough to shut out the whole fallback tier, however near its
    // members are. If both tiers are empty the result is empty, which the caller takes to mean an
    // answer of -1.
    return primary.empty() ? fallback : primary;
}

// The square root is left out because only the order of distances matters to the callers.
float DistanceSquared(const aiEntityOccupancyData& a, const aiEntityOccupancyData& b)
{
    const float dx = a.position.x - b.position.x;
    const float dy = a.position.y - b.position.y;
    const float dz = a.position.z - b.position.z;
    return dx * dx + dy * dy + dz * dz;
}

// Random records in a cube of 2000 m, with every team, many types, ground and parked flags and
// tokens free, held by others or held by the querier (entity 0).
std::vector<aiEntityOccupancyData> RandomRecords(uint32_t count, uint32_t seed)
{
    // The same count and seed give the same scene again. Adding, removing or moving a draw shifts
    // all later ones and so changes the scene for a given seed.
    utlRandom random;
    utlRandom_Seed(&random, seed);
    std::vector<aiEntityOccupancyData> records;
    for (uint32_t i = 0; i < count; ++i)
    {
        const maVector3D position(utlRandomRange(&random, -1000, 1000), utlRandomRange(&random, -1000, 1000),
                                  utlRandomRange(&random, -1000, 1000));
        std::vector<uint16_t> holders(utlRandom_UIntUpTo(&random, 3));
        for (uint16_t& holder : holders)
        {
            const uint32_t pick = utlRandom_UIntUpTo(&random, 3);
            // The last branch adds 1, so a holder other than the querier never comes out as entity
            // 0 by chance.
            holder = pick <= 1 ? kFree : pick == 2 ? uint16_t(0) : uint16_t(1 + utlRandom_UIntUpTo(&random, 50));
        }
        uint8_t flags = 0;
        if (utlRandom_UIntUpTo(&random, 3) == 0)
            flags |= aiOccupancyFlag_OnGround;
        if (utlRandom_UIntUpTo(&random, 9) == 0)
            flags |= aiOccupancyFlag_FlightBit8;
        // The id is the record's index, which lets the scan use one number as index, entity id and
        // node.
        records.push_back(MakeRecord(uint16_t(i), position, uint8_t(utlRandom_UIntUpTo(&random, 3)),
                                     uint8_t(utlRandom_UIntUpTo(&random, 13)), holders, flags,
                                     uint8_t(utlRandom_UIntUpTo(&random, 14))));
        // This replaces the fixed radius MakeRecord sets, so the overlap test meets candidates of
        // different sizes at the edges of the box.
        records.back().radius = utlRandomRange(&random, 1.0f, 30.0f);
    }
    return records;
}
} // namespace

// ---------------------------------------------------------------------------
// Evaluation against a brute-force scan: every type, token condition and readiness, many boxes.
TEST(aiQueryEvaluation, AgreesWithABruteForceScan)
{
    // Fixed seeds for the scene and for the boxes make a failure come back on the next run. The
    // boxes have a generator of their own, so changing how records are drawn leaves the queries as
    // they were.
    const std::vector<aiEntityOccupancyData> records = RandomRecords(300, 77);
    OccupancyTree tree(records);
    utlRandom boxes;
    utlRandom_Seed(&boxes, 5);
    // These two counters keep the comparison from passing on a scene where nothing, or everything,
    // is found. The loops make 20 rounds of 6 types, 5 token conditions and 3 readiness values,
    // which is 1800 checks, so between 451 and 1799 of them must have an answer.
    int32_t answered = 0;
    int32_t checked = 0;
    for (int32_t round = 0; round < 20; ++round)
    {
        const uint16_t querier = uint16_t(utlRandom_UIntUpTo(&boxes, uint32_t(records.size() - 1)));
        const float half = utlRandomRange(&boxes, 50.0f, 900.0f);
        const maVector3D centre(utlRandomRange(&boxes, -800, 800), utlRandomRange(&boxes, -800, 800),
                                utlRandomRange(&boxes, -800, 800));
        // Token condition 7 and readiness 4 are there to take the branch for unknown conditions.
        // The other values cover the known rules in full.
        for (int32_t type = 0; type <= 5; ++type)
            for (int32_t tokens : {0, 1, 2, 3, 7})
                for (int32_t readiness : {0, 1, 4})
                {
                    aiQuery query = MakeQuery(type, querier, tokens, readiness, half, centre);
                    // Type filtering is on in half of the rounds: remainder 1 narrows the entity
                    // types, remainder 2 the unit types, and the other two leave both masks open.
                    if (round % 4 == 1)
                        query.m_entityTypeMask = 0x7u;     // aircraft only
                    // 0x4012 has bits 1, 4 and 14 set, so only unit types 1, 4 and 14 get through.
                    if (round % 4 == 2)
                        query.m_unitTypeMask = 0x4012u;    // fighters, bombers, night fighters
                    const std::vector<size_t> tier = WinningTier(records, querier, query);
                    // The round number plus one serves as the seed, giving 1 to 20, so random
                    // picks differ between rounds and still repeat from run to run.
                    const aiEntityId found = tree.Evaluate(query, querier, uint32_t(round + 1));
                    const std::string where = "round " + std::to_string(round) + " type " + std::to_string(type) +
                                              " tokens " + std::to_string(tokens) + " readiness " +
                                              std::to_string(readiness);
                    ++checked;
                    if (tier.empty())
                    {
                        EXPECT_EQ(found, -1) << where;
                        continue;
                    }
                    ++answered;
                    // Even types answer the nearest candidate, odd types a random one.
                    if (type % 2 == 0)
                    {
                        // This needs a single nearest candidate. On an exact tie min_element takes
                        // the lowest index, while the evaluation keeps the first node its walk
                        // visits, and the two could differ.
                        const size_t nearest = *std::min_element(tier.begin(), tier.end(), [&](size_t a, size_t b) {
                            return DistanceSquared(records[a], records[querier]) <
                                   DistanceSquared(records[b], records[querier]);
                        });
                        EXPECT_EQ(found, aiEntityId(records[nearest].m_entityId)) << where;
                    }
                    else
                    {
                        // A random pick depends on the generator and the order of the walk, so
                        // only membership of the tier can be checked. An answer of -1 fails as
                        // well, since no record has that id.
                        EXPECT_NE(std::find_if(tier.begin(), tier.end(),
                                               [&](size_t i) { return records[i].m_entityId == found; }),
                                  tier.end())
                            << where;
                    }
                }
    }
    // The scan must have met both answered and empty cases.
    EXPECT_GT(answered, checked / 4);
    EXPECT_LT(answered, checked);
}

// A random pick gives every candidate of the winning tier a chance.
TEST(aiQueryEvaluation, RandomPicksReachEveryCandidate)
{
    // The querier sits at the origin with four enemies at 20, 40, 60 and 80 m. The friend added
    // later stands nearer than all of them, at 5 m, so letting friends in would show.
    std::vector<aiEntityOccupancyData> records = {MakeRecord(0, maVector3D(0, 0, 0), aiTeam_Allies, 1)};
    for (uint16_t i = 1; i <= 4; ++i)
        records.push_back(MakeRecord(i, maVector3D(float(i) * 20.0f, 0, 0), aiTeam_Axis, 1));
    records.push_back(MakeRecord(5, maVector3D(5, 0, 0), aiTeam_Allies, 1));  // a friend: never
    OccupancyTree tree(records);
    std::set<aiEntityId> seen;
    // Each seed makes one independent pick. If picks are even, the chance that 64 of them miss a
    // given candidate is 0.75 to the power 64, about one in a hundred million, and the fixed seeds
    // make the outcome the same on every run.
    for (uint32_t seed = 1; seed <= 64; ++seed)
        seen.insert(tree.Evaluate(MakeQuery(aiQueryType_RandomEnemy, 0, aiQueryTokens_Any, 1), 0, seed));
    // Comparing whole sets checks both directions: all four enemies turn up, and neither the
    // querier, the friend nor -1 ever does.
    EXPECT_EQ(seen, (std::set<aiEntityId>{1, 2, 3, 4}));
}

// The conditions' edge cases, one small scene each.
TEST(aiQueryEvaluation, TokenReadinessAndTieCases)
{
    const uint8_t fighter = aiEntityType_ComplexAIAircraft;
    const uint8_t car = aiEntityType_SimpleVehicle;
    struct Case
    {
        const char* name;
        std::vector<aiEntityOccupancyData> records; // record 0 asks
        aiQuery query;
        aiEntityId expected;
    };
    // Records are numbered from 0 in the order listed, and expected is an entity id or -1 for no
    // answer. In the first row entity 1, 10 m away with holders {7, free}, only reaches the
    // fallback tier, while entity 2 at 300 m has both slots free and is primary, so 2 is expected
    // despite the distance. In the second row entity 2 has both slots held by others and drops
    // out, which leaves the fallback candidate 1.
    const Case cases[] = {
        {"an untargeted candidate wins over a nearer free slot",
         {MakeRecord(0, {0, 0, 0}, aiTeam_Allies, fighter), MakeRecord(1, {10, 0, 0}, aiTeam_Axis, fighter, {7, kFree}),
          MakeRecord(2, {300, 0, 0}, aiTeam_Axis, fighter, {kFree, kFree})},
         MakeQuery(aiQueryType_NearestEnemy, 0, aiQueryTokens_UntargetedElseFreeSlot, 1),
         2},
        {"a free slot is taken when nothing is untargeted",
         {MakeRecord(0, {0, 0, 0}, aiTeam_Allies, fighter), MakeRecord(1, {10, 0, 0}, aiTeam_Axis, fighter, {7, kFree}),
          MakeRecord(2, {5, 0, 0}, aiTeam_Axis, fighter, {7, 8})},
         MakeQuery(aiQueryType_NearestEnemy, 0, aiQueryTokens_UntargetedElseFreeSlot, 1),
         1},
        {"a token the querier holds is a free slot",
         {MakeRecord(0, {0, 0, 0}, aiTeam_Allies, fighter), MakeRecord(1, {10, 0, 0}, aiTeam_Axis, fighter, {0, 9})},
         MakeQuery(aiQueryType_NearestEnemy, 0, aiQueryTokens_FreeSlot, 1),
         1},
        {"no tokens fails untargeted",
         {MakeRecord(0, {0, 0, 0}, aiTeam_Allies, fighter), MakeRecord(1, {10, 0, 0}, aiTeam_Axis, fighter, {})},
         MakeQuery(aiQueryType_NearestEnemy, 0, aiQueryTokens_Untargeted, 1),
         -1},
        {"no tokens fails a free slot",
         {MakeRecord(0, {0, 0, 0}, aiTeam_Allies, fighter), MakeRecord(1, {10, 0, 0}, aiTeam_Axis, fighter, {})},
         MakeQuery(aiQueryType_NearestEnemy, 0, aiQueryTokens_UntargetedElseFreeSlot, 1),
         -1},
        {"no tokens passes the any-token condition",
         {MakeRecord(0, {0, 0, 0}, aiTeam_Allies, fighter), MakeRecord(1, {10, 0, 0}, aiTeam_Axis, fighter, {})},
         MakeQuery(aiQueryType_NearestEnemy, 0, aiQueryTokens_Any, 1),
         1},
        {"readiness 0 never answers a landed aircraft",
         {MakeRecord(0, {0, 0, 0}, aiTeam_Allies, fighter),
          MakeRecord(1, {10, 0, 0}, aiTeam_Axis, fighter, {kFree}, aiOccupancyFlag_OnGround)},
         MakeQuery(aiQueryType_NearestEnemy, 0, aiQueryTokens_Any, 0),
         -1},
        {"readiness 0 never answers a ground unit",
         {MakeRecord(0, {0, 0, 0}, aiTeam_Allies, fighter), MakeRecord(1, {10, 0, 0}, aiTeam_Axis, car)},
         MakeQuery(aiQueryType_NearestAny, 0, aiQueryTokens_Any, 0),
         -1},
        {"readiness 1 answers the landed aircraft",
         {MakeRecord(0, {0, 0, 0}, aiTeam_Allies, fighter),
          MakeRecord(1, {10, 0, 0}, aiTeam_Axis, fighter, {kFree}, aiOccupancyFlag_OnGround)},
         MakeQuery(aiQueryType_NearestEnemy, 0, aiQueryTokens_Any, 1),
         1},
        {"another readiness accepts every candidate, friends too",
         {MakeRecord(0, {0, 0, 0}, aiTeam_Allies, fighter), MakeRecord(1, {10, 0, 0}, aiTeam_Allies, car, {})},
         MakeQuery(aiQueryType_NearestEnemy, 0, aiQueryTokens_Untargeted, 9),
         1},
        {"an unknown token condition accepts every candidate",
         {MakeRecord(0, {0, 0, 0}, aiTeam_Allies, fighter), MakeRecord(1, {10, 0, 0}, aiTeam_Allies, car, {7})},
         MakeQuery(aiQueryType_NearestEnemy, 0, 12, 1),
         1},
        {"a parked aircraft (status 0x100) is never chosen",
         {MakeRecord(0, {0, 0, 0}, aiTeam_Allies, fighter),
          MakeRecord(1, {10, 0, 0}, aiTeam_Axis, fighter, {kFree}, aiOccupancyFlag_FlightBit8)},
         MakeQuery(aiQueryType_NearestEnemy, 0, aiQueryTokens_Any, 9),
         -1},
        {"the querier is never chosen",
         {MakeRecord(0, {0, 0, 0}, aiTeam_Hostile, fighter)},
         MakeQuery(aiQueryType_NearestAny, 0, aiQueryTokens_Any, 1),
         -1},
        {"neutral is no enemy of the allies",
         {MakeRecord(0, {0, 0, 0}, aiTeam_Allies, fighter), MakeRecord(1, {10, 0, 0}, aiTeam_Neutral, fighter)},
         MakeQuery(aiQueryType_NearestEnemy, 0, aiQueryTokens_Any, 1),
         -1},
        {"non-enemy queries take neutrals",
         {MakeRecord(0, {0, 0, 0}, aiTeam_Allies, fighter), MakeRecord(1, {10, 0, 0}, aiTeam_Neutral, fighter),
          MakeRecord(2, {5, 0, 0}, aiTeam_Axis, fighter)},
         MakeQuery(aiQueryType_NearestNonEnemy, 0, aiQueryTokens_Any, 1),
         1},
        {"an odd type over one passing candidate answers it",
         {MakeRecord(0, {0, 0, 0}, aiTeam_Allies, fighter), MakeRecord(1, {10, 0, 0}, aiTeam_Axis, fighter),
          MakeRecord(2, {20, 0, 0}, aiTeam_Allies, fighter)},
         MakeQuery(aiQueryType_RandomEnemy, 0, aiQueryTokens_Any, 1),
         1},
        {"a query type above 5 answers none",
         {MakeRecord(0, {0, 0, 0}, aiTeam_Allies, fighter), MakeRecord(1, {10, 0, 0}, aiTeam_Axis, fighter)},
         MakeQuery(6, 0, aiQueryTokens_Any, 1),
         -1},
        {"a negative query type answers none",
         {MakeRecord(0, {0, 0, 0}, aiTeam_Allies, fighter), MakeRecord(1, {10, 0, 0}, aiTeam_Axis, fighter)},
         MakeQuery(-2, 0, aiQueryTokens_Any, 1),
         -1},
        {"outside the box is not found",
         {MakeRecord(0, {0, 0, 0}, aiTeam_Allies, fighter), MakeRecord(1, {500, 0, 0}, aiTeam_Axis, fighter)},
         MakeQuery(aiQueryType_NearestEnemy, 0, aiQueryTokens_Any, 1, 100.0f),
         -1},
    };
    for (const Case& c : cases)
    {
        // Each row gets a tree of its own, so the token holders and flags of one scene can't leak
        // into the next.
        OccupancyTree tree(c.records);
        // The seed must not matter in any row: the nearest types make no random choice, and the
        // one random row leaves a single candidate to pick from.
        for (uint32_t seed : {1u, 2u, 3u})
            EXPECT_EQ(tree.Evaluate(c.query, 0, seed), c.expected) << c.name;
    }
}

// Candidates at the same distance: the first one the walk visits wins.
TEST(aiQueryEvaluation, TiesKeepTheFirstVisited)
{
    // Six enemies stand at x = 50 or x = -50, exactly 50 m from the querier, so distance alone
    // can't decide between them.
    std::vector<aiEntityOccupancyData> records = {MakeRecord(0, {0, 0, 0}, aiTeam_Allies, 1)};
    for (uint16_t i = 1; i <= 6; ++i)
        records.push_back(MakeRecord(i, {i % 2 == 0 ? 50.0f : -50.0f, 0, 0}, aiTeam_Axis, 1));
    OccupancyTree tree(records);
    const aiQuery query = MakeQuery(aiQueryType_NearestEnemy, 0, aiQueryTokens_Any, 1);
    int32_t first = -1;
    // The order of the walk depends on how the tree was built, so the expected winner is read from
    // a visit of the same box rather than written down as a number.
    utlAlignedBoxTree_VisitBox(tree.Get(), query.m_boxMin, [&](uint16_t node) {
        // Node 0 is the querier and can't win. The test for a negative value keeps the first node
        // when the walk goes on to others.
        if (node != 0 && first < 0)
            first = node;
        return true;
    });
    // A node number is compared with an entity id here, which works because record i has id i and
    // sits at node i.
    EXPECT_EQ(tree.Evaluate(query, 0), first);
}

// A corrupt type still resolves to a condition that accepts everything. The rejection has to come
// from the evaluation itself, where the rows with types 6 and -2 expect -1.
TEST(aiQueryConditions, ResolveLogsACorruptTypeAndKeepsTheDefaults)
{
    twLogCapture log;
    // Both outputs start as the opposite of what is expected, so the checks after the call prove
    // that it wrote them.
    aiQueryPredicate primary = aiQueryPredicate::Reject();
    aiQueryPredicate fallback = aiQueryPredicate::Accept();
    aiQueryConditions::ResolveCondition(MakeQuery(9, 0, 0, 1), &primary, &fallback);
    EXPECT_EQ(primary, aiQueryPredicate::Accept());
    EXPECT_EQ(fallback, aiQueryPredicate::Reject());
    EXPECT_NE(log.Text().find("Something wicked this way comes.  In aiQueryConditions::ResolveCondition, "
                              "query->m_queryType was 9.  Your query is most likely corrupt.\n"),
              std::string::npos);
    // Readiness 1 with no token test and no team check accepts every candidate.
    aiQueryConditions::ResolveCondition(MakeQuery(aiQueryType_RandomAny, 0, aiQueryTokens_Any, 1), &primary, &fallback);
    EXPECT_EQ(primary, aiQueryPredicate::Accept());
    EXPECT_EQ(fallback, aiQueryPredicate::Reject());
}

// ---------------------------------------------------------------------------
TEST(aiQueryPartition, SlicesOfSixteenAndAtLeastEightJobs)
{
    struct Case
    {
        uint32_t capacity;
        uint64_t fixed;
        int32_t queriesPerJob;
        int32_t jobs;
    };
    // The slice size is a multiple of 16 and at least 16, and the job count is the capacity
    // divided by it, rounded up. For 1200 queries an eighth is 150, cut to 144; 1200 / 144 is
    // 8.33, so there are 9 jobs and the last one has 48 queries. For 40000 with 100000 fixed bytes
    // the budget leaves 1940, cut to 1936, and 20 full slices leave 1280 for job 21. Capacity 0
    // gives no jobs but keeps the slice size at 16.
    const Case cases[] = {
        {128, 1000, 16, 8},         // Q far above 128 at first: one job, corrected
        {1200, 1000, 144, 9},       // floor(1200 / 8) = 150 -> 144
        {4, 1000, 16, 1},           // an eighth of 4 is 0: at least 16
        {40000, 100000, 1936, 21},  // (204800 - 100000) / 54 = 1940 -> 1936
        {40000, 300000, 16, 2500},  // fixed data beyond the budget: still 16
        {40000, 204800, 16, 2500},  // exactly the budget
        {0, 1000, 16, 0},
    };
    for (const Case& c : cases)
    {
        const aiQueryJobPartition partition = aiQueryManager_ChooseJobPartition(c.capacity, c.fixed);
        EXPECT_EQ(partition.queriesPerJob, c.queriesPerJob) << c.capacity << " " << c.fixed;
        EXPECT_EQ(partition.jobCount, c.jobs) << c.capacity << " " << c.fixed;
    }
    // 56 small constants of 4 bytes, 32 nodes of the record's size.
    EXPECT_EQ(aiQueryManager_FixedJobBytes(224, 32, 84), 224u + 32u * 84u + 32u * 32u + 32u);
}

// ---------------------------------------------------------------------------
// The manager over a live entity manager: vehicles of two teams in a row along x.
class aiQueryManagerTest : public EntityManagerTest
{
protected:
    // The constants table is shared by the whole process, so it is set up only when nobody has
    // done so yet, and the flag records who must shut it down. The frame constant is written in
    // either case, so a value left by an earlier test doesn't carry over.
    void SetUp() override
    {
        EntityManagerTest::SetUp();
        if (!dfConstants_IsInitialised())
        {
            dfConstants_Initialise(dfConstants_GameMaxID, dfConstants_GameSmallLimit);
            m_ownsConstants = true;
        }
        dfConstants_SetInt(aiJobKernels_FrameConstant, 3);
    }
    // The results buffer goes first, then the base fixture, and the constants last, after
    // everything that was built on top of them. The pointer can already be null here, because the
    // threaded test frees the buffer itself.
    void TearDown() override
    {
        ivResultsBuffer_Free(m_results);
        m_results = nullptr;
        EntityManagerTest::TearDown();
        if (m_ownsConstants)
            dfConstants_Shutdown();
    }

    // count aircraft, alternating Allies and Axis, 100 m apart; entity count / 4 left inactive
    // when asked.
    aiQueryManager& BuildRow(int32_t count, int32_t inactiveEvery = 0)
    {
        // Entity i stands at x = 100 * i and y = 500, so a query box must take in that height to
        // find anything. Even ids are Allies and odd ids Axis, which makes the direct neighbours
        // of an entity its enemies.
        for (int32_t i = 0; i < count; ++i)
        {
            // The last entity of each group is inactive: with 4, entities 3 and 7 of a row of
            // eight. With 0 the first test ends the expression before the modulo, so there is no
            // division by zero.
            const bool active = inactiveEvery == 0 || i % inactiveEvery != inactiveEvery - 1;
            // Vehicles: the test mission has collision models for them.
            aiEntity* entity =
                Add({aiEntityType_ComplexVehicle, 100.0f, active, maVector3D(float(i) * 100.0f, 500.0f, 0.0f)});
            entity->team = i % 2 == 0 ? aiTeam_Allies : aiTeam_Axis;
            // The two attack tokens show up in the occupancy record as a token count of 2.
            entity->attackTokensOnMe = 2;
        }
        // The order matters: entities are added first, then the manager is built and the initial
        // ones are activated, and only then is the tree rewritten. The queries see entities as
        // they were at the last rewrite, so a test that changes one must rewrite again.
        Build();
        m_manager->ActivateInitialEntities();
        m_manager->RewriteOccupancyTree();
        m_results = ivResultsBuffer_Create(ivResults_GetGameRegistry(), 256, 64);
        return *aiQueryManager::GetInstance();
    }

    // The buffer is made current only for the allocation and then taken away again. Answer does
    // the same, so no test depends on a buffer left current by an earlier call.
    ivResult Reserve()
    {
        ivResults_SetCurrentBuffer(m_results);
        const ivResult handle = ivResult_Allocate(0x111005);
        ivResults_SetCurrentBuffer(nullptr);
        return handle;
    }
    // The entity id answered to the handle, or -2 while none arrived.
    int32_t Answer(ivResult handle)
    {
        ivResults_SetCurrentBuffer(m_results);
        const uint8_t* data = ivResult_GetData(handle);
        // A value of -2 means that nothing was delivered, which tells it apart from -1, a
        // delivered answer that no entity matched.
        int32_t id = -2;
        if (data != nullptr)
            std::memcpy(&id, data, sizeof(id));
        ivResults_SetCurrentBuffer(nullptr);
        return id;
    }

    // Created by BuildRow and owned by the fixture. Reserve and Answer need it, so they must come
    // after BuildRow.
    ivResultsBuffer* m_results = nullptr;
    // True only if this fixture initialised the constants, so a table set up by someone else
    // outlives the test.
    bool m_ownsConstants = false;
};

// Inactive entities keep their node and are only marked as removed. The tree therefore holds all 8
// nodes, although entities 3 and 7 are inactive, and entity ids go on matching node ids.
TEST_F(aiQueryManagerTest, TheTreeHoldsActiveEntitiesByTheirIds)
{
    aiQueryManager& queries = BuildRow(8, 4);
    const utlAlignedBoxTree* tree = m_manager->GetOccupancyTree();
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->nodeCount, 8u);
    // The query table has four slots per node: 8 nodes give 32.
    EXPECT_EQ(queries.GetCapacity(), 32u);
    for (int32_t id = 0; id < 8; ++id)
    {
        const aiEntity* entity = m_manager->GetEntity(id);
        ASSERT_NE(entity->GetCollisionModel(), nullptr);
        ASSERT_EQ(entity->GetOccupancyNodeID(), uint16_t(id));
        const aiEntityOccupancyData* record = aiQueryManager::GetOccupancyData(uint16_t(id));
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->m_entityId, uint16_t(id));
        EXPECT_EQ(aiQueryManager::IsOccupancyNodeRemoved(uint16_t(id)), !entity->IsActive()) << id;
        // For a removed node only the id and the mark are checked, not the rest of its record.
        if (!entity->IsActive())
            continue;
        EXPECT_EQ(record->team, uint8_t(entity->team));
        EXPECT_EQ(record->type, uint8_t(aiEntityType_ComplexVehicle));
        EXPECT_EQ(record->position.x, float(id) * 100.0f);
        EXPECT_EQ(record->tokenCount, 2);
        EXPECT_EQ(record->tokenHolders[0], kFree);
        // The first three floats are the minimum corner and the last three the maximum, so indices
        // 0 and 3 are the two ends along x.
        float box[6];
        ASSERT_TRUE(aiQueryManager::GetOccupancyBox(uint16_t(id), box));
        EXPECT_FLOAT_EQ(box[0], record->position.x - record->radius);
        EXPECT_FLOAT_EQ(box[3], record->position.x + record->radius);
    }
    EXPECT_EQ(aiQueryManager::GetOccupancyData(aiOccupancy_NoNode), nullptr);
    // The nodes run from 0 to 7, so 8 is the first number past the end and must give null, just
    // like the no-node value.
    EXPECT_EQ(aiQueryManager::GetOccupancyData(8), nullptr);
    EXPECT_FALSE(aiQueryManager::IsOccupancyNodeRemoved(aiOccupancy_NoNode));
    // Recognisable values are put in first, so the check afterwards shows that a failed lookup
    // leaves the caller's array alone.
    float untouched[6] = {1, 2, 3, 4, 5, 6};
    EXPECT_FALSE(aiQueryManager::GetOccupancyBox(aiOccupancy_NoNode, untouched));
    EXPECT_EQ(untouched[0], 1.0f);
}

// A model's scale change reaches its occupancy record and box with the next rewrite.
TEST_F(aiQueryManagerTest, AScaleChangeReachesTheOccupancyWithTheNextRewrite)
{
    BuildRow(4);
    cnCollisionModel* model = m_manager->GetEntity(2)->GetCollisionModel();
    ASSERT_NE(model, nullptr);
    // Taken before any scaling, as the base for all three steps. The row consists of equal
    // entities, so the same value also serves for the neighbour checked below.
    const float before = aiQueryManager::GetOccupancyData(2)->radius;
    ASSERT_GT(before, 0.0f);
    // The scale is absolute, not multiplied onto the previous one: after 2.5, a scale of 0.25 must
    // give 0.25 times the first radius and not 0.625 times. The closing 1.0 shows that the
    // original size comes back.
    for (const float scale : {2.5f, 0.25f, 1.0f})
    {
        model->SetScale(scale);
        m_manager->RewriteOccupancyTree();
        // The record is fetched again after each rewrite instead of keeping a pointer across it.
        const aiEntityOccupancyData* record = aiQueryManager::GetOccupancyData(2);
        ASSERT_NE(record, nullptr);
        EXPECT_FLOAT_EQ(record->radius, scale * before) << scale;
        float box[6];
        ASSERT_TRUE(aiQueryManager::GetOccupancyBox(2, box));
        EXPECT_FLOAT_EQ(box[0], record->position.x - record->radius) << scale;
        EXPECT_FLOAT_EQ(box[3], record->position.x + record->radius) << scale;
        // Entity 1 was not scaled, so a changed radius here would mean that the scale reached the
        // wrong record.
        EXPECT_FLOAT_EQ(aiQueryManager::GetOccupancyData(1)->radius, before) << scale;
    }
}

// A held token on an entity reaches its occupancy record with the next rewrite.
TEST_F(aiQueryManagerTest, TokenHoldersComeFromTheTokenRecords)
{
    aiQueryManager& queries = BuildRow(5);
    aiTokens* tokens = aiTokens_OfEntity(3);
    ASSERT_NE(tokens, nullptr);
    // Entity 0 now holds the second attack slot of entity 3. The record doesn't show this until
    // the tree is rewritten.
    tokens->onMe[aiTokenType_Attack][1] = 0;
    m_manager->RewriteOccupancyTree();
    const aiEntityOccupancyData* record = aiQueryManager::GetOccupancyData(3);
    EXPECT_EQ(record->tokenHolders[0], kFree);
    EXPECT_EQ(record->tokenHolders[1], 0);
    // The row lies at y = 500. Entity 2 sees only enemy 3 (300 m), which is no longer untargeted
    // but still has a free slot.
    const maVector3D aroundThree(300.0f, 500.0f, 0.0f);
    // The box runs from x = 150 to 450. Entities 2 and 4 in it are Allies like the querier, which
    // leaves 3 as the only enemy, and its holders {free, 0} fail the untargeted test.
    EXPECT_EQ(queries.ExecuteQuery(MakeQuery(aiQueryType_RandomEnemy, 2, aiQueryTokens_Untargeted, 1, 150.0f,
                                             aroundThree)),
              -1);
    // The same scene with the weaker condition: the first slot of entity 3 is still free, so it is
    // found.
    EXPECT_EQ(queries.ExecuteQuery(MakeQuery(aiQueryType_NearestEnemy, 2, aiQueryTokens_FreeSlot, 1, 150.0f,
                                             aroundThree)),
              3);
    // Over enemies 1 and 3 every random untargeted pick is 1.
    for (int32_t draw = 0; draw < 8; ++draw)
        EXPECT_EQ(queries.ExecuteQuery(MakeQuery(aiQueryType_RandomEnemy, 0, aiQueryTokens_Untargeted, 1, 250.0f,
                                                 maVector3D(200.0f, 500.0f, 0.0f))),
                  1)
            << draw;
    // Both slots held: no free slot for 2, while 0 still finds its own.
    tokens->onMe[aiTokenType_Attack][0] = 4;
    // After this rewrite the holders of entity 3 are {4, 0}.
    m_manager->RewriteOccupancyTree();
    EXPECT_EQ(aiQueryManager::GetOccupancyData(3)->tokenHolders[0], 4);
    EXPECT_EQ(queries.ExecuteQuery(MakeQuery(aiQueryType_NearestEnemy, 2, aiQueryTokens_FreeSlot, 1, 150.0f,
                                             aroundThree)),
              -1);
    // The same box and condition as for entity 2, yet this one succeeds, because a slot held by
    // the querier itself counts as free.
    EXPECT_EQ(queries.ExecuteQuery(MakeQuery(aiQueryType_NearestEnemy, 0, aiQueryTokens_FreeSlot, 1, 150.0f,
                                             aroundThree)),
              3);
}

// The visits through the tree meet what a scan of the entities finds.
TEST_F(aiQueryManagerTest, VisitingABoxMeetsTheEntitiesAScanFinds)
{
    BuildRow(12, 5);
    struct Collect : aiOccupancyVisitor
    {
        // The record is collected by id, and returning 1 for each one lets the visit carry on,
        // which the comparison with the full set needs.
        unsigned char Visit(aiEntityOccupancyData* record) override
        {
            ids.insert(record->m_entityId);
            return 1;
        }
        std::set<int32_t> ids;
    };
    for (float lo : {-50.0f, 120.0f, 430.0f})
    {
        // Only x varies between the boxes. The row at y = 500 and z = 0 always lies inside the
        // other two ranges, which is why the scan below tests x alone.
        const maAlignedBox box = {maVector3D(lo, 0.0f, -10.0f), maVector3D(lo + 420.0f, 1000.0f, 10.0f)};
        Collect visitor;
        aiQueryManager::VisitEntitiesInBox(box, visitor);
        std::set<int32_t> expected;
        // Entities 4 and 9 are inactive. The second box, from 120 to 540, covers entity 4 at x =
        // 400, so a visit that included removed nodes would fail the comparison.
        for (int32_t id = 0; id < 12; ++id)
        {
            const aiEntity* entity = m_manager->GetEntity(id);
            const aiEntityOccupancyData* record = aiQueryManager::GetOccupancyData(uint16_t(id));
            if (entity->IsActive() && record->position.x + record->radius >= box.min.x &&
                record->position.x - record->radius <= box.max.x)
                expected.insert(id);
        }
        EXPECT_EQ(visitor.ids, expected) << lo;
        // Two empty sets would also be equal, so each box must have at least one entity in it.
        EXPECT_FALSE(expected.empty());
    }
}

TEST_F(aiQueryManagerTest, AQuerierWithoutANodeIsWarnedAbout)
{
    aiQueryManager& queries = BuildRow(4);
    twLogCapture log;
    // The row has entities 0 to 3, so 17 has no node. The query logs both warnings and answers -1.
    EXPECT_EQ(queries.ExecuteQuery(MakeQuery(aiQueryType_NearestAny, 17, aiQueryTokens_Any, 1)), -1);
    const std::string text = log.Text();
    EXPECT_NE(text.find("What the hell is going on here, also?\n"), std::string::npos);
    EXPECT_NE(text.find("What the hell is going on?\n"), std::string::npos);
    log.Take();
    // Querier 0 does have a node, so this message comes from the query type, 7, which is above the
    // last valid one.
    EXPECT_EQ(queries.ExecuteQuery(MakeQuery(7, 0, aiQueryTokens_Any, 1)), -1);
    EXPECT_NE(log.Text().find("Something really odd.\n"), std::string::npos);
}

// Queued in frame n, answered by the next frame's ActOnJobResults; the table is empty after.
TEST_F(aiQueryManagerTest, QueuedQueriesAnswerInTheNextFrame)
{
    aiQueryManager& queries = BuildRow(6);
    std::vector<ivResult> handles;
    std::vector<aiEntityId> immediate;
    for (int32_t querier = 0; querier < 6; ++querier)
    {
        const aiQuery query = MakeQuery(aiQueryType_NearestEnemy, querier, aiQueryTokens_Any, 1, 1000.0f);
        // The immediate answer is kept as the reference for the queued one. Nothing moves and no
        // tree is rewritten in between, so both see the same scene.
        immediate.push_back(queries.ExecuteQuery(query));
        handles.push_back(Reserve());
        queries.QueueQuery(query, aiQueryReason_EntityId, handles.back(), 0);
    }
    // A querier that does not exist: its slot answers -1 and is still acted on.
    handles.push_back(Reserve());
    // The query takes a slot even though its querier has no node. The slot is marked with the
    // no-node value and counts as queued, which makes seven, so the handle still gets an answer.
    const int32_t emptySlot =
        queries.QueueQuery(MakeQuery(aiQueryType_NearestAny, 40, aiQueryTokens_Any, 1), aiQueryReason_EntityId,
                           handles.back(), 0);
    EXPECT_EQ(queries.GetSlotQuerierNode(uint32_t(emptySlot)), aiOccupancy_NoNode);
    EXPECT_EQ(queries.GetQueuedCount(), 7u);
    for (ivResult handle : handles)
        EXPECT_EQ(Answer(handle), -2);
    // No batch was set up or kicked in this test, yet the queued queries must be answered by this
    // call.
    queries.ActOnJobResults();
    for (size_t i = 0; i < immediate.size(); ++i)
    {
        // This relies on a nearest query: with ties, the immediate and the deferred answer agree
        // only because both keep the first node visited. Entity 2, for example, has enemies 1 and
        // 3 at 100 m each.
        EXPECT_EQ(Answer(handles[i]), immediate[i]) << i;
        // The nearest enemy is a neighbour 100 m away (ties between two go to the first visited).
        EXPECT_TRUE(immediate[i] == aiEntityId(i) + 1 || immediate[i] == aiEntityId(i) - 1) << i;
    }
    EXPECT_EQ(Answer(handles.back()), -1);
    EXPECT_EQ(queries.GetQueuedCount(), 0u);
    for (uint32_t slot = 0; slot < queries.GetCapacity(); ++slot)
        ASSERT_EQ(queries.GetSlotQuerierNode(slot), aiOccupancy_NoNode) << slot;
    // Nothing queued: still every node id cleared.
    queries.ActOnJobResults();
    EXPECT_EQ(queries.GetQueuedCount(), 0u);
}

TEST_F(aiQueryManagerTest, AnUnknownReasonIsReported)
{
    aiQueryManager& queries = BuildRow(2);
    // The reason is cast from a number outside the handled ones and the handle is 0, since no
    // answer is expected, only the message.
    queries.QueueQuery(MakeQuery(aiQueryType_NearestAny, 0, aiQueryTokens_Any, 1), aiQueryReason(9), 0, 0);
    twLogCapture log;
    queries.ActOnJobResults();
    EXPECT_NE(log.Text().find("Reason 9 not handled in ActOnJobResults\n"), std::string::npos);
}

// The queries are dealt out to the jobs in turn; a query whose slice is full is answered at once
// rather than written into the next job's slice.
TEST_F(aiQueryManagerTest, AFullSliceAnswersAtOnce)
{
    aiQueryManager& queries = BuildRow(9);  // capacity 36: Q 16, J 3; slices 16, 16, 4
    // Setting up the batch fixes the partition, so it has to come before the first QueueQuery for
    // the slots to be dealt out over three jobs.
    JobBatch batch("SimulationGodBatch", 4, 0, 64, 0);
    queries.InitialiseJobBatch(batch);
    EXPECT_EQ(queries.GetJobPartition().queriesPerJob, 16);
    EXPECT_EQ(queries.GetJobPartition().jobCount, 3);
    const aiQuery query = MakeQuery(aiQueryType_NearestEnemy, 0, aiQueryTokens_Any, 1);
    std::vector<int32_t> slots;
    std::vector<ivResult> handles;
    for (int32_t i = 0; i < 16; ++i)
    {
        handles.push_back(Reserve());
        slots.push_back(queries.QueueQuery(query, aiQueryReason_EntityId, handles.back(), 0));
    }
    // Query i goes to job i % 3, at place i / 3 of its slice, so its slot is 16 * (i % 3) + i / 3.
    // Query 14 would get 32 + 4 = 36, just past the last slot 35, and returns -1 instead. The turn
    // still moves on, so query 15 goes to job 0 and gets slot 5.
    const std::vector<int32_t> expected = {0, 16, 32, 1, 17, 33, 2, 18, 34, 3, 19, 35, 4, 20, -1, 5};
    EXPECT_EQ(slots, expected);
    // The one answered at once has its answer now; the others wait for the next frame.
    EXPECT_EQ(Answer(handles[14]), 1);
    // Query 15 did get a slot, so its handle stays empty until ActOnJobResults runs.
    EXPECT_EQ(Answer(handles[15]), -2);
    // The last job's slice was never written past.
    queries.ActOnJobResults();
    for (ivResult handle : handles)
        EXPECT_EQ(Answer(handle), 1);
}

// The job kernel: its own generator, every found id of the slice reset, empty slots and corrupt
// queries answer -1.
TEST_F(aiQueryManagerTest, TheKernelAnswersItsSlice)
{
    BuildRow(4);
    // The last query has type 8, which is corrupt, but its querier has a valid node. Its -1
    // therefore comes from the type and not from a missing querier.
    aiQuery slice[4] = {MakeQuery(aiQueryType_NearestEnemy, 0, aiQueryTokens_Any, 1),
                        MakeQuery(aiQueryType_NearestEnemy, 1, aiQueryTokens_Any, 1),
                        MakeQuery(aiQueryType_NearestEnemy, 2, aiQueryTokens_Any, 1), MakeQuery(8, 3, 3, 1)};
    // The second entry has no node although entity 1 exists, so the kernel must go by this array
    // and not by the querier id in the query.
    const uint16_t nodes[4] = {0, aiOccupancy_NoNode, 2, 3};
    // The filler 55 is not an id in the row, so any element the kernel failed to write would show.
    int32_t found[4] = {55, 55, 55, 55};
    aiFindEntityJob_Run({slice, nodes, found, 4, m_manager->GetOccupancyTree(), dfConstants_GetSmallTable()});
    EXPECT_EQ(found[0], 1);
    EXPECT_EQ(found[1], -1);
    EXPECT_TRUE(found[2] == 1 || found[2] == 3);  // two enemies 100 m away
    EXPECT_EQ(found[3], -1);
}

// Deferred answers from the stage-6 jobs on worker threads agree with immediate ones.
TEST_F(aiQueryManagerTest, DeferredAndImmediateAnswersAgree)
{
    // The job manager is started before the row is built and destroyed after the entity manager is
    // gone, so the workers exist for as long as the batch and the queries do.
    jobManagerSettings settings;
    settings.workerThreadCount = 3;
    jobManager* jobs = jobManager::CreateInstance(settings);
    jobs->Start();
    {
        // Every seventh entity is inactive, 6 and 13 for example, so removed nodes appear both as
        // candidates and as queriers. The 40 nodes give 160 slots; an eighth is 20, cut to 16,
        // which makes 10 jobs.
        aiQueryManager& queries = BuildRow(40, 7);
        JobBatch batch("SimulationGodBatch", 4, 0, 64, 0);
        queries.InitialiseJobBatch(batch);
        EXPECT_EQ(queries.GetJobPartition().jobCount, 10);
        for (int32_t frame = 0; frame < 3; ++frame)
        {
            dfConstants_SetInt(aiJobKernels_FrameConstant, frame + 1);
            std::vector<aiEntityId> immediate;
            std::vector<ivResult> handles;
            // Each frame queues 40 * 3 = 120 queries, 12 per job, so no slice of 16 fills up and
            // every answer really is deferred. Only the nearest types are used, because random
            // picks from different generators need not agree.
            for (int32_t querier = 0; querier < 40; ++querier)
                for (int32_t type : {aiQueryType_NearestAny, aiQueryType_NearestEnemy, aiQueryType_NearestNonEnemy})
                {
                    // The querier's number steps through all four token conditions, and the box
                    // grows from 250 to 350 and 450 m. Readiness is 0 in frames 0 and 2 and 1 in
                    // frame 1.
                    const aiQuery query = MakeQuery(type, querier, querier % 4, frame % 2, 250.0f + 100.0f * frame,
                                                    maVector3D(float(querier) * 100.0f, 500.0f, 0.0f));
                    immediate.push_back(queries.ExecuteQuery(query));
                    handles.push_back(Reserve());
                    queries.QueueQuery(query, aiQueryReason_EntityId, handles.back(), 0);
                }
            // The batch is marked as in flight before it is kicked, so the manager already knows
            // about it when ActOnJobResults is called while workers may still be running.
            queries.SetBatchInFlight();
            batch.Kick();
            queries.ActOnJobResults();
            batch.WaitForAllJobsToFinish(false);
            for (size_t i = 0; i < handles.size(); ++i)
            {
                // The wait comes before this comparison and before the next frame queues new
                // queries, so no job still works on the table by then.
                ASSERT_EQ(Answer(handles[i]), immediate[i]) << frame << " " << i;
                ivResults_SetCurrentBuffer(m_results);
                // Handles are released every frame, so the next 120 reservations don't pile up on
                // top of these. The buffer must be current for the release, as it must for the
                // allocation.
                ivResult_Release(&handles[i]);
                ivResults_SetCurrentBuffer(nullptr);
            }
            // With readiness 0 only airborne aircraft pass, and the row is made of vehicles, so
            // frames 0 and 2 answer -1 throughout. Only frame 1 can show that some queries found
            // an entity.
            if (frame % 2 == 1)
            {
                EXPECT_NE(std::count(immediate.begin(), immediate.end(), -1), ptrdiff_t(immediate.size()));
            }
        }
    }
    // The buffer is freed here and the pointer set to null, so TearDown doesn't free it a second
    // time.
    ivResultsBuffer_Free(m_results);
    m_results = nullptr;
    // The entity manager goes while the job manager still exists. The block above has already
    // ended the batch, so nothing that used the workers is left when they are destroyed.
    m_manager.reset();
    jobManager::DestroyInstance();
}
