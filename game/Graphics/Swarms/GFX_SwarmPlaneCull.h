#pragma once
// The culling of one plane actor's instances: packed copies of every instance's in-use flag,
// transform and scale (sized by the actor's pool), culled in batches of 128 by the plane cull
// kernel on the job workers (inline when the job system is not running) into a results buffer
// of 1024 records. Batches that do not fit are skipped with a warning and their instances are
// not drawn that frame.

#include <cstdint>
#include <vector>

#include "Graphics/GFX_JobKernels.h"
#include "Job/JOB_Manager.h"

constexpr uint32_t gfxSwarmPlaneCull_ResultsCount = 1024;

struct gfxSwarmPlaneCullView
{
    maFrustum frustum{};
    float camera[3] = {0.0f, 0.0f, 0.0f};
    float fieldOfViewDegrees = 0.0f;
    float sphere[4] = {0.0f, 0.0f, 0.0f, 0.0f};  // level 0's bounding sphere
};

class gfxSwarmPlaneCuller
{
public:
    explicit gfxSwarmPlaneCuller(uint32_t instanceCount);
    ~gfxSwarmPlaneCuller();
    gfxSwarmPlaneCuller(const gfxSwarmPlaneCuller&) = delete;
    gfxSwarmPlaneCuller& operator=(const gfxSwarmPlaneCuller&) = delete;

    uint32_t GetInstanceCount() const { return uint32_t(m_active.size()); }
    // The packed input of an instance slot, copied before Start.
    void SetInput(uint32_t instance, bool active, const maMatrix4x4& transform, float scale);
    // Starts the batches that fit the results buffer; the number of batches started.
    uint32_t Start(const gfxSwarmPlaneCullView& view);
    // Waits for the last started batches.
    void Wait();
    // The instance's result, null when its batch was skipped.
    const gfxCullRecord* GetResult(uint32_t instance) const;
    uint32_t GetSkippedBatches() const { return m_skipped; }
    // The copies the batches read (the draw takes the same placement the cull saw).
    bool IsInputActive(uint32_t instance) const { return instance < m_active.size() && m_active[instance] != 0; }
    const maMatrix4x4& GetInputTransform(uint32_t instance) const { return m_transforms[instance]; }
    float GetInputScale(uint32_t instance) const { return m_scales[instance]; }

private:
    std::vector<uint8_t> m_active;
    std::vector<maMatrix4x4> m_transforms;
    std::vector<float> m_scales;
    std::vector<gfxPlaneCullParameters> m_parameters;
    gfxCullRecord* m_results = nullptr;  // 128-byte aligned
    uint32_t m_startedBatches = 0;
    uint32_t m_skipped = 0;
    JobHandle m_handle;
    bool m_pending = false;
};
