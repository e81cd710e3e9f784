#pragma once
// Infantry render types as the infantry groups see them: a store of render instance records per
// render type (an in-use byte per slot and the type's properties), found by swarm actor id in
// the infantry registry; the animation speeds of the infantry animation table; the jump and
// crew points of plane models; the mission's swarm scale factors.
//
// The records hold what the groups write (transform, behaviour, flags); the store links them to
// the phases of its animation sets and grades them by distance each frame.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Graphics/Scene/Swarms/GFX_SwarmInstancePool.h"
#include "Maths/MA_Matrix.h"
#include "Maths/MA_Vector.h"

class gfxSwarmActorLittlePersonProperties;
class gfxSwarmInfantryStore;
struct gfxSwarmInfantryAnimationPhase;
struct gfxSwarmInfantryInstance;

// What the presentation loads for an infantry actor type (models, skeleton, animations); its
// actor owns it. The store it registers with (SetPoser) asks it to pose phases and place points.
class gfxSwarmInfantryFiles
{
public:
    virtual ~gfxSwarmInfantryFiles() = default;
    // Evaluates the phase's animation at its time into the phase's renderers.
    virtual void PosePhase(int32_t set, gfxSwarmInfantryAnimationPhase& phase) = 0;
    // The soldier's weapon point in the world; false when the files cannot place it.
    virtual bool GetWeaponPointTransform(const gfxSwarmInfantryInstance& soldier, maMatrix4x4* out) const = 0;
};
// Loads the files of actor type name and gives the store what it needs of them.
using gfxSwarmInfantryLoader = std::unique_ptr<gfxSwarmInfantryFiles> (*)(
    const char* name, const gfxSwarmActorLittlePersonProperties* properties, gfxSwarmInfantryStore& store);
// The presentation installs it; null: actors are made without their files.
void gfxSwarmInfantry_SetLoader(gfxSwarmInfantryLoader loader);
gfxSwarmInfantryLoader gfxSwarmInfantry_GetLoader();

// Render flags of an infantry instance.
constexpr uint32_t gfxSwarmInfantryFlag_Armed = 0x1;
constexpr uint32_t gfxSwarmInfantryFlag_Helmet = 0x2;
constexpr uint32_t gfxSwarmInfantryFlag_Drawn = 0x4;
constexpr uint32_t gfxSwarmInfantryFlag_ParachuteOpening = 0x8;
constexpr uint32_t gfxSwarmInfantryFlag_ParachuteClosing = 0x10;

// The animation sets every infantry actor loads, by set number, and the behaviours that pick them.
constexpr int32_t gfxSwarmInfantry_AnimationSetCount = 15;
constexpr int32_t gfxSwarmInfantry_BehaviourCount = 12;
constexpr int32_t gfxSwarmInfantryPlay_Loop = 0;
constexpr int32_t gfxSwarmInfantryPlay_Once = 1;
constexpr int32_t gfxSwarmInfantryPlay_Pose = 2;
struct gfxSwarmInfantryAnimationDescription
{
    const char* name;
    int32_t phases;
    int32_t playMode;
    // 0 gun hidden, 1 shown, 2 shown when the soldier is armed.
    int32_t gunMode;
    // Ground speed at scale 1 the animation is made for.
    float moveSpeed;
    float poseTime;
};
// Null outside 0..14.
const gfxSwarmInfantryAnimationDescription* gfxSwarmInfantry_GetAnimationDescription(int32_t set);
// The set of a behaviour, armed or not; -1 (reported) for a behaviour outside 0..11.
int32_t gfxSwarmInfantry_GetBehaviourSet(int32_t behaviour, bool armed);
float gfxSwarmActorInfantry_GetBehaviourSpeed(int32_t behaviour, bool armed, float scale);
// The set's name; "none" outside the table.
std::string gfxSwarmActorInfantry_GetAnimationName(int32_t set);

class gfxSwarmInfantryStore;
struct gfxSwarmInfantryAnimationPhase;

// The soldiers' phase choices come from one main-thread generator, seeded with this at every
// level's actor creation, so a mission replays its choices whatever the other draws.
constexpr uint32_t gfxSwarmInfantry_PhaseSeed = 0x1F7A5EEDu;
void gfxSwarmInfantry_SeedPhaseChoices(uint32_t seed);

struct gfxSwarmInfantryInstance
{
    // Identity matrix, LOD 0, no flags, no behaviour; unlinked from its phase.
    void Reset();
    // Resets and joins the store's active soldiers; the variant is clamped to the store's variants.
    void Attach(gfxSwarmInfantryStore& store, int32_t lodIndex, int32_t textureVariant, int32_t helmet);
    // Leaves the store's active soldiers and resets.
    void Detach();
    // Links the soldier to a phase of its behaviour's set, drawn from the phase choices'
    // generator (main thread); returns the phase (-1 for a refused behaviour).
    int32_t SetBehaviour(int32_t behaviour);
    void SetBehaviourPhase(int32_t behaviour, int32_t phaseIndex);
    int32_t SetBehaviourNearTime(int32_t behaviour, float time);
    // Open: the canopy shows at once; closed: it unfolds from -1 (visible after half a second).
    void StartParachute(bool open);
    // The canopy folds and the soldier stands idle.
    void ReleaseParachute();
    // The weapon point of the soldier's LOD (LOD 0's while it has none) posed by its phase, in
    // the world; the world matrix when its actor has no files.
    void GetWeaponPointTransform(maMatrix4x4* out) const;

    maMatrix4x4 matrix = maMatrix4x4_Identity;
    uint32_t word = 0;
    gfxSwarmInfantryStore* actor = nullptr;
    int32_t lod = 0;
    int32_t variant = 0;
    uint32_t renderFlags = 0;
    float parachute = 0.0f;
    float distance = 3.4028235e38f;
    int32_t behaviour = -1;
    int32_t helmetType = -1;
    gfxSwarmInfantryInstance* previous = nullptr;
    gfxSwarmInfantryInstance* next = nullptr;
    gfxSwarmInfantryAnimationPhase* phase = nullptr;
};

// One phase-shifted copy of a set's animation and the soldiers linked to it, a list per texture
// variant.
struct gfxSwarmInfantryAnimationPhase
{
    // Moves the soldier from its phase to the front of this phase's list of its variant.
    void Link(gfxSwarmInfantryInstance& soldier);
    static void Unlink(gfxSwarmInfantryInstance& soldier);
    int32_t CountMembers() const;
    bool HasVisibleMember() const;

    int32_t index = 0;
    float time = 0.0f;
    // Times the phase was posed (a pose a frame while a soldier of it is visible).
    uint32_t poseCount = 0;
    std::vector<gfxSwarmInfantryInstance*> heads;
};

struct gfxSwarmInfantryAnimationSet
{
    int32_t FindPhaseNearTime(float time) const;

    int32_t number = 0;
    const gfxSwarmInfantryAnimationDescription* row = nullptr;
    // Seconds of the set's animation; 0 without animation (the phases stand still).
    float duration = 0.0f;
    std::vector<gfxSwarmInfantryAnimationPhase> phases;
};

// The camera the infantry update sorts and grades soldiers by.
struct gfxSwarmInfantryView
{
    maVector3D position = {0.0f, 0.0f, 0.0f};
    // Vertical field of view, radians.
    float fov = 1.0f;
};

class gfxSwarmInfantryStore
{
public:
    gfxSwarmInfantryStore(const char* typeName, uint32_t count, int32_t variantCount = 1);
    ~gfxSwarmInfantryStore();
    gfxSwarmInfantryStore(const gfxSwarmInfantryStore&) = delete;
    gfxSwarmInfantryStore& operator=(const gfxSwarmInfantryStore&) = delete;

    const char* GetTypeName() const { return m_typeName.c_str(); }
    uint32_t GetCount() const { return uint32_t(m_instances.size()); }
    int32_t GetVariantCount() const { return m_variantCount; }
    // The texture variants the soldiers take (at least 1); only while no soldier is linked.
    void SetVariantCount(int32_t variantCount);
    // The first free slot, marked in use; -1 when none is free.
    int32_t Allocate();
    // Detaches the slot's soldier.
    void Free(int32_t slot);
    bool IsInUse(int32_t slot) const;
    uint32_t GetUsedCount() const;
    // Null when the slot is out of range or the store is locked (reported).
    gfxSwarmInfantryInstance* GetInstance(int32_t slot);
    // The renderer locks the store while it reads it.
    void SetLocked(bool locked) { m_locked = locked; }
    void ClearDrawnFlags();

    // Animation sets and phases.
    gfxSwarmInfantryAnimationSet& GetAnimationSet(int32_t set) { return m_sets[size_t(set)]; }
    const gfxSwarmInfantryAnimationSet& GetAnimationSet(int32_t set) const { return m_sets[size_t(set)]; }
    // Gives the set an animation of that length; its phases start at random times of it (a
    // generator seeded by the set number) and a fixed pose's phases stand at the pose time.
    void SetAnimationDuration(int32_t set, float duration);
    // The files that pose the phases (null: the phases only count their poses).
    void SetPoser(gfxSwarmInfantryFiles* poser) { m_poser = poser; }
    gfxSwarmInfantryFiles* GetPoser() const { return m_poser; }
    // The slot's soldier, for readers that do not write (no lock check); null out of range or free.
    const gfxSwarmInfantryInstance* GetUsedInstance(int32_t slot) const;
    void AddActiveInstance(gfxSwarmInfantryInstance* instance);
    void RemoveActiveInstance(gfxSwarmInfantryInstance* instance);
    const std::vector<gfxSwarmInfantryInstance*>& GetActiveInstances() const { return m_active; }
    int32_t GetLodCount() const { return lodCount; }
    int32_t CountInstancesAtLod(int32_t lodIndex, bool visibleOnly) const;
    void SetAllVisible(bool on);
    // Parachutes, distances from the view, LODs in distance order, then every set's phases.
    void Update(float dt, const gfxSwarmInfantryView& view);
    // The parachute model of a LOD: the first for LODs 0 to 2, the second beyond.
    static int32_t GetParachuteModel(int32_t lodIndex) { return lodIndex >= 3 ? 1 : 0; }
    // The parachute's axis scales (x, y, z) drawn for a soldier.
    static maVector3D GetParachuteScale(const gfxSwarmInfantryInstance& soldier);

    // Properties of the render type.
    float speedScale = 1.0f;
    float parachuteHangLength = 6.0f;
    int32_t lodCount = 4;
    // Screen fractions of the LOD switches, the last the draw limit.
    std::vector<float> lodThresholds;

private:
    void AdvancePhases(gfxSwarmInfantryAnimationSet& set, float dt);

    std::string m_typeName;
    int32_t m_variantCount;
    bool m_locked = false;
    gfxSwarmInfantryFiles* m_poser = nullptr;
    std::vector<uint8_t> m_inUse;
    std::vector<gfxSwarmInfantryInstance> m_instances;
    std::vector<gfxSwarmInfantryAnimationSet> m_sets;
    std::vector<gfxSwarmInfantryInstance*> m_active;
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

    // Loads the type's files from the current file root through the installed loader
    // (properties null: the record's defaults); false, and nothing loaded, without a loader.
    bool LoadFiles(const char* name, const gfxSwarmActorLittlePersonProperties* properties);

    gfxSwarmInfantryStore store;
    // Null until loaded.
    std::unique_ptr<gfxSwarmInfantryFiles> files;
};

// Registry by swarm actor id (stores not owned); null when the id has none.
gfxSwarmInfantryStore* gfxSwarmInfantry_GetStore(uint32_t swarmActorId);
void gfxSwarmInfantry_SetStore(uint32_t swarmActorId, gfxSwarmInfantryStore* store);
void gfxSwarmInfantry_ClearStores();
// Clears the drawn flag of every instance of every store.
void gfxSwarmInfantry_ClearAllDrawnFlags();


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
