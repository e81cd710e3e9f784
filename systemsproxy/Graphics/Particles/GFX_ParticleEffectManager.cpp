/*
 * Runs the particle effects of a level, from loading effect files and creating placed world
 * effects to the per-frame simulation and drawing. Level info has to be set before the manager is
 * constructed, because renderer start-up and file loading both read it. After construction the
 * order is LoadEffects, which fills the prototype library, and then CreateEffectSystem, which
 * sizes the system from the prototypes loaded so far. Each frame UpdateFrame runs the simulation
 * steps, and drawing submits entries to scenes, renders their sorted phases and closes the pass.
 * The library, level info and settings are globals of this file, while world effects belong to the
 * manager.
 */
#include "Particles/GFX_ParticleEffectManager.h"

#include <algorithm>
#include <cmath>
#include <strings.h>

#include "Database/DB_ObjectManager.h"
#include "GFX_RenderDevice.h"
#include "Maths/MA_VectorValue.h"
#include "PM_Viewport.h"
#include "Particles/GFX_WorldEffect.h"
#include "Particles/System/SL_ParticleBuffer.h"
#include "Profiling/CR_Profiler.h"
#include "SL_Scene.h"
#include "Tracing/CR_Log.h"
#include "UTL_XmlElement.h"
#include "Utility/CR_Singleton.h"
#include "systemsproxy/Utilities/UTL_AttributeReaders.h"

// Shared by successive managers: StartRenderer writes heapSize, and CreateEffectSystem raises
// maxEmittersPerEffect but does not lower it. A later level thus starts from the largest value
// found before.
slEffectSystemSettings gfxParticleEffectManager_Settings = {0, 0, 1024, 1024};

namespace
{
// Null until the first LoadEffects and again after
// gfxParticleEffectManager_DestroyPrototypeLibrary, so users of it test for null.
slPrototypeLibrary* s_library = nullptr;
gfxParticleLevelInfo s_level;

constexpr const char* kShaderFolder = "shaders\\effects\\";
// The sorted render phases of a view that effects are drawn in.

gfxPoolHook s_pushPool = nullptr;
gfxPoolHook s_popPool = nullptr;

// Pushes the kind for the scope's life when the game has installed its pools.
class PoolScope
{
public:
    explicit PoolScope(int32_t kind) : m_kind(kind)
    {
        // Both hooks have to be present, so that a push is not left without its pop when just one
        // was installed.
        if (s_pushPool != nullptr && s_popPool != nullptr)
            s_pushPool(kind);
    }
    ~PoolScope()
    {
        if (s_pushPool != nullptr && s_popPool != nullptr)
            s_popPool(m_kind);
    }
    // A copy would pop the same kind a second time when it is destroyed.
    PoolScope(const PoolScope&) = delete;
    PoolScope& operator=(const PoolScope&) = delete;

private:
    int32_t m_kind;
};

// The object at the path when it is of type T (a leading "/" or none: both from the root).
template <class T>
T* FindRecord(const char* path)
{
    dbObjectManager* objects = dbObjectManager::GetInstance();
    if (objects == nullptr)
        return nullptr;
    // Every leading slash is dropped, so "/global/effects/ShipEffects" and
    // "global/effects/ShipEffects" find the same object.
    while (*path == '/')
        ++path;
    dbNamedObject* object = objects->FindObjectByPath(path);
    dbObjectType* type = T::GetStaticObjectType();
    if (object == nullptr || type == nullptr || object->GetObjectType() == nullptr ||
        !object->GetObjectType()->IsA(type))
        return nullptr;
    return static_cast<T*>(object);
}

void LoadEffectFile(const char* entry, bool build)
{
    // A file that fails is dropped by the library; the lists go on.
    s_library->LoadFile(crString::Printf("effects\\%s", entry).c_str(), build);
}

void LoadEffectFileList(const char* path, bool build)
{
    // A list that does not exist is skipped without a message, so a level needs no list of its
    // own.
    if (const gfxListParticleEffectsFiles* list = FindRecord<gfxListParticleEffectsFiles>(path))
        for (const crString& file : list->Files)
            LoadEffectFile(file.c_str(), build);
}

void LoadEffectFileLists()
{
    if (s_library == nullptr)
        return;
    // The level's own list is read first, then the two common lists, then one of the two terrain
    // lists, and last the lists that depend on the level's flags.
    LoadEffectFileList(crString::Printf("/global/missions/%s/ParticleEffectFilesToLoadAndCreate",
                                        s_level.levelName.c_str())
                           .c_str(),
                       true);
    LoadEffectFileList("global/effects/ParticleEffectFilesToLoadAndCreate", true);
    LoadEffectFileList("global/effects/ParticleEffectFilesToLoad", false);
    LoadEffectFileList(s_level.snowTerrain ? "global/effects/TerrainParticleEffectSnow"
                                           : "global/effects/TerrainParticleEffectDefault",
                       true);
    if (s_level.torpedoEffects)
        LoadEffectFileList("global/effects/TorpedoShipEffects", true);
    if (s_level.hasShips)
        LoadEffectFileList("global/effects/ShipEffects", true);
    if (s_level.hasLargeBombers)
        LoadEffectFileList("global/effects/LargeBomberEffects", true);
}

// A stable order that repeats between runs: by prototype name, then placement id; effects
// of one prototype lie together. (Ordering by address differed between runs, so restored
// checkpoints did not match.)
bool WorldEffectBefore(const gfxWorldEffect* a, const gfxWorldEffect* b)
{
    // Has to be a strict ordering for std::stable_sort. When exactly one prototype is null, that
    // effect goes first, and the answer is the opposite with the arguments exchanged.
    const slEffectID pa = a->GetPrototype();
    const slEffectID pb = b->GetPrototype();
    if (pa != pb)
    {
        if (pa == nullptr || pb == nullptr)
            return pa == nullptr;
        // Case is ignored, and equal names fall through to the placement id. Two "flak" effects
        // with ids 5 and 2 end up as 2, 5.
        const int order = strcasecmp(pa->GetName(), pb->GetName());
        if (order != 0)
            return order < 0;
    }
    return a->GetPlacementID() < b->GetPlacementID();
}
}  // namespace

void gfxParticleEffectManager_SetPoolHooks(gfxPoolHook push, gfxPoolHook pop)
{
    s_pushPool = push;
    s_popPool = pop;
}

void gfxParticleEffectManager_SetLevelInfo(const gfxParticleLevelInfo& info)
{
    s_level = info;
}

const gfxParticleLevelInfo& gfxParticleEffectManager_GetLevelInfo()
{
    return s_level;
}

gfxParticleEffectManager::gfxParticleEffectManager(uint32_t heapSize) : m_heapSize(heapSize)
{
    if (s_instance != nullptr)
        crSingleton_ReportCreatedTwice();
    // Set before the renderer starts, so the manager can already be found through GetInstance
    // during start-up.
    s_instance = this;
    PoolScope effects(gfxParticlePool_Effects);
    StartRenderer();
}

// Starts the particle renderer with values chosen for the level and leaves the effect system null.
// CreateEffectSystem makes the system later, once the prototypes are known.
void gfxParticleEffectManager::StartRenderer()
{
    m_effectSystem = nullptr;
    gfxRenderDevice* device = gfxRenderDevice_Get();
    void* viewport = device != nullptr ? device->GetViewport() : nullptr;
    const char* level = s_level.levelName.c_str();

    // The first entry whose level name matches, ignoring case, wins. Without a list or a match the
    // renderer starts with its own defaults.
    const gfxParticleVertexDataSizeOverride* match = nullptr;
    if (const auto* list =
            FindRecord<gfxParticleVertexDataSizeOverrideList>("/global/effects/gfxParticleVertexDataSizeOverrideList"))
        for (const gfxParticleVertexDataSizeOverride& entry : list->OverrideList)
            if (strcasecmp(entry.LevelName.c_str(), level) == 0)
            {
                match = &entry;
                break;
            }
    if (match != nullptr)
        slParticleRender::Startup(kShaderFolder, viewport, match->VertexDataSize, match->DisableStallProtection);
    else
        slParticleRender::StartupWithDefaults(kShaderFolder, viewport);

    const gfxParticleEffectsPixelCoverage* coverage = FindRecord<gfxParticleEffectsPixelCoverage>(
        crString::Printf("/global/effects/PixelCoverage/%s", level).c_str());
    // The fallback runs from the level's record to the "default" record and then to the constants
    // 0.02 and 0.04. Both limits come from the same source, so a level record replaces the pair as
    // a whole.
    if (coverage == nullptr)
        coverage = FindRecord<gfxParticleEffectsPixelCoverage>("/global/effects/PixelCoverage/default");
    slParticleRender::SetPixelCoverageCull(coverage != nullptr ? coverage->MinPixelCoverage : 0.02f);
    slParticleRender::SetPixelCoverageFade(coverage != nullptr ? coverage->FullPixelCoverage : 0.04f);

    // Kept in the settings for CreateEffectSystem, which passes them to the new effect system.
    gfxParticleEffectManager_Settings.heapSize = m_heapSize;
}

gfxParticleEffectManager::~gfxParticleEffectManager()
{
    // A frame's pass left open ends before its effects go.
    EndMainView();
    // The order follows who points at whom: world effects hold instances and prototypes, and the
    // effect system runs instances of prototypes, so the library is destroyed after both. The
    // active list merely borrows pointers from m_worldEffects and is cleared without deleting
    // anything.
    for (gfxWorldEffect* effect : m_worldEffects)
        delete effect;
    m_worldEffects.clear();
    m_activeWorldEffects.clear();
    delete m_effectSystem;
    m_effectSystem = nullptr;
    slParticleRender::Shutdown();
    gfxParticleEffectManager_DestroyPrototypeLibrary();
    s_instance = nullptr;
}

void gfxParticleEffectManager::LoadEffects()
{
    // The two scopes nest: effects is pushed last and popped first when the function ends.
    PoolScope files(gfxParticlePool_EffectFiles);
    PoolScope effects(gfxParticlePool_Effects);
    // The library and its directories are set up once. A later call keeps them and runs through
    // the file lists again.
    if (s_library == nullptr)
    {
        s_library = new slPrototypeLibrary();
        s_library->SetTextureDirectory("pd:effects\\textures\\");
        s_library->SetShaderDirectory(kShaderFolder);
        s_library->SetModelDirectory("effects\\models\\");
    }
    LoadEffectFileLists();
}

// Adds one world effect for each "Effect" or "EffectRandom" child and ignores other tags.
// LoadEffects should have run before, because without a library the effects are created with no
// prototype.
void gfxParticleEffectManager::CreateWorldEffects(const utlXmlElement* placements)
{
    if (placements == nullptr)
        return;
    for (uint32_t i = 0; i < placements->GetChildCount(); ++i)
    {
        const utlXmlElement* child = placements->GetChild(i);
        const bool random = child->GetTag() == "EffectRandom";
        if (!random && child->GetTag() != "Effect")
            continue;
        const char* name = utlReadAttributeText(child, crString("EffectName"), "flak");
        slEffectID prototype = nullptr;
        // A plain effect with an empty name is not looked up at all, while a random one is looked
        // up even then.
        if (s_library != nullptr && (random || name[0] != '\0'))
        {
            prototype = s_library->GetEffect(name, random);
            if (prototype == nullptr)
            {
                // A prototype not in the library yet is tried from a file of its own name: "flak"
                // leads to "effects\flak.sla". The second lookup does not ask for logging, because
                // the warning below reports a failure together with the placement id.
                LoadEffectFile(crString::Printf("%s.sla", name).c_str(), !random);
                prototype = s_library->GetEffect(name, false);
            }
        }
        // Created even when the prototype is null, so the placement id can still be found and the
        // effect still takes its turn in SerialiseWorldEffects.
        gfxWorldEffect* effect =
            random ? new gfxWorldRandomBoxEffect(child, prototype) : new gfxWorldEffect(child, prototype);
        if (prototype == nullptr)
            crLog_Warning("Failed to load effect %s for gfxWorldEffect placementID=%d\n", name, int(effect->GetPlacementID()));
        // This list owns the effect, and the destructor deletes it from here. The active list
        // below holds a second, borrowed pointer.
        m_worldEffects.push_back(effect);
        if (effect->IsActive())
            m_activeWorldEffects.push_back(effect);
    }
    // SerialiseWorldEffects and FindWorldEffect walk this order. The stable sort keeps placements
    // that compare equal in the order of the XML.
    std::stable_sort(m_worldEffects.begin(), m_worldEffects.end(), WorldEffectBefore);
}

// Call after the effect files are loaded. The emitter limit is taken from the prototypes present
// now and goes into the system's constructor.
void gfxParticleEffectManager::CreateEffectSystem()
{
    PoolScope mission(gfxParticlePool_Mission);
    if (s_library != nullptr)
    {
        // Only prototypes loaded so far count.
        for (int32_t f = 0; f < s_library->GetFileCount(); ++f)
        {
            const slPrototypeFile* file = s_library->GetFile(f);
            for (int32_t e = 0; e < file->GetEffectCount(); ++e)
            {
                const slEffectPrototype* prototype = file->GetEntry(e).prototype;
                const uint32_t items =
                    prototype != nullptr ? uint32_t(prototype->GetSchedule().GetItemCount()) : 0u;
                // Keeps the largest schedule: starting at 0, prototypes with 3, 7 and 5 items
                // leave the limit at 7.
                if (items > gfxParticleEffectManager_Settings.maxEmittersPerEffect)
                    gfxParticleEffectManager_Settings.maxEmittersPerEffect = items;
            }
        }
        if (gfxParticleEffectManager_Settings.maxEmittersPerEffect == 0 && s_library->GetEffectCount() > 0)
            crLog_Error("gfxPrototypeLibrary contains %d effects but failed to find any with emitters/components\n",
                        int(s_library->GetEffectCount()));
    }
    // An earlier system is deleted first, so calling this again replaces the system instead of
    // adding one.
    delete m_effectSystem;
    m_effectSystem = new slEffectSystem(gfxParticleEffectManager_Settings);
    // The main view's sort phases come with the system, in the pool of the mission's load: made
    // at the first drawn frame, their 9 MB fell into whatever pool that frame had pushed.
    MakeMainScene();
}

void gfxParticleEffectManager::MakeMainScene()
{
    // Assigning to the unique_ptr frees the previous scene, if there is one.
    m_mainScene = std::make_unique<slScene>(0u, kSortedPhases);
    // Every phase gets 1024 entries beyond the instance capacity, so an instanceCapacity of 1024
    // gives room for 2048. Sorting far to near lets nearer blended particles draw over those
    // behind them.
    for (int32_t p = 0; p < kSortedPhases; ++p)
        m_mainScene->InitPhase(p, gfxParticleEffectManager_Settings.instanceCapacity + 1024u, slSortMode_FarToNear);
}

slEffectInstance* gfxParticleEffectManager::CreateEffect(slEffectInstance** out, slEffectID prototype,
                                                         slEffectEventHandler* handler)
{
    // The caller holds one use of the instance and gives it back through ReleaseEffect. *out is
    // written in every case, so it becomes null when there is no system or no instance could be
    // made.
    slEffectInstance* instance = m_effectSystem != nullptr ? m_effectSystem->CreateInstance(prototype, handler) : nullptr;
    if (instance != nullptr)
        ++instance->useCount;
    *out = instance;
    return instance;
}

void gfxParticleEffectManager::ReleaseEffect(slEffectInstance** instance)
{
    // The pointer is kept in a local because the caller's copy is cleared before the system is
    // told. Clearing it stops a second call from lowering the count again, and the count drops
    // first so that ReleaseInstance sees the hold already gone.
    slEffectInstance* held = *instance;
    if (held != nullptr)
        --held->useCount;
    *instance = nullptr;
    if (m_effectSystem != nullptr)
        m_effectSystem->ReleaseInstance(held);
}

slEffectReference* gfxParticleEffectManager::CreateEffectReference(slEffectInstance* instance)
{
    return m_effectSystem != nullptr ? m_effectSystem->CreateReference(instance) : nullptr;
}

void gfxParticleEffectManager::DestroyEffectReference(slEffectReference* reference)
{
    if (m_effectSystem != nullptr)
        m_effectSystem->DestroyReference(reference);
}

bool gfxParticleEffectManager::DestroyAllEffects()
{
    // The result tells whether an effect system exists, not whether any effect was running.
    if (m_effectSystem == nullptr)
        return false;
    m_effectSystem->DestroyAll();
    return true;
}

void gfxParticleEffectManager::ShutdownEffectSystem()
{
    // With no system the renderer is left alone as well, so a second call does nothing.
    if (m_effectSystem == nullptr)
        return;
    delete m_effectSystem;
    m_effectSystem = nullptr;
    slParticleRender::Shutdown();
}

void gfxParticleEffectManager::UpdateRenderList(float dt, const slScene* const* scenes, int32_t count,
                                                const slCamera* camera)
{
    if (m_effectSystem != nullptr)
        m_effectSystem->UpdateVisibility(dt, scenes, count, camera);
}

void gfxParticleEffectManager::UpdateSchedules(float dt)
{
    if (m_effectSystem != nullptr)
        m_effectSystem->UpdateSchedules(dt);
}

void gfxParticleEffectManager::KickEmitters(float dt)
{
    if (m_effectSystem != nullptr)
        m_effectSystem->KickEmitters(dt);
}

void gfxParticleEffectManager::KickParticles(float dt)
{
    // This step waits for the emitter work, so it belongs after KickEmitters in the same frame.
    if (m_effectSystem != nullptr)
        m_effectSystem->WaitForEmitters(dt);
}

void gfxParticleEffectManager::UpdateBoundingBoxes(float dt)
{
    if (m_effectSystem != nullptr)
        m_effectSystem->UpdateBounds(dt);
}

void gfxParticleEffectManager::UpdateFrame(float dt, const slScene* const* scenes, int32_t count,
                                           const slCamera* camera)
{
    // The order matters: schedules advance before the emitters are kicked, and the bounds are
    // updated after the wait for the emitters.
    UpdateRenderList(dt, scenes, count, camera);
    UpdateSchedules(dt);
    KickEmitters(dt);
    KickParticles(dt);
    UpdateBoundingBoxes(dt);
}

namespace
{
// The lit emitters nearest the view render into the particle buffers (their entries are queued by
// now); the phases then draw the buffers back. The buffer manager in use, null without a scheme.
slParticleBufferManager* BeginParticleBuffers()
{
    slParticleBufferManager* buffers = slParticleBufferManager::GetInstance();
    if (buffers != nullptr && buffers->GetScheme() == nullptr)
        buffers = nullptr;
    // Uses the viewport on top of the stack, so the view's own viewport has to be pushed before
    // the pass begins.
    if (buffers != nullptr)
        buffers->Update(pmViewportStack_GetTop());
    return buffers;
}

// The buffers' targets back to the pool; entries no phase drew end their jobs before the
// simulation moves the particles again.
void EndParticlePass(slParticleBufferManager* buffers)
{
    if (buffers != nullptr)
        buffers->ReleaseRenderTargets();
    slParticleRender::WaitForRenderJobs();
    // Puts the fade back to full, so a value set during this pass does not carry over into the
    // next one.
    slParticleRender::SetAlphaFade(1.0f);
}
} // namespace

// Submits, draws and closes a whole pass for several scenes in one call. The main view has its own
// scene and can spread the same steps over a frame.
void gfxParticleEffectManager::RenderParticles(slScene* const* scenes, int32_t count, const slCamera* camera)
{
    if (m_effectSystem == nullptr)
        return;
    if (count > slEffectSystem::kMaxCompositors)
    {
        crLog_Fatal("Tried to use more compositors than the system can cope with");
        // If the fatal log returns, the pass goes on with the first kMaxCompositors scenes and the
        // others are not drawn.
        count = slEffectSystem::kMaxCompositors;
    }
    if (scenes == nullptr || count <= 0)
        return;
    crExecutionProfiling_Begin("Particles render compositor");
    m_effectSystem->SubmitForRender(scenes, count, camera);
    slParticleBufferManager* buffers = BeginParticleBuffers();
    for (int32_t s = 0; s < count; ++s)
    {
        if (scenes[s] == nullptr)
            continue;
        // Stops at the smaller of the scene's phase count and kSortedPhases, so phases beyond the
        // sorted ones are not drawn here.
        for (int32_t p = 0; p < scenes[s]->GetPhaseCount() && p < kSortedPhases; ++p)
            scenes[s]->RenderPhase(p);
        // The entries belong to this frame. Left in place, they would be drawn again together with
        // the next submission.
        scenes[s]->ClearPhases();
    }
    EndParticlePass(buffers);
    crExecutionProfiling_End();
}

void gfxParticleEffectManager::RenderMainView(const maMatrix4x4& cameraMatrix, const maProjection& projection,
                                              const slCamera* camera)
{
    // The whole pass in one go. A caller that has to draw something else between particle phases
    // calls the three steps itself.
    PreDrawMainView(cameraMatrix, projection, camera);
    DrawMainViewPhases(0, kSortedPhases - 1);
    EndMainView();
}

void gfxParticleEffectManager::PreDrawMainView(const maMatrix4x4& cameraMatrix, const maProjection& projection,
                                               const slCamera* camera)
{
    if (m_effectSystem == nullptr)
        return;
    // A pass left open by the last frame is closed first.
    EndMainView();
    if (!m_mainScene)
        MakeMainScene();
    // The view has to be set before the submission, so that entries are queued and sorted for this
    // frame's camera.
    m_mainScene->SetView(cameraMatrix, projection, 0.0f);
    slScene* scenes[1] = {m_mainScene.get()};
    crExecutionProfiling_Begin("Particles render compositor");
    m_effectSystem->SubmitForRender(scenes, 1, camera);
    // Remembered until EndMainView, which has to release the render targets of the same buffer
    // manager.
    m_mainViewBuffers = BeginParticleBuffers();
    crExecutionProfiling_End();
    // Opens the pass: DrawMainViewPhases and EndMainView do nothing while this is false.
    m_mainViewPending = true;
}

void gfxParticleEffectManager::DrawMainViewPhases(int32_t first, int32_t last)
{
    if (!m_mainViewPending || !m_mainScene)
        return;
    // Both ends are inclusive for the caller and are clamped to the phases that exist: first = -1
    // and last = 2 draws phases 0, 1 and 2. A range that lies wholly outside draws nothing.
    const int32_t end = std::min(last + 1, std::min(m_mainScene->GetPhaseCount(), kSortedPhases));
    for (int32_t p = std::max(first, 0); p < end; ++p)
        m_mainScene->RenderPhase(p);
}

void gfxParticleEffectManager::EndMainView()
{
    // Makes the call harmless when no pass is open, which PreDrawMainView and the destructor rely
    // on.
    if (!m_mainViewPending)
        return;
    m_mainViewPending = false;
    if (m_mainScene)
        m_mainScene->ClearPhases();
    // A buffer manager gone since the pre-draw has no targets to give back.
    EndParticlePass(m_mainViewBuffers == slParticleBufferManager::GetInstance() ? m_mainViewBuffers : nullptr);
    m_mainViewBuffers = nullptr;
}

void gfxParticleEffectManager::UpdateWorldEffects(float dt)
{
    for (size_t i = 0; i < m_activeWorldEffects.size();)
    {
        gfxWorldEffect* effect = m_activeWorldEffects[i];
        effect->Update(dt);
        // Erasing moves the next effect into slot i, so the index stays put: with A, B, C and B
        // done, C moves to slot 1 and is updated next. The effect leaves just this list and still
        // exists in m_worldEffects.
        if (effect->IsDone())
            m_activeWorldEffects.erase(m_activeWorldEffects.begin() + ptrdiff_t(i));
        else
            ++i;
    }
}

// The active list is rebuilt from the state each effect has after its Reset, so effects that had
// finished can be listed again.
void gfxParticleEffectManager::ResetWorldEffects()
{
    m_activeWorldEffects.clear();
    for (gfxWorldEffect* effect : m_worldEffects)
    {
        effect->Reset();
        if (effect->IsActive())
            m_activeWorldEffects.push_back(effect);
    }
    // Reaches beyond the world effects: instances started by name or through CreateEffect come
    // from the same system.
    DestroyAllEffects();
}

void gfxParticleEffectManager::SerialiseWorldEffects(utlSerializer& s)
{
    // No count or id is written here, so saving and restoring must meet the same effects in the
    // same order. The sort in CreateWorldEffects provides that order.
    for (gfxWorldEffect* effect : m_worldEffects)
        effect->Serialise(s);
}

void gfxParticleEffectManager::SetWorldEffectActive(gfxWorldEffect* effect, bool active)
{
    if (effect->IsActive() == active)
        return;
    // Turning an effect off does not take it out of the active list. UpdateWorldEffects goes on
    // updating it and drops it once IsDone is true.
    effect->SetActive(active);
    // Turned on again while its previous instance still runs, it is listed once only.
    if (active && std::find(m_activeWorldEffects.begin(), m_activeWorldEffects.end(), effect) ==
                      m_activeWorldEffects.end())
        m_activeWorldEffects.push_back(effect);
}

gfxWorldEffect* gfxParticleEffectManager::FindWorldEffect(int32_t placementId) const
{
    // Placement ids need not be unique. Among duplicates the first in sorted order is returned,
    // which is the one whose prototype name comes first.
    for (gfxWorldEffect* effect : m_worldEffects)
        if (effect->GetPlacementID() == placementId)
            return effect;
    return nullptr;
}

gfxWorldEffect* gfxParticleEffectManager::FindWorldEffectByInstance(const slEffectInstance* instance) const
{
    // A null instance matches the first effect that has no instance, so callers looking for a real
    // owner should not pass null.
    for (gfxWorldEffect* effect : m_worldEffects)
        if (effect->GetInstance() == instance)
            return effect;
    return nullptr;
}

void gfxParticleEffectManager::DrawWorldEffectsDebug()
{
    if (m_worldEffectDebug != 0)
        for (gfxWorldEffect* effect : m_worldEffects)
            effect->DebugDraw();
}

slEffectID gfxParticleEffectManager_GetEffect(const char* name, bool logMissing)
{
    // Gives null both for an unknown name and while no library exists.
    return s_library != nullptr ? s_library->GetEffect(name, logMissing) : nullptr;
}

slPrototypeLibrary* gfxParticleEffectManager_GetPrototypeLibrary()
{
    return s_library;
}

void gfxParticleEffectManager_PrintEffectFiles()
{
    if (s_library != nullptr)
        s_library->ListFiles();
}

void gfxParticleEffectManager_DestroyPrototypeLibrary()
{
    // Prototype ids handed out earlier point into the library and end with it, so world effects
    // and the effect system have to be gone first, as in the destructor. Setting the pointer to
    // null lets the next LoadEffects build a new library.
    delete s_library;
    s_library = nullptr;
}

void gfxMatrix_FromPositionAndDirection(maMatrix4x4* out, const maVector3D& position, const maVector3D& direction)
{
    *out = maMatrix4x4_Identity;
    // Writes three components and leaves the fourth column as the identity set it. Rows 0 to 2
    // hold the axes and row 3 the position.
    const auto row = [out](int r, const maVector3D& v) {
        out->m[r][0] = v.x;
        out->m[r][1] = v.y;
        out->m[r][2] = v.z;
    };
    // A direction with all three components within 0.001 of zero cannot be normalised sensibly, so
    // the identity axes stay and just the position is set.
    if (!(std::fabs(direction.x) <= 0.001f && std::fabs(direction.y) <= 0.001f && std::fabs(direction.z) <= 0.001f))
    {
        row(2, maVector3D_Unit(direction));
        maVector3D u = maVector3D_CrossOf(direction, maVector3D(0, 1, 0));
        // The squared length of u equals x² + z² of the direction, so this detects a nearly
        // vertical one. (0.1, 1, 0) gives 0.01 and uses the Y axis as reference, while (0.02, 1,
        // 0) gives 0.0004 and falls back to the X axis.
        if (maVector3D::LengthSquared(u) > 0.001f)
        {
            const maVector3D n = maVector3D_Unit(u);
            row(0, maVector3D_Scaled(n, -1.0f));
            row(1, maVector3D_Unit(maVector3D_CrossOf(direction, n)));
        }
        else
        {
            u = maVector3D_CrossOf(direction, maVector3D(1, 0, 0));
            row(0, maVector3D_Scaled(u, -1.0f));
            row(1, maVector3D_Unit(maVector3D_CrossOf(direction, u)));
        }
    }
    row(3, position);
}
