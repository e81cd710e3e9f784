#pragma once
// Plane swarm actors and swarm instances, least form: an actor knows its name and the render
// nodes of its models per level of detail; an instance keeps the per-node damage states and
// variants and the crew variants it is told, so that what the game asks of the renderer can be
// checked. Drawing is not part of this form.

#include <cstdint>
#include <string>
#include <vector>

#include "Maths/MA_Matrix.h"
#include "Maths/MA_Vector.h"

class cnCollisionModelPrototype;
class gfxPlaneColorScheme;
class gfxPlaneDecalSet;
class gfxSwarmActorPropellerPrototype;
class gfxSwarmPlaneLOD;
struct pmModel;
struct pmModelStream;
struct pmShader;
struct pmTexture;
struct pmTexturePack;

// Plane colours and decals sit on a floor above the plane actor and its instances: an actor's
// decal set and its instances' colour schemes are made, changed and freed through the services
// the decal module installs at its start-up. Without them no plane uses decals.
class gfxSwarmPlaneDecalServices
{
public:
    virtual ~gfxSwarmPlaneDecalServices() = default;
    // Whether the plane's record in "global/swarms/planes" has at least one decal.
    virtual bool PlaneHasDecals(const char* planeName) = 0;
    // The plane's decal set for its five levels (node names from each), its colour masks named
    // after it; null when its record has no decals.
    virtual gfxPlaneDecalSet* CreateSet(const char* planeName, const gfxSwarmPlaneLOD* lods) = 0;
    virtual void DestroySet(gfxPlaneDecalSet* set) = 0;
    // The shared body shader of planes with decals (not a new reference); null when it is missing.
    virtual pmShader* GetDecalShader() = 0;
    virtual gfxPlaneColorScheme* CreateScheme(const gfxPlaneDecalSet& set) = 0;
    virtual void DestroyScheme(gfxPlaneColorScheme* scheme) = 0;
    // Back to the plane's colours with no decal.
    virtual void ResetScheme(gfxPlaneColorScheme& scheme) = 0;
    virtual void SetColour(gfxPlaneColorScheme& scheme, int32_t index, const maVector3D& colour) = 0;
    // The plane's decal of a slot takes the decal texture of the list's index (outside: none).
    virtual void SetDecal(gfxPlaneColorScheme& scheme, int32_t slot, int32_t decalTexture) = 0;
    virtual int32_t GetDecalCount(const gfxPlaneColorScheme& scheme) = 0;
};
void gfxSwarmPlane_SetDecalServices(gfxSwarmPlaneDecalServices* services);
gfxSwarmPlaneDecalServices* gfxSwarmPlane_GetDecalServices();

// The animated sub-models (skinned parts a plane deploys: gear, bay doors) are built on the floor
// that sees the animation library, through the services it installs; without them a plane has
// none. The images lie in the actor's low chunk, which outlives the sub-model (fixed up in place).
class gfxSwarmPlaneAnimatedModel;
class gfxSwarmPlaneAnimatedModelServices
{
public:
    virtual ~gfxSwarmPlaneAnimatedModelServices() = default;
    // Null, logged, when an image is unusable. skeletonRoom and animationRoom: the bytes from each
    // image to the end of the chunk.
    virtual gfxSwarmPlaneAnimatedModel* Create(const char* planeName, int32_t index, uint8_t* model, size_t modelSize,
                                               uint8_t* skeleton, size_t skeletonRoom, uint8_t* animation,
                                               size_t animationRoom) = 0;
    // Gives the sub-model its device resources (the actor's ResolveModels); false when it cannot.
    virtual bool Resolve(gfxSwarmPlaneAnimatedModel* model) = 0;
    virtual void Destroy(gfxSwarmPlaneAnimatedModel* model) = 0;
};
void gfxSwarmPlane_SetAnimatedModelServices(gfxSwarmPlaneAnimatedModelServices* services);
gfxSwarmPlaneAnimatedModelServices* gfxSwarmPlane_GetAnimatedModelServices();

// A render node index that names no node.
constexpr uint32_t gfxSwarmNode_None = 0xFFFF;
// Levels of detail of a plane model.
constexpr int32_t gfxSwarmActorPlane_LodCount = 5;

// A part of a plane model, drawn as one piece and able to come off: its node, its matrix in the
// model, its box in model space and its parent in the part hierarchy.
struct gfxPlaneModelPart
{
    std::string nodeName;
    maMatrix4x4 matrix = maMatrix4x4_Identity;
    maVector3D boxMin{0.0f, 0.0f, 0.0f};
    maVector3D boxMax{0.0f, 0.0f, 0.0f};
    bool hasBox = false;
    uint16_t parent = 0xFFFF;  // 0xFFFF at the root
};
typedef std::vector<gfxPlaneModelPart> gfxPlaneModelParts;
// The part list of a model from its finest level: one part per node, in node order, named
// without the level prefix ("L0_LWing" gives "LWing"); the part matrix is the node's bind
// transform in the model and its box the node's box around the node's centre in the model
// (the box's sides stay the node's own, turned by the part matrix). A node without a box
// (all corners 0, or a corner past the other) is a part without a box.
gfxPlaneModelParts gfxSwarmPlane_MakeModelParts(const gfxSwarmPlaneLOD& level);
// The same with the node boxes given (six floats a node, in node order; fewer: the nodes past
// them are parts without a box).
gfxPlaneModelParts gfxSwarmPlane_MakeModelParts(const gfxSwarmPlaneLOD& level, const std::vector<float>& boxes);
// Part states of an instance.
constexpr uint8_t gfxPlanePart_Attached = 0;
constexpr uint8_t gfxPlanePart_Detached = 2;

// A collision model holds at most this many hit locations.
constexpr int32_t gfxSwarmActorPlane_MaxHitLocations = 40;
// False, with the error "<name> has <n> HitLocation and has exceeded
// cnCollisionModel::MaxHitLocationCount(40).", when a plane's prototype has more.
bool gfxSwarmActorPlane_CheckHitLocations(const char* name, const cnCollisionModelPrototype& prototype);

// How far away planes (and the parts that came off them) are drawn.
float gfxSwarmActorPlane_GetDrawDistance();
void gfxSwarmActorPlane_SetDrawDistance(float distance);

class gfxSwarmActorPlane
{
public:
    explicit gfxSwarmActorPlane(const char* name);
    ~gfxSwarmActorPlane();
    gfxSwarmActorPlane(const gfxSwarmActorPlane&) = delete;
    gfxSwarmActorPlane& operator=(const gfxSwarmActorPlane&) = delete;

    const char* GetName() const { return m_name.c_str(); }

    // Render node index of the named node (case ignored) in a model's level of detail;
    // gfxSwarmNode_None when the model, the level or the node is absent. Once the low chunk is
    // installed, model 0 is its five levels (their name rules: the name, then "L0_" .. "L4_").
    uint32_t GetRenderNodeIndex(int32_t model, int32_t lod, const char* nodeName) const;
    // The render node the ace-kill mode targets under a name; gfxSwarmNode_None when absent (with
    // the low chunk installed, any node of model 0 by name).
    uint32_t FindAceKillTargetNode(int32_t model, int32_t lod, const char* nodeName) const;
    // A node's matrix in its model and level (model 0 of an installed low chunk: the node's
    // bind transform in model space); identity for a node that is absent.
    maMatrix4x4 GetNodeMatrix(int32_t model, int32_t lod, uint32_t node) const;

    // Set-up of the tables: the new node's index in its model's level (gfxSwarmNode_None for a
    // model or level out of range).
    uint32_t AddNode(int32_t model, int32_t lod, const char* nodeName,
                     const maMatrix4x4& matrix = maMatrix4x4_Identity);
    uint32_t AddAceKillTargetNode(int32_t model, int32_t lod, const char* nodeName);

    static constexpr int32_t MaxModels = 4;

    // --- Colours and decals ---
    // Set before the load: the plane uses decals when allowed and its record in
    // "global/swarms/planes" has at least one decal. Its skin packs are then the decal variants
    // ("<model>_dlo", "<model>_dhi", which also hold the colour masks "<model>_M" and "_MX"), its
    // body shader is the shared decal shader, and installing the low chunk makes its decal set,
    // resolved for the five levels.
    void SetAllowDecals(bool allow);
    bool UsesDecals() const { return m_usesDecals; }
    // Null without decals or before the low chunk is installed.
    const gfxPlaneDecalSet* GetDecalSet() const { return m_decalSet; }
    // "planes/<model>_<d when decals><resolution>.texpack.w32.chunk" (resolution "lo" or "hi").
    std::string GetSkinPackPath(const char* resolution) const;

    // --- The plane's levels of detail from its low chunk ---
    // Starts the read of "planes/<name>.plane_low.w32.chunk" (load state 1); a chunk the table
    // of contents does not hold fails at once.
    void StartLoad();
    // False while the chunk is read; then installs it (load state 2) and returns true. A failed
    // read or a malformed chunk is logged and leaves the actor without geometry.
    bool CompleteLoad();
    // Installs chunk bytes already read (copied), as CompleteLoad does.
    bool InstallLowChunk(const uint8_t* data, size_t size);
    // The collision prototype of the low chunk's collision mesh: the engine prototype read from
    // the mesh, with "global/collision/planes/<model>" (or a default made from the mesh, with a
    // warning) bound to it and to this actor. Null without a mesh or when the mesh is unreadable (logged). The caller owns it
    // (cnCollisionModelPrototype_Release).
    cnCollisionModelPrototype* CreateCollisionPrototype();
    bool HasCollisionMesh() const { return m_collisionSize != 0; }
    int32_t GetLoadState() const { return m_loadState; }
    // The five levels; null without an installed chunk.
    const gfxSwarmPlaneLOD* GetLODs() const { return m_lods; }
    uint32_t GetNodeStride() const { return m_nodeStride; }
    // Levels 0 and 1 come and go with streaming; a null model is a fatal error.
    void SetLODModel(int32_t lod, pmModel* model);
    void UnsetLODModel(int32_t lod);
    bool HasLODModel(int32_t lod) const;
    pmModel* GetLODModel(int32_t lod) const { return HasLODModel(lod) ? m_models[lod] : nullptr; }
    // The level's own node-transforms stream for posed draws: a clone of its model's, made again
    // when the level's model changes; null without a model or transforms.
    pmModelStream* GetPoseStream(int32_t lod);
    // Installs levels 0 and 1 from a high chunk's bytes (copied and kept; what plane streaming
    // hands over later); false when the chunk or a model is unusable.
    bool InstallHighChunk(const uint8_t* data, size_t size);
    // Gives every installed model and animated sub-model its device resources (once) and loads the
    // plane's shaders.
    void ResolveModels();

    // The plane's shaders by role, loaded by name with the models' device resources; null until
    // then or when a shader failed to load (the materials' own shaders draw instead).
    enum ShaderRole : int32_t
    {
        Shader_Body,
        Shader_Body2PointLights,
        Shader_ReflectiveBody,
        Shader_ReflectiveBody2PointLights,
        Shader_Glass,
        Shader_Glass2PointLights,
        Shader_GlassProjection,
        Shader_Highlight,
        Shader_Depth,  // the shadow buffers' depth-only draw
        Shader_Count
    };
    static const char* GetShaderName(int32_t role);
    pmShader* GetShader(int32_t role) const;
    // Each level's materials prepared per pass once its model is resolved (null before, without a
    // model or without materials): glass nodes take the glass shader (main) and the glass
    // projection shader (projection); every other node the body shader in both and the depth
    // shader in the depth pass, and loses its own diffuse, specular and normal textures in the
    // main, depth and highlight passes (the actor's skin is bound at draw time). Level 0's
    // highlight nodes take the highlight shader and the "Highlight" texture in the highlight pass.
    enum MaterialPass : int32_t
    {
        Materials_Main,
        Materials_Projection,
        Materials_Highlight,
        Materials_Depth,
        Materials_Count
    };
    pmModelStream* GetLevelMaterials(int32_t lod, int32_t pass) const;
    // Animated sub-model 0 or 1 of the low chunk; null when the chunk has none or it is unusable.
    gfxSwarmPlaneAnimatedModel* GetAnimatedModel(int32_t index) const
    {
        return index == 0 || index == 1 ? m_animated[index] : nullptr;
    }
    // The base skin: the low-resolution pack "planes/<model>_lo.texpack.w32.chunk" ("_dlo" with
    // decals), started with the low chunk, fills the named textures "<model>_D", "_DX", "_S",
    // "_SX", "_N" and "_NX" (made with the models' device resources). Everything goes by the
    // model name, so a record's ModelReplacement gets the replacement's skin.
    enum SkinTexture : int32_t
    {
        Skin_Diffuse,
        Skin_DamagedDiffuse,
        Skin_Specular,
        Skin_DamagedSpecular,
        Skin_Normal,
        Skin_DamagedNormal,
        Skin_Count
    };
    static const char* GetSkinSuffix(int32_t which);
    // The named texture once it holds pixels; null before (the draw binds white instead).
    pmTexture* GetSkinTexture(int32_t which) const;
    // For skin 1 or 2 the diffuse textures of that skin ("<model>_a_D", "_a_DX", "_b_D", "_b_DX")
    // once its pack has filled them; otherwise the base skin's.
    pmTexture* GetSkinTexture(int32_t which, int32_t skin) const;
    pmTexturePack* GetSkinPack() const { return m_skinPack; }
    // The low-resolution packs of the alternative skins 1 ("a") and 2 ("b"), owned by the plane
    // streaming manager's skin slots; null until one is requested.
    void SetAlternativeSkinPack(int32_t skin, pmTexturePack* pack)
    {
        if (skin == 1 || skin == 2)
            m_alternativeSkins[skin - 1] = pack;
    }
    pmTexturePack* GetAlternativeSkinPack(int32_t skin) const
    {
        return skin == 1 || skin == 2 ? m_alternativeSkins[skin - 1] : nullptr;
    }
    // The record's Reflectivity: above 0.001 the bodies draw with the reflective shaders.
    void SetReflectivity(float reflectivity) { m_reflectivity = reflectivity; }
    float GetReflectivity() const { return m_reflectivity; }

    // The crew of each of level 0's pilot and gunner positions: "Pilot" and "Gunner" first, then
    // the named crews at positions 0, 1, ... in order; a name past the last position is warned
    // about and left out.
    void AssignCrew(const std::vector<std::string>& pilots, const std::vector<std::string>& gunners);
    int32_t GetPilotCount() const { return int32_t(m_pilotCrew.size()); }
    int32_t GetGunnerCount() const { return int32_t(m_gunnerCrew.size()); }
    // The crew-definition index of a position; 0xFF out of range.
    uint8_t GetPilotCrew(int32_t position) const;
    uint8_t GetGunnerCrew(int32_t position) const;

    // The propeller angles all instances share (one per level-0 propeller locator): the blades of
    // a propeller that is not damaged turn by them. Each call turns them by one angular step at
    // the nose multiplier.
    void AdvanceNosePropellers(const gfxSwarmActorPropellerPrototype* prototype);
    // Back to the angles of a fresh load (0).
    void ResetSharedPropellers();
    int32_t GetSharedPropellerCount() const { return int32_t(m_sharedPropellerAngles.size()); }
    float GetSharedPropellerAngle(int32_t propeller) const;

    // The part list of a level-of-detail set; null out of range. Set k holds the parts of level k
    // (0 to 3) once the low chunk is installed: set 0 those of the finest level (its bounding
    // data), sets 2 and 3 those of their models (the models' node boxes) and set 1 those of level
    // 1's nodes with the boxes of level 0's nodes of the same names (its model comes later, with
    // streaming). The levels name their nodes as the plane's own, so the sets share part names.
    const gfxPlaneModelParts* GetModelParts(int32_t lodSet) const;
    gfxPlaneModelParts* AccessModelParts(int32_t lodSet);

private:
    struct Node
    {
        std::string name;
        maMatrix4x4 matrix;
        bool aceKillTarget;
    };
    const std::vector<Node>* GetLevel(int32_t model, int32_t lod) const;
    uint32_t Find(int32_t model, int32_t lod, const char* nodeName, bool aceKillTarget) const;
    uint32_t Add(int32_t model, int32_t lod, const char* nodeName, const maMatrix4x4& matrix, bool aceKillTarget);

    void ReleaseLevels();
    void BuildLevelMaterials(int32_t lod);
    void ReleaseLevelMaterials(int32_t lod);
    void ReleaseAnimatedModels();
    void MakeDecalSet();
    // Sets 1 to 3 from their levels (GetModelParts).
    void MakeLevelParts();
    void ReleaseShaders();
    void StartSkinLoad();
    void ReleaseSkin();
    // Opens and installs the chunk in m_lowChunk.
    bool InstallBuffer();
    // Waits for a pending low-chunk read (pumping the file system), which writes into the actor.
    void WaitForLowChunk();

    std::string m_name;
    std::vector<Node> m_levels[MaxModels][gfxSwarmActorPlane_LodCount];
    // Levels of detail.
    int32_t m_loadState = 0;
    uint32_t m_request = 0;
    std::vector<uint8_t> m_lowChunk;  // the tables point into it
    size_t m_collisionOffset = 0;     // the collision mesh in m_lowChunk
    size_t m_collisionSize = 0;
    gfxSwarmPlaneLOD* m_lods = nullptr;
    uint32_t m_nodeStride = 0;
    pmModel* m_models[gfxSwarmActorPlane_LodCount] = {};
    pmModelStream* m_poseStreams[gfxSwarmActorPlane_LodCount] = {};
    const pmModel* m_poseModels[gfxSwarmActorPlane_LodCount] = {};
    bool m_ownsModel[gfxSwarmActorPlane_LodCount] = {};
    bool m_resolved[gfxSwarmActorPlane_LodCount] = {};
    pmModelStream* m_materials[gfxSwarmActorPlane_LodCount][Materials_Count] = {};
    gfxSwarmPlaneAnimatedModel* m_animated[2] = {nullptr, nullptr};
    pmTexture* m_highlightTexture = nullptr;
    std::vector<uint8_t> m_highChunk;
    pmShader* m_shaders[Shader_Count] = {};
    bool m_shadersLoaded = false;
    float m_reflectivity = 0.0f;
    pmTexture* m_skin[Skin_Count] = {};
    pmTexturePack* m_skinPack = nullptr;
    pmTexturePack* m_alternativeSkins[2] = {nullptr, nullptr};
    pmTexture* m_alternativeDiffuse[2][2] = {};
    void* m_skinHeader = nullptr;
    void* m_skinImages = nullptr;
    std::vector<uint8_t> m_pilotCrew;
    std::vector<uint8_t> m_gunnerCrew;
    std::vector<float> m_sharedPropellerAngles;
    gfxPlaneModelParts m_parts[MaxModels];
    bool m_usesDecals = false;
    gfxPlaneDecalSet* m_decalSet = nullptr;
};

class cnPlaneChunkSpec;
class gfxSwarmPlaneInstance;
struct gfxPlaneInstanceLight;

// The render instance that draws one entity.
class gfxSwarmInstance
{
public:
    gfxSwarmInstance() = default;
    virtual ~gfxSwarmInstance();
    gfxSwarmInstance(const gfxSwarmInstance&) = delete;
    gfxSwarmInstance& operator=(const gfxSwarmInstance&) = delete;

    virtual gfxSwarmPlaneInstance* AsPlane() { return nullptr; }

    // Damage state (0 intact, 1 damaged, 2 heavily damaged) and variant of a render node in a
    // level of detail. Nodes that are gfxSwarmNode_None are ignored, as the renderer does.
    void SetNodeDamageState(int32_t lod, uint32_t node, int32_t state);
    void SetNodeVariant(int32_t lod, uint32_t node, int32_t variant);
    // What was last set; -1 when nothing was.
    int32_t GetNodeDamageState(int32_t lod, uint32_t node) const;
    int32_t GetNodeVariant(int32_t lod, uint32_t node) const;
    // Number of setter calls that reached a node.
    int32_t GetNodeCallCount() const { return m_nodeCalls; }

private:
    struct NodeSetting
    {
        int32_t lod;
        uint32_t node;
        int32_t damageState;
        int32_t variant;
    };
    NodeSetting* Access(int32_t lod, uint32_t node);
    const NodeSetting* Find(int32_t lod, uint32_t node) const;

    std::vector<NodeSetting> m_nodes;
    int32_t m_nodeCalls = 0;
};

// What the entity side writes into a plane instance every frame (swarm jobs and the main-thread
// pass); the renderer reads it.
constexpr int32_t gfxPlaneInstance_AnimatedParts = 12;
constexpr int32_t gfxPlaneInstance_MaxTurrets = 40;
struct gfxPlaneInstanceState
{
    maMatrix4x4 matrix = maMatrix4x4_Identity;
    float hitClock = 0.0f;        // seconds since the last hit
    float propeller = 0.0f;
    uint8_t aceKill = 0;
    float animatedParts[gfxPlaneInstance_AnimatedParts] = {};
    float turretAngles[gfxPlaneInstance_MaxTurrets][2] = {};
};

// What a pilot or gunner position of a plane instance plays: animation 0..12 is the crew
// definition's animation of that number, gfxPlaneCrew_Clip an explicit clip of the mission's
// crew animation list. Blends (pilots only, -1..1) are handed on to the crew drawing.
constexpr int32_t gfxPlaneCrew_Clip = 13;
// The crew type of the actor's position (until SetPilotCrew / SetGunnerCrew name another).
constexpr uint8_t gfxPlaneCrew_PositionType = 0xFF;
struct gfxPlaneCrewState
{
    int32_t animation = 0;
    int32_t clip = 0;
    float time = 0.0f;
    float blendA = 0.0f;
    float blendB = 0.0f;
    float highlightWeight = 0.0f;
    uint8_t highlightMark = 0;
    uint8_t crewType = gfxPlaneCrew_PositionType;
};
// Lengths of crew animations in seconds, installed by the crew module while it runs: a crew type's
// animation number (0..12), or with gfxPlaneCrew_Clip the clip of that index. Without it every
// length is 0.
typedef float (*gfxPlaneCrewDurationFn)(uint8_t crewType, int32_t animation, int32_t clip);
// Whether a plane may show an alternative skin (1 or 2): installed by the plane streaming manager
// while it has its slots; without it no instance takes one.
typedef bool (*gfxPlaneSkinRequestFn)(const gfxSwarmActorPlane* actor, int32_t skin);
void gfxPlaneSkin_SetRequestHook(gfxPlaneSkinRequestFn request);
void gfxPlaneCrew_SetDurationLookup(gfxPlaneCrewDurationFn lookup);
float gfxPlaneCrew_GetDuration(uint8_t crewType, int32_t animation, int32_t clip);

class gfxSwarmPlaneInstance : public gfxSwarmInstance
{
public:
    gfxSwarmPlaneInstance();
    ~gfxSwarmPlaneInstance() override;

    gfxSwarmPlaneInstance* AsPlane() override { return this; }

    gfxPlaneInstanceState& State() { return m_state; }
    const gfxPlaneInstanceState& State() const { return m_state; }
    void ResetAnimatedParts();

    // Crew variants by pilot and gunner index.
    void SetPilotVariant(uint32_t pilot, int32_t variant);
    void SetGunnerVariant(uint32_t gunner, int32_t variant);
    // What was last set; -1 when nothing was.
    int32_t GetPilotVariant(uint32_t pilot) const;
    int32_t GetGunnerVariant(uint32_t gunner) const;

    // The actor and the model (level-of-detail set) the instance draws.
    void SetActor(gfxSwarmActorPlane* actor, int32_t lodSet);
    gfxSwarmActorPlane* GetActor() const { return m_actor; }
    int32_t GetLodSet() const { return m_lodSet; }
    const gfxPlaneModelParts* GetModelParts(int32_t lodSet) const;
    // The part of that node name (case ignored) in a set's list, or -1.
    int32_t FindPart(int32_t lodSet, const char* nodeName) const;
    // Part states per set: attached (0) until a part comes off (gfxPlanePart_Detached). A part
    // of the drawn set that comes off stops being drawn with the plane, in every level (its
    // node by name), unless it stays with the carcass.
    uint8_t GetPartState(int32_t lodSet, int32_t part) const;
    void SetPartState(int32_t lodSet, int32_t part, uint8_t state);
    void MarkAllPartsDetached();
    void SetBroken(bool broken) { m_broken = broken; }
    bool IsBroken() const { return m_broken; }
    float GetModelScale() const { return m_modelScale; }
    void SetModelScale(float scale) { m_modelScale = scale; }
    uint32_t GetInstanceFlags() const { return m_instanceFlags; }
    void SetInstanceFlags(uint32_t flags) { m_instanceFlags = flags; }
    // The crew byte: the instance draws its crew only while it is set.
    void SetCrewEnabled(bool enabled) { m_crewEnabled = enabled; }
    bool IsCrewEnabled() const { return m_crewEnabled; }
    // Stops drawing the spec's chunk nodes (they fly off as a chunk of their own).
    void HideChunkNodes(const cnPlaneChunkSpec& spec);
    bool IsNodeHidden(int32_t lod, uint32_t node) const;
    // The broken-off parts' nodes shown again (the instance's next plane starts whole).
    void ClearHiddenNodes() { m_hiddenNodes.clear(); }
    // Marks a node as staying with the carcass of a break-apart death (drawn again when its part
    // had come off).
    void KeepNode(const char* nodeName);
    bool IsNodeKept(const char* nodeName) const;

private:
    // The drawn set's part nodes of that name in every level hidden, or shown again.
    void HidePartNodes(const std::string& nodeName, bool hide);

public:

    // The transform of weapon point index of a category: relative to the plane (identity when
    // out of range), or with world set, times the instance matrix with its scale.
    maMatrix4x4 GetWeaponPointTransform(int32_t category, int32_t index, bool world) const;
    // A light for this frame's drawing of the plane (the record is kept by pointer): at most
    // two a frame, a third is refused ("Plane instance max lights exceeded").
    bool AddLight(const gfxPlaneInstanceLight* light);
    int32_t GetLightCount() const { return m_lightFrame == s_lightFrame ? m_lightCount : 0; }
    const gfxPlaneInstanceLight* GetLight(int32_t index) const
    {
        return index >= 0 && index < GetLightCount() ? m_lights[index] : nullptr;
    }
    // Starts a frame's lights: every instance forgets those of the frame before.
    static void BeginLightFrame() { ++s_lightFrame; }
    static constexpr int32_t MaxLights = 2;

    // --- Render state of the plane's levels of detail ---
    // Sizes the per-level tables for an actor's five levels (nodeStride: the largest node
    // count) and resets them; the weapon points become level 0's firepoints of the eight weapon
    // categories (model space, each with its node as hit-location node). With the actor's decal
    // set the instance gets its colour scheme (the plane's colours, no decals).
    void InitRenderState(const gfxSwarmPlaneLOD* lods, uint32_t nodeStride, const gfxPlaneDecalSet* decals = nullptr);
    // Restores the defaults: node states rebuilt, marks, highlights, deployments, skin.
    void ResetRenderState();
    bool HasRenderState() const { return m_lods != nullptr; }

    // Moves control surface index towards target by at most step; a remaining distance of at
    // most step snaps to the target and returns false.
    bool MoveAnimatedPartTowards(int32_t index, float target, float step);
    float GetControlSurface(int32_t index) const;
    // 1 - amount for sub-model 0 or 1; crossing 1 shows (>= 1) or hides the sub-model's
    // static nodes with their descendants in every level.
    void SetDeployment(int32_t subModel, float amount);
    float GetDeployment(int32_t subModel) const;

    // Node states per level: 0 visible, 1 damaged, 2 hidden.
    int32_t GetNodeState(int32_t level, uint16_t node) const;
    // A node of the level damaged (state 1; hidden nodes are also spinning blades and glass).
    bool HasDamagedNodes(int32_t level) const;
    void SetNodeState(int32_t level, uint16_t node, int32_t state, bool keepMax);
    void SetNodeSubtreeState(int32_t level, uint16_t node, int32_t state);
    void HideAllNodes();
    // One node per level of a part that breaks off; levels 0 to 2 only.
    struct BrokenPartRecord
    {
        uint16_t nodes[5];
    };
    void HideBrokenPart(const BrokenPartRecord* records, int32_t count);
    int32_t GetGroupCount() const;
    void SetGroupState(uint32_t group, int32_t state);
    void RefreshNodeStates();
    bool AreNodeStatesChanged() const { return m_nodeStatesChanged; }

    // Highlights.
    void SetNodeMark(uint16_t node, uint8_t mark);
    int32_t GetMarkedNodeCount() const { return m_markedNodes; }
    void SetPilotMark(int32_t position, uint8_t mark);
    void SetGunnerMark(int32_t position, uint8_t mark);
    float GetNodeHighlight(uint16_t node) const;
    float GetPilotHighlightWeight(int32_t position) const;
    float GetGunnerHighlightWeight(int32_t position) const;

    // Crew animation states (one per level-0 pilot and gunner position). Each writer returns
    // whether time has reached the animation's length (always with a length of 0). Gunners are
    // addressed by turret, through level 0's turret-to-gunner pairing (an unpaired turret
    // writes nothing and returns true), or by position; their blends are 0.
    bool SetPilotAnimation(int32_t position, int32_t animation, float time, float blendA, float blendB);
    bool SetPilotClip(int32_t position, int32_t clip, float time, float blendA, float blendB);
    bool SetGunnerAnimation(int32_t turret, int32_t animation, float time);
    bool SetGunnerClip(int32_t turret, int32_t clip, float time);
    bool SetGunnerPositionAnimation(int32_t position, int32_t animation, int32_t clip, float time);
    // Another crew definition for a position (gunners: the turret's paired position).
    void SetPilotCrew(int32_t position, uint8_t crewType);
    void SetGunnerCrew(int32_t turret, uint8_t crewType);
    // Null out of range.
    const gfxPlaneCrewState* GetPilotState(int32_t position) const;
    const gfxPlaneCrewState* GetGunnerState(int32_t position) const;
    void UpdateHighlights();
    void SetHighlightMode(bool on) { SetFlag(Flag_HighlightMode, on); }
    void SetDying(bool on) { SetFlag(Flag_Dying, on); }
    uint32_t GetFlags() const { return m_flags; }
    void SetPlayer(bool player) { m_player = player; }
    bool IsPlayer() const { return m_player; }
    // A plane that breaks up loses its propellers' spin.
    void SetIntact(bool intact);
    bool IsIntact() const { return m_intact; }

    // Propellers (one per level-0 propeller locator): the speed value from the flight, 0 at half
    // the low speed, idleValue at the low speed, 1 at the high speed.
    void SetPropellerSpeed(float speed, float lowSpeed, float highSpeed, float idleValue);
    float GetPropellerSpeed() const { return m_propellerSpeed; }
    int32_t GetPropellerCount() const { return int32_t(m_propellerSpin.size()); }
    // Spin 1 while running; a damaged propeller that may spin down loses it.
    float GetPropellerSpin(int32_t propeller) const;
    float GetPropellerAngle(int32_t propeller) const;
    // One update (dt: the local time step): damaged propellers spin down (AI planes, or any while
    // dying, and only while another runs), running ones turn by the angular step of the
    // propeller speed (per update, not per second); the blade nodes of level 0 are hidden while
    // the disc shows and shown while the blades turn slowly or the plane is broken.
    void UpdatePropellers(float dt, const gfxSwarmActorPropellerPrototype* prototype, bool preview);

    // Set by the render pass: the level drawn this frame and its fade towards level 4.
    int32_t forcedLevel = -1;
    int32_t levelCap = -1;
    float levelFade = 0.0f;
    bool visible = false;
    static constexpr uint32_t Flag_Dying = 1u << 3;
    static constexpr uint32_t Flag_HighlightMode = 1u << 4;

    // What an entity sets when it takes the instance. Reset gives the values below.
    void ResetForEntity();
    struct WeaponPoint
    {
        maMatrix4x4 transform = maMatrix4x4_Identity; // in model space
        int32_t hitLocationNode = -1;                 // -1: no node
    };
    static constexpr int32_t MaxEngines = 4;
    static constexpr int32_t MaxDecals = 4;
    int32_t entityId = -1;
    uint8_t playerByte = 0;
    // While clear the engines stand still and every per-engine value is 0.
    uint8_t enginesRunning = 1;
    float engineValues[MaxEngines] = {};
    // Seconds since the last hit; the plane swarm kernel advances it.
    float hitClock = 0.0f;
    bool dying = false;
    maMatrix4x4 matrix = maMatrix4x4_Identity;
    // The colour-and-decal state (null when the plane uses no decals): three body colours and the
    // decals a network player or the customisation screens chose. An entity taking the instance
    // finds the plane's defaults.
    gfxPlaneColorScheme* GetColorScheme() const { return m_colorScheme; }
    // A new scheme for a decal set (null: none); InitRenderState makes it.
    void MakeColorScheme(const gfxPlaneDecalSet* decals);
    // Colour index 0-2 (r, g, b in 0..1); nothing without a scheme or for another index.
    void SetCustomColour(int32_t index, const maVector3D& colour);
    // Decal slot (the plane's decal of that index) takes the decal texture of the list's index;
    // an index outside the list empties the slot. Nothing without a scheme or such a decal.
    void SetCustomDecal(int32_t slot, int32_t decalTexture);
    // The plane's decals (0 without a scheme).
    int32_t GetDecalSlotCount() const;
    // The skin by name: the name's last character chooses skin 1 ('a', 'A') or 2 ('b', 'B'), an
    // empty name skin 0; any other logs "Plane model skin %s is not a valid value - should end in
    // ''a'' or ''b''" and keeps 0. The instance takes skin 1 or 2 only when the skin request (the
    // plane streaming manager's skin slots) grants it.
    void SetSkin(const char* name);
    int32_t GetSkin() const { return m_skinIndex; }
    // The name last given to SetSkin.
    std::string skin;
    bool defaultPropertiesApplied = false;
    // Weapon points by category (level 0's firepoints once the render state is made; kept
    // across resets).
    std::vector<std::vector<WeaponPoint>> weaponPoints;

    // Effect points of the model by kind, in model space (kept across resets): engines 0,
    // wheels 1, wing-tip trails 2, shell ejection ports 3, exhausts 4, smoke trails 5.
    static constexpr int32_t EffectPointKinds = 6;
    std::vector<maMatrix4x4> effectPoints[EffectPointKinds];
    // 0 for a kind out of range.
    int32_t GetEffectPointCount(int32_t kind) const;
    // Relative to the plane, or with world set, times the instance matrix; identity when out of
    // range.
    maMatrix4x4 GetEffectPointTransform(int32_t kind, int32_t index, bool world) const;
    // The level of detail the instance was last drawn at (0 nearest).
    int32_t currentLod = 0;
    // How much of the plane shows through cloud (1 all).
    float visibilityFactor = 1.0f;
    // Scales the sun's light and specular on this plane (1 as the environment lights it).
    float lightFactor = 1.0f;
    // 2 once a structural part broke off; back to 0 with ResetDamageState.
    int32_t damageDisplayState = 0;
    void ResetDamageState() { damageDisplayState = 0; }
    // Height of the model's top above its origin (model data).
    float modelHeight = 0.0f;

private:
    // A model-space transform times the instance matrix with its scale.
    maMatrix4x4 PlaceInWorld(const maMatrix4x4& local) const;
    static void Set(std::vector<int32_t>& list, uint32_t index, int32_t variant);
    static int32_t Get(const std::vector<int32_t>& list, uint32_t index);

    gfxPlaneInstanceState m_state;
    std::vector<int32_t> m_pilotVariants;
    std::vector<int32_t> m_gunnerVariants;
    // Chunk and break-up state.
    gfxSwarmActorPlane* m_actor = nullptr;
    int32_t m_lodSet = 0;
    // Render state of the levels of detail.
    typedef gfxPlaneCrewState CrewState;
    bool WriteCrew(std::vector<CrewState>& crews, int32_t position, int32_t animation, int32_t clip, float time,
                   float blendA, float blendB);
    uint8_t CrewTypeOf(const std::vector<CrewState>& crews, int32_t position) const;
    void SetFlag(uint32_t flag, bool on) { m_flags = on ? (m_flags | flag) : (m_flags & ~flag); }
    int32_t* NodeStateAt(int32_t level, uint16_t node);
    void ShowSubModelNodes(int32_t subModel, bool show);
    void TakeWeaponPoints(const gfxSwarmPlaneLOD& level0);
    const gfxSwarmPlaneLOD* m_lods = nullptr;
    uint32_t m_nodeStride = 0;
    std::vector<int32_t> m_nodeStates;
    std::vector<uint8_t> m_nodeMarks;
    int32_t m_markedNodes = 0;
    std::vector<CrewState> m_pilots;
    std::vector<CrewState> m_gunners;
    std::vector<float> m_highlights;
    bool m_highlightsAtRest = true; // mode off and every weight 0: the update has nothing to write
    float m_deployment[2] = {1.0f, 1.0f};
    std::vector<float> m_propellerSpin;
    std::vector<float> m_propellerAngles;
    float m_propellerSpeed = 1.0f;
    uint32_t m_flags = 0;
    bool m_nodeStatesChanged = false;
    bool m_player = false;
    bool m_intact = true;
    std::vector<uint8_t> m_partStates[gfxSwarmActorPlane::MaxModels];
    bool m_broken = false;
    float m_modelScale = 1.0f;
    uint32_t m_instanceFlags = 0;
    bool m_crewEnabled = true;
    std::vector<uint32_t> m_hiddenNodes;  // (lod << 16) | node
    std::vector<std::string> m_keptNodes;
    const gfxPlaneInstanceLight* m_lights[MaxLights] = {nullptr, nullptr};
    gfxPlaneColorScheme* m_colorScheme = nullptr;
    int32_t m_skinIndex = 0;
    int32_t m_lightCount = 0;
    uint32_t m_lightFrame = 0;
    static inline uint32_t s_lightFrame = 1;
};

// The swarm instance that draws an entity, null when it has none.
gfxSwarmInstance* gfxSwarmInstance_FindForEntity(int32_t entityId);
// Links an instance (not owned) to an entity; null unlinks it.
void gfxSwarmInstance_SetForEntity(int32_t entityId, gfxSwarmInstance* instance);
// Unlinks every instance.
void gfxSwarmInstance_ClearAll();

// The player's plane-texture dropped mip levels (0 at start; the mission loader sets them): the
// planes' skin packs are read with their top levels left out.
void gfxSwarmPlane_SetDroppedMipMaps(uint32_t levels);
uint32_t gfxSwarmPlane_GetDroppedMipMaps();
// A plane skin pack's asynchronous read under that shift (restored to 0 after the call).
pmTexturePack* gfxSwarmPlane_LoadSkinPackAsync(const char* path, void* header, void* images, uint8_t alwaysFill);
