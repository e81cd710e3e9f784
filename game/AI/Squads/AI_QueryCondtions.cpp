/*
 * Answers a query by walking the entities of a box tree and keeping the best one that passes its
 * conditions. The query's type, token condition and readiness are first resolved into a primary
 * predicate and a fallback; a visitor then filters each candidate in the query's box, tests it
 * against both and gives it a key, either squared distance or a random number. The smallest key
 * wins, and a primary match beats any fallback match whatever their keys. Query types must be
 * range-checked before use, since they index a table and their lowest bit picks the visitor.
 */
#include "AI/Squads/AI_QueryCondtions.h"

#include "AI/Mission/AI_Enumerations.h"
#include "AI/Mission/AI_Team.h"
#include "Containers/UTL_AABBTree.h"
#include "Tracing/CR_Log.h"
#include "Utility/UTL_Random.h"

namespace
{
// The largest finite float. Keys are compared with a strict less-than, so a distance that
// overflows to infinity is never selected.
constexpr float kNoKey = 3.4028235e38f;

// Relies on the aircraft types being numbered from zero up to aiEntityType_PlayerAircraft; a type
// inserted in that range counts as an aircraft here.
bool IsAircraftOccupancyType(uint8_t type)
{
    return type <= aiEntityType_PlayerAircraft;
}

// The team check of a query type: none for 0 and 1, enemies for 2 and 3, non-enemies for 4 and 5.
uint8_t TeamCheckOf(int32_t queryType)
{
    // Indexed without a check, so the caller must have validated the type. Type 3, for example,
    // reads the fourth entry, Enemies.
    static const uint8_t k_checks[6] = {aiQueryPredicate::AnyTeam,  aiQueryPredicate::AnyTeam,
                                        aiQueryPredicate::Enemies,  aiQueryPredicate::Enemies,
                                        aiQueryPredicate::NotEnemies, aiQueryPredicate::NotEnemies};
    return k_checks[queryType];
}

bool IsValidQueryType(int32_t queryType)
{
    return queryType >= aiQueryType_NearestAny && queryType <= aiQueryType_RandomNonEnemy;
}

// The selection over the tree. Even query types keep the nearest candidate, odd ones the one
// with the smallest random key; a candidate passing the primary predicate drops the fallback for
// good, so that from then on only primary matches compete.
template <bool Random>
class VisitorFindEntity
{
public:
    VisitorFindEntity(const aiQuery& query, const aiEntityOccupancyData& querier, const aiQueryPredicate& primary,
                      const aiQueryPredicate& fallback, utlRandom* random)
        : m_querier(querier), m_entityTypeMask(query.m_entityTypeMask), m_unitTypeMask(query.m_unitTypeMask),
          m_primary(primary), m_fallback(fallback), m_random(random)
    {
    }

    // Every path returns true, whether the candidate was rejected or taken, because a later one
    // may still have a smaller key.
    bool Visit(const aiEntityOccupancyData& candidate)
    {
        // Cheap rejections come before the predicates. A mask of zero matches nothing, and the &
        // 31 keeps the shift defined for a 32-bit value, so type 33 would test the same bit as
        // type 1. The querier is skipped by id, as it may lie inside its own box.
        if ((m_entityTypeMask & (1u << (candidate.type & 31u))) == 0 ||
            (m_unitTypeMask & (1u << (candidate.unitType & 31u))) == 0 ||
            candidate.m_entityId == m_querier.m_entityId ||
            (IsAircraftOccupancyType(candidate.type) && (candidate.flags & aiOccupancyFlag_FlightBit8) != 0))
            return true;
        if (m_primary.Accepts(m_querier, candidate))
        {
            // Runs at most once, on the first primary match. The best key has to be reset with the
            // fallback: if a fallback candidate holds key 100 and a primary one arrives with 900,
            // the old key would otherwise keep the primary one out.
            if (m_fallback.kind != aiQueryPredicate::RejectAll)
            {
                m_fallback = aiQueryPredicate::Reject();
                m_bestKey = kNoKey;
                m_best = nullptr;
            }
        }
        else if (!m_fallback.Accepts(m_querier, candidate))
            return true;
        // Random selection gives each accepted candidate its own draw and keeps the smallest,
        // which is an even choice without knowing the number of candidates beforehand.
        float key;
        if constexpr (Random)
            key = utlRandomRange(m_random, 0.0f, 1.0f);
        else
        {
            const float dx = candidate.position.x - m_querier.position.x;
            const float dy = candidate.position.y - m_querier.position.y;
            const float dz = candidate.position.z - m_querier.position.z;
            // The square root is not needed to order distances: 5 and 6 compare as 25 and 36.
            key = dx * dx + dy * dy + dz * dz;
        }
        // On equal keys the candidate visited first stays.
        if (key < m_bestKey)
        {
            m_bestKey = key;
            m_best = &candidate;
        }
        return true;
    }

    aiEntityId GetAnswer() const { return m_best != nullptr ? aiEntityId(m_best->m_entityId) : -1; }

private:
    // The querier is copied, but m_best points into the tree's user data, so the tree must stay
    // unchanged until GetAnswer has read the id.
    const aiEntityOccupancyData m_querier;
    const uint32_t m_entityTypeMask;
    const uint32_t m_unitTypeMask;
    const aiQueryPredicate m_primary;
    aiQueryPredicate m_fallback;
    utlRandom* m_random;
    float m_bestKey = kNoKey;
    const aiEntityOccupancyData* m_best = nullptr;
};

using VisitorFindNearestEntity = VisitorFindEntity<false>;
using VisitorFindRandomEntity = VisitorFindEntity<true>;

template <class Visitor>
aiEntityId Select(const aiQuery& query, const utlAlignedBoxTree* tree, const aiEntityOccupancyData& querier,
                  const aiQueryPredicate& primary, const aiQueryPredicate& fallback, utlRandom* random)
{
    // The visitor lives for one selection and is captured by reference, so its best candidate
    // builds up across the callbacks.
    Visitor visitor(query, querier, primary, fallback, random);
    const float box[6] = {query.m_boxMin[0], query.m_boxMin[1], query.m_boxMin[2],
                          query.m_boxMax[0], query.m_boxMax[1], query.m_boxMax[2]};
    // Each node's occupancy record is found at node * stride in the user data, with the stride
    // taken from the tree instead of the struct's size. Without a tree both values stay zero.
    const uint8_t* userData = tree != nullptr ? tree->userData : nullptr;
    const size_t stride = tree != nullptr ? tree->userDataSize : 0;
    utlAlignedBoxTree_VisitBox(tree, box, [&](uint16_t node) {
        return visitor.Visit(*reinterpret_cast<const aiEntityOccupancyData*>(userData + node * stride));
    });
    return visitor.GetAnswer();
}
} // namespace

// ---------------------------------------------------------------------------
bool aiQueryConditions_IsUntargeted(const aiEntityOccupancyData& candidate)
{
    const uint32_t count = candidate.tokenCount < aiOccupancy_MaxTokenHolders ? candidate.tokenCount
                                                                                : aiOccupancy_MaxTokenHolders;
    // A candidate without token slots does not count as untargeted; without this test the loop
    // would find nothing taken and return true.
    if (count == 0)
        return false;
    for (uint32_t i = 0; i < count; ++i)
        if (candidate.tokenHolders[i] != aiOccupancy_FreeToken)
            return false;
    return true;
}

// A slot the querier already holds counts as free, so a querier can choose its present target
// again even when the other slots are taken. With no slots the answer is false.
bool aiQueryConditions_HasFreeSlot(const aiEntityOccupancyData& candidate, uint16_t querierId)
{
    const uint32_t count = candidate.tokenCount < aiOccupancy_MaxTokenHolders ? candidate.tokenCount
                                                                                : aiOccupancy_MaxTokenHolders;
    for (uint32_t i = 0; i < count; ++i)
        if (candidate.tokenHolders[i] == aiOccupancy_FreeToken || candidate.tokenHolders[i] == querierId)
            return true;
    return false;
}

bool aiQueryConditions_IsAirborne(const aiEntityOccupancyData& candidate)
{
    return IsAircraftOccupancyType(candidate.type) && (candidate.flags & aiOccupancyFlag_OnGround) == 0;
}

bool aiQueryPredicate::Accepts(const aiEntityOccupancyData& querier, const aiEntityOccupancyData& candidate) const
{
    // Only the Test kind looks at the entities; AcceptAll gives true and RejectAll false here.
    if (kind != Test)
        return kind == AcceptAll;
    if (team == Enemies && !aiTeam_AreEnemies(aiTeam(querier.team), aiTeam(candidate.team)))
        return false;
    if (team == NotEnemies && !aiTeam_AreNotEnemies(aiTeam(querier.team), aiTeam(candidate.team)))
        return false;
    if (tokens == Untargeted && !aiQueryConditions_IsUntargeted(candidate))
        return false;
    if (tokens == FreeSlot && !aiQueryConditions_HasFreeSlot(candidate, querier.m_entityId))
        return false;
    return airborne == 0 || aiQueryConditions_IsAirborne(candidate);
}

void aiQueryConditions::ResolveCondition(const aiQuery& query, aiQueryPredicate* primary, aiQueryPredicate* fallback,
                                         bool log)
{
    *primary = aiQueryPredicate::Accept();
    *fallback = aiQueryPredicate::Reject();
    // The defaults set above, accept all and reject all, stay in place on each early return, so
    // both outputs are always written. This check also guards the table lookup in TeamCheckOf.
    if (!IsValidQueryType(query.m_queryType))
    {
        if (log)
            crLog_Error("Something wicked this way comes.  In aiQueryConditions::ResolveCondition, "
                        "query->m_queryType was %d.  Your query is most likely corrupt.\n",
                        query.m_queryType);
        return;
    }
    if (query.m_readiness != aiQueryReadiness_Airborne && query.m_readiness != aiQueryReadiness_Any)
        return;
    if (query.m_tokenCondition < aiQueryTokens_Untargeted || query.m_tokenCondition > aiQueryTokens_Any)
        return;
    const uint8_t team = TeamCheckOf(query.m_queryType);
    const uint8_t airborne = query.m_readiness == aiQueryReadiness_Airborne ? 1 : 0;
    // Both predicates share the team and airborne tests and differ only in the token test.
    const auto test = [&](uint8_t tokens) { return aiQueryPredicate{aiQueryPredicate::Test, team, tokens, airborne}; };
    switch (query.m_tokenCondition)
    {
    case aiQueryTokens_Untargeted:
        *primary = test(aiQueryPredicate::Untargeted);
        break;
    case aiQueryTokens_FreeSlot:
        *primary = test(aiQueryPredicate::FreeSlot);
        break;
    // An airborne query of type 2 gives a primary that wants untargeted airborne enemies and a
    // fallback that wants airborne enemies with a free slot.
    case aiQueryTokens_UntargetedElseFreeSlot:
        *primary = test(aiQueryPredicate::Untargeted);
        *fallback = test(aiQueryPredicate::FreeSlot);
        break;
    default:
        // No token test: without a team check or readiness every candidate passes.
        if (team != aiQueryPredicate::AnyTeam || airborne != 0)
            *primary = test(aiQueryPredicate::AnyTokens);
        break;
    }
}

aiEntityId aiQuery_Evaluate(const aiQuery& query, const utlAlignedBoxTree* tree, const aiEntityOccupancyData& querier,
                            utlRandom* random, bool log)
{
    aiQueryPredicate primary;
    aiQueryPredicate fallback;
    aiQueryConditions::ResolveCondition(query, &primary, &fallback, log);
    // ResolveCondition reports nothing back, so the type is checked again before its parity is
    // used. The log switch silences the messages without changing the answer of -1.
    if (!IsValidQueryType(query.m_queryType))
    {
        if (log)
            crLog_Warning("Something really odd.\n");
        return -1;
    }
    // Odd types select at random: 3 & 1 is 1, while type 2 goes on to the nearest search, which
    // never draws from the generator.
    if ((query.m_queryType & 1) != 0)
        return Select<VisitorFindRandomEntity>(query, tree, querier, primary, fallback, random);
    return Select<VisitorFindNearestEntity>(query, tree, querier, primary, fallback, random);
}
