#pragma once
// Infantry render types as the infantry groups see them: a store of render instance records per
// render type (an in-use byte per slot and the type's properties), found by swarm actor id in
// the infantry registry; the animation speeds of the infantry animation table; the jump and
// crew points of plane models; the mission's swarm scale factors.
//
// The least the groups need until instanced rendering comes: the records hold what the groups
// write (transform, animation, flags) and draw nothing.

#include <cstdint>
#include <string>
#include <vector>

#include "Graphics/Swarms/GFX_SwarmInstancePool.h"
#include "Maths/MA_Matrix.h"

// Render flags of an infantry instance.
constexpr uint32_t gfxSwarmInfantryFlag_Armed = 0x1;
constexpr uint32_t gfxSwarmInfantryFlag_Helmet = 0x2;
constexpr uint32_t gfxSwarmInfantryFlag_Drawn = 0x4;

class gfxSwarmInfantryStore;

struct gfxSwarmInfantryInstance
{
    // Variant clamped to the store's variant count.
    void Initialise(const gfxSwarmInfantryStore& store, int32_t variant, int32_t helmetType);
    // Picks a clip of the state's animation from the calling thread's generator; returns it.
    int32_t SetAnimationState(int32_t state);
    // A death animation plays once.
    void PlayDeathAnimation(int32_t state);
    // The parachute state; reapplied is true when a rebuilt instance shows an open canopy again.
    void EnterParachute(bool reapplied);
    // The parachute ends, the soldier stands idle.
    void Land();

    maMatrix4x4 matrix = maMatrix4x4_Identity;
    uint32_t renderFlags = 0;
    int32_t variant = 0;
    int32_t helmetType = -1;
    int32_t animationState = -1;
    int32_t clip = 0;
    bool playOnce = false;
    bool parachuteDeployed = false;
    // Times the parachute state was entered, first-time and reapplied.
    uint32_t parachuteEntries = 0;
    uint32_t parachuteReapplied = 0;
};

class gfxSwarmInfantryStore
{
public:
    gfxSwarmInfantryStore(const char* typeName, uint32_t count, int32_t variantCount = 1);

    const char* GetTypeName() const { return m_typeName.c_str(); }
    uint32_t GetCount() const { return uint32_t(m_instances.size()); }
    int32_t GetVariantCount() const { return m_variantCount; }
    // The first free slot, marked in use; -1 when none is free.
    int32_t Allocate();
    void Free(int32_t slot);
    bool IsInUse(int32_t slot) const;
    uint32_t GetUsedCount() const;
    // Null when the slot is out of range or the store is locked (reported).
    gfxSwarmInfantryInstance* GetInstance(int32_t slot);
    // The renderer locks the store while it reads it.
    void SetLocked(bool locked) { m_locked = locked; }
    void ClearDrawnFlags();

    // Properties of the render type.
    float speedScale = 1.0f;
    float parachuteHangLength = 6.0f;

private:
    std::string m_typeName;
    int32_t m_variantCount;
    bool m_locked = false;
    std::vector<uint8_t> m_inUse;
    std::vector<gfxSwarmInfantryInstance> m_instances;
};

// An infantry actor type of the level's registry: its pool of soldiers, and the store of as many
// render records the infantry groups take theirs from (registered under the actor's slot by the
// swarm manager).
class gfxSwarmInfantryActor : public gfxSwarmInstancePoolOf<gfxSwarmInfantryInstance>, public gfxSwarmLODNodes
{
public:
    explicit gfxSwarmInfantryActor(uint32_t count)
        : gfxSwarmInstancePoolOf("gfxSwarmInfantryInstance", count), store("gfxSwarmInfantryInstance", count)
    {
    }
    uint16_t FindNode(const char* name, int32_t lod) override { return gfxSwarmPool_FindGroundNode(*this, name, lod); }

    gfxSwarmInfantryStore store;
};

// Registry by swarm actor id (stores not owned); null when the id has none.
gfxSwarmInfantryStore* gfxSwarmInfantry_GetStore(uint32_t swarmActorId);
void gfxSwarmInfantry_SetStore(uint32_t swarmActorId, gfxSwarmInfantryStore* store);
void gfxSwarmInfantry_ClearStores();
// Clears the drawn flag of every instance of every store.
void gfxSwarmInfantry_ClearAllDrawnFlags();

// Metres per second of an animation state, armed or unarmed (0 for states that do not move).
float gfxSwarmInfantry_GetAnimationSpeed(int32_t state, bool armed);
// The clip names of a state ("walk" / "walk_gun" ...); the unarmed name when there is no armed one.
const char* gfxSwarmInfantry_GetAnimationName(int32_t state, bool armed);

// What a plane type's model offers jumpers, by swarm actor id: its model name, its jump points
// ("parachute" nodes) and its first crew node.
struct gfxSwarmPlaneJumpPoints
{
    std::string modelName;
    std::vector<maMatrix4x4> jumpPoints;
    bool hasCrewPoint = false;
    maMatrix4x4 crewPoint = maMatrix4x4_Identity;
};
void gfxSwarmPlaneJumpPoints_Set(uint32_t swarmActorId, const gfxSwarmPlaneJumpPoints& points);
// Null when the plane type is unknown.
const gfxSwarmPlaneJumpPoints* gfxSwarmPlaneJumpPoints_Get(uint32_t swarmActorId);
void gfxSwarmPlaneJumpPoints_Clear();
// The model that never releases jumpers.
bool gfxSwarmPlaneJumpPoints_IsMissile(const char* modelName);

// The mission's "littlePeopleGlobalScale" from "/global/swarms/swarmScaleFactorList/<mission>",
// else ".../default"; 1.0 (reported) when neither exists.
float gfxSwarmScaleFactorList_GetLittlePeopleScale(const char* missionName);
