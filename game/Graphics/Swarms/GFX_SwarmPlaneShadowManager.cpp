#include "Graphics/Swarms/GFX_SwarmPlaneShadowManager.h"

#include <algorithm>
#include <cmath>

#include "Maths/MA_VectorValue.h"
#include "Tracing/CR_Log.h"

namespace
{
bool CloseAttitudes(const maQuaternion& a, const maQuaternion& b, float tolerance)
{
    return std::fabs(a.w - b.w) <= tolerance && std::fabs(a.x - b.x) <= tolerance &&
           std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance;
}
}  // namespace

gfxSwarmPlaneShadowManager::gfxSwarmPlaneShadowManager(int32_t shadows, int32_t candidateCapacity,
                                                       int32_t frontEndQuality)
{
    Setup(shadows, candidateCapacity, frontEndQuality != 0);
}

void gfxSwarmPlaneShadowManager::Setup(int32_t shadows, int32_t candidateCapacity, bool frontEndQuality)
{
    m_frontEndQuality = frontEndQuality;
    m_capacity = std::max(0, candidateCapacity);
    m_shadows.assign(size_t(std::max(0, shadows)), gfxSwarmPlaneShadow{});
    for (size_t i = 0; i < m_shadows.size(); ++i)
    {
        const uint32_t size = i == 0 ? 1024u : (frontEndQuality ? 512u : 256u);
        m_shadows[i].width = size;
        m_shadows[i].height = size;
    }
    m_candidates.clear();
    m_candidates.reserve(size_t(m_capacity));
    m_inUse = 0;
    m_groundPass = false;
}

int32_t gfxSwarmPlaneShadowManager::ChooseCasters(const std::vector<gfxSwarmPlaneShadowCaster>& casters,
                                                  const gfxSwarmPlaneShadowView& view)
{
    using namespace maVectorOps;
    m_inUse = 0;
    m_candidates.clear();
    m_groundPass = false;
    const float sizeFactor = view.sizeFactor > 0.0f ? view.sizeFactor : 1.0f;
    bool anyGround = false;
    std::vector<const gfxSwarmPlaneShadowCaster*> sources;
    for (const gfxSwarmPlaneShadowCaster& caster : casters)
    {
        gfxSwarmPlaneShadowCandidate candidate;
        candidate.actor = caster.actor;
        candidate.instance = caster.instance;
        const maVector3D toPlane = Sub(caster.position, view.camera);
        const float distance = std::sqrt(Dot(toPlane, toPlane));
        if (distance <= SelfShadowRange && distance > 0.0f)
        {
            const float size = caster.radius / (distance * sizeFactor);
            if (size >= MinSelfScreenSize && (!view.inView || view.inView(caster.position, caster.radius)))
            {
                candidate.selfShadow = 1;
                candidate.screenSize = size;
            }
        }
        if (view.sunTestHit && view.rayCast)
        {
            // Distance from the camera across the light.
            const float along = Dot(toPlane, view.lightDirection);
            const float across = Dot(toPlane, toPlane) - along * along;
            maVector3D hit;
            if (across <= GroundRange * GroundRange &&
                view.rayCast(caster.position, Add(caster.position, Mul(view.lightDirection, SelfShadowRange)), &hit))
            {
                const maVector3D toHit = Sub(hit, view.camera);
                const float h = std::sqrt(Dot(toHit, toHit));
                if (h <= GroundRange && h > 0.0f)
                {
                    const float size = caster.radius / (h * sizeFactor);
                    if (size >= MinGroundScreenSize && (!view.inView || view.inView(hit, caster.radius)))
                    {
                        candidate.groundShadow = 1;
                        candidate.groundFade =
                            h > GroundFadeStart ? 1.0f - (h - GroundFadeStart) / (GroundRange - GroundFadeStart) : 1.0f;
                        anyGround = true;
                    }
                }
            }
        }
        if ((candidate.selfShadow != 0 || candidate.groundShadow != 0) && m_candidates.size() < size_t(m_capacity))
        {
            m_candidates.push_back(candidate);
            sources.push_back(&caster);
        }
    }
    // Largest first; equal sizes keep their order.
    std::vector<size_t> order(m_candidates.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [this](size_t a, size_t b) {
        return m_candidates[a].screenSize > m_candidates[b].screenSize;
    });
    std::vector<gfxSwarmPlaneShadowCandidate> sorted;
    std::vector<const gfxSwarmPlaneShadowCaster*> sortedSources;
    sorted.reserve(size_t(m_capacity));
    for (size_t i : order)
    {
        sorted.push_back(m_candidates[i]);
        sortedSources.push_back(sources[i]);
    }
    m_candidates.swap(sorted);
    for (size_t i = 0; i < m_candidates.size(); ++i)
        for (size_t j = i + 1; j < m_candidates.size(); ++j)
            if (m_candidates[i].actor == m_candidates[j].actor && m_candidates[i].instance == m_candidates[j].instance)
                crLog_Error("Duplicate entries in the plane shadow list.\n");
    m_groundPass = view.sunTestHit && anyGround;

    for (size_t i = 0; i < m_candidates.size(); ++i)
    {
        gfxSwarmPlaneShadowCandidate& candidate = m_candidates[i];
        const gfxSwarmPlaneShadowCaster& caster = *sortedSources[i];
        for (int32_t r = 0; r < m_inUse && candidate.record < 0; ++r)
        {
            const gfxSwarmPlaneShadow& shadow = m_shadows[size_t(r)];
            if (shadow.actor == caster.actor && CloseAttitudes(shadow.orientation, caster.orientation, SameAttitude) &&
                (!caster.hasBrokenGroups || shadow.hiddenGroups == caster.hiddenGroups))
                candidate.record = int16_t(r);
        }
        if (candidate.record >= 0 || m_inUse >= int32_t(m_shadows.size()))
            continue;
        gfxSwarmPlaneShadow& shadow = m_shadows[size_t(m_inUse)];
        shadow.actor = caster.actor;
        shadow.instance = caster.instance;
        shadow.orientation = caster.orientation;
        shadow.position = caster.position;
        shadow.radius = caster.radius;
        shadow.hiddenGroups = caster.hiddenGroups;
        candidate.record = int16_t(m_inUse++);
    }
    return m_inUse;
}
