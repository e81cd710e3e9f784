/*
 * Moves projectiles and finds what they may strike, in batches that run as jobs or by direct call.
 * Targets are first packed into a box tree whose nodes carry a copy of each item. The motion step
 * then sets the previous and new positions, and the entity test sweeps the segment between them,
 * so motion has to come first. Both searches narrow the targets with the tree and keep short lists
 * of fixed size, adding up how many entries did not fit. The kernels at the end unpack job
 * arguments and add those totals to shared counters.
 */
#include "WeaponSystem/WS_ProjectileJobs.h"

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

#include "AI/World/AI_Entity.h"
#include "AI/Mission/AI_Enumerations.h"
#include "AI/Mission/AI_Team.h"
#include "Collision/CN_HitTests.h"
#include "Containers/UTL_AABBTree.h"
#include "Core/CO_TimeManager.h"
#include "Maths/MA_Geometry.h"
#include "Tracing/CR_Log.h"
#include "WeaponSystem/WS_ProjectilePool.h"
#include "PHY_VectorOps.h"

namespace
{
// Declared ahead because the job tables below take their addresses, while the bodies stand at the
// end of the file.
void MotionKernel(const JobKernelArgs* args);
void EntityTestKernel(const JobKernelArgs* args);
void ExplosionKernel(const JobKernelArgs* args);

// Widens the box around a projectile's path, and the reach of the blast search, so targets a
// little outside still become candidates.
constexpr float kQueryMargin = 20.0f;
constexpr float kNearRange = 100.0f;

// Up to N items within their radius + reach of p, nearest first, skipping source; writes their
// entity ids to out (0xFFFF for empty). Returns how many fell off the list.
template <int32_t N>
uint32_t GatherNear(const wsProjectileTargets& targets, const maVector3D& p, float reach, uint16_t source,
                    uint16_t* out)
{
    // Fixed storage on the stack, so a search allocates nothing here; what does not fit is counted
    // in m_dropped.
    aiQueryHitEntry hits[N];
    aiQueryHitList_Clear(hits, N);
    VisitorSphereHitEntities sphere;
    sphere.m_firingEntity = source == wsProjectile_NoEntity ? -1 : int32_t(source);
    sphere.m_centre = p;
    sphere.m_radius = reach;
    sphere.m_count = N;
    sphere.m_hits = hits;
    float box[6];
    // The box only narrows the walk through the tree. The sphere test then judges each item by its
    // own position and radius.
    aiQuery_BoxAround(p, reach, box);
    utlAlignedBoxTree_VisitBox(targets.tree, box,
                               [&](uint16_t node)
                               {
                                   const wsProjectileTargetItem* item = targets.GetItem(node);
                                   sphere.Test(node, item->entityId, item->position, item->radius);
                                   return true;
                               });
    // The hits hold tree nodes, not entity ids, so each node is looked up again. Unused places
    // become the none id, and the caller can read all N entries.
    for (int32_t i = 0; i < N; ++i)
        out[i] = hits[i].node != aiOccupancy_NoNode ? targets.GetItem(hits[i].node)->entityId : wsProjectile_NoEntity;
    return sphere.m_dropped;
}

// The hit-box scale of the projectile's owner, as the segment collector asks for it.
struct SegmentScale
{
    int32_t mode;
    maVector3D owner;
};

// Adapter for the collector's callback, which passes plain pointers. The first must point to a
// SegmentScale and the second to a wsHitBoxScaleSettings, as wsProjectileJobs_TestEntities sets
// them.
float SegmentHitScale(const void* mode, const void* settings, const maVector3D& position)
{
    const SegmentScale& scale = *static_cast<const SegmentScale*>(mode);
    return wsHitBoxScale(*static_cast<const wsHitBoxScaleSettings*>(settings), scale.mode, scale.owner, position);
}
} // namespace

const JobType WS_ProjectileMotionJob = {MotionKernel, "WS_ProjectileMotionJob"};
const JobType WS_ProjectileEntityTestJob = {EntityTestKernel, "WS_ProjectileEntityTestJob"};
const JobType WS_ProjectileExplosionJob = {ExplosionKernel, "WS_ProjectileExplosionJob"};

float wsHitBoxScale(const wsHitBoxScaleSettings& settings, int32_t mode, const maVector3D& owner,
                    const maVector3D& position)
{
    // Only mode 1, which the entity test gives to the player's shots, changes the box size.
    if (mode != 1)
        return 1.0f;
    const float a = settings.atZeroRange * settings.factor;
    const float b = settings.atWeaponRange * settings.factor;
    const float d = maVector3D::Length(phySub(position, owner));
    // The scale runs from a at the owner to b at the full range and stays at b beyond it. With a
    // 1, b 3 and a range of 1000, a distance of 500 gives 2. A range of zero or less gives b at
    // once and avoids the division.
    const float t = settings.range > 0.0f ? std::min(d / settings.range, 1.0f) : 1.0f;
    return a + (b - a) * t;
}

const wsProjectileTargetItem* wsProjectileTargets::GetItem(uint16_t node) const
{
    // The node's user data is the raw item copied in by wsProjectileTargets_Create. The pointer
    // leads into the tree, so it lasts no longer than the tree does.
    return reinterpret_cast<const wsProjectileTargetItem*>(utlAlignedBoxTree_GetUserData(tree, node));
}

bool wsProjectile_CheckEntityCount(uint32_t count)
{
    // The limit itself is already too many, which is why the message names one less.
    if (count < wsProjectile_MaxEntityCount)
        return true;
    crLog_Error("Projectiles keep 16-bit entity ids: %u entities are too many (at most %u)\n", count,
                wsProjectile_MaxEntityCount - 1);
    return false;
}

// Returns true with no tree for an empty set, which the searches take as nothing to hit. The model
// and box arrays are kept by pointer, not copied, so they must outlive the use of the targets.
// False means too many entities or no tree.
bool wsProjectileTargets_Create(wsProjectileTargets* targets, const wsProjectileTargetItem* items, uint32_t count,
                                const wsJobCollisionModel* models, int32_t modelCount, const wsJobHitBox* boxes,
                                const wsProjectileTargetLinks* links)
{
    // The tree of the last set is emptied and filled again when it has the room.
    const bool fits = wsProjectile_CheckEntityCount(count);
    utlAlignedBoxTree* kept = targets->tree;
    // Cleared first, so the early returns below leave no pointer to a tree that was destroyed.
    targets->tree = nullptr;
    if (kept != nullptr &&
        (!fits || count == 0 || kept->capacity < count || kept->userDataSize != sizeof(wsProjectileTargetItem)))
    {
        utlAlignedBoxTree_Destroy(kept);
        kept = nullptr;
    }
    if (!fits)
        return false;
    targets->models = models;
    targets->modelCount = modelCount;
    targets->boxes = boxes;
    if (count == 0)
        return true;
    if (kept != nullptr)
    {
        // The nodes are dropped by resetting the count and the root; the memory stays and is
        // filled again.
        kept->nodeCount = 0;
        kept->root = utlAlignedBoxTree_None;
        targets->tree = kept;
    }
    else
    {
        targets->tree = utlAlignedBoxTree_Create(count, sizeof(wsProjectileTargetItem));
    }
    if (targets->tree == nullptr)
        return false;
    if (links != nullptr)
    {
        // Takes ready-made links instead of sorting. Each item has three in a row, so item 2 reads
        // 6, 7 and 8. They refer to nodes by index, so the items must come in the order the links
        // were made for.
        for (uint32_t i = 0; i < count; ++i)
        {
            float box[6];
            aiQuery_BoxAround(items[i].position, items[i].radius, box);
            const uint16_t node = utlAlignedBoxTree_AddNode(targets->tree, box[0], box[1], box[2], box[3], box[4], box[5]);
            std::memcpy(utlAlignedBoxTree_GetUserData(targets->tree, node), &items[i], sizeof(items[i]));
            utlAlignedBoxTreeNode& record = targets->tree->nodes[node];
            record.below = links->links[size_t(i) * 3];
            record.overlapping = links->links[size_t(i) * 3 + 1];
            record.above = links->links[size_t(i) * 3 + 2];
        }
        targets->tree->root = links->root;
        return true;
    }
    // Nodes in item order (a node's index is its item's), linked in median order.
    std::vector<float> bounds(size_t(count) * 6);
    // The boxes are also kept in bounds, six floats per item, for the fallback order below.
    for (uint32_t i = 0; i < count; ++i)
    {
        const wsProjectileTargetItem& item = items[i];
        float* box = &bounds[size_t(i) * 6];
        aiQuery_BoxAround(item.position, item.radius, box);
        const uint16_t node = utlAlignedBoxTree_AddNode(targets->tree, box[0], box[1], box[2], box[3], box[4], box[5]);
        std::memcpy(utlAlignedBoxTree_GetUserData(targets->tree, node), &item, sizeof(item));
    }
    std::vector<uint16_t> nodes(count);
    for (uint32_t i = 0; i < count; ++i)
        nodes[i] = uint16_t(i);
    // The direct way: all nodes are linked in one call. The code after it runs only when this
    // fails.
    if (utlAlignedBoxTree_LinkInMedianOrder(targets->tree, nodes.data(), count))
        return true;
    std::vector<uint32_t> order(count);
    // If no median order can be had either, plain item order is used; the tree then still holds
    // every item.
    if (!utlAlignedBoxTree_MedianLinkOrder(bounds.data(), count, order.data()))
        for (uint32_t i = 0; i < count; ++i)
            order[i] = i;
    for (uint32_t i : order)
    {
        // The first node in the order becomes the root, and the others are inserted below it one
        // at a time.
        if (targets->tree->root == utlAlignedBoxTree_None)
            targets->tree->root = uint16_t(i);
        else
            utlAlignedBoxTreeNode_InsertCoord(targets->tree, targets->tree->root, uint16_t(i), 0);
    }
    return true;
}

void wsProjectileTargets_Destroy(wsProjectileTargets* targets)
{
    if (targets->tree != nullptr)
        utlAlignedBoxTree_Destroy(targets->tree);
    // Cleared so that a second call does nothing and a later create finds no old tree to reuse.
    targets->tree = nullptr;
}

int32_t aiEntityType_GetCollisionFamily(int32_t entityType)
{
    // Projectiles sort entities the way the swarms do.
    return aiEntity_GetSwarmKind(entityType);
}

bool wsTeam_IsHostileTo(int32_t owner, int32_t other)
{
    return aiTeam_AreEnemies(aiTeam(owner), aiTeam(other));
}

wsProjectileSegment::wsProjectileSegment(uint16_t sourceEntity, const maVector3D& from, const maVector3D& to)
{
    m_firingEntity = sourceEntity == wsProjectile_NoEntity ? -1 : int32_t(sourceEntity);
    m_start = from;
    const maVector3D step = phySub(to, from);
    m_length = maVector3D::Length(step);
    // A step of zero length gets a zero direction instead of a division by zero, and IsValid then
    // rejects it.
    m_direction = m_length > 0.0f ? phyMul(step, 1.0f / m_length) : maVector3D(0.0f, 0.0f, 0.0f);
}

bool wsProjectileSegment::IsValid() const
{
    const float unit = maVector3D::Length(m_direction);
    // The comparisons are written so that a NaN length or direction fails them and the segment is
    // not tested.
    return m_length > 0.0f && m_length < 1000000.0f && std::fabs(unit - 1.0f) <= 0.01f;
}

// Advances one projectile by its lastTimeStep, which the caller sets beforehand.
void wsProjectile_Integrate(wsProjectile& p)
{
    // A previous position at the origin marks a projectile without one yet. This call only fills
    // it in; position, velocity and distance stay as they are.
    if (std::fabs(p.previousPosition.x) <= 0.001f && std::fabs(p.previousPosition.y) <= 0.001f &&
        std::fabs(p.previousPosition.z) <= 0.001f)
    {
        p.previousPosition = p.position;
        return;
    }
    // A fused shell gets the time that takes it to its fuse distance, in place of the frame's
    // step: fuse 500, travelled 480 and speed 400 give 20 / 400 = 0.05 seconds. The speed is the
    // one before this step's acceleration.
    if ((p.flags & wsProjectileFlag_Fused) != 0 && p.fuseDistance != -1.0f)
    {
        const double vx = p.velocity.x, vy = p.velocity.y, vz = p.velocity.z;
        const double speed = std::sqrt(vx * vx + vy * vy + vz * vz);
        // A shell that cannot move stays where it is (and bursts there).
        p.lastTimeStep = speed > 0.0 ? float((double(p.fuseDistance) - double(p.distanceTravelled)) / speed) : 0.0f;
    }
    const float dt = p.lastTimeStep;
    p.previousPosition = p.position;
    // Velocity is updated before position, so the new velocity already moves the projectile: from
    // rest, an acceleration of -10 over 0.1 gives a velocity of -1 and a move of -0.1.
    p.velocity = phyAdd(p.velocity, phyMul(p.acceleration, dt));
    // Acceleration is gathered anew for each step; left in place, it would be applied again in the
    // next one.
    p.acceleration = maVector3D(0.0f, 0.0f, 0.0f);
    p.position = phyAdd(p.position, phyMul(p.velocity, dt));
    p.distanceTravelled += maVector3D::Length(phySub(p.position, p.previousPosition));
}

void wsProjectileJobs_Move(wsProjectile* first, int32_t count, float timeStep, bool battleCamera)
{
    for (int32_t i = 0; i < count; ++i)
    {
        wsProjectile& p = first[i];
        if ((p.flags & wsProjectileFlag_Active) == 0)
            continue;
        const int32_t source = p.sourceEntity == wsProjectile_NoEntity ? -1 : int32_t(p.sourceEntity);
        // The battle camera gives all projectiles the same step. Otherwise each takes the local
        // time at its own position, so two in one batch can advance by different amounts.
        p.lastTimeStep = battleCamera ? timeStep : coTimeManager_GetLocalTimeStepAt(source, p.position, 0);
        // Gravity has to be added before the integration, which uses up the acceleration and
        // clears it.
        if ((p.flags & wsProjectileFlag_NoGravity) == 0)
            p.acceleration.y -= p.gravity;
        wsProjectile_Integrate(p);
    }
}

namespace
{
// The nearest box hit of one candidate; lowers best and writes the hit.
void TestCandidateBoxes(const wsProjectileTargets& targets, const wsProjectileTargetItem& item, float scale,
                        const maVector3D& from, const maVector3D& to, float* best, wsProjectileEntityHit* hit)
{
    const int32_t family = aiEntityType_GetCollisionFamily(item.entityType);
    maMatrix4x4 world;
    maMatrix4x4_FromQuaternionAndPosition(&world, item.orientation, item.position);
    for (int32_t m = 0; m < targets.modelCount; ++m)
    {
        const wsJobCollisionModel& model = targets.models[m];
        // Family and index must both match, as the same model index can occur in more than one
        // family.
        if (model.family != family || model.modelIndex != item.modelIndex)
            continue;
        for (int32_t b = 0; b < model.boxCount; ++b)
        {
            const wsJobHitBox& box = targets.boxes[model.firstBox + b];
            if (box.disabled != 0)
                continue;
            maMatrix4x4 boxWorld;
            maMatrix4x4_Multiply(&boxWorld, world, box.local);
            maMatrix4x4 inverse;
            maMatrix4x4_Invert(&inverse, boxWorld);
            maVector3D a;
            maVector3D e;
            // The segment is brought into the box's own space, so a turned box can be tested as an
            // aligned one. The transform keeps fractions along the segment, so t can be compared
            // between boxes and between entities.
            maMatrix4x4_TransformPoint(&a, inverse, from);
            maMatrix4x4_TransformPoint(&e, inverse, to);
            // Scaling the half extents grows the box about its own centre: a half width of 2 at
            // scale 1.5 becomes 3.
            const maVector3D half = phyMul(box.halfExtents, scale);
            const maAlignedBox local = {maVector3D(-half.x, -half.y, -half.z), half};
            float t = 0.0f;
            if (cnSegment_EnterBox(a, e, local, &t) && t < *best)
            {
                *best = t;
                hit->entity = item.entityId;
                hit->hitBoxValue = box.hitBoxValue;
                hit->fraction = t;
            }
        }
    }
}
} // namespace

// Writes one hit and one near list for each projectile, at the same index as the projectile. The
// two totals are added to, not reset, so the caller has to start them at zero.
void wsProjectileJobs_TestEntities(const wsProjectileTargets* targets, const wsProjectile* first, int32_t count,
                                   wsProjectileEntityHit* hits, uint16_t* nearLists, uint32_t* candidatesPast,
                                   uint32_t* nearPast)
{
    for (int32_t i = 0; i < count; ++i)
    {
        const wsProjectile& p = first[i];
        wsProjectileEntityHit& hit = hits[i];
        // The results are blanked before any test can skip the projectile, so nothing of an
        // earlier pass is left in them.
        hit = {wsProjectile_NoEntity, -1, FLT_MAX};
        uint16_t* nearList = nearLists + i * wsProjectile_NearEntityCount;
        for (int32_t k = 0; k < wsProjectile_NearEntityCount; ++k)
            nearList[k] = wsProjectile_NoEntity;
        // Nothing to sweep for an inactive projectile or one that has not moved. One with a fuse
        // distance of zero or more is left out of the direct hit test and of the near list.
        if ((p.flags & wsProjectileFlag_Active) == 0 || !(p.distanceTravelled > 0.0f) || p.fuseDistance >= 0.0f)
            continue;
        if (targets == nullptr || targets->tree == nullptr)
            continue;
        // A box around the whole step, not just its end, so a fast projectile does not jump over a
        // target between two positions.
        float box[6] = {std::min(p.previousPosition.x, p.position.x) - kQueryMargin,
                        std::min(p.previousPosition.y, p.position.y) - kQueryMargin,
                        std::min(p.previousPosition.z, p.position.z) - kQueryMargin,
                        std::max(p.previousPosition.x, p.position.x) + kQueryMargin,
                        std::max(p.previousPosition.y, p.position.y) + kQueryMargin,
                        std::max(p.previousPosition.z, p.position.z) + kQueryMargin};
        // sourceOccupancy is a node index in this tree, not an entity id, so it is checked against
        // the node count before use.
        const wsProjectileTargetItem* owner =
            p.sourceOccupancy != wsProjectile_NoEntity && p.sourceOccupancy < targets->tree->nodeCount
                ? targets->GetItem(p.sourceOccupancy)
                : nullptr;
        const maVector3D ownerPosition = owner != nullptr ? owner->position : maVector3D(0.0f, 0.0f, 0.0f);
        const bool playerFired = (p.flags & wsProjectileFlag_PlayerFired) != 0;
        const int32_t mode = playerFired ? 1 : 0;
        // The segment keeps plain pointers to scale and to the targets' settings; both live until
        // the tree walk is done.
        wsProjectileSegment segment(p.sourceEntity, p.previousPosition, p.position);
        const SegmentScale scale = {mode, ownerPosition};
        segment.m_scaleMode = &scale;
        segment.m_scaleTable = &targets->scale;
        segment.m_hitScale = SegmentHitScale;
        if (segment.IsValid())
        {
            utlAlignedBoxTree_VisitBox(targets->tree, box,
                                       [&](uint16_t node)
                                       {
                                           const wsProjectileTargetItem* item = targets->GetItem(node);
                                           segment.Test(node, item->entityId, item->position, item->radius);
                                           return true;
                                       });
            *candidatesPast += segment.m_dropped;
            float best = FLT_MAX;
            // best carries over from one candidate to the next, so the hit left at the end is the
            // nearest box of them all, whatever order the candidates come in.
            for (const aiQueryHitEntry& c : segment.m_hits)
            {
                if (c.node == aiOccupancy_NoNode)
                    continue;
                const wsProjectileTargetItem& item = *targets->GetItem(c.node);
                // With a known owner, the player's shots get scaled boxes only against hostile
                // teams; other entities are still tested, at scale 1.
                const bool eligible = !(playerFired && owner != nullptr) || wsTeam_IsHostileTo(owner->team, item.team);
                const bool scaled = item.entityType != aiEntityType_Building &&
                                    item.entityType != aiEntityType_LandMark && (item.flags & 0x8) == 0 && eligible;
                const float boxScale = scaled ? wsHitBoxScale(targets->scale, mode, ownerPosition, item.position) : 1.0f;
                TestCandidateBoxes(*targets, item, boxScale, p.previousPosition, p.position, &best, &hit);
            }
        }
        // Only the player's shots and those flagged for near-miss warnings need this list. It is
        // gathered around the new position, and also when the segment was not valid.
        if ((p.flags & (wsProjectileFlag_PlayerFired | wsProjectileFlag_NearMissWarning)) != 0)
            *nearPast +=
                GatherNear<wsProjectile_NearEntityCount>(*targets, p.position, kNearRange, p.sourceEntity, nearList);
    }
}

void wsProjectileJobs_FindBlastCandidates(const wsProjectileTargets* targets, const wsProjectile* first,
                                          int32_t count, uint16_t* lists, uint32_t* past)
{
    // Filled before the early return, so the lists hold none ids even when there is no tree.
    std::fill(lists, lists + count * wsProjectile_BlastCandidateCount, wsProjectile_NoEntity);
    if (targets == nullptr || targets->tree == nullptr)
        return;
    for (int32_t i = 0; i < count; ++i)
    {
        const wsProjectile& p = first[i];
        // Written as a negated comparison so that a NaN radius is skipped like zero. A radius of
        // 30 searches with a reach of 50, to which each item's own radius is added.
        if ((p.flags & wsProjectileFlag_Active) == 0 || !(p.explosionRadius > 0.0f))
            continue;
        *past += GatherNear<wsProjectile_BlastCandidateCount>(*targets, p.position, p.explosionRadius + kQueryMargin,
                                                              p.sourceEntity,
                                                              lists + i * wsProjectile_BlastCandidateCount);
    }
}

namespace
{
// Argument places are fixed by number, here and in the kernels below; whoever fills the job has to
// use the same ones. The integer at 24 is the number of projectiles in this batch.
void MotionKernel(const JobKernelArgs* args)
{
    const float timeStep = *static_cast<const float*>(args->GetPointer(0));
    const uint8_t battleCamera = *static_cast<const uint8_t*>(args->GetPointer(1));
    wsProjectileJobs_Move(static_cast<wsProjectile*>(args->GetPointer(2)), args->GetInt(24), timeStep,
                          battleCamera != 0);
}

void EntityTestKernel(const JobKernelArgs* args)
{
    // The argument holds the address of a targets pointer, not the targets, hence the second
    // dereference. That pointer may be null, and the test then leaves every result blank.
    const wsProjectileTargets* targets = *static_cast<const wsProjectileTargets* const*>(args->GetPointer(0));
    uint32_t candidatesPast = 0;
    uint32_t nearPast = 0;
    wsProjectileJobs_TestEntities(targets, static_cast<const wsProjectile*>(args->GetPointer(1)), args->GetInt(24),
                                  static_cast<wsProjectileEntityHit*>(args->GetPointer(12)),
                                  static_cast<uint16_t*>(args->GetPointer(13)), &candidatesPast, &nearPast);
    // Totals are counted locally and added once per batch, so jobs running side by side can share
    // the counter. Relaxed order is enough, as the sum does not tell other threads that the
    // results are ready.
    if (candidatesPast != 0)
        static_cast<std::atomic<uint32_t>*>(args->GetPointer(14))->fetch_add(candidatesPast, std::memory_order_relaxed);
    if (nearPast != 0)
        static_cast<std::atomic<uint32_t>*>(args->GetPointer(15))->fetch_add(nearPast, std::memory_order_relaxed);
}

void ExplosionKernel(const JobKernelArgs* args)
{
    const wsProjectileTargets* targets = *static_cast<const wsProjectileTargets* const*>(args->GetPointer(0));
    uint32_t past = 0;
    wsProjectileJobs_FindBlastCandidates(targets, static_cast<const wsProjectile*>(args->GetPointer(1)),
                                         args->GetInt(24), static_cast<uint16_t*>(args->GetPointer(12)), &past);
    // Skipped when nothing fell off the lists, which spares the shared counter a needless write.
    if (past != 0)
        static_cast<std::atomic<uint32_t>*>(args->GetPointer(13))->fetch_add(past, std::memory_order_relaxed);
}
} // namespace
