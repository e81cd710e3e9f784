#pragma once
// The level's planet environment: its settings record and current stage, the sun direction and
// the lighting sets, the frame's sun light and fog volume, the sky dome, the sun occlusion test and
// the level terrain. Created once by the mission loader (or a plane screen), brought up step by
// step behind the load screen, updated each frame, deleted at the mission's end.

#include <cstdint>
#include <vector>

#include "Cityscape/SL_CityScapeCullRecords.h"
#include "DeferredShading/SL_DeferredLightManager.h"
#include "Graphics/Environmental/GFX_EnvironmentSettings.h"
#include "Graphics/Collision/Environmental/GFX_WaterPolygon.h"
#include "Maths/MA_Matrix.h"
#include "Maths/MA_Vector.h"
#include "PM_TexturePackChunk.h"
#include "String/CR_String.h"
#include "Utility/CR_Singleton.h"

class gfxCityScape;
class gfxLevelTerrain;
class JobBatch;
class JobList;
struct maPlane;
struct slCityScapeCullRequest;
struct pmQuery;
struct pmShader;
struct pmTexture;
struct pmVertexBuffer;
struct pmVertexDecl;
struct pmViewport;

// The lighting the last lighting set applied: the four colours and the constants beside them.
struct gfxAppliedLighting
{
    bool Active = false;
    maVector4D LightAmbient;
    maVector4D LightAmbient2;
    maVector4D LightSpecular;
    maVector4D LightDiffuse;
    float NdotLpow = 0.0f;
    float AmbiFillFactor = 0.0f;
    maVector4D ShadowColor;
    maVector4D CityscapeParams;
};

// Sun visibility from two sample counts read a frame after they were issued: the sun's sphere
// drawn without the depth test and with it, each inside an occlusion query of the device.
class gfxSunOcclusionQuery
{
public:
    gfxSunOcclusionQuery();
    ~gfxSunOcclusionQuery();
    gfxSunOcclusionQuery(const gfxSunOcclusionQuery&) = delete;
    gfxSunOcclusionQuery& operator=(const gfxSunOcclusionQuery&) = delete;

    // After the scene, on the viewport being drawn: whether the sun's sphere (the sun's radius, at
    // its far clip less 5 towards the sun) lies in the viewport's view with the far plane moved to
    // the sun's far clip; when it does, the sphere is drawn at the sun (colour writes off, the
    // projection's depth range the sun's clip planes) inside both queries.
    void Render(const maVector4D& sunDirection, const gfxSunSettings& sun, pmViewport* viewport);
    // The counts as a device would give them, in place of the queries' (tests).
    void SetCounts(uint64_t unoccluded, uint64_t visible)
    {
        m_unoccluded = unoccluded;
        m_visible = visible;
        m_issued = false;
    }
    // The next world step: the visible fraction from the counts of the queries issued last, 0
    // when the sun was out of view or a count is 0.
    void Update();
    bool IsSunInView() const { return m_sunInView; }
    float GetVisibility() const { return m_visibility; }
    uint64_t GetUnoccludedCount() const { return m_unoccluded; }
    uint64_t GetVisibleCount() const { return m_visible; }

    // Whether a sphere lies inside the viewport's planes with the far one moved to farClip.
    static bool SphereInView(pmViewport* viewport, const maVector3D& centre, float radius, float farClip);

private:
    float m_visibility = 1.0f;
    bool m_sunInView = true;
    bool m_issued = false;
    uint64_t m_unoccluded = 0;
    uint64_t m_visible = 0;
    pmQuery* m_queryUnoccluded = nullptr;
    pmQuery* m_queryVisible = nullptr;
    pmVertexBuffer* m_sphere = nullptr;
    pmVertexDecl* m_sphereDecl = nullptr;
    uint32_t m_sphereVertexCount = 0;
};

// The sky dome's mesh: a unit cap from the zenith down to 108 degrees from it, 16 rings of 16.
constexpr uint32_t gfxSkyDome_VertexCount = 256;
constexpr uint32_t gfxSkyDome_IndexCount = 1350;
void gfxSkyDome_BuildMesh(std::vector<maVector3D>* vertices, std::vector<uint16_t>* indices);
// The dome's device resources (buffers, declaration, the shader "skydome") with the sky and
// reflection textures (not owned); false when the device made none.
bool gfxSkyDome_Create(pmTexture* sky, pmTexture* reflection);
// The dome around the camera (camera-to-world): scaled to 0.8 of the far clip, lifted by the
// skybox height and turned by the skybox rotation (degrees) about the vertical.
maMatrix4x4 gfxSkyDome_WorldMatrix(const maMatrix4x4& camera, float farClip, float height, float rotation);
// One indexed draw of the dome, opaque, depth tested without depth writes.
void gfxSkyDome_Render(const maMatrix4x4& camera, float farClip, float height, float rotation);
void gfxSkyDome_Destroy();
pmTexture* gfxSkyDome_GetSkyTexture();
// The dome's shader (also the sun's sphere's in the sun occlusion test).
pmShader* gfxSkyDome_GetShader();
pmTexture* gfxSkyDome_GetReflectionTexture();
// Replaces the dome's sky and reflection textures (not owned).
void gfxSkyDome_SetTextures(pmTexture* sky, pmTexture* reflection);
// The stage's sky as a texture (64 x 32: longitude across, the angle from the zenith down to
// 108 degrees down it): the ambient light's colour overhead fading into the fog colour at the
// horizon and below it. Texels as 0xRRGGBBAA.
constexpr uint32_t gfxSkyDome_SkyWidth = 64;
constexpr uint32_t gfxSkyDome_SkyHeight = 32;
uint32_t gfxSkyDome_SkyTexel(const gfxStageSettings& stage, uint32_t x, uint32_t y);
pmTexture* gfxSkyDome_MakeSkyTexture(const char* name, const gfxStageSettings& stage);

// The named textures of the level's environment pack, in the order the environment takes them.
enum gfxEnvironmentTexture : uint32_t
{
    gfxEnvironmentTexture_SkyDome,
    gfxEnvironmentTexture_DiffuseTone,
    gfxEnvironmentTexture_SpecularTone,
    gfxEnvironmentTexture_CloudDensity,
    gfxEnvironmentTexture_OceanWhiteCaps,
    gfxEnvironmentTexture_OceanColorMap,
    gfxEnvironmentTexture_WorldReflection,
    gfxEnvironmentTexture_HueSatMood,
    gfxEnvironmentTexture_Count,
};
extern const char* const gfxEnvironmentTexture_Names[gfxEnvironmentTexture_Count];

class gfxPlanetEnvironment : public crSingleton<gfxPlanetEnvironment>
{
public:
    gfxPlanetEnvironment();
    ~gfxPlanetEnvironment() override;

    // Full start-up for a mission: the level's settings and stage, the sky dome, the sun.
    void Initialise();
    // Selects the record of that name in "global/environment_win32/", then "global/environment/",
    // with "default" as fallback, and the texture pack base that follows the chosen name.
    void LoadSettings(const char* name);
    // Settings only, for the plane screens ("planes/<plane>", else the plane name shortened by one).
    void LoadPlaneSettings(const char* plane);

    // Mission loader steps.
    // The water's texture pack ("images/water.texpack.w32.chunk", read under the given pool) when
    // the level names water bodies, or the game's ocean is on and the level's ocean is enabled;
    // a pack missing from the table is fatal. With water bodies, the level's water-bodies WAD is
    // fetched too (released with the environment). Clears the water bodies' start.
    void LoadWaterTexturePack(int32_t poolType);
    // The water-bodies start, called while it answers true (busy): once the water pack and the
    // water-bodies WAD are in, the level's water file ("<road-rail-water>_exportedwaterbodies.xml")
    // gives the lakes and rivers, the level's ocean the sea; the water starts when there is an
    // ocean or a file, and the collision manager gathers the water's shapes.
    bool StartWaterBodies();
    // The level's city (none for an empty name, or when one exists) starts loading, its streamed
    // parts in the given pool; the environment deletes it. Processing its WAD and its streaming
    // are polled: true while they must be called again.
    void CreateCityScape(const char* city, int32_t streamPool);
    // Deletes the city it made (the asset viewer shows one city after another).
    void DestroyCityScape();
    bool StreamCityScape();
    bool IsCityScapeStreaming();
    // The level's terrain (the game state's level layout, else the current mission's): one already
    // made is kept when it is that level's, another level's is deleted and remade.
    void CreateTerrain();
    // The front end's terrain made ahead of the mission ("CacheTerrain"): the current mission's
    // terrain made as CreateTerrain does, and the environment then held for the mission: the plane
    // screens leave it standing, the mission's Initialise takes it over (its unload deletes it).
    void CacheTerrain();
    bool IsHeldForMission() const { return m_heldForMission; }
    // A plane screen is done lighting its plane with an environment held for the mission: back to
    // one made ahead (the mission's Initialise loads its level's settings).
    void EndPlaneScreenMode();
    // The stage's SceneShadowsBits choose what casts into the scene shadows.
    void ConfigureSceneShadows() const;
    void LoadTerrainCollision();
    // True while the terrain still streams.
    bool PrestreamTerrain();
    void CreateSunOcclusionQuery();
    // The sun occlusion test, the last step of the scene render.
    void RenderSunOcclusion();

    // Per frame: the sun's visibility; then the main camera's clip planes from the stage.
    void Update(float dt);
    void ApplyClipPlanes() const;

    // The unit vector towards the sun (cached by SunTheta and SunAlpha) and its negation.
    maVector4D GetSunDirection();
    maVector4D GetLightDirection();

    // The frame's sun light and fog (to the mission's light manager when there is one), bloom,
    // aspect ratio and cityscape constants.
    void SetupFrameLighting();
    void SetupShadowConstants();
    // The lighting sets.
    void SetDefaultLighting();
    void SetPlayerPlaneLighting();
    void SetPlayerChromePlaneLighting();
    void SetNPCPlaneLighting(float distance);
    void SetCrewLighting();
    void SetCityScapeLighting();
    void SetCityScapeTreesLighting();
    void SetTerrainLighting();
    const gfxAppliedLighting& GetAppliedLighting() const { return m_applied; }

    // The sky dome around the main camera; once the environment pack has arrived, with its sky.
    void RenderSky();
    // The sea's normal map (off-screen phase) and its G-buffer draw, when the game's and the
    // level's oceans are on and the water is started and visible.
    void RenderOceanOffscreen(pmViewport* mainViewport);
    void RenderWater(pmViewport* mainViewport);
    // Hands the sky dome the pack's sky ("worldreflection" for a level with a 2D sky, else
    // "skydome") once the pack has arrived; the sky made from the stage serves until then.
    void UsePackSky();

    // The terrain passes; each does nothing without a built terrain. The cull gives the frame's
    // levels of detail and visible tiles for the viewport; the draw lights the ground by the sun
    // and fogs it by the frame's fog volume.
    void UpdateTerrainTextures();
    // The terrain's memory statistics into a report: passed writes a part's sum, line a detail
    // (the test framework's passed and plain lines). Nothing without a terrain.
    void ReportTerrainMemory(void (*passed)(const char*), void (*line)(const char*)) const;
    void CullTerrain(pmViewport* viewport);
    // The view's terrain jobs kicked ahead of CullTerrain, and waited for (gfxLevelTerrain::KickCull).
    void KickTerrainCull(pmViewport* viewport);
    void FinishTerrainCull();
    void RenderTerrain();
    // The terrain's caster cull of one shadow split (slot 1 to 4) into the list; the job reads
    // the planes, view and enable byte when it runs. The culled node list, its count and its
    // depth range (a box of which only z is computed) of a view slot (0 the main view, 1 to 4
    // the splits): null without a terrain renderer. The shadow depth pass of a node list.
    void QueueTerrainShadowCull(JobList* list, const maPlane planes[6], const maMatrix4x4* view,
                                const uint8_t* enabled, uint32_t slot);
    const uint16_t* GetTerrainCullList(uint32_t slot) const;
    const uint32_t* GetTerrainCullCount(uint32_t slot) const;
    const float* GetTerrainCullBounds(uint32_t slot) const;
    void RenderTerrainShadowZPass(const uint16_t* list, uint32_t count);
    // The planes' ground-shadow map and its world-to-map matrix for the terrain's shading (null
    // and the identity: none).
    void RenderTerrainGroundShadows(pmTexture* texture, const maMatrix4x4& projection);

    // The cityscape passes; each does nothing without a city ready to draw. The pre-cull starts
    // for the viewport; the cull queues the view's jobs for that viewport into the batch (its
    // frustum record stays with the environment until the next cull). The impostor update
    // prepares the frame (light, shadow distances, the view's culled placements into the bins).
    bool HasDrawableCityScape() const;
    void StartCityScapePrecull(pmViewport* viewport);
    void QueueCityScapeCull(JobBatch* jobBatch);
    // The two halves of that cull: the view's (false when nothing was queued), then the splits'
    // casters, whose records are made from the split views or, without recordsFromSplits, left
    // to a job of the batch that runs before them (`GetCityScapeShadowRecords`).
    bool QueueCityScapeViewCull(JobBatch* jobBatch);
    void QueueCityScapeShadowCull(JobBatch* jobBatch, bool recordsFromSplits);
    slCityScapeCullViewRecord* GetCityScapeShadowRecords() { return &m_cityScapeCullView.records[1]; }
    void UpdateCityScapeImpostors();
    void BeginCityScape();
    void RenderCityScapeImpostors();
    void RenderCityScapeModels();
    void EndCityScape();
    void RenderCityScapeShadowZPass(uint32_t split);
    // The scene shadows' split views (null: that split casts nothing). While any is set, the
    // city's cull queues the splits' caster cull after the view's, into the same batch.
    void SetCityScapeShadowSplits(pmViewport* const splits[4]);
    pmViewport* GetCityScapeShadowSplit(uint32_t split) const
    {
        return split < 4 ? m_cityScapeShadowSplits[split] : nullptr;
    }
    const slCityScapeCullView& GetCityScapeCullView() const { return m_cityScapeCullView; }

    const gfxLevelEnvironmentSettings* GetSettings() const { return m_settings; }
    const gfxLevelEnvironmentSettings* GetDefaultSettings() const { return m_defaultSettings; }
    gfxStageSettings* GetStage() const { return m_stage; }
    const char* GetTexturePackBase() const { return m_texturePackBase.c_str(); }
    gfxLevelTerrain* GetLevelTerrain() const { return m_terrain; }
    gfxCityScape* GetCityScape() const { return m_cityScape; }
    gfxSunOcclusionQuery* GetSunOcclusionQuery() const { return m_sunOcclusion; }
    bool IsInitialised() const { return m_initialised; }
    bool IsPlaneScreenMode() const { return m_planeScreenMode; }
    float GetTerrainWidth() const { return m_terrainWidth; }
    float GetTerrainDepth() const { return m_terrainDepth; }
    const slLightDescription& GetSunLight() const { return m_sunLight; }
    const slFogVolume& GetFogVolume() const { return m_fogVolume; }
    // "g_bloomSize" and "g_bloomThreshold" as the last frame set them.
    maVector2D GetBloomSize() const { return m_bloomSize; }
    maVector2D GetBloomThreshold() const { return m_bloomThreshold; }
    // The reflection texture the water and the frame constants bind (the sky dome's).
    pmTexture* GetReflectionTexture() const { return m_reflectionTexture; }

    // Textures of the environment pack that the deletion releases (none from a plane screen).
    uint32_t GetOwnedTextureCount() const;
    const pmTexturePackChunk& GetEnvironmentTexturePack() const { return m_environmentPack; }
    const pmTexturePackChunk& GetWaterTexturePack() const { return m_waterPack; }
    pmTexture* GetNamedTexture(gfxEnvironmentTexture which) const { return m_namedTextures[which]; }
    bool AreWaterBodiesStarted() const { return m_waterBodiesStarted; }
    // The level's sea, lakes and rivers (empty until the water-bodies start).
    const gfxLevelWater& GetLevelWater() const { return m_levelWater; }
    // The water started (an ocean or a water file).
    bool IsWaterStarted() const { return m_waterStarted; }
    void SetWaterBodiesStarted(bool started) { m_waterBodiesStarted = started; }

private:
    // The sun's query, the sky and the level's pack with its named textures, whatever was made.
    void ReleaseSkyAndTextures();
    slCityScapeCullRequest CityScapeCullRequest(JobBatch* jobBatch);
    void SelectStage();
    void PublishHandOver();
    void PlaneLighting(const gfxCommonLightingSettings& record, float ambient, float diffuse, float specular,
                       const float* falloff, const float* fill, const maVector4D* shadowColor);
    void ApplyLightingSet(const gfxCommonLightingSettings& record);
    void ApplyStageLighting(const gfxCommonLightingSettings& record);
    void WriteLightingSymbols() const;

    const gfxLevelEnvironmentSettings* m_settings = nullptr;
    const gfxLevelEnvironmentSettings* m_defaultSettings = nullptr;
    gfxStageSettings* m_stage = nullptr;
    gfxSunOcclusionQuery* m_sunOcclusion = nullptr;
    gfxCityScape* m_cityScape = nullptr;
    pmViewport* m_cityScapeViewport = nullptr;
    slCityScapeCullView m_cityScapeCullView{};
    pmViewport* m_cityScapeShadowSplits[4] = {};
    gfxLevelTerrain* m_terrain = nullptr;
    pmTexture* m_skyTexture = nullptr;
    bool m_skyDome = false;
    pmTexture* m_reflectionTexture = nullptr;
    bool m_packSky = false;
    pmTexture* m_namedTextures[gfxEnvironmentTexture_Count] = {};
    pmTexturePackChunk m_environmentPack;
    pmTexturePackChunk m_waterPack;
    bool m_waterBodiesStarted = false;
    bool m_waterStarted = false;
    // This environment started the water renderer (stopped with it).
    bool m_ownsWater = false;
    gfxLevelWater m_levelWater;
    bool m_waterBodiesWadRequested = false;
    slLightDescription m_sunLight{};
    slFogVolume m_fogVolume{};
    float m_terrainHalfWidth = 7500.0f;
    float m_terrainHalfDepth = 7500.0f;
    float m_terrainWidth = 15000.0f;
    float m_terrainDepth = 15000.0f;
    bool m_initialised = false;
    bool m_prestreamViewportReady = false;
    bool m_planeScreenMode = false;
    bool m_heldForMission = false;
    bool m_prestreamCamera = false;
    crString m_texturePackBase;
    maVector3D m_prestreamPosition;
    maVector3D m_prestreamTarget;
    // The sun direction and the angles it came from; invalid until the first call.
    float m_sunTheta = 0.0f;
    float m_sunAlpha = 0.0f;
    bool m_sunCacheValid = false;
    maVector4D m_sunDirection;
    uint32_t m_tileFromCamCenter = 1;
    float m_focusTileDistance = 700.0f;
    uint32_t m_tileFromFocusTile = 1;
    gfxAppliedLighting m_applied;
    maVector2D m_bloomSize;
    maVector2D m_bloomThreshold;
};

// Creates the singleton; a second creation is fatal.
gfxPlanetEnvironment* gfxPlanetEnvironment_Create();
// The current stage's clip planes (the script functions "SetNearClip" and "SetFarClip").
void gfxPlanetEnvironment_SetNearClip(float distance);
void gfxPlanetEnvironment_SetFarClip(float distance);
