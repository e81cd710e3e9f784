#pragma once
// The level's landmark buildings: one gfxLandMarkBuilding per landmark entity, owned by the
// gfxLandMarkBuildings singleton, which streams their models (GFX_LandMarkStreaming.h), picks a
// level of detail for each every frame under fixed budgets and plays their destruction. Each
// building enters the by-entity registry below when made for its entity and leaves it when the
// set is released (the fire lights and the collision tags read it).

#include <cstdint>
#include <vector>

#include "Graphics/Scene/Environmental/GFX_LandMarkLOD.h"
#include "Maths/MA_Geometry.h"
#include "Maths/MA_Matrix.h"
#include "Maths/MA_Quaternion.h"
#include "Maths/MA_Vector.h"
#include "PM_TexturePackChunk.h"
#include "SL_ModelNodePose.h"
#include "Utility/CR_Singleton.h"

class cnCollisionModelPrototype;
class csCutsceneExecutor;
class rgAnimationPlayer;
class rgSkeletonInstance;
struct sequenceData;
class gfxStreamedLandmark;
class gfxLandMarkStreamingManager;
class gfxLandmarkLODSettings;
class utlSerializer;
class gfxLandMarkBuildings;
struct pmModel;
struct pmShader;

// A burning district's light as the buildings take it: position, the two sizes, a fall-off and
// the colour (red, green, blue, reflectivity).
struct gfxBuildingFireLight
{
    maVector3D position = maVector3D(0.0f, 0.0f, 0.0f);
    float size = 0.0f;
    float secondSize = 0.0f;
    float falloff = 0.0f;
    float colour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

// A fire light a building keeps for its draws: position (world), colour, the two radii, the sort
// key (distance from the building's origin to the light less the outer radius) and intensity.
struct gfxLandMarkAreaLight
{
    maVector3D position = maVector3D(0.0f, 0.0f, 0.0f);
    float colour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float innerRadius = 0.0f;
    float outerRadius = 0.0f;
    float key = 0.0f;
    float intensity = 0.0f;
};

// The lists of part boxes of a building's collision shape.
enum gfxLandMarkParts : int32_t
{
    gfxLandMarkParts_Intact = 0,
    gfxLandMarkParts_Minor,
    gfxLandMarkParts_Major,
    gfxLandMarkParts_Dead,
    gfxLandMarkParts_Count
};

class gfxLandMarkBuilding
{
public:
    static constexpr int32_t kMaxFireLights = 2;

    // High-LOD streaming states.
    enum : int32_t
    {
        HighNone = 0,
        HighRequested = 1,
        HighReleasePending = 2,
        HighResident = 3,
        HighReleaseWaiting = 4
    };
    // Destruction states.
    enum : int32_t
    {
        Intact = 0,
        Destroyed = 3
    };

    gfxLandMarkBuilding() = default;
    ~gfxLandMarkBuilding();
    gfxLandMarkBuilding(const gfxLandMarkBuilding&) = delete;
    gfxLandMarkBuilding& operator=(const gfxLandMarkBuilding&) = delete;

    // Its index in the landmark set.
    int32_t index = -1;
    // 0 intact, rising with damage.
    int32_t damageState = 0;
    // The building's collision prototype, made from its low chunk's collision shape (owned then)
    // or set from outside (not owned); null without one.
    cnCollisionModelPrototype* collisionPrototype = nullptr;
    bool ownsCollisionPrototype = false;
    // The bounding sphere the fire lights are tested against (radius 0: a point).
    maVector3D boundsCentre = maVector3D(0.0f, 0.0f, 0.0f);
    float boundsRadius = 0.0f;
    // The frame's nearest fire lights that reach the building, nearest first.
    gfxBuildingFireLight fireLights[kMaxFireLights];
    int32_t fireLightCount = 0;

    // Destruction state (4 bytes), animating (1), progress (4); a destructible building read
    // back is posed at its progress.
    void Serialise(utlSerializer& serializer);

    // Both end points taken into the building's frame, tested against the intact part boxes.
    bool IsHitBySegment(const maVector3D& start, const maVector3D& end) const;
    // Progress by dt over the animation's duration at the animation speed; past 1 the building
    // is destroyed and stops animating. Nothing without an animation (duration 0). With the
    // collapse's player (near models in) the damaged near model is posed at the progress.
    void AdvanceDamageAnimation(float dt);
    void ResetDamage();
    // Destructible buildings only: starts the sequence of the building's name, then animates.
    void StartDestruction();
    // The owning entity's value, handed to the collapse's sequence (-1: no entity); the entity
    // gives it once it exists (the building may have been made for its placement before).
    void BindEntity(int32_t value);
    // A building whose low chunk has damaged models: the sequence of its name (when the cutscene
    // manager has one) and an executor carrying the entity value.
    void MakeDestructible();
    // An animating building's frame: the animation by dt, then its sequence when one plays.
    void UpdateDestruction(float dt);
    // Sorts the boxes of a collision shape by name into the part lists ("min", "maj", "dead",
    // else intact).
    void AddPartBox(const char* boxName, const maVector3D& min, const maVector3D& max);
    // The low chunk's collision shape: its boxes (offset plus corners) into the part lists and
    // the building's collision prototype made from it. Nothing when the shape does not load.
    void LoadDamageParts(const uint8_t* data, uint32_t size);

    // Low chunk arrival (low load state 1): far models, the collision section read as the memory
    // file "col" while the shape loads, bounds, destructible flag; state 3 also after a failed
    // read.
    void FinishLowLodLoad();
    // High chunk arrival (high state 1): near models and the pose at the current progress.
    void FinishHighLodLoad();
    void RequestHighLod();
    void ReleaseHighLod();
    void SetLodState(uint32_t lod) { lodState = lod; }
    bool IsLowLoaded() const { return lowLoadState == 3; }
    // The model a pass draws at a LOD index (0 to 2): the damaged one for a destroyed destructible
    // building (and for LOD0 once destruction has progressed), LOD1 when LOD0 has no model.
    pmModel* ChooseModel(uint32_t lodIndex) const;
    // The drawable LOD of the same choice.
    const gfxLandMarkLOD* ChooseLod(uint32_t lodIndex) const;
    // Sets a LOD's model (intact or damaged) and its drawable form with the owner's shaders.
    void SetLod(uint32_t lodIndex, bool damaged, pmModel* model);
    // The collapse's skeleton instance, player and the damaged near model's posed node matrices
    // (when the record has a skeleton, an animation and the damaged near model), and their end.
    void MakeCollapsePose();
    void DropCollapsePose();
    // The node matrices the damaged near model draws with (null without the collapse's pose).
    pmModelStream* GetSkinnedStream() const { return skin.GetStream(); }
    // Pass index 0 opaque, 1 reflection, 2 shadow, 3 fogged: only with the low models loaded;
    // opaque and shadow draw the LOD state (LOD1 for a missing LOD0), the others LOD2. The
    // opaque pass draws the intact part boxes too when debugBoxes is set.
    void Draw(int32_t pass) const;
    // Each intact part box through the debug-box hook under the building's matrix.
    void DrawDamageBoxes() const;

    maMatrix4x4 worldMatrix = maMatrix4x4_Identity;
    uint32_t id = 0;
    char name[64] = {};
    gfxStreamedLandmark* record = nullptr;
    int32_t entityValue = -1;
    uint32_t lodState = 0;
    int32_t highState = HighNone;
    uint32_t lowLoadState = 1;
    bool destructible = false;
    bool animating = false;
    bool debugBoxes = false;
    int32_t destructionState = Intact;
    float destructionProgress = 0.0f;
    float animationSpeed = 1.0f;
    // The destruction animation's length in seconds; 0 without one.
    float animationDuration = 0.0f;
    std::vector<maAlignedBox> partBoxes[gfxLandMarkParts_Count];
    maAlignedBox worldBox;
    gfxLandMarkAreaLight areaLights[2];
    int32_t areaLightCount = 0;
    // Intact and damaged models by LOD index (not owned: they live in the streamed record).
    pmModel* lods[3] = {};
    pmModel* damagedLods[3] = {};
    gfxLandMarkLOD lodDraws[3];
    gfxLandMarkLOD damagedLodDraws[3];
    // The set that made the building (its shaders and settings); null for a bare building.
    const gfxLandMarkBuildings* owner = nullptr;
    // Destructible buildings: the executor (owned) and the sequence of the building's name from
    // the cutscene manager (not owned; null when none).
    csCutsceneExecutor* executor = nullptr;
    sequenceData* sequence = nullptr;
    // The collapse while the near models are in (owned): skeleton instance, animation player, and
    // the damaged near model's bone remap and node-matrix copy.
    rgSkeletonInstance* skeletonInstance = nullptr;
    rgAnimationPlayer* animationPlayer = nullptr;
    slModelNodePose skin;
};

// The main camera as the LOD choice sees it: position, vertical field of view (radians) and the
// six planes of the main view's volume (null: every building visible).
struct gfxLandMarkView
{
    maVector3D position = maVector3D(0.0f, 0.0f, 0.0f);
    float verticalFov = 1.0f;
    const maPlane* planes = nullptr;
    // The view matrix of the drawing viewport (area-light positions go into view space).
    maMatrix4x4 viewMatrix = maMatrix4x4_Identity;
};

// Draw flags of a building: bit 0 drawn by this frame's opaque or fading pass, bits 1 to 4
// casting into shadow cascades 1 to 4.
enum : uint8_t
{
    gfxLandMarkDraw_Drawn = 1
};

// Debug boxes (centre and half extents under a matrix); none drawn without a hook.
inline void (*gfxLandMarks_DebugBoxHook)(const maMatrix4x4& matrix, const maVector3D& centre,
                                         const maVector3D& halfExtents) = nullptr;

class gfxLandMarkBuildings : public crSingleton<gfxLandMarkBuildings>
{
public:
    // The texture packs: the damaged models' (read at construction) and the Amiens landmarks'
    // (read when the first building whose name begins with "amiens" is made).
    static constexpr const char* kDamagePack = "landmarks/damage.texpack.w32.chunk";
    static constexpr const char* kAmiensPack = "landmarks/amiens.texpack.w32.chunk";

    // maxTypes and maxLod0: the level environment's "MaxLandmarkTypes" and "MaxLod0Landmarks"
    // (128 and 2 by default); fatal without "global/swarms/landmarks/lodsettings". Made, like the
    // buildings, in the "SwarmsOthers" pool.
    gfxLandMarkBuildings();
    gfxLandMarkBuildings(uint32_t maxTypes, uint32_t maxLod0);
    ~gfxLandMarkBuildings() override;
    gfxLandMarkBuildings(const gfxLandMarkBuildings&) = delete;
    gfxLandMarkBuildings& operator=(const gfxLandMarkBuildings&) = delete;

    // The building of the id, made on first call; null when the type has no low chunk.
    gfxLandMarkBuilding* AddLandmark(const char* name, const maVector3D& position, const maQuaternion& orientation,
                                     uint32_t id);
    int32_t GetLandmarkCount() const { return int32_t(m_buildings.size()); }
    gfxLandMarkBuilding* GetLandmark(int32_t index) const
    {
        return index >= 0 && index < GetLandmarkCount() ? m_buildings[size_t(index)] : nullptr;
    }
    int32_t FindLandmarkIndex(uint32_t id) const;
    // The collapse of the building of the id (destructible buildings only): when its entity
    // begins dying (the buildings listen while they exist) and when a script plays it.
    void StartDestruction(uint32_t id);
    int32_t FindLandmarkHitBySegment(const maVector3D& start, const maVector3D& end) const;
    void AllocateHighLodBuffers();
    bool AreLandmarksLoaded() const;
    bool IsLoading() const { return !AreLandmarksLoaded(); }
    void ResetAllDamage();
    // Reads both lists again for every building.
    void ApplyLandmarkLists();
    // Fire lights as area lights, only while enabled (a mission with a "FireZone" placement on a
    // night level): cleared once a frame, then each burning fire zone's light offered to every
    // building its sphere overlaps; a building keeps two.
    void SetAreaLightsEnabled(bool enabled);
    bool AreAreaLightsEnabled() const { return m_areaLights; }
    void ClearAreaLights();
    void AddAreaLight(const maVector3D& position, float innerRadius, float outerRadius, float intensity,
                      const float colour[4]);

    // The frame's step from the main view (see SetMainViewSource).
    void Update(float dt);
    // The same from a given view.
    void Update(float dt, const gfxLandMarkView& view);

    // Passes: 1 opaque (computes visibility, fade and the cascade flags), 2 fading (from pass 1's
    // results), 0 water reflection; referenceHeight is the static world's reference height. The
    // first form draws from the top viewport with the main view's field of view.
    void Draw(int32_t pass, float referenceHeight);
    void Draw(int32_t pass, float referenceHeight, const gfxLandMarkView& view);
    // Cascade 1 to 4: the buildings pass 1 flagged for it, opaque with the shadow material.
    void DrawShadowCascade(int32_t cascade);
    // The whole shadow view and the four cascades (six planes each) and the shadow sphere.
    void SetShadowViews(const maPlane frustums[5][6], float radius, const maVector3D& centre);
    // The buildings drawn this frame; out grows by their world boxes' corners in the light's view.
    int32_t GetShadowCasterBounds(maAlignedBox* out, const maMatrix4x4& lightView) const;
    // The buildings drawn this frame; out's z the depth range of their spheres in the light's
    // view, maximum y the largest radius (also kept as the shadow radius).
    int32_t GetShadowDepthRange(maAlignedBox* out, const maMatrix4x4& lightView);
    float GetShadowCasterRadius() const { return m_shadowCasterRadius; }
    float GetFade(int32_t i) const { return m_fade[size_t(i)]; }
    uint8_t GetDrawFlags(int32_t i) const { return m_drawFlags[size_t(i)]; }
    // Whether the scene shadows' flag is set (no sampler override, no fade blending).
    void SetSceneShadowFlag(bool set) { m_sceneShadowFlag = set; }
    // "ShininessLandmarks" of the level, given to the lit materials of LODs made later.
    void SetShininess(float shininess) { m_shininess = shininess; }
    float GetShininess() const { return m_shininess; }
    // The six shaders (null when not loaded); the area-light two are given only while area
    // lights are on.
    void GetLodShaders(pmShader* out[gfxLandMarkShader_Count]) const;
    // The drawn count of the last pass (tests).
    int32_t GetDrawnCount() const { return m_drawnCount; }

    gfxLandMarkStreamingManager* GetStreaming() const { return m_streaming; }
    const pmTexturePackChunk& GetDamagePack() const { return m_damagePack; }
    const pmTexturePackChunk& GetAmiensPack() const { return m_amiensPack; }
    bool IsAmiensPackRequested() const { return m_amiensRequested; }
    const gfxLandmarkLODSettings* GetLodSettings() const { return m_lodSettings; }
    bool IsVisible(int32_t i) const { return m_visible[size_t(i)] != 0; }
    bool IsReflected(int32_t i) const { return m_reflected[size_t(i)] != 0; }
    bool IsLod0Disabled(int32_t i) const { return m_lod0Disabled[size_t(i)] != 0; }
    float GetScreenSize(int32_t i) const { return m_screenSize[size_t(i)]; }
    uint32_t GetLod1Count() const { return m_lod1Count; }

    // The graphics setting "LandmarksDetail" (0: every building on LOD1 at most).
    static void SetLandmarksDetail(int32_t detail);
    static int32_t GetLandmarksDetail();
    // What fills the main view for Update (false or none: at the origin, every building visible).
    static void SetMainViewSource(bool (*source)(gfxLandMarkView* view));
    // What fills the drawing view for Draw (the top viewport's planes and view matrix, the main
    // camera's field of view); none: nothing drawn.
    static void SetDrawViewSource(bool (*source)(gfxLandMarkView* view));
    // The list-change notification: the running landmarks read both lists again.
    static void OnLandmarkListChanged();

private:
    float ScreenSize(int32_t i, const gfxLandMarkView& view);
    void UpdateVisibility(const gfxLandMarkView& view);
    void SelectLod0(const gfxLandMarkView& view, uint32_t maxLod0);
    void SelectLod1(const gfxLandMarkView& view);
    void DropExcessLod1();
    float DistanceSquared(int32_t i, const gfxLandMarkView& view) const;
    // The fade test of a pass: drawn (visible and nearer than the draw distance) and the fade.
    bool FadeTest(int32_t i, const gfxLandMarkView& view, float fraction, float* fade) const;
    void SetAreaLightConstants(const gfxLandMarkBuilding& building, const gfxLandMarkView& view) const;
    void SetBlend(int32_t pass, float fade) const;

    std::vector<gfxLandMarkBuilding*> m_buildings;
    pmTexturePackChunk m_damagePack;
    pmTexturePackChunk m_amiensPack;
    bool m_amiensRequested = false;
    std::vector<uint8_t> m_visible;
    std::vector<uint8_t> m_reflected;
    std::vector<uint8_t> m_lod0Disabled;
    std::vector<float> m_fade;
    std::vector<float> m_screenSize;
    std::vector<uint8_t> m_drawFlags;
    uint32_t m_lod1Count = 0;
    bool m_areaLights = false;
    gfxLandMarkStreamingManager* m_streaming = nullptr;
    gfxLandmarkLODSettings* m_lodSettings = nullptr;
    pmShader* m_shaders[gfxLandMarkShader_Count] = {};
    int32_t m_areaLightSymbols[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    float m_shininess = 30.0f;
    bool m_sceneShadowFlag = false;
    maPlane m_shadowFrustums[5][6] = {};
    float m_shadowRadius = 0.0f;
    maVector3D m_shadowCentre = maVector3D(0.0f, 0.0f, 0.0f);
    float m_shadowCasterRadius = 0.0f;
    int32_t m_drawnCount = 0;
};

// Null when no landmark has the entity id.
gfxLandMarkBuilding* gfxLandMarks_FindByEntity(int32_t entityId);
void gfxLandMarks_Register(int32_t entityId, gfxLandMarkBuilding* landmark);
// Drops the entry of the id only while it still holds the landmark.
void gfxLandMarks_Unregister(int32_t entityId, const gfxLandMarkBuilding* landmark);
void gfxLandMarks_Clear();
// Every registered landmark, in entity-id order.
std::vector<gfxLandMarkBuilding*> gfxLandMarks_GetAll();

// The frame's fire lights: cleared from every landmark, then each light offered to every landmark
// whose bounding sphere its sphere (radius: the larger size) touches; a landmark keeps the two
// nearest to its centre. Returns the landmarks that kept the light.
void gfxLandMarks_ClearFireLights();
int32_t gfxLandMarks_AddFireLight(const gfxBuildingFireLight& light);
