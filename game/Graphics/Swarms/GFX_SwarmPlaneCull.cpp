/*
 * Culls one plane actor's instances in batches, on job workers when the job system runs and inline
 * otherwise. The owner copies each slot in with SetInput, calls Start with the view, then Wait,
 * and reads GetResult. Between Start and Wait the batches read the packed arrays and write the
 * results, so neither may be touched then.
 */
#include "Graphics/Swarms/GFX_SwarmPlaneCull.h"

#include <cstring>
#include <new>

#include "Tracing/CR_Log.h"

gfxSwarmPlaneCuller::gfxSwarmPlaneCuller(uint32_t instanceCount)
    : m_active(instanceCount, 0), m_transforms(instanceCount, maMatrix4x4_Identity), m_scales(instanceCount, 1.0f),
      m_parameters((instanceCount + gfxPlaneCull_ChunkSize - 1) / gfxPlaneCull_ChunkSize)
{
    m_results = static_cast<gfxCullRecord*>(
        ::operator new(sizeof(gfxCullRecord) * gfxSwarmPlaneCull_ResultsCount, std::align_val_t(128)));
    std::memset(static_cast<void*>(m_results), 0, sizeof(gfxCullRecord) * gfxSwarmPlaneCull_ResultsCount);
}

gfxSwarmPlaneCuller::~gfxSwarmPlaneCuller()
{
    // Jobs still running would write into the buffer freed next.
    Wait();
    ::operator delete(m_results, std::align_val_t(128));
}

void gfxSwarmPlaneCuller::SetInput(uint32_t instance, bool active, const maMatrix4x4& transform, float scale)
{
    if (instance >= m_active.size())
        return;
    // An inactive slot keeps its old transform and scale; the flag alone rules it out.
    m_active[instance] = active ? 1 : 0;
    if (active)
    {
        m_transforms[instance] = transform;
        m_scales[instance] = scale;
    }
}

uint32_t gfxSwarmPlaneCuller::Start(const gfxSwarmPlaneCullView& view)
{
    Wait();
    m_startedBatches = 0;
    m_skipped = 0;
    jobManager* jobs = jobManager::GetInstance();
    const bool useJobs = jobs != nullptr && jobs->IsStarted();
    const uint32_t total = uint32_t(m_active.size());
    uint32_t place = 0;
    for (uint32_t first = 0, batch = 0; first < total; first += gfxPlaneCull_ChunkSize, ++batch)
    {
        const uint32_t count = total - first < gfxPlaneCull_ChunkSize ? total - first : gfxPlaneCull_ChunkSize;
        // Each batch takes a multiple of four records: 73 instances occupy 76.
        const uint32_t rounded = (count + 3u) & ~3u;
        // Batches before the last are full, so those left out are at the end: 1100 instances fill
        // 1024 records with 8 batches and the ninth is skipped.
        if (place + rounded > gfxSwarmPlaneCull_ResultsCount)
        {
            ++m_skipped;
            continue;
        }
        gfxPlaneCullParameters& p = m_parameters[batch];
        p.matrices = m_transforms.data() + first;
        p.scales = m_scales.data() + first;
        p.enabled = m_active.data() + first;
        p.frustum = view.frustum;
        std::memcpy(p.sphere, view.sphere, sizeof(p.sphere));
        std::memcpy(p.camera, view.camera, sizeof(p.camera));
        p.results = m_results + place;
        p.count = count;
        p.fieldOfViewDegrees = int32_t(view.fieldOfViewDegrees);
        place += rounded;
        ++m_startedBatches;
        if (useJobs)
        {
            Job* job = jobs->AddJob(&gfxPlaneCullJobType, &m_handle);
            gfxPlaneCull_SetupJob(job, &p);
            jobs->KickJob(job);
            m_pending = true;
        }
        else
            gfxPlaneCull_Run(p);
    }
    if (m_skipped != 0)
    {
        static int32_t s_occurrence = 0;
        crLog_WarningRepeated(++s_occurrence,
                              "Trying to cull too many gfxSwarmActorPlane::RenderInstancesOpaque entries - increase the "
                              "size of s_resultsBufferCount.");
    }
    return m_startedBatches;
}

void gfxSwarmPlaneCuller::Wait()
{
    if (m_pending)
    {
        m_handle.Wait();
        m_pending = false;
    }
}

const gfxCullRecord* gfxSwarmPlaneCuller::GetResult(uint32_t instance) const
{
    const uint32_t batch = instance / gfxPlaneCull_ChunkSize;
    if (instance >= m_active.size() || batch >= m_startedBatches)
        return nullptr;
    // Matches where Start placed the batch, since full batches lie back to back. Instance 300 is
    // in batch 2 at offset 44.
    return m_results + batch * gfxPlaneCull_ChunkSize + instance % gfxPlaneCull_ChunkSize;
}
