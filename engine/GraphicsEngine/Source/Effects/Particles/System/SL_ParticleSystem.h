#pragma once
// The effect system: owner of every running effect. It holds a fixed pool of effect instances
// and a list of effect references, creates and releases instances, runs the per-frame update
// of all instances in five steps (two of them as jobs over batches of 128 instances), and owns
// the particle heap. The first system constructed becomes the global one.
//
// Frame, on the main thread and in this order: UpdateVisibility, UpdateSchedules, KickEmitters,
// WaitForEmitters, UpdateBounds.

#include <cstdint>
#include <memory>
#include <vector>

#include "Job/JOB_Manager.h"
#include "Maths/MA_Projection.h"
#include "Particles/System/SL_ParticleHeap.h"
#include "SL_EffectInstance.h"
#include "SL_EffectInstanceJob.h"
#include "SL_EffectReference.h"
#include "Utility/UTL_Random.h"

class JobBatch;
class slScene;
class slCamera;

struct slEffectSystemSettings
{
    uint32_t heapSize;
    uint32_t maxEmittersPerEffect;
    uint32_t instanceCapacity;
    uint32_t referenceCapacity;
};

class slEffectSystem
{
public:
    static constexpr uint32_t kBatchSize = 128;
    static constexpr int32_t kMaxCompositors = 6;
    // Update flags.
    static constexpr uint32_t kParticleUpdateRunning = 1;
    static constexpr uint32_t kEmitterJobsRunning = 2;

    explicit slEffectSystem(const slEffectSystemSettings& settings);
    virtual ~slEffectSystem();
    slEffectSystem(const slEffectSystem&) = delete;
    slEffectSystem& operator=(const slEffectSystem&) = delete;

    static slEffectSystem* GetGlobal() { return s_global; }

    // Null for a null prototype or a full pool (rate-limited warning).
    slEffectInstance* CreateInstance(slEffectID prototype, slEffectEventHandler* handler);
    void ReleaseInstance(slEffectInstance* instance);
    slEffectReference* CreateReference(slEffectInstance* instance);
    void DestroyReference(slEffectReference* reference);
    // Back to the just-constructed state, reporting instances still in use.
    void DestroyAll();
    // Ends at once every instance that nothing holds (those playing out on their own, and the
    // released ones) and takes them back, so that their prototypes' reserves can be given back
    // (a level's end); their event handlers are not told. Not while the emitter jobs run.
    void FinishUnheld();

    void UpdateVisibility(float dt, const slScene* const* scenes, int32_t count, const slCamera* camera);
    void UpdateSchedules(float dt);
    void KickEmitters(float dt);
    void WaitForEmitters(float dt);
    void UpdateBounds(float dt);

    // While views are rendered (main thread, after UpdateBounds): every live instance not being
    // destroyed is culled and submitted to each scene's sorted phases, then every reference to
    // each scene (a submitted reference sets flag 0x40 on its instance). The camera gives the
    // vertical field of view; without one the scene's projection does.
    void SubmitForRender(slScene* const* scenes, int32_t count, const slCamera* camera);
    void SubmitForRender(slScene* const* scenes, int32_t count, float fieldOfView);

    void* AllocParticleMemory(uint32_t size, uint32_t alignment) { return m_heap.Allocate(size, alignment); }
    void FreeParticleMemory(void* address) { m_heap.Free(address); }
    const slParticleHeap& GetHeap() const { return m_heap; }

    void ListActiveEffects() const;

    const slEffectSystemSettings& GetSettings() const { return m_settings; }
    uint32_t GetUpdateFlags() const { return m_updateFlags; }
    uint32_t GetFrameCounter() const { return m_frameCounter; }
    uint32_t GetInstanceCount() const { return uint32_t(m_live.size()); }
    uint32_t GetReferenceCount() const { return uint32_t(m_references.size()); }
    uint32_t GetPendingReleaseCount() const { return m_pendingReleases; }
    uint32_t GetJobGeneratorCount() const { return uint32_t(m_jobRandoms.size()); }
    const slEffectInstance* GetInstanceArray() const { return m_instances.get(); }
    const slEffectInstance* GetLiveInstance(uint32_t index) const { return m_live[index]; }
    const slEffectVisibilityRecord& GetVisibilityRecord(uint32_t index) const { return m_visibility[index]; }

    // Counts the DestroyAll calls of every system (a system's destruction among them), so that
    // holders can tell that their instances lost their binding without touching the system.
    static uint32_t GetGeneration() { return s_generation; }

private:
    void AddLive(slEffectInstance* instance);
    void RemoveLive(slEffectInstance* instance);
    void Reclaim(slEffectInstance* instance);
    uint32_t BatchCount() const { return (m_settings.instanceCapacity + kBatchSize - 1) / kBatchSize; }
    // Kicks the batch on the job system's workers, or runs it here without a started job system.
    void Run(JobBatch& batch, bool* kicked);
    void Wait(JobBatch& batch, bool* kicked);

    slEffectSystemSettings m_settings;
    slParticleHeap m_heap;
    uint32_t m_frameCounter = 0;
    utlRandom m_mainRandom;
    uint32_t m_pendingReleases = 0;
    uint32_t m_updateFlags = 0;
    std::unique_ptr<slEffectInstance[]> m_instances;
    std::unique_ptr<slEffectComponentSlot[]> m_slots;
    std::vector<slEffectVisibilityRecord> m_visibility;
    std::vector<utlRandom> m_jobRandoms;
    std::vector<slEffectInstance*> m_live;
    std::vector<slEffectInstance*> m_free;
    std::vector<slEffectReference*> m_references;
    std::vector<maAlignedBox> m_boxes;
    slEffectInstanceView m_views[kMaxCompositors];
    uint32_t m_viewCount = 0;
    int32_t m_fieldOfViewDegrees = 0;
    // The visibility job's input and output, one entry per instance of the array.
    std::vector<slEffectInstanceVisibilityInput> m_visibilityInputs;
    std::vector<slEffectInstanceVisibility> m_visibilityOutputs;
    std::unique_ptr<JobBatch> m_visibilityBatch;
    std::unique_ptr<JobBatch> m_emitterBatch;
    bool m_visibilityKicked = false;
    bool m_emittersKicked = false;
    bool m_destroyingAll = false;

    static inline slEffectSystem* s_global = nullptr;
    static inline uint32_t s_generation = 0;
};
