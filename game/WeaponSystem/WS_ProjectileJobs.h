#pragma once
// The three projectile kernels of stage 4 (motion, entity test, explosion query), the target
// set they test against (an aligned box tree of entity items with flat collision boxes), and
// the segment record of the entity test. 19 x 32 = 38 x 16 = 608: every slot every frame.

#include <cstdint>

#include "AI/Squads/AI_QueryVisitors.h"
#include "Containers/UTL_AABBTree.h"
#include "Job/JOB_Types.h"
#include "Maths/MA_Matrix.h"
#include "Maths/MA_Quaternion.h"
#include "Maths/MA_Vector.h"

struct utlAlignedBoxTree;
struct wsProjectile;
struct wsProjectileEntityHit;
class aiEntityManager;

constexpr int32_t wsProjectileJobs_MotionRun = 32;
constexpr int32_t wsProjectileJobs_EntityTestRun = 16;
constexpr int32_t wsProjectileJobs_ExplosionRun = 32;

extern const JobType WS_ProjectileMotionJob;
extern const JobType WS_ProjectileEntityTestJob;
extern const JobType WS_ProjectileExplosionJob;

// One entity as the tests read it (the user data of its tree node).
struct wsProjectileTargetItem
{
    uint16_t entityId;
    uint8_t team;
    uint8_t entityType;
    // 0x8: no hit-box scaling.
    uint8_t flags;
    uint8_t unused[3];
    int32_t modelIndex;
    float radius;
    maVector3D position;
    maQuaternion orientation;
};

// Flat collision models: a model's boxes are boxes[firstBox .. firstBox + boxCount).
struct wsJobCollisionModel
{
    int32_t firstBox;
    int32_t boxCount;
    int32_t family;
    int32_t modelIndex;
};
struct wsJobHitBox
{
    maMatrix4x4 local;
    int32_t hitBoxValue;
    uint8_t disabled;
    maVector3D halfExtents;
};

// The player hit-box scale: the zero-range and weapon-range settings, both times factor, blended
// by distance from the owner over range (dataflow constants 54 and 55).
struct wsHitBoxScaleSettings
{
    float atZeroRange = 1.0f;
    float atWeaponRange = 1.0f;
    float range = 1.0f;
    float factor = 1.0f;
};
// Mode 1 blends by distance from owner; any other mode gives 1.
float wsHitBoxScale(const wsHitBoxScaleSettings& settings, int32_t mode, const maVector3D& owner,
                    const maVector3D& position);

struct wsProjectileTargets
{
    utlAlignedBoxTree* tree = nullptr;
    const wsJobCollisionModel* models = nullptr;
    int32_t modelCount = 0;
    const wsJobHitBox* boxes = nullptr;
    wsHitBoxScaleSettings scale;

    const wsProjectileTargetItem* GetItem(uint16_t node) const;
};

// The links of a tree already made over the items' boxes: root and, for item i, its below,
// overlapping and above items at links[3i .. 3i + 2] (utlAlignedBoxTree_None for none).
struct wsProjectileTargetLinks
{
    uint16_t root = utlAlignedBoxTree_None;
    const uint16_t* links = nullptr;
};

// Builds a target set from items (one tree node each) and the flat models, in the set's own tree
// when it has room for them. False (logged, set left empty) for 65,535 items or more: projectile
// records hold 16-bit entity ids. The nodes are linked in median order, or as given by links when
// the caller has that link already (it must be the median link of the items' boxes for the visits
// to be the same).
bool wsProjectileTargets_Create(wsProjectileTargets* targets, const wsProjectileTargetItem* items, uint32_t count,
                                const wsJobCollisionModel* models, int32_t modelCount, const wsJobHitBox* boxes,
                                const wsProjectileTargetLinks* links = nullptr);
void wsProjectileTargets_Destroy(wsProjectileTargets* targets);
// The check the set and the pool share; false (logged) for too many entities.
bool wsProjectile_CheckEntityCount(uint32_t count);

// Collision family of an entity type.
int32_t aiEntityType_GetCollisionFamily(int32_t entityType);
// Hostile teams of a team (aiTeam relations).
bool wsTeam_IsHostileTo(int32_t owner, int32_t other);

// The segment of one projectile step: the collector of the entities whose (scaled) spheres it
// crosses, built from the previous position to the current one and the firing entity.
struct wsProjectileSegment : VisitorSegmentHitEntities
{
    wsProjectileSegment(uint16_t source, const maVector3D& from, const maVector3D& to);
    // Length in (0, 1000000) and a unit direction (within 0.01).
    bool IsValid() const;
};

// One motion step (fused projectiles reach their fuse point in this step).
void wsProjectile_Integrate(wsProjectile& projectile);

// The kernels' work over a run of slots, callable without a job (tests, the plain baseline).
void wsProjectileJobs_Move(wsProjectile* first, int32_t count, float timeStep, bool battleCamera);
void wsProjectileJobs_TestEntities(const wsProjectileTargets* targets, const wsProjectile* first, int32_t count,
                                   wsProjectileEntityHit* hits, uint16_t* nearLists, uint32_t* candidatesPast,
                                   uint32_t* nearPast);
void wsProjectileJobs_FindBlastCandidates(const wsProjectileTargets* targets, const wsProjectile* first,
                                          int32_t count, uint16_t* lists, uint32_t* past);
