/*
 * Walks the occupancy tree for the entities in a box and hands each one's occupancy data to a
 * visitor. The box can come as a maths type or as six floats; the first form is converted and
 * passed to the second. The counting and nearest-entity calls return fixed "nothing found" values
 * without walking the tree, and the visitors defined here answer 1 to whatever they are shown.
 */
#include "AI/AI_QueryVisitors.h"

#include "AI/AI_EntityManager.h"
#include "Containers/UTL_AABBTree.h"
#include "Tracing/CR_Log.h"

void aiQueryHitList_Clear(aiQueryHitEntry* list, int32_t n)
{
    // Fills the list with the largest finite float and the highest 16-bit index. A count of zero
    // or less writes nothing; otherwise the list must have room for n entries.
    for (int32_t i = 0; i < n; ++i)
        list[i] = {3.4028235e38f, 0xFFFF};
}

void aiQueryHitList_Insert(uint16_t, float, aiQueryHitEntry*, int32_t)
{
}

void aiQueryManager::VisitEntitiesInBox(const maAlignedBox& box, aiOccupancyVisitor& visitor)
{
    // The order matters to the overload below: the three minimum coordinates first, then the three
    // maximum ones.
    const float corners[6] = {box.min.x, box.min.y, box.min.z, box.max.x, box.max.y, box.max.z};
    VisitEntitiesInBox(corners, visitor);
}

void aiQueryManager::VisitEntitiesInBox(const float box[6], aiOccupancyVisitor& visitor)
{
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    // Without an entity manager the tree is null, and the null is passed on to the tree walk.
    utlAlignedBoxTree* tree = entities != nullptr ? entities->GetOccupancyTree() : nullptr;
    utlAlignedBoxTree_VisitBox(tree, box, [&](uint16_t node) {
        // The tree keeps untyped user data. This cast is right only while every node of the
        // occupancy tree is registered with an aiEntityOccupancyData.
        auto* record = static_cast<aiEntityOccupancyData*>(utlAlignedBoxTree_GetUserData(tree, node));
        // Visitors answer with an unsigned char, the walk takes a bool: any non-zero answer
        // becomes true.
        return visitor.Visit(record) != 0;
    });
}

uint32_t aiQueryManager::CountEnemiesNear(aiEntityId, float)
{
    return 0;
}

uint32_t aiQueryManager::CountEnemyAcesNear(aiEntityId, float)
{
    return 0;
}

aiEntityId aiQueryManager::FindNearestUntargetedInList(aiEntityId, int32_t)
{
    return -1;
}

aiEntityId aiQueryManager::FindNearestHarassingInList(aiEntityId, int32_t)
{
    return -1;
}

aiEntityId aiQueryManager::QueryEntityList(const aiQuery&, int32_t, uint8_t)
{
    return -1;
}

aiEntityId aiQueryManager::FindNearestEnemy(aiEntityId, int32_t)
{
    return -1;
}

bool aiQueryManager::CanAttackAnyInList(aiEntityId, int32_t)
{
    return false;
}

// The radius arrives already squared, so a caller that means 500 passes 250000.
VisitorCountEnemy::VisitorCountEnemy(const aiEntityOccupancyData& querier, float radiusSquared,
                                     aiQueryPairPredicate predicate)
    : m_position(querier.position), m_radiusSquared(radiusSquared), m_querier(querier), m_predicate(predicate)
{
}

unsigned char VisitorCountEnemy::Visit(aiEntityOccupancyData*)
{
    return 1;
}

VisitorFindNearestHarrassingEntityList::VisitorFindNearestHarrassingEntityList(
    const aiEntityOccupancyData& querier, uint32_t unitTypeMask, uint32_t entityTypeMask,
    const aiQueryPredicate& primary, const aiQueryPredicate& fallback, const aiRuntimeEntityList* list)
    : m_position(querier.position), m_querier(querier), m_unitTypeMask(unitTypeMask), m_entityTypeMask(entityTypeMask),
      m_primary(primary), m_fallback(fallback), m_list(list)
{
}

unsigned char VisitorFindNearestHarrassingEntityList::Visit(aiEntityOccupancyData*)
{
    return 1;
}

unsigned char VisitorSegmentHitEntities::Visit(const aiEntityOccupancyData*, uint16_t)
{
    return 1;
}

unsigned char VisitorSphereHitEntities::Visit(const aiEntityOccupancyData*, uint16_t)
{
    return 1;
}
