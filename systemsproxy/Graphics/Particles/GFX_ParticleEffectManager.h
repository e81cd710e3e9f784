#pragma once
// The game's gateway to the effect runtime while a mission (or the asset viewer) is loaded:
// the particle renderer's start-up from the level's records, the effect prototype library,
// the effect system and its frame stages, effect instances and references for the rest of
// the game, and the world effects placed in the mission data.

#include <cstdint>
#include <memory>
#include <vector>

#include "Database/DB_Registration.h"
#include "Database/DB_NamedObject.h"
#include "Database/DB_Vector.h"
#include "Maths/MA_Matrix.h"
#include "Particles/GFX_ParticleRecords.h"
#include "SL_Effects.h"
#include "String/CR_String.h"

class gfxWorldEffect;
class slCamera;
class slParticleBufferManager;
class slScene;
class utlSerializer;
class utlXmlElement;

// What the manager needs to know of the level being loaded (set by the mission loader).
struct gfxParticleLevelInfo
{
    crString levelName;             // the current mission's name
    bool snowTerrain = false;       // the environment's "IsSnowTerrainLevel"
    bool torpedoEffects = false;    // the environment's "LoadTorpedoEffects"
    bool hasShips = false;          // the mission has a ship actor
    bool hasLargeBombers = false;   // the mission's planes include a large bomber
};
void gfxParticleEffectManager_SetLevelInfo(const gfxParticleLevelInfo& info);
const gfxParticleLevelInfo& gfxParticleEffectManager_GetLevelInfo();

extern slEffectSystemSettings gfxParticleEffectManager_Settings;

// The game's memory pools, reached through hooks the game core installs (coMemoryPools::PushPool
// and PopPool); without them everything allocates from the current pool.
typedef void (*gfxPoolHook)(int32_t kind);
void gfxParticleEffectManager_SetPoolHooks(gfxPoolHook push, gfxPoolHook pop);
// Pool kinds the manager works in.
constexpr int32_t gfxParticlePool_Effects = 8;
constexpr int32_t gfxParticlePool_Mission = 16;
constexpr int32_t gfxParticlePool_EffectFiles = 18;

// ---------------------------------------------------------------------------
// The manager

class gfxParticleEffectManager : public slEffectEventHandler
{
public:
    static constexpr uint32_t kDefaultHeapSize = 6291456u;

    explicit gfxParticleEffectManager(uint32_t heapSize);
    ~gfxParticleEffectManager() override;

    static gfxParticleEffectManager* GetInstance() { return s_instance; }

    void LoadEffects();
    void CreateWorldEffects(const utlXmlElement* placements);
    void CreateEffectSystem();
    bool HasEffectSystem() const { return m_effectSystem != nullptr; }
    slEffectSystem* GetEffectSystem() const { return m_effectSystem; }

    slEffectInstance* CreateEffect(slEffectInstance** out, slEffectID prototype, slEffectEventHandler* handler);
    void ReleaseEffect(slEffectInstance** instance);
    slEffectReference* CreateEffectReference(slEffectInstance* instance);
    void DestroyEffectReference(slEffectReference* reference);
    bool DestroyAllEffects();
    void ShutdownEffectSystem();

    // The effect system's frame: visibility, schedules, the emitter jobs, their wait (and the
    // particle jobs' kick), bounds. UpdateFrame runs the five in order.
    void UpdateRenderList(float dt, const slScene* const* scenes, int32_t count, const slCamera* camera);
    void UpdateSchedules(float dt);
    void KickEmitters(float dt);
    void KickParticles(float dt);
    void UpdateBoundingBoxes(float dt);
    void UpdateFrame(float dt, const slScene* const* scenes, int32_t count, const slCamera* camera);
    // Submits the effects to the scenes (at most six) and draws their sorted particle phases 0-31
    // in order, then waits for every render job of the frame. The camera gives the field of
    // view (the first scene's projection without one).
    void RenderParticles(slScene* const* scenes, int32_t count, const slCamera* camera = nullptr);
    // The sorted particle phases of a scene.
    static constexpr int32_t kSortedPhases = 32;
    // The in-game frame: the manager's own scene of 32 phases set to the main view, then as
    // RenderParticles (the three parts below at once).
    void RenderMainView(const maMatrix4x4& cameraMatrix, const maProjection& projection, const slCamera* camera);
    // The same in the frame's places: the pre-draw sets the main scene to the view, submits the
    // effects into its phases and brings the lit emitters' buffers up to date; the phases first
    // to last are then drawn where the frame draws them (nothing before a pre-draw); the end
    // empties the phases, gives the buffers' targets back and waits for the frame's render jobs.
    void PreDrawMainView(const maMatrix4x4& cameraMatrix, const maProjection& projection, const slCamera* camera);
    void DrawMainViewPhases(int32_t first, int32_t last);
    void EndMainView();
    bool IsMainViewPending() const { return m_mainViewPending; }
    // The main scene (null before the first pre-draw).
    slScene* GetMainScene() const { return m_mainScene.get(); }

    void UpdateWorldEffects(float dt);
    void ResetWorldEffects();
    void SerialiseWorldEffects(utlSerializer& s);
    void SetWorldEffectActive(gfxWorldEffect* effect, bool active);
    gfxWorldEffect* FindWorldEffect(int32_t placementId) const;
    gfxWorldEffect* FindWorldEffectByInstance(const slEffectInstance* instance) const;
    void ToggleWorldEffectsDebug() { m_worldEffectDebug ^= 1u; }
    void DrawWorldEffectsDebug();

    const std::vector<gfxWorldEffect*>& GetWorldEffects() const { return m_worldEffects; }
    const std::vector<gfxWorldEffect*>& GetActiveWorldEffects() const { return m_activeWorldEffects; }
    uint32_t GetHeapSize() const { return m_heapSize; }

private:
    // The main view's scene: one sort phase of the effect system's instance capacity per sort index.
    void MakeMainScene();
    void StartRenderer();

    slEffectSystem* m_effectSystem = nullptr;
    std::unique_ptr<slScene> m_mainScene;
    bool m_mainViewPending = false;
    slParticleBufferManager* m_mainViewBuffers = nullptr;
    uint32_t m_heapSize;
    uint32_t m_worldEffectDebug = 0;
    std::vector<gfxWorldEffect*> m_worldEffects;
    std::vector<gfxWorldEffect*> m_activeWorldEffects;

    static inline gfxParticleEffectManager* s_instance = nullptr;
};

slEffectID gfxParticleEffectManager_GetEffect(const char* name, bool logMissing);
slPrototypeLibrary* gfxParticleEffectManager_GetPrototypeLibrary();
void gfxParticleEffectManager_PrintEffectFiles();
void gfxParticleEffectManager_DestroyPrototypeLibrary();

// A transform placing an effect at position facing direction (a unit vector, or zero for
// a pure translation).
void gfxMatrix_FromPositionAndDirection(maMatrix4x4* out, const maVector3D& position, const maVector3D& direction);
