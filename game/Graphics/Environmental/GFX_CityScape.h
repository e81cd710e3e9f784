#pragma once
// The level's city: reads the city WAD "cityscape/cities/<name>.wad.w32", makes the cityscape
// manager, loads the model library "<name>.cml.w32", the structure library "<name>.mcsl" and the
// placements "placements.csp" from it, then waits for the model chunks, binds the structures to
// their render bins and sorts the bins. The mission loader polls both steps.

#include <cstdint>
#include <map>
#include <utility>

#include "Cityscape/SL_CityScape.h"
#include "Cityscape/Renderer/SL_CityScapeRenderBin.h"
#include "Graphics/Environmental/GFX_CityScapeSettings.h"
#include "String/CR_String.h"
#include "Utility/CR_Singleton.h"

struct evEvent_DamageEffect;
class memPool;
struct pmTexture;
struct pmTexturePackChunk;
struct pmVertexBufferPool;
struct pmViewport;
struct slCityScapeCullRequest;
class slEffectPrototype;
class utlSerializer;
class utlXmlElement;
class slCityScapeModelEntry;
struct slCityScapeStructure;

class gfxCityScape : public crSingleton<gfxCityScape>
{
public:
    enum State : int32_t
    {
        State_Created = 0,
        State_WadRequested = 1,
        State_ModelsLoading = 2,
        State_Ready = 3,
        State_Failed = 4, // the WAD or a model library failed: the level has no city
    };
    // The render settings every bin of the city holds: the impostors' damage darkening, and the
    // environment's lighting set of the bin's kind.
    class CityScapeBaseRenderSettings : public slCityScapeRenderBin_RenderSettings
    {
    public:
        // "g_impostorColorFactor": 1 undamaged or without the flag, else darker by the stage's
        // DamageTextureBias (minor damage, level 1; major damage and dead, 2 and up).
        void SetDamageState(uint8_t impostorDamage, uint8_t level) override;
        static float ImpostorColorFactor(bool impostorDamage, uint8_t level, float damageTextureBias);
    };
    class CityScapeRenderSettings : public CityScapeBaseRenderSettings
    {
    public:
        void Apply() override;
    };
    class CityScapeTreeRenderSettings : public CityScapeBaseRenderSettings
    {
    public:
        void Apply() override;
    };

    // Render-bin memory defaults and the instances of a buffer (overridable by attributes).
    static constexpr uint32_t MaxCollisionResults = 512;
    static constexpr uint32_t VertexBufferPoolInstanceCount = 2048;

    // Takes "StructureHealth" of "global/cityscape" and sets the LOD distance scale from the
    // graphics option (SetGraphicsOptions).
    gfxCityScape();
    ~gfxCityScape() override;

    // Requests the city WAD as a cached file under the given memory-pool kind.
    void StartLoad(const char* cityName, int32_t poolType);
    // True while the WAD is still being read; then the libraries and placements load from it.
    bool ProcessCityWad();
    // True while the model libraries still stream their chunks.
    bool UpdateLoading();

    // A segment and the best hit fraction so far, which a nearer hit lowers.
    struct Segment
    {
        maVector3D start;
        maVector3D end;
        float bestFraction = 1.0f;
    };
    // Segment test against the placements (flags bit 0: exact, against the structures' collision
    // models); true when a hit nearer than the best fraction was found, whose placement goes to
    // placementId when given.
    bool TestSegment(Segment& segment, uint32_t flags, slCityScapePlacementId* placementId = nullptr);
    // One cityscape damage event per placement in the sphere that is not dead: the record's amount
    // falling off linearly to 0 at the rim (truncated). A sphere without radius damages nothing.
    void ApplySphereDamage(const maVector3D& centre, float radius, const evEvent_DamageEffect& record);
    static int32_t AreaDamageAt(float amount, float distance, float radius);
    // Each structure's damage (0) and death (1) effect prototypes by their names.
    void LoadStructureEffects();
    // Null for an index other than 0 and 1, a structure without effects or an unnamed effect.
    const slEffectPrototype* GetStructureEffect(const slCityScapeStructure* structure, int32_t index) const;
    // Saves or restores every placement's damage (checkpoints); nothing before the placements load.
    void SerialiseDamage(utlSerializer& archive);
    // Every placement intact again (a mission restart that restores no checkpoint).
    void ResetDamage();

    // The frame's steps (main thread; nothing unless the city is ready). In a mission the planet
    // environment calls them: the pre-cull and the culls as the frame is set up, the shadow pass of
    // each split between BeginRender and EndRender, then PrepareFrame, and the view's draws between
    // BeginRender and EndRender.
    // The pre-cull jobs for the viewport.
    void StartPrecull(pmViewport* viewport);
    // The cull jobs of one view (the main view, or the shadow splits) into the request's batch.
    void QueueCull(const slCityScapeCullRequest& request);
    // Once the cull jobs have finished: the sun's light direction and the stage's shadow
    // distances into the engine and the shaders, then the main view's placements into the bins
    // and the impostors prepared.
    void PrepareFrame();
    // The damage texture bound ("m_damageDiffuseTexture"); the bins draw until EndRender.
    void BeginRender();
    void RenderImpostors();
    void RenderModels();
    // The shadow casters of one split (0..3) gathered into the shadow bins and drawn.
    void RenderShadowZPass(uint32_t split);
    // The bins emptied for the next pass.
    void EndRender();
    bool IsRendering() const { return m_rendering; }
    // The asset viewer's LOD bias: the engine takes none.
    void SetViewerLODBias(float bias);

    // The city's memory record of "global/cityscape" ("france (france)" takes "france"), else
    // "default", else null.
    static const gfxCityscapeMemSettings* FindMemSettings(const char* cityName);

    // Health of a structure of that category ("StructureHealth"; fatal without it).
    uint32_t GetCategoryHealth(int32_t category) const;
    // The LOD distances of "default_<city>" (else "default") of "global/cityscape/lods", then
    // each structure's health from its record; the engine's structure data again.
    void ApplyLODSettings();
    void ApplyLODDistances(const gfxCityscapeLODSettings& settings);
    // The impostors' damage-texture flag of every structure with a record.
    void ApplyStructureFlags();

    // The graphics option the metagame hands down before the city is made: "CityscapeLODDistance"
    // (off: LOD distances x 0.7).
    static void SetGraphicsOptions(bool lodDistance);

    int32_t GetState() const { return m_state; }
    // "CityScapeScratchPad", a sub-pool of the cityscape's pool; null when that kind has no pool.
    const memPool* GetScratchPad() const { return m_scratchPad; }
    const gfxCityscapeStructureCategories* GetStructureHealth() const { return m_structureHealth; }
    const CityScapeRenderSettings* GetRenderSettings() const { return &m_renderSettings; }
    const CityScapeTreeRenderSettings* GetTreeRenderSettings() const { return &m_treeRenderSettings; }
    uint32_t GetVertexStride() const { return m_vertexStride; }
    uint32_t GetInstancesPerBuffer() const { return m_instancesPerBuffer; }
    const char* GetCityName() const { return m_cityName.c_str(); }
    slCityScape* GetEngineCityScape() const { return m_engineCityScape; }

    // The memory record's scratch pad and vertex buffers, the render bins' memory and the
    // cityscape manager; attributes (none from the loader) override the render-bin memory
    // ("AllocationSize", "MinEntriesPerBuffer", "MaxEntriesPerBuffer", "EntriesCountScalar",
    // "ReservedBinCount"), "VertexBufferPoolInstanceCount" and "MaxCollisionResults".
    void SetupMemory(const utlXmlElement* attributes = nullptr);
    pmTexture* GetDamageTexture() const { return m_damageTexture; }

private:
    void LoadDamageResources();
    bool IsDrawable() const;

    int32_t m_state = State_Created;
    slCityScape* m_engineCityScape;
    pmVertexBufferPool* m_instanceVertexBuffers = nullptr;
    memPool* m_scratchPad = nullptr;
    memPool* m_scratchPadParent = nullptr;
    bool m_binsStarted = false;
    bool m_fireLit = false;
    bool m_rendering = false;
    // "GenericDamage_D" of the generic damage pack; null without the pack.
    pmTexture* m_damageTexture = nullptr;
    pmTexturePackChunk* m_damageTexturePack = nullptr;
    // "m_damageDiffuseTexture", "m_pmShininess", "g_lightDirection", "g_shadowLength",
    // "g_shadowAmount", "g_shadowMaxDistance", "g_shadowFadingDistance" (-1 until the models are in).
    int32_t m_symbolIds[7] = {-1, -1, -1, -1, -1, -1, -1};
    crString m_cityName;
    char m_wadPath[260] = {};
    const gfxCityscapeStructureCategories* m_structureHealth = nullptr;
    CityScapeTreeRenderSettings m_treeRenderSettings;
    CityScapeRenderSettings m_renderSettings;
    std::map<const slCityScapeStructure*, std::pair<const slEffectPrototype*, const slEffectPrototype*>>
        m_structureEffects;
    uint32_t m_vertexStride = 20;
    uint32_t m_instancesPerBuffer = VertexBufferPoolInstanceCount;
};

// The impostor fade bands of an entry's impostor bins from the four LOD distances: near band
// centred half-way from d2 to d3 (fading in up to d3), far band the second half up to d4.
void gfxCityScape_SetImpostorFadeBands(slCityScapeModelEntry* entry, const float distances[4]);

// The order of the render bins: shadow, model, damaged-model, then impostor bins; models by
// shader, material size and textures, impostors by shader. Equal keys keep their order.
bool gfxCityScape_CompareRenderBins(const slCityScapeRenderBin* a, const slCityScapeRenderBin* b);

// The player's "CityscapeTexturesDroppedMipMaps" (0 at start): the top mip levels left out of the
// textures the city's model libraries make while they load.
void gfxCityScape_SetDroppedMipMaps(uint32_t levels);
uint32_t gfxCityScape_GetDroppedMipMaps();
