/*
 * Answers searches over entities by walking the occupancy tree with a visitor or by scanning an
 * entity list, and supplies hit tests for segments and spheres. A tree search resolves the querier
 * to its occupancy record, builds a box around it and has VisitEntitiesInBox hand the records
 * found to a visitor, which keeps a count or the best candidate. The box is a coarse filter, so an
 * exact radius has to be tested by the visitor. Hit tests write into short sorted lists that must
 * be cleared before the first insert. Searches returning an entity id use -1 for no match.
 */
#include "AI/Squads/AI_QueryVisitors.h"

#include <algorithm>
#include <cmath>

#include "AI/Flight/AI_AircraftEntity.h"
#include "AI/Decisions/AI_Knowledge.h"
#include "AI/World/AI_EntityList.h"
#include "AI/World/AI_EntityManager.h"
#include "AI/Mission/AI_Team.h"
#include "AI/Combat/AI_TokenSystem.h"
#include "AI/Combat/AI_Tokens.h"
#include "Containers/UTL_AABBTree.h"
#include "Tracing/CR_Log.h"

namespace
{
// Marks a free hit list entry and an unset best distance, since any ordinary distance is smaller
// and sorts before it.
constexpr float kEmptyKey = 3.4028235e38f;
// Half size of the box the enemy searches look in.
constexpr float kSearchReach = 3000.0f;
// Fighter, FighterBomber, DiveBomber, Bomber, Car, FlakGun, AATurret, NightFighter.
constexpr uint32_t kHarassingUnitTypes = 19102;

aiEntityManager* Entities()
{
    return aiEntityManager::GetInstance();
}

const aiEntity* QueryVisitorsEntityOf(aiEntityId id)
{
    const aiEntityManager* entities = Entities();
    return entities != nullptr ? entities->GetEntity(id) : nullptr;
}

// The occupancy record of an entity; null when it does not exist or has no node.
const aiEntityOccupancyData* QueryVisitorsOccupancyOf(const aiEntity* entity)
{
    return entity != nullptr ? aiQueryManager::GetOccupancyData(entity->GetOccupancyNodeID()) : nullptr;
}

aiRuntimeEntityList* ListOf(int32_t listId)
{
    const aiEntityManager* entities = Entities();
    return entities != nullptr ? entities->GetEntityList(listId) : nullptr;
}

// Who harasses the list's members: the holders of attack tokens on them and the entities in their
// threat tables.
void CollectHarassers(const aiRuntimeEntityList& list, std::vector<int32_t>& harassers)
{
    // Drops negative ids and duplicates, so an entity that both holds a token and appears in a
    // threat table is listed once.
    auto add = [&](int32_t id) {
        if (id >= 0 && std::find(harassers.begin(), harassers.end(), id) == harassers.end())
            harassers.push_back(id);
    };
    const aiEntityList& members = list.GetList();
    for (uint32_t i = 0; i < members.GetCount(); ++i)
    {
        const aiEntity* member = QueryVisitorsEntityOf(members.GetMember(i));
        // Dead or dying members are skipped, so whoever attacks them alone doesn't count as a
        // harasser.
        if (member == nullptr || member->IsDeadOrDying())
            continue;
        // The loop stops at the array size even if tokenCount is larger, and free slots between
        // holders are passed over.
        if (const aiEntityOccupancyData* record = QueryVisitorsOccupancyOf(member))
            for (int32_t t = 0; t < record->tokenCount && t < aiOccupancy_MaxTokenHolders; ++t)
                if (record->tokenHolders[t] != aiOccupancy_FreeToken)
                    add(record->tokenHolders[t]);
        if (const aiKnowledgeComplex* knowledge = aiKnowledge_GetComplex(*member))
            for (const aiAttackerRecord& threat : knowledge->threats)
                add(threat.id);
    }
}

float DistanceSquared(const maVector3D& a, const maVector3D& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

// Tests one bit of the mask. The modulo keeps the shift below 32, where a larger shift would be
// undefined, but it also makes 33 test bit 1. With mask 19102, value 4 passes (19102 >> 4 is 1193,
// odd) and value 0 fails (19102 is even).
bool InMask(uint32_t mask, uint32_t value)
{
    return (mask >> (value % 32u) & 1u) != 0;
}

bool AreEnemies(const aiEntityOccupancyData& querier, const aiEntityOccupancyData& candidate)
{
    return aiTeam_AreEnemies(aiTeam(querier.team), aiTeam(candidate.team));
}

// An enemy ace: a fighter-class aircraft (unit types 0-3) flown with a model skin of its own.
bool IsEnemyAce(const aiEntityOccupancyData& querier, const aiEntityOccupancyData& candidate)
{
    // The cheap unit type test comes first, so the entity lookup and dynamic_cast run for the
    // fighter classes alone.
    if (candidate.unitType > aiUnitType_DiveBomber)
        return false;
    const aiAircraftEntity* aircraft = dynamic_cast<const aiAircraftEntity*>(QueryVisitorsEntityOf(candidate.m_entityId));
    return aircraft != nullptr && aircraft->HasModelSkin() && AreEnemies(querier, candidate);
}

// The box encloses the sphere and the visitor then applies the exact radius. With radius 100, an
// entity in a corner of the box is about 173 away and is rejected, as 30000 is not below 10000. A
// querier without an occupancy record gives 0.
uint32_t CountNear(aiEntityId entity, float radius, aiQueryPairPredicate predicate)
{
    const aiEntityOccupancyData* querier = QueryVisitorsOccupancyOf(QueryVisitorsEntityOf(entity));
    if (querier == nullptr)
        return 0;
    VisitorCountEnemy visitor(*querier, radius * radius, predicate);
    float box[6];
    aiQuery_BoxAround(querier->position, radius, box);
    aiQueryManager::VisitEntitiesInBox(box, visitor);
    return visitor.m_count;
}

// What the untargeted-member search of a list asks of a member's occupancy record.
struct MemberTokens
{
    // Selects the test: true accepts members with a slot free for the querier, false accepts just
    // those that are untargeted.
    bool freeSlot;
    uint16_t querier;
};

// Callback for FindNearestMember. The user pointer must point to a MemberTokens that outlives the
// search; members without an occupancy record fail.
bool MemberPasses(const aiEntity* member, void* user)
{
    const MemberTokens& test = *static_cast<const MemberTokens*>(user);
    const aiEntityOccupancyData* record = QueryVisitorsOccupancyOf(member);
    if (record == nullptr)
        return false;
    return test.freeSlot ? aiQueryConditions_HasFreeSlot(*record, test.querier)
                         : aiQueryConditions_IsUntargeted(*record);
}
} // namespace

// The layout is minimum x, y, z followed by maximum x, y, z, which is the order the tree walk and
// FindNearestEnemy rely on.
void aiQuery_BoxAround(const maVector3D& centre, float half, float box[6])
{
    box[0] = centre.x - half;
    box[1] = centre.y - half;
    box[2] = centre.z - half;
    box[3] = centre.x + half;
    box[4] = centre.y + half;
    box[5] = centre.z + half;
}

// ---------------------------------------------------------------------------
// Hit lists

void aiQueryHitList_Clear(aiQueryHitEntry* list, int32_t n)
{
    // Filler entries carry the largest key and no node. Insert depends on both: the key lets real
    // hits sort in front, and the missing node shows that there is still room.
    for (int32_t i = 0; i < n; ++i)
        list[i] = {kEmptyKey, aiOccupancy_NoNode};
}

// Keeps the list sorted by ascending key, with equal keys in order of arrival. False means that
// one hit was lost, either the new one or the last entry pushed out: inserting 5 into a full list
// of 1, 4, 9 gives 1, 4, 5 and returns false.
bool aiQueryHitList_Insert(uint16_t node, float key, aiQueryHitEntry* list, int32_t n)
{
    int32_t at = 0;
    while (at < n && !(list[at].key > key))
        ++at;
    // Also catches n of 0 before list[n - 1] is read, and a NaN key, which no entry compares
    // greater than.
    if (at == n)
        return false;
    // Must be read before the shift, which overwrites the last entry.
    const bool full = list[n - 1].node != aiOccupancy_NoNode;
    // Runs from the end towards the insertion point so that each entry is copied before it is
    // overwritten.
    for (int32_t i = n - 1; i > at; --i)
        list[i] = list[i - 1];
    list[at] = {key, node};
    return !full;
}

// ---------------------------------------------------------------------------
// The occupancy tree walk

void aiQueryManager::VisitEntitiesInBox(const maAlignedBox& box, aiOccupancyVisitor& visitor)
{
    const float corners[6] = {box.min.x, box.min.y, box.min.z, box.max.x, box.max.y, box.max.z};
    VisitEntitiesInBox(corners, visitor);
}

void aiQueryManager::VisitEntitiesInBox(const float box[6], aiOccupancyVisitor& visitor)
{
    const aiEntityManager* entities = Entities();
    utlAlignedBoxTree* tree = entities != nullptr ? entities->GetOccupancyTree() : nullptr;
    utlAlignedBoxTree_VisitBox(tree, box,
                               [&](uint16_t node)
                               {
                                   // The tree stores each entity's occupancy record as the node's
                                   // user data, so visitors get the live record rather than a
                                   // copy.
                                   auto* record =
                                       static_cast<aiEntityOccupancyData*>(utlAlignedBoxTree_GetUserData(tree, node));
                                   return visitor.Visit(record) != 0;
                               });
}

// ---------------------------------------------------------------------------
// Searches

uint32_t aiQueryManager::CountEnemiesNear(aiEntityId entity, float radius)
{
    return CountNear(entity, radius, AreEnemies);
}

uint32_t aiQueryManager::CountEnemyAcesNear(aiEntityId entity, float radius)
{
    return CountNear(entity, radius, IsEnemyAce);
}

aiEntityId aiQueryManager::FindNearestUntargetedInList(aiEntityId querierId, int32_t entityListId)
{
    const aiEntity* querier = QueryVisitorsEntityOf(querierId);
    const aiEntityOccupancyData* record = QueryVisitorsOccupancyOf(querier);
    const aiRuntimeEntityList* list = ListOf(entityListId);
    if (record == nullptr || list == nullptr)
        return -1;
    // The first pass accepts untargeted members alone, so one at distance 900 beats a member at
    // 200 that already has an attacker. The second pass, for members with a free slot, runs only
    // if the first finds none.
    MemberTokens test = {false, record->m_entityId};
    const aiEntityId untargeted = list->FindNearestMember(record->position, querier, MemberPasses, &test);
    if (untargeted != -1)
        return untargeted;
    test.freeSlot = true;
    return list->FindNearestMember(record->position, querier, MemberPasses, &test);
}

aiEntityId aiQueryManager::FindNearestHarassingInList(aiEntityId querierId, int32_t entityListId)
{
    const aiEntityOccupancyData* record = QueryVisitorsOccupancyOf(QueryVisitorsEntityOf(querierId));
    if (record == nullptr)
        return -1;
    // Both predicates ask for enemies. Untargeted ones are preferred, and those with a free slot
    // count until the first untargeted match turns up.
    const aiQueryPredicate primary = {aiQueryPredicate::Test, aiQueryPredicate::Enemies, aiQueryPredicate::Untargeted, 0};
    const aiQueryPredicate fallback = {aiQueryPredicate::Test, aiQueryPredicate::Enemies, aiQueryPredicate::FreeSlot, 0};
    const aiRuntimeEntityList* list = ListOf(entityListId);
    VisitorFindNearestHarrassingEntityList visitor(*record, kHarassingUnitTypes, 0xFFFFFFFFu, primary, fallback, list);
    // The harassers must be collected before the walk, because the visitor consults them for its
    // candidates. Without a list the visitor accepts any entity as listed, which widens the search
    // to all enemies in the box.
    if (list != nullptr)
        CollectHarassers(*list, visitor.m_harassers);
    float box[6];
    // The reach bounds a box and not a sphere, so an entity near a corner can be found at up to
    // about 5196 units, 3000 times the square root of 3.
    aiQuery_BoxAround(record->position, kSearchReach, box);
    VisitEntitiesInBox(box, visitor);
    return visitor.m_best != nullptr ? aiEntityId(visitor.m_best->m_entityId) : -1;
}

aiEntityId aiQueryManager::QueryEntityList(const aiQuery& query, int32_t entityListId, uint8_t fallBack)
{
    const aiRuntimeEntityList* list = ListOf(entityListId);
    if (list == nullptr)
    {
        crLog_Fatal("Failed to find entity list [pID=%d]", entityListId);
        return -1;
    }
    const aiEntity* querier = QueryVisitorsEntityOf(query.m_querierId);
    // The querier needs an occupancy record even though the search below starts from the entity's
    // own position.
    if (QueryVisitorsOccupancyOf(querier) == nullptr)
        return -1;
    const maVector3D boxMin(query.m_boxMin[0], query.m_boxMin[1], query.m_boxMin[2]);
    const maVector3D boxMax(query.m_boxMax[0], query.m_boxMax[1], query.m_boxMax[2]);
    // The list search uses just the querier and the box of the query. Its type masks and token
    // rule come into play only if the fallback hands the query to ExecuteQuery.
    const aiEntityId found =
        list->FindNearestMemberInBox(querier->GetPosition(), querier, aiRuntimeEntityList::AnyMember, boxMin, boxMax);
    if (found == -1 && fallBack != 0)
        return ExecuteQuery(query);
    return found;
}

aiEntityId aiQueryManager::FindNearestEnemy(aiEntityId querierId, int32_t /*kind*/)
{
    // Every kind asks the same question: the nearest enemy around, untargeted ones first.
    const aiEntity* querier = QueryVisitorsEntityOf(querierId);
    if (querier == nullptr)
        return -1;
    const aiEntityOccupancyData* record = QueryVisitorsOccupancyOf(querier);
    // A querier without an occupancy record is still given a search box, centred on its own
    // position.
    const maVector3D centre = record != nullptr ? record->position : querier->GetPosition();
    aiQuery query = {0xFFFFFFFFu, 0xFFFFFFFFu, aiQueryType_NearestEnemy, querierId,
                     aiQueryTokens_UntargetedElseFreeSlot, aiQueryReadiness_Any, {}, {}};
    float box[6];
    aiQuery_BoxAround(centre, kSearchReach, box);
    for (int32_t axis = 0; axis < 3; ++axis)
    {
        // The six box values are split into the query's two corners; for axis 1 these are box[1]
        // and box[4].
        query.m_boxMin[axis] = box[axis];
        query.m_boxMax[axis] = box[axis + 3];
    }
    return ExecuteQuery(query);
}

bool aiQueryManager::CanAttackAnyInList(aiEntityId entity, int32_t entityListId)
{
    const aiEntityManager* entities = Entities();
    const aiRuntimeEntityList* list = ListOf(entityListId);
    const aiTokenSystem* tokens = aiTokenSystem::GetInstance();
    if (list == nullptr || tokens == nullptr)
        return false;
    const aiEntityList& members = list->GetList();
    for (uint32_t i = 0; i < members.GetCount(); ++i)
    {
        const aiEntityId memberId = members.GetMember(i);
        // The manager needs no null test here, since ListOf can return a list only when the
        // manager exists.
        const aiEntity* member = entities->GetEntity(memberId);
        if (memberId == entity || member == nullptr || !member->IsActive() || member->IsDeadOrDying())
            continue;
        // A token the entity already holds counts as well, so a member it is attacking still
        // qualifies when no other token is free.
        if (tokens->HoldsTokenOn(entity, memberId, aiTokenType_Attack) ||
            tokens->HasFreeToken(memberId, aiTokenType_Attack, entity))
            return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Visitors

VisitorCountEnemy::VisitorCountEnemy(const aiEntityOccupancyData& querier, float radiusSquared,
                                     aiQueryPairPredicate predicate)
    : m_position(querier.position), m_radiusSquared(radiusSquared), m_querier(querier), m_predicate(predicate)
{
}

unsigned char VisitorCountEnemy::Visit(aiEntityOccupancyData* candidate)
{
    // The comparison is strict, so an entity at exactly the radius isn't counted, and the querier
    // is left out by its id.
    if (candidate->m_entityId != m_querier.m_entityId && m_predicate(m_querier, *candidate) &&
        DistanceSquared(candidate->position, m_position) < m_radiusSquared)
        ++m_count;
    return 1;
}

// The fallback predicate is working state that Visit may replace for good, so a visitor serves a
// single walk.
VisitorFindNearestHarrassingEntityList::VisitorFindNearestHarrassingEntityList(
    const aiEntityOccupancyData& querier, uint32_t unitTypeMask, uint32_t entityTypeMask,
    const aiQueryPredicate& primary, const aiQueryPredicate& fallback, const aiRuntimeEntityList* list)
    : m_position(querier.position), m_querier(querier), m_unitTypeMask(unitTypeMask), m_entityTypeMask(entityTypeMask),
      m_primary(primary), m_fallback(fallback), m_list(list)
{
}

// Passes members of the list and their harassers alike; a null list passes everyone.
bool VisitorFindNearestHarrassingEntityList::IsListed(int32_t entityId) const
{
    return m_list == nullptr || m_list->GetList().Contains(entityId) ||
           std::find(m_harassers.begin(), m_harassers.end(), entityId) != m_harassers.end();
}

unsigned char VisitorFindNearestHarrassingEntityList::Visit(aiEntityOccupancyData* candidate)
{
    if (!InMask(m_entityTypeMask, candidate->type) || !InMask(m_unitTypeMask, candidate->unitType) ||
        candidate->m_entityId == m_querier.m_entityId)
        return 1;
    const bool listed = IsListed(candidate->m_entityId);
    if (m_primary.Accepts(m_querier, *candidate))
    {
        if (!listed)
            return 1;
        // A fallback that isn't Reject yet means this is the first primary match. If a fallback
        // candidate at distance 100 was best and a primary match appears at 500, the best is reset
        // and the one at 500 wins, although it is farther away.
        if (!(m_fallback == aiQueryPredicate::Reject()))
        {
            // From the first primary match on, only primary matches compete.
            m_fallback = aiQueryPredicate::Reject();
            m_bestKey = kEmptyKey;
            m_best = nullptr;
        }
    }
    else if (!listed || !m_fallback.Accepts(m_querier, *candidate))
        return 1;
    const float key = DistanceSquared(candidate->position, m_position);
    // The strict comparison leaves the earlier candidate in place when two are equally near.
    if (key < m_bestKey)
    {
        m_bestKey = key;
        m_best = candidate;
    }
    return 1;
}

unsigned char VisitorSegmentHitEntities::Visit(const aiEntityOccupancyData* record, uint16_t node)
{
    Test(node, record->m_entityId, record->position, record->radius);
    return 1;
}

void VisitorSegmentHitEntities::Test(uint16_t node, int32_t entityId, const maVector3D& centre, float radius)
{
    if (entityId == m_firingEntity)
        return;
    // Without a scale function the plain radius applies; otherwise the scale can depend on where
    // the sphere lies.
    const float scaled = m_hitScale != nullptr ? radius * m_hitScale(m_scaleMode, m_scaleTable, centre) : radius;
    const float radiusSquared = scaled * scaled;
    const maVector3D toCentre(centre.x - m_start.x, centre.y - m_start.y, centre.z - m_start.z);
    // This projection is a distance along the segment only if m_direction has unit length, which
    // the clamp to m_length and the crossings below also rely on.
    const float along = toCentre.x * m_direction.x + toCentre.y * m_direction.y + toCentre.z * m_direction.z;
    const float clamped = std::fmin(std::fmax(along, 0.0f), m_length);
    const maVector3D closest(m_start.x + m_direction.x * clamped, m_start.y + m_direction.y * clamped,
                             m_start.z + m_direction.z * clamped);
    // Written so that a NaN goes on to the check below.
    if (DistanceSquared(centre, closest) > radiusSquared)
        return;
    // The crossings of the line with the sphere lie at along -/+ half.
    const float startSquared = DistanceSquared(centre, m_start);
    // Half the chord cut from the line, by Pythagoras. With the centre 10 straight ahead and
    // radius 3, this is sqrt(100 - (100 - 9)) = 3, so the entry lies at 7. The fmax keeps a
    // rounding error at a grazing hit from producing the root of a negative number.
    const float half = std::sqrt(std::fmax(along * along - (startSquared - radiusSquared), 0.0f));
    float t = along - half;
    // With the centre 1 ahead and radius 3, the start is inside and the way out lies at 1 + 3 = 4.
    // A segment of length 5 reports 4, one of length 2 reports its start.
    if (startSquared <= radiusSquared)
        // Inside at the start: the way out when the segment gets there, else the start itself.
        t = along + half <= m_length ? along + half : 0.0f;
    const maVector3D point(m_start.x + m_direction.x * t, m_start.y + m_direction.y * t, m_start.z + m_direction.z * t);
    if (std::isnan(point.x) || std::isnan(point.y) || std::isnan(point.z))
    {
        crLog_Warning("We got qNan back for the closest point.  Start was (%.8f, %.8f, %.8f), direction was (%.8f, "
                      "%.8f, %.8f), length %.8f, against utlAlignedBoxTreeNodeId %d, which is userData->m_entityId "
                      "%d\n  The sphere is at %.8f %.8f %.8f and has a radius of %.8f",
                      double(m_start.x), double(m_start.y), double(m_start.z), double(m_direction.x),
                      double(m_direction.y), double(m_direction.z), double(m_length), int32_t(node), entityId,
                      double(centre.x), double(centre.y), double(centre.z), double(scaled));
        // Returning here also keeps the entity out of m_dropped, which Insert's refusal of a NaN
        // key would otherwise raise.
        return;
    }
    // m_dropped counts the hits that didn't fit, so a caller can tell that the list is incomplete.
    if (!aiQueryHitList_Insert(node, DistanceSquared(centre, point), m_hits, aiQueryHitList_SegmentEntries))
        ++m_dropped;
}

unsigned char VisitorSphereHitEntities::Visit(const aiEntityOccupancyData* record, uint16_t node)
{
    Test(node, record->m_entityId, record->position, record->radius);
    return 1;
}

void VisitorSphereHitEntities::Test(uint16_t node, int32_t entityId, const maVector3D& centre, float radius)
{
    if (entityId == m_firingEntity)
        return;
    const float distance = std::sqrt(DistanceSquared(centre, m_centre));
    // Spheres that merely touch are no hit: radii 2 and 5 meet at distance 7, which fails, while
    // 6.9 passes. The key is the plain distance, not squared as in the segment test, and m_count
    // is the capacity of the list.
    if (distance < radius + m_radius && !aiQueryHitList_Insert(node, distance, m_hits, m_count))
        ++m_dropped;
}
