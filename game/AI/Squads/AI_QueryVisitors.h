#pragma once
// Visitors over the occupancy tree: counting enemies near an entity, the nearest harassing
// entity of a list, and the hit collectors the projectile jobs run against the tree.

#include <cstdint>
#include <vector>

#include "AI/Squads/AI_QueryCondtions.h"
#include "AI/Squads/AI_QueryManager.h"

class aiRuntimeEntityList;

// A hit list entry: keys ascending; an empty entry has key +3.4028235e38 and node -1 (0xFFFF).
struct aiQueryHitEntry
{
    float key;
    uint16_t node;
};
constexpr int32_t aiQueryHitList_SegmentEntries = 5;

// Empties n entries.
void aiQueryHitList_Clear(aiQueryHitEntry* list, int32_t n);
// Inserts before the first entry with a strictly greater key (the last falls off); dropped when
// there is none. True when nothing was lost (neither the new entry nor a filled last one).
bool aiQueryHitList_Insert(uint16_t node, float key, aiQueryHitEntry* list, int32_t n);

// The box of half size half around a point (min x, y, z, max x, y, z).
void aiQuery_BoxAround(const maVector3D& centre, float half, float box[6]);

typedef bool (*aiQueryPairPredicate)(const aiEntityOccupancyData& querier, const aiEntityOccupancyData& candidate);

// Counts candidates other than the querier that pass the predicate and lie strictly within the
// radius.
class VisitorCountEnemy : public aiOccupancyVisitor
{
public:
    VisitorCountEnemy(const aiEntityOccupancyData& querier, float radiusSquared, aiQueryPairPredicate predicate);
    unsigned char Visit(aiEntityOccupancyData* candidate) override;

    maVector3D m_position;
    float m_radiusSquared;
    aiEntityOccupancyData m_querier;
    aiQueryPairPredicate m_predicate;
    uint32_t m_count = 0;
};

// The nearest candidate passing the masks and predicates, restricted to an entity list when one
// is given.
class VisitorFindNearestHarrassingEntityList : public aiOccupancyVisitor
{
public:
    VisitorFindNearestHarrassingEntityList(const aiEntityOccupancyData& querier, uint32_t unitTypeMask,
                                           uint32_t entityTypeMask, const aiQueryPredicate& primary,
                                           const aiQueryPredicate& fallback, const aiRuntimeEntityList* list);
    unsigned char Visit(aiEntityOccupancyData* candidate) override;
    // In the list, or harassing one of its members (an attacker the list is to be defended from).
    bool IsListed(int32_t entityId) const;

    maVector3D m_position;
    aiEntityOccupancyData m_querier;
    uint32_t m_unitTypeMask;
    uint32_t m_entityTypeMask;
    aiQueryPredicate m_primary;
    aiQueryPredicate m_fallback;
    const aiRuntimeEntityList* m_list;
    // Entities holding an attack token on a member of the list, or in a member's threat table.
    std::vector<int32_t> m_harassers;
    float m_bestKey = 3.4028235e38f;
    const aiEntityOccupancyData* m_best = nullptr;
};

// Hit-scale lookup of a projectile's weapon: the radius factor for a candidate position.
typedef float (*aiQueryHitScale)(const void* scaleMode, const void* scaleTable, const maVector3D& position);

// The entities a segment crosses, never the firing entity: the 5 smallest keys, a key being the
// squared distance from the sphere's centre to where the segment first crosses it (to the
// segment's start when the segment lies wholly inside).
class VisitorSegmentHitEntities
{
public:
    VisitorSegmentHitEntities() { aiQueryHitList_Clear(m_hits, aiQueryHitList_SegmentEntries); }
    unsigned char Visit(const aiEntityOccupancyData* record, uint16_t node);
    // The same test for a node of another tree whose item has these fields.
    void Test(uint16_t node, int32_t entityId, const maVector3D& centre, float radius);

    int32_t m_firingEntity = -1;
    maVector3D m_start = maVector3D(0.0f, 0.0f, 0.0f);
    maVector3D m_direction = maVector3D(0.0f, 0.0f, 1.0f);
    float m_length = 0.0f;
    const void* m_scaleMode = nullptr;
    const void* m_scaleTable = nullptr;
    aiQueryHitScale m_hitScale = nullptr;
    aiQueryHitEntry m_hits[aiQueryHitList_SegmentEntries];
    // Entries lost off the full list.
    uint32_t m_dropped = 0;
};

// The entities a sphere meets, never the firing entity: the n nearest by centre distance.
class VisitorSphereHitEntities
{
public:
    unsigned char Visit(const aiEntityOccupancyData* record, uint16_t node);
    void Test(uint16_t node, int32_t entityId, const maVector3D& centre, float radius);

    int32_t m_firingEntity = -1;
    maVector3D m_centre = maVector3D(0.0f, 0.0f, 0.0f);
    float m_radius = 0.0f;
    int32_t m_count = 0;
    aiQueryHitEntry* m_hits = nullptr;
    uint32_t m_dropped = 0;
};
