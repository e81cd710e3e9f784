#pragma once
// Parts that come off aircraft. A plane chunk is one spec'd panel (a cnPlaneChunkSpec) that
// dangles from its aircraft and then tears away; a basic model chunk is one part of the
// aircraft's render model thrown off in a crash, an explosion or the break-apart ("octopus")
// death. The manager owns fixed pools of both, starts, steps and draws them on the main thread.
// Chunks are visual only: they hit nothing but the ground and the water under them.

#include "Collision/CN_SimpleRigidBody.h"
#include "Maths/MA_Matrix.h"
#include "Maths/MA_Vector.h"
#include "SL_EffectHandle.h"
#include "systemsproxy/Utilities/UTL_Positionable.h"
#include "Utility/CR_Singleton.h"
#include "Utility/UTL_Random.h"

#include <array>
#include <cstdint>
#include <map>
#include <vector>

class aiEntity;
class cnOctopusDeathSettings;
class cnPlaneChunkSpec;
class gfxSwarmActorPlane;
class gfxSwarmPlaneInstance;
struct gfxPlaneModelPart;
class slEffectSystem;

constexpr int32_t cnPlaneChunk_ChunkCount = 26;      // chunk numbers 0..25 (DetachChunkType bits)
constexpr int32_t cnPlaneChunk_PoolSize = 32;
constexpr int32_t cnBasicModelChunk_PoolSize = 512;
constexpr float cnChunk_Lifetime = 15.0f;             // seconds before a chunk goes back to its pool

// What chunks need of the aircraft they come off; filled by the owner lookup.
struct cnChunkOwner
{
    int32_t entityId = -1;
    aiEntity* entity = nullptr;
    // The collision prototype's ChunkSpecs.
    cnPlaneChunkSpec* const* chunkSpecs = nullptr;
    int32_t chunkSpecCount = 0;
    gfxSwarmPlaneInstance* planeInstance = nullptr;
    // The collision model's world matrix now and one step (0.033 s) before.
    maMatrix4x4 world = maMatrix4x4_Identity;
    maMatrix4x4 previousWorld = maMatrix4x4_Identity;
    maVector3D velocity = maVector3D(0.0f, 0.0f, 0.0f);
    // The collision model's radius times its scale.
    float modelRadius = 0.0f;
};
// Fills owner for the entity id; false when there is no such entity.
typedef bool (*cnChunkOwnerLookup)(int32_t entityId, cnChunkOwner* owner);

// Whether a box (world matrix at its centre, side lengths) touches the water (water set) or the
// ground; the collision manager's box test unless replaced.
typedef bool (*cnChunkBoxTest)(const maMatrix4x4& box, const maVector3D& sides, bool water);

// A plane chunk request: which chunk of which entity, and whether a collision tore it off.
struct cnPlaneChunkRequest
{
    int32_t chunkNumber;
    int32_t entityId;
    bool collision;
};

// How a plane breaks apart: mode 0 explosion, 1 octopus (a carcass stays), 2 break-up carrying
// on along the flight path; the parts whose box centres lie inside the sphere (in the model's
// frame, scaled) come off, with the parts below them in the part hierarchy.
struct cnBreakApartDeath
{
    int32_t mode;
    maVector3D centre;
    float radiusSquared;
};

// One node of an aircraft's level alone under a transform (a part broken off the plane): the
// plane renderer's body, glass and depth draws; whether anything was drawn.
using cnChunkNodeDraw = bool (*)(gfxSwarmActorPlane& actor, const gfxSwarmPlaneInstance& instance, int32_t level,
                                 uint16_t node, const maMatrix4x4& transform);
struct cnChunkNodeDrawers
{
    cnChunkNodeDraw body = nullptr;
    cnChunkNodeDraw glass = nullptr;
    cnChunkNodeDraw depth = nullptr;
};

class cnPlaneChunkManager;

class cnPlaneChunk : public cnSimpleRigidBody, public utlPositionable
{
public:
    enum State : int32_t
    {
        State_Dangling = 1,
        State_Falling = 2,
    };

    cnPlaneChunk();
    ~cnPlaneChunk() override;

    // Starts the chunk for its owner; a collision makes it fall at once.
    void Init(cnPlaneChunkManager* manager, cnPlaneChunkSpec* spec, int32_t chunkNumber, const cnChunkOwner& owner,
              bool collision);
    // Lets go of the aircraft: from here the body flies. Without an owner (gone meanwhile) the
    // chunk falls from where it is.
    void StartFalling(const cnChunkOwner* owner);
    // dt is already the owner's local step.
    void Update(float dt) override;
    const maMatrix4x4& GetMatrix() const override { return m_matrix; }
    maVector3D GetVelocity() const override { return m_velocity; }

    // utlPositionable, so that effects can follow the chunk.
    maVector3D GetPosition() const override;
    maQuaternion GetOrientation() const override;
    maVector3D GetWorldPoint(const maVector3D& local) const;

    // Back to the pool's rest state (the dangle fractions stay, see Init).
    void Reset();

    cnPlaneChunkSpec* m_spec = nullptr;
    int32_t m_ownerId = -1;
    int32_t m_chunkNumber = -1;
    float m_age = 0.0f;
    maMatrix4x4 m_localMatrix = maMatrix4x4_Identity;
    bool m_active = false;
    float m_dangleFraction = 0.0f;
    float m_dangleFractionSecondary = 0.0f;
    int32_t m_state = State_Dangling;
    float m_dangleTimeLeft = 0.0f;
    maVector3D m_initialAngularVelocity = maVector3D(0.0f, 0.0f, 0.0f);
    maVector3D m_finalAngularVelocity = maVector3D(0.0f, 0.0f, 0.0f);
    float m_rotationTransitionTime = 0.0f;
    float m_modelScale = 1.0f;
    uint32_t m_instanceFlags = 0;

private:
    cnPlaneChunkManager* m_manager = nullptr;
};

class cnBasicModelChunk : public cnSimpleRigidBody
{
public:
    enum Flags : uint32_t
    {
        Flag_Ground = 0x1,
        Flag_Water = 0x2,
        Flag_Settled = 0x4,
    };
    enum State : int32_t
    {
        State_Flying = 1,
        State_Sliding = 2,
        State_AtRest = 3,
    };

    cnBasicModelChunk();
    ~cnBasicModelChunk() override;

    // Placed at the part's world matrix; the box is the part's model box (unscaled).
    void Init(cnPlaneChunkManager* manager, gfxSwarmPlaneInstance* instance, int32_t lodSet, int32_t partIndex,
              const maMatrix4x4& world, const maVector3D& boxMin, const maVector3D& boxMax, float modelScale,
              const maVector3D& spin, const maVector3D& velocity, const maVector3D& acceleration);
    void Update(float dt) override;
    // Stops the effects and returns to the pool's rest state.
    void Reset();

    // Effects: a trail that burns (landing starts the landed effect) or smokes. The trail and
    // the landed effect follow the chunk; a water chunk's splash starts on the water surface
    // above it and stays there while the chunk sinks.
    void StartTrail(slEffectID trail, slEffectID landed);

    gfxSwarmPlaneInstance* m_instance = nullptr;
    int32_t m_lodSet = 0;
    int32_t m_partIndex = -1;
    maVector3D m_boxMin = maVector3D(0.0f, 0.0f, 0.0f);
    maVector3D m_boxMax = maVector3D(0.0f, 0.0f, 0.0f);
    float m_modelScale = 1.0f;
    slEffectHandle m_trail;
    slEffectHandle m_landed;
    slEffectHandle m_splash;
    // The trail asked for (whether or not the system could run it) and the landed effect.
    slEffectID m_trailEffect = nullptr;
    slEffectID m_landedEffect = nullptr;
    float m_age = 0.0f;
    float m_minFlightTime = 0.0f;
    float m_radius = 0.0f;
    uint32_t m_flags = 0;
    int32_t m_state = State_Flying;
    maVector3D m_groundNormal = maVector3D(0.0f, 1.0f, 0.0f);

private:
    void MoveEffects();

    cnPlaneChunkManager* m_manager = nullptr;
};

// One chunk number of an entity: the chunk while it flies, and whether it came off this life.
struct cnPlaneChunkSlot
{
    cnPlaneChunk* chunk = nullptr;
    bool used = false;
};

// The effects chunks start (null: none); set by whoever loads the effects.
struct cnChunkEffects
{
    slEffectID fireTrail = nullptr;
    slEffectID burningGround = nullptr;
    slEffectID smokeTrail = nullptr;
    slEffectID splash = nullptr;
};

class cnPlaneChunkManager : public crSingleton<cnPlaneChunkManager>
{
public:
    cnPlaneChunkManager();
    ~cnPlaneChunkManager() override;

    cnPlaneChunk* DetachPlaneChunk(const cnPlaneChunkRequest& request);
    // A crash (into water when inWater) or, with allParts, the explosive death: parts come off.
    void BreakIntoPieces(aiEntity* entity, bool allParts, bool inWater, bool settle);
    // The scripted and octopus deaths.
    void BreakApart(int32_t entityId, const cnBreakApartDeath& death);
    void Update(float dt);
    // Draw every chunk within the plane draw distance of the camera (camera 0) under the current
    // view: the falling plane chunks' nodes and the basic chunks' parts, each at the level of
    // detail its distance from the camera gives (the planes' level test with the camera's field of
    // view and the piece's model scale; the finest without a camera), of levels 0 to 2 for the
    // plane chunks and 0 to 3 for the parts, or else the nearest such level (coarser first) that
    // has a model and the piece's node. Draw takes the body nodes, DrawGlass the glass
    // ones, DrawShadows the body nodes' depth (the shadow buffers). A dangling chunk is drawn at
    // its swing on its aircraft (whose own draw leaves its nodes out from the moment it starts to
    // dangle). The renderer gives the node draws. The nodes drawn.
    int32_t Draw(const cnChunkNodeDrawers& drawers);
    int32_t DrawGlass(const cnChunkNodeDrawers& drawers);
    int32_t DrawShadows(const cnChunkNodeDrawers& drawers);

    void ReleaseEntityChunk(cnPlaneChunkSlot* slot);
    void ReleaseAll();
    // The entity's 26 slots, or null.
    cnPlaneChunkSlot* GetEntityChunkSlots(int32_t entityId);

    // The Physics state bits that chunk number c sets when it comes off (0 outside 0..25).
    uint32_t GetChunkMask(int32_t chunkNumber) const;
    // OR of the masks of the set bits; bits 26..31 name no chunk and are ignored (warned).
    uint32_t GetChunkMaskOf(uint32_t detachChunkType);

    // Break-ups by entity pointer reach the owner through the lookup as well.
    void BreakIntoPieces(int32_t entityId, bool allParts, bool inWater, bool settle);

    // Null puts back the lookup through the entity manager.
    void SetOwnerLookup(cnChunkOwnerLookup lookup);
    // Null puts back the collision manager's box test.
    void SetBoxTest(cnChunkBoxTest test);
    void SetEffects(const cnChunkEffects& effects) { m_effects = effects; }
    const cnChunkEffects& GetEffects() const { return m_effects; }
    // Null: the particle-effect manager's system.
    void SetEffectSystem(slEffectSystem* system) { m_effectSystem = system; }
    slEffectSystem* GetEffectSystem() const;
    // The octopus settings; null: the collision settings' (defaults without them).
    void SetOctopusSettings(const cnOctopusDeathSettings* settings) { m_octopusSettings = settings; }

    utlRandom* GetRandom() { return &m_random; }
    float RandomUnit() { return utlRandom_Float(&m_random); }
    float RandomRange(float low, float high) { return utlRandom_FloatRange(&m_random, low, high); }
    // Components uniform in [-1, 1], normalised ((0, 1, 0) for a zero draw).
    maVector3D RandomUnitVector();

    // Pool views (tests, developer pages).
    int32_t GetActivePlaneChunkCount() const { return int32_t(m_activePlaneChunks.size()); }
    int32_t GetActiveBasicChunkCount() const { return int32_t(m_activeBasicChunks.size()); }
    const std::vector<cnBasicModelChunk*>& GetActiveBasicChunks() const { return m_activeBasicChunks; }
    const std::vector<cnPlaneChunk*>& GetActivePlaneChunks() const { return m_activePlaneChunks; }
    // Requests refused because a pool was full (plane chunks, basic chunks).
    uint32_t GetPlaneChunkPoolMisses() const { return m_planeChunkMisses; }
    uint32_t GetBasicChunkPoolMisses() const { return m_basicChunkMisses; }
    // The chunks the last Draw and DrawShadows chose.
    const std::vector<const cnSimpleRigidBody*>& GetDrawList() const { return m_drawList; }

    // The owner of an entity id through the lookup; false when there is none.
    bool FindOwner(int32_t entityId, cnChunkOwner* owner) const;

private:
    // The part's box in the world: its matrix (at the box centre) and its side lengths.
    static maVector3D PartBoxWorld(const gfxPlaneModelPart& part, const maMatrix4x4& world, float scale,
                                   maMatrix4x4* box);
    // The octopus death's carcass (kept parts, their nodes marked in the instance) and its
    // forced large pieces.
    void ChooseCarcass(gfxSwarmPlaneInstance* instance, const std::vector<gfxPlaneModelPart>& parts,
                       const cnOctopusDeathSettings& settings, std::vector<uint8_t>* kept,
                       std::vector<uint8_t>* forced);
    cnBasicModelChunk* TakeBasicChunk();
    void ReturnBasicChunk(size_t activeIndex);
    void ReportFullPool(bool planeChunks);
    void CollectVisible();
    int32_t DrawChunks(cnChunkNodeDraw draw);

    cnPlaneChunk* m_planeChunks = nullptr;
    std::vector<cnPlaneChunk*> m_freePlaneChunks;
    std::vector<cnPlaneChunk*> m_activePlaneChunks;
    cnBasicModelChunk* m_basicChunks = nullptr;
    std::vector<cnBasicModelChunk*> m_activeBasicChunks;
    std::vector<cnBasicModelChunk*> m_freeBasicChunks;
    std::map<int32_t, std::array<cnPlaneChunkSlot, cnPlaneChunk_ChunkCount>> m_entitySlots;
    utlRandom m_random;
    uint32_t m_chunkMasks[cnPlaneChunk_ChunkCount];

    cnChunkOwnerLookup m_ownerLookup = nullptr;
    cnChunkBoxTest m_boxTest = nullptr;
    cnChunkEffects m_effects;
    slEffectSystem* m_effectSystem = nullptr;
    const cnOctopusDeathSettings* m_octopusSettings = nullptr;
    uint32_t m_planeChunkMisses = 0;
    uint32_t m_basicChunkMisses = 0;
    uint32_t m_ignoredChunkBitReports = 0;
    std::vector<const cnSimpleRigidBody*> m_drawList;
    // The eye and field of view (radians, 0 without a camera) of the last CollectVisible.
    maVector3D m_eye{0.0f, 0.0f, 0.0f};
    float m_fieldOfView = 0.0f;
};

// A hit location's break-off: the Physics state bits of the chunks of detachChunkType go to the
// entity, then its plane effects handler breaks the chunks off. True when a chunk came off.
bool cnPlaneChunks_DetachHitLocationChunks(int32_t entityId, uint32_t detachChunkType, bool collision,
                                           bool allowEffects);
