#pragma once
// The effect runtime: effect prototypes loaded from effect files into a prototype library,
// running effect instances with a 16-bit reference count, extra drawings (references) of a
// running instance, and the particle renderer's settings.
//
// An effect file is XML: <EffectFile><Effect name="flak" components="3" duration="2"/>...
// (components: emitters of the prototype; duration: seconds one run takes).

#include <cstdint>
#include <functional>
#include <vector>

#include "Maths/MA_Matrix.h"
#include "String/CR_String.h"

struct slEffectPrototype
{
    crString name;
    int32_t componentCount;
    float duration;
};
typedef const slEffectPrototype* slEffectID;

class slEffectInstance;

class slEffectEventHandler
{
public:
    virtual ~slEffectEventHandler() {}
    virtual void OnEffectStarted(slEffectInstance*) {}
    virtual void OnEffectReserved() {}
    virtual void OnEffectFinished(slEffectInstance*) {}
    // A schedule event of the effect: its type and text (may be null).
    virtual void OnEffectEvent(slEffectInstance*, int32_t, const char*) {}
};

class slEffectInstance
{
public:
    uint16_t refCount = 0;

    void SetPosition(float x, float y, float z);
    void Restart();
    void SeekToTime(float seconds);
    // Emits no more; the instance finishes once its live particles are gone.
    void StopEmitting() { m_stopped = true; }
    // The world box of its particles: minimum x, y, z, maximum x, y, z (the position until the
    // particles are bounded).
    const float* GetBoundingBox() const { return m_bounds; }
    void SetBoundingBox(const float* box);

    slEffectID GetPrototype() const { return m_prototype; }
    const float* GetPosition() const { return m_position; }
    float GetTime() const { return m_time; }
    bool IsFinished() const { return m_finished; }
    uint32_t GetRestartCount() const { return m_restarts; }

private:
    friend class slEffectSystem;
    slEffectID m_prototype = nullptr;
    slEffectEventHandler* m_handler = nullptr;
    float m_position[3] = {0, 0, 0};
    float m_bounds[6] = {0, 0, 0, 0, 0, 0};
    float m_time = 0.0f;
    bool m_finished = false;
    bool m_stopped = false;
    bool m_releaseMarked = false;
    uint32_t m_restarts = 0;
};

struct slEffectReference
{
    maMatrix4x4 worldTransform;  // written by the caller
    slEffectInstance** instanceSlot;
};

struct slEffectSystemSettings
{
    uint32_t heapSize;
    uint32_t componentsPerEffect;
    uint32_t instanceCount;
    uint32_t referenceCount;
};

class slEffectSystem
{
public:
    static constexpr int32_t kMaxCompositors = 6;

    explicit slEffectSystem(const slEffectSystemSettings& settings);
    ~slEffectSystem();

    slEffectInstance* CreateInstance(slEffectID prototype, slEffectEventHandler* handler);
    void ReleaseInstance(slEffectInstance* instance);
    slEffectReference* CreateReference(slEffectInstance** instanceSlot);
    void DestroyReference(slEffectReference* reference);
    void DestroyAll();

    void UpdateRenderList(float dt, void* const* compositors, int32_t count);
    void UpdateSchedules(float dt);
    void KickEmitters(float dt);
    void KickParticles(float dt);
    void UpdateBoundingBoxes(float dt);
    void RenderCompositors(void* const* compositors, int32_t count);

    const slEffectSystemSettings& GetSettings() const { return m_settings; }
    uint32_t GetInstanceCount() const { return uint32_t(m_instances.size()); }
    uint32_t GetReferenceCount() const { return uint32_t(m_references.size()); }
    // Counts the DestroyAll calls of every system (a system's destruction among them), so that
    // holders can tell their instances may be gone without touching the system again.
    static uint32_t GetGeneration() { return s_generation; }

private:
    // Destroys the finished instances that were released or that nobody holds.
    void FreeReleased();
    void Destroy(slEffectInstance* instance);

    slEffectSystemSettings m_settings;
    std::vector<slEffectInstance*> m_instances;
    std::vector<slEffectReference*> m_references;
    bool m_updating = false;
    static inline uint32_t s_generation = 0;
};

// The prototype library: effect files in load order.
class slPrototypeLibrary
{
public:
    struct Entry
    {
        crString name;
        int32_t componentCount;
        float duration;
        slEffectPrototype* prototype;  // null while only listed
    };
    struct File
    {
        crString name;
        std::vector<Entry> entries;
    };

    slPrototypeLibrary();
    ~slPrototypeLibrary();

    void SetTexturePath(const char* path) { m_texturePath = crString(path); }
    void SetShaderPath(const char* path) { m_shaderPath = crString(path); }
    void SetModelPath(const char* path) { m_modelPath = crString(path); }
    const crString& GetTexturePath() const { return m_texturePath; }
    const crString& GetShaderPath() const { return m_shaderPath; }
    const crString& GetModelPath() const { return m_modelPath; }

    // Reads the file; with build set every prototype is built now. Null (the file dropped)
    // when it cannot be read.
    const File* LoadFile(const char* name, bool build);
    slEffectID GetEffect(const char* name, bool logMissing);
    int32_t GetEffectCount() const;
    void VisitEffects(const std::function<void(const Entry&)>& visit) const;
    void PrintEffects() const;
    const std::vector<File*>& GetFiles() const { return m_files; }

private:
    std::vector<File*> m_files;
    crString m_texturePath;
    crString m_shaderPath;
    crString m_modelPath;
};

// The particle renderer's start-up (counted) and its two level-of-detail thresholds.
void slParticleRender_Startup(const char* shaderFolder, void* viewport, uint32_t vertexDataSize,
                              bool disableStallProtection);
void slParticleRender_StartupWithDefaults(const char* shaderFolder, void* viewport);
void slParticleRender_Shutdown();
void slParticleRender_SetMinPixelCoverage(float value);
void slParticleRender_SetFullPixelCoverage(float value);
struct slParticleRenderState
{
    int32_t startCount;
    uint32_t vertexDataSize;
    bool disableStallProtection;
    float minPixelCoverage;
    float fullPixelCoverage;
    crString shaderFolder;
};
const slParticleRenderState& slParticleRender_GetState();
