#pragma once
// A ship type of the level (a destroyer, a freighter, a U-boat): the streamed ship chunk with up
// to four models, the levels of detail built from them (turret and searchlight mounts, weapon and
// effect points, the nodes hit-location damage shows and hides), the collision prototype with the
// turret hit locations, the skeleton and animations, and the pool of ship instances, one per ship
// entity of that type.
//
// Ship chunk ("ships/%s.ship.w32.chunk"), little-endian words, offsets from the chunk's start:
//   0 .. 28   offset, size of the models of levels 0 to 3 (size 0: no model)
//   32        offset of the skeleton image (36 unused)
//   40 .. 80  offsets of animation images 1 to 6, every 8 bytes (the words between unused)
//   88, 92    offset, size of the collision data (an engine collision prototype image)
//   96, 100   offset, size of the texture pack (size 0: none)
// Every range and all seven in-place images are checked before anything is fixed up; a chunk that
// fails is an error naming it and the actor stays empty.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Graphics/Collision/Swarms/GFX_SwarmActorInstanceUtil.h"
#include "Graphics/Scene/Swarms/GFX_SwarmInstancePool.h"
#include "Graphics/Scene/Swarms/GFX_SwarmShipEffectHooks.h"
#include "Maths/MA_Geometry.h"
#include "Maths/MA_Matrix.h"

class cnCollisionModel;
class cnCollisionModelPrototype;
class gfxSwarmActorShip;
class gfxSwarmActorShipHitLocationProperties;
class gfxSwarmActorShipProperties;
class aiTurretLoadout;
class rgAnimation;
class rgAnimationPlayer;
class rgSkeletonInstance;
class rgSkeletonPrototype;
class slEffectPrototype;
struct pmModel;
struct pmShader;
struct pmTexture;

constexpr int32_t gfxSwarmShip_MaxLODs = 4;
constexpr int32_t gfxSwarmShip_MaxMounts = 40;      // turrets, and searchlights, per instance
constexpr int32_t gfxSwarmShip_MaxEffectRefs = 80;
constexpr int32_t gfxSwarmShip_MaxEffects = 16;     // effects attached to one instance
constexpr int32_t gfxSwarmShip_WeaponCategories = 8;
constexpr int32_t gfxSwarmShip_EffectKinds = 2;
constexpr int32_t gfxSwarmShip_AnimationSlots = 6;
constexpr uint32_t gfxSwarmShipChunk_HeaderBytes = 104;
// Default turret hit-location health on the collision-file path.
constexpr float gfxSwarmShip_TurretHealth = 50.0f;
// The hit-location type of turrets.
constexpr int32_t gfxSwarmShip_TurretHitLocationType = 5;

// ---- The chunk

struct gfxShipChunkBlock
{
    uint32_t offset = 0;
    uint32_t size = 0;
};

// The checked layout of a ship chunk; images are sized up to the chunk's end.
struct gfxShipChunkLayout
{
    gfxShipChunkBlock models[gfxSwarmShip_MaxLODs];
    uint32_t skeletonOffset = 0;
    uint32_t animationOffsets[6] = {};
    gfxShipChunkBlock collision;
    gfxShipChunkBlock texturePack;
};

// Checks the header, every block and the seven in-place images (skeleton, six animations)
// without changing the chunk. False with the reason in error.
bool gfxShipChunk_Check(const uint8_t* data, size_t size, gfxShipChunkLayout* layout, std::string* error);

// ---- Levels of detail

// A turret or a searchlight: the locator it turns about, its meshes, its damaged mesh and the
// barrel locators that pitch.
struct gfxSwarmShipMount
{
    uint16_t locator = gfxSwarmLOD_NoNode;
    std::vector<uint16_t> meshes;
    uint16_t damagedMesh = gfxSwarmLOD_NoNode;
    std::vector<uint16_t> barrels;
};

struct gfxSwarmLocatorRef
{
    uint16_t node;
    int32_t locator;  // index among the node's locators
};

struct gfxSwarmShipDamageThreshold
{
    float threshold = 0.0f;
    std::vector<uint16_t> show;
    std::vector<uint16_t> hide;
};

struct gfxSwarmShipHitLocationDamage
{
    const gfxSwarmActorShipHitLocationProperties* record = nullptr;
    int32_t hitLocation = -1;
    std::vector<gfxSwarmShipDamageThreshold> thresholds;
};

// A locator of a node: its type and local matrix.
struct gfxSwarmShipLocator
{
    uint16_t node;
    uint32_t type;
    maMatrix4x4 matrix;
};

// The list a level-0 locator type goes to: weapon categories 0, 1, 4 (types 100, 101, 300) as
// 0..7, effect kinds 0, 1 (types 400, 401) as 8, 9; -1 for types that are ignored.
int32_t gfxSwarmShipLOD_ListOfLocatorType(uint32_t type);

class gfxSwarmShipLOD : public gfxSwarmLOD
{
public:
    gfxSwarmShipLOD() = default;
    ~gfxSwarmShipLOD();
    gfxSwarmShipLOD(const gfxSwarmShipLOD&) = delete;
    gfxSwarmShipLOD& operator=(const gfxSwarmShipLOD&) = delete;

    // Names, parents, bind matrices, node boxes, locators and bounds from the model's streams.
    void TakeModel(pmModel* model);
    // Sorts the nodes by name into mounts, finds the joint root and (level 0) the point lists,
    // then hides the damaged meshes. Level 0 reports the turret content errors (fatal) with the
    // ship's name; over 40 turret or light locators keep the first 40, with one error.
    void ClassifyNodes(const char* shipName);
    // Damage tables of the record's hit locations that the prototype knows (findHitLocation
    // gives the index or -1); names that are not nodes of this level are dropped.
    void BuildDamageTables(const gfxSwarmActorShipProperties& properties,
                           int32_t (*findHitLocation)(const void* context, const char* name), const void* context);

    int32_t GetNodeCount() const { return int32_t(nodeNames.size()); }
    uint16_t FindNodeByName(const char* name) const;
    // Bit 0 of both flag copies.
    void SetNodeVisible(uint16_t node, bool visible);
    bool IsNodeVisible(uint16_t node) const { return node < nodeFlags.size() && (nodeFlags[node] & 1u) != 0; }
    // The node's matrix composed up the hierarchy from the instance matrices; with skipAnimatedRoot
    // the joint root's matrix (which the drawn animation writes) is left out.
    maMatrix4x4 GetNodeModelTransform(uint16_t node, bool skipAnimatedRoot = false) const;
    // Model-space box of a turret: its first mesh's box placed by that mesh's bind transform.
    maAlignedBox GetTurretBounds(int32_t turret) const;
    maMatrix4x4 GetLocatorMatrix(const gfxSwarmLocatorRef& ref) const;
    // The clone of the model's transform stream holding nodeMatrices (null without one).
    struct pmModelStream* UploadNodeMatrices();
    // Two clones of the model's render states: the shader of the normal pass on every node with
    // m_pmShininess, and the reflection shader on every node. A null shader makes no clone (the
    // draws then keep the materials' own).
    void SetShaders(pmShader* shader, pmShader* reflection, float shininess);

    pmModel* model = nullptr;
    struct pmModelStream* matrixStream = nullptr;
    struct pmModelStream* renderStates = nullptr;
    struct pmModelStream* reflectionRenderStates = nullptr;
    // Per node: the drawn flag (bit 0) in two copies kept equal, the matrices an instance writes
    // before it is drawn, the node's box (min, max in its own frame).
    std::vector<uint32_t> nodeFlags;
    std::vector<uint32_t> nodeFlags2;
    std::vector<maMatrix4x4> nodeMatrices;
    std::vector<maAlignedBox> nodeBoxes;
    std::vector<gfxSwarmShipLocator> locators;  // in node order
    maAlignedBox bounds = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    maBoundingSphere sphere = {{0.0f, 0.0f, 0.0f}, 0.0f};

    std::vector<uint16_t> turretLocators;
    std::vector<uint16_t> lightLocators;
    std::vector<gfxSwarmShipMount> turrets;
    std::vector<gfxSwarmShipMount> lights;
    std::vector<gfxSwarmLocatorRef> weaponPoints[gfxSwarmShip_WeaponCategories];
    std::vector<gfxSwarmLocatorRef> effectPoints[gfxSwarmShip_EffectKinds];
    std::vector<int32_t> boneOfNode;
    uint16_t jointRootNode = 0;
    std::vector<gfxSwarmShipHitLocationDamage> hitLocationDamage;
};

// Squared distances past which levels 1, 2, 3 are drawn: d² with d = (S / 2) / tan(fov f / 2),
// S twice level 0's radius, f the screen fractions 0.55, 0.275, 0.125.
void gfxSwarmShip_LevelThresholds(float radius, float fieldOfView, float thresholds[3]);
// The forced level when not -1, else the count of leading thresholds the distance exceeds
// (equal does not pass), at most min(numLODs - 1, 3).
int32_t gfxSwarmShip_ChooseLevel(float distanceSquared, const float thresholds[3], int32_t numLODs,
                                 int32_t forcedLevel);

// ---- Instances

// The rendering state of one ship entity; the fields before "Interim" are the entity's own until
// the animations drive them.
struct gfxSwarmShipInstance
{
    gfxSwarmShipInstance();
    gfxSwarmShipInstance(const gfxSwarmShipInstance&) = delete;
    gfxSwarmShipInstance& operator=(const gfxSwarmShipInstance&) = delete;
    ~gfxSwarmShipInstance();

    // Attached at the end of the actor's streaming (levels: the actor's level array; actor: for
    // the animations and the smoke effects).
    void Attach(gfxSwarmShipLOD* levels, gfxSwarmActorShip* actor);
    void Detach();
    void Reset();
    void PlayAnimation(rgAnimation* animation, bool loop, rgAnimation* next, bool nextLoop);
    rgAnimation* GetCurrentAnimation() const;
    bool IsAnimationFinished() const;
    void Update(float timeStep);
    // Writes turret and light turns, turret states and damage visibility into the level.
    // With turrets (pitch, yaw per mount, gfxSwarmShip_MaxMounts of them) in place of the
    // instance's own turret angles.
    void ApplyNodeStates(gfxSwarmShipLOD& level, const float (*turrets)[2] = nullptr) const;
    // While an animation plays: samples it at the instance's time into the actor's shared pose
    // and writes each bone's matrix into the drawn level's nodes of that bone; then the root
    // transform is the drawn level's "joint_root" node composed up the hierarchy.
    void UpdateAnimatedNodes(rgSkeletonInstance* pose);

    int32_t GetTurretCount() const;
    int32_t GetLightCount() const;
    maMatrix4x4 GetTurretTransform(int32_t index) const;
    maMatrix4x4 GetLightTransform(int32_t index) const;
    // Weapon points of a category (0 to 7) of level 0; 0 before the instance is attached. The
    // transform is posed by the turrets and lights, not by the drawn animation of the root: the
    // weapons fire from it, so it must not depend on what was drawn.
    // The entity passes its turrets' angles (pitch, yaw per mount; null: the instance's, which
    // the render side copies in at its own time).
    int32_t GetWeaponPointCount(int32_t category) const;
    maMatrix4x4 GetWeaponPointTransform(int32_t category, int32_t index, const float (*turrets)[2] = nullptr) const;
    // Effect points of a kind (0 smoke stacks, 1 wakes) of level 0, in model space; 0 before the
    // instance is attached.
    int32_t GetEffectPointCount(int32_t kind) const;
    maMatrix4x4 GetEffectPointTransform(int32_t kind, int32_t index) const;
    maMatrix4x4 GetNodeModelTransform(uint16_t node) const;
    // As GetNodeModelTransform without the animated root, posed by the turret angles given.
    maMatrix4x4 GetNodeRestTransform(uint16_t node, const float (*turrets)[2] = nullptr) const;
    // The first time a turret becomes destroyed it smokes ("deadstatesmokemedium" above volume
    // 8, else "deadstatesmokesmall") at its box's centre.
    void SetTurretDestroyed(int32_t turret, bool destroyed);
    // Attaches an effect at a model-space position; false when none was attached (no list, 16
    // attached, no effect manager, no instance).
    bool AddEffect(const char* effectName, const maVector3D& position);
    int32_t GetEffectCount() const { return int32_t(effects.size()); }
    const std::string& GetEffectName(int32_t index) const { return effects[size_t(index)].name; }

    maMatrix4x4 transform = maMatrix4x4_Identity;
    int32_t forcedLod = -1;
    maMatrix4x4 rootTransform = maMatrix4x4_Identity;
    gfxSwarmShipLOD* baseLod = nullptr;
    gfxSwarmShipLOD* drawnLod = nullptr;
    float turretAngles[gfxSwarmShip_MaxMounts][2] = {};  // pitch, yaw (radians)
    uint8_t turretDestroyed[gfxSwarmShip_MaxMounts] = {};
    void* effectRefs[gfxSwarmShip_MaxEffectRefs] = {};
    float lightAngles[gfxSwarmShip_MaxMounts][2] = {};
    uint8_t lightFlags[gfxSwarmShip_MaxMounts] = {};
    float damageShade = 0.0f;
    // Animation state (a player on the actor's shared pose exists for animated types).
    bool hasPlayer = false;
    rgAnimationPlayer* animationPlayer = nullptr;
    rgAnimation* animation = nullptr;
    float animationTime = -1.0f;
    bool looping = true;
    rgAnimation* nextAnimation = nullptr;
    bool nextLooping = false;
    cnCollisionModel* collisionModel = nullptr;

    struct AttachedEffect
    {
        std::string name;
        int32_t effect;  // the effect manager's id
        maVector3D offset;
    };
    bool hasEffectList = false;
    std::vector<AttachedEffect> effects;
    gfxSwarmActorShip* actor = nullptr;
};


// ---- The actor

class gfxSwarmActorShip : public gfxSwarmInstancePoolOf<gfxSwarmShipInstance>, public gfxSwarmLODNodes
{
public:
    // An actor filled by hand (tests, scenes outside a level): no chunk, no levels.
    explicit gfxSwarmActorShip(uint32_t count);
    // Starts streaming "ships/<name>.ship.w32.chunk" ("_hires" in the mission "72_4_cerberus").
    // Without properties the actor is built empty, with an error.
    gfxSwarmActorShip(const char* kindFolder, const char* name, uint32_t count,
                      const gfxSwarmActorShipProperties* properties);
    ~gfxSwarmActorShip() override;

    uint16_t FindNode(const char* name, int32_t lod) override;

    // The shaders of the normal ("DiffuseNormalSpecularDepthFX") and the reflection
    // ("LandMarks_Reflection") passes and the shared damage texture ("NonCityScapeDamage_D");
    // "g_damageValue" 1 and "g_groundHeight" 0. The level load does it; an actor filled by hand
    // calls it before its chunk to draw with them.
    void LoadShaders();
    pmShader* GetShader() const { return m_shader; }
    pmShader* GetReflectionShader() const { return m_reflectionShader; }
    pmTexture* GetDamageTexture() const { return m_damageTexture; }

    // One streaming step; true once streaming has ended (with or without levels).
    bool UpdateStreaming();
    bool IsStreamDone() const { return m_streamDone; }
    // Builds the actor from a chunk in memory (copied); false when the chunk is refused.
    bool InstallChunk(const uint8_t* data, size_t size);

    // Advances the active instances' animations and effects; a finished dying one-shot (slot 1)
    // stops its instance being drawn.
    void UpdateInstances(float timeStep);
    // Takes what the ship jobs wrote into the pool's transforms into the active instances: the
    // transform, the turret turns and the searchlight turns (as pitch, yaw).
    void TakeEntityStates();
    // The level each instance was last drawn with (-1: not drawn); the ship draw sets it.
    int32_t GetDrawnLevel(int32_t instance) const;
    void SetDrawnLevel(int32_t instance, int32_t level)
    {
        if (instance >= 0 && size_t(instance) < m_drawnLevels.size())
            m_drawnLevels[size_t(instance)] = level;
    }

    rgAnimation* GetAnimation(int32_t slot) const;
    // The pose every instance of an animated type is sampled into just before it is drawn (null
    // for other types and before streaming).
    rgSkeletonInstance* GetPose() const { return m_pose; }
    // The properties' turret load-out (null without properties); its turrets are initialised
    // when the actor is built.
    const aiTurretLoadout* GetTurretLoadout() const;
    // The effect prototype of the properties' DyingEffectName, looked up once when the actor is
    // built (null for an empty name or one the effect library does not know, which is reported);
    // registered with the particle sounds when sound is on. An actor without a ship record is
    // given its name by the swarm manager.
    void SetDyingEffectName(const char* name);
    const slEffectPrototype* GetDyingEffect() const { return m_dyingEffect; }
    // Lowest health fraction of the critical hit locations (1 without any, 1 for a location
    // whose initial health is 0).
    float GetCriticalHealthFraction(const cnCollisionModel* collisionModel) const;
    const gfxSwarmActorShipProperties* GetProperties() const { return m_properties; }
    int32_t GetLevelCount() const { return m_levelCount; }
    gfxSwarmShipLOD* GetLevel(int32_t level) { return level >= 0 && level < m_levelCount ? &m_levels[level] : nullptr; }
    const std::string& GetChunkPath() const { return m_chunkPath; }
    const std::vector<int32_t>& GetCriticalHitLocations() const { return m_criticalHitLocations; }
    void UpdateInstanceNodes(gfxSwarmShipInstance& instance);

    // Builds the collision prototype: from the collision data with "Turret%d" parts added (type
    // turret, health 50 then the record's), else from level 0's bounds and the turret boxes.
    static cnCollisionModelPrototype* BuildCollisionPrototype(const uint8_t* collision, size_t size,
                                                              const std::vector<maAlignedBox>& turretBoxes,
                                                              const maAlignedBox* levelBounds,
                                                              const gfxSwarmActorShipProperties* properties);

    // Interim type data the ship effects and entity read (until the models carry their own).
    bool UseHitAnimations = false;
    bool TakesDamageFromMachineGun = false;
    bool HasSinkingAnimation = false;
    float Size = 0.0f;
    std::string DyingEffectName;
    static constexpr int32_t EffectPointKinds = gfxSwarmShip_EffectKinds;
    std::vector<maMatrix4x4> effectPoints[EffectPointKinds];
    int32_t GetEffectPointCount(int32_t kind) const
    {
        return kind >= 0 && kind < EffectPointKinds ? int32_t(effectPoints[kind].size()) : 0;
    }
    maMatrix4x4 GetEffectPointTransform(int32_t kind, int32_t index) const
    {
        return index >= 0 && index < GetEffectPointCount(kind) ? effectPoints[kind][size_t(index)] : maMatrix4x4_Identity;
    }

private:
    bool BuildFromChunk();
    // Waits for the chunk read while one is going.
    void WaitForRead();
    void ReleaseLevels();
    void ReleaseShaders();

    const gfxSwarmActorShipProperties* m_properties = nullptr;
    pmTexture* m_damageTexture = nullptr;
    pmShader* m_shader = nullptr;
    pmShader* m_shader2 = nullptr;
    pmShader* m_reflectionShader = nullptr;
    std::string m_name;
    std::string m_kindFolder;
    std::string m_chunkPath;
    bool m_streamDone = true;
    uint32_t m_request = 0;
    std::vector<uint8_t> m_chunk;
    gfxSwarmShipLOD* m_levels = nullptr;
    int32_t m_levelCount = 0;
    rgSkeletonPrototype* m_skeleton = nullptr;
    rgSkeletonInstance* m_pose = nullptr;
    const slEffectPrototype* m_dyingEffect = nullptr;
    rgAnimation* m_chunkAnimations[6] = {};
    rgAnimation* m_animations[gfxSwarmShip_AnimationSlots] = {};
    std::vector<int32_t> m_criticalHitLocations;
    std::vector<float> m_lodScreenFractions;
    std::vector<int32_t> m_drawnLevels;
};

// Runs a streaming step on every ship of the registry in order; true as soon as one is not done
// (the ships behind it are not stepped).
bool gfxSwarmManager_StreamShips();
// The ships' shared texture pack "ships/common.texpack.w32.chunk" (the damage texture): the level
// load reads it when the level has a ship actor; the swarm shutdown lets it go. Load is false when
// the table of contents has no such chunk; Done is true when no read is going.
bool gfxSwarmManager_LoadCommonShipTextures();
bool gfxSwarmManager_AreCommonShipTexturesDone();
bool gfxSwarmManager_AreCommonShipTexturesLoaded();
void gfxSwarmManager_ReleaseCommonShipTextures();
// The swarm animation pass's ship step: every ship actor's UpdateInstances in slot order.
void gfxSwarmManager_UpdateShipInstances(float timeStep);
