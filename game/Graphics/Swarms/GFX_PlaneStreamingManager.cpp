#include "Graphics/Swarms/GFX_PlaneStreamingManager.h"

#include <algorithm>

namespace
{
constexpr int32_t k_skinsPerPlane = 3;
}  // namespace

gfxPlaneStreamingManager::gfxPlaneStreamingManager(int32_t planeTypes, int32_t modelSlots, int32_t buckets,
                                                   int32_t history, int32_t changeInterval, int32_t skinSlots)
    : m_planeTypes(std::max(planeTypes, 0)), m_modelSlots(std::max(modelSlots, 0)), m_buckets(std::max(buckets, 0)),
      m_history(std::max(history, 0)), m_changeInterval(std::max(changeInterval, 0)),
      m_skinSlots(std::max(skinSlots, 0))
{
}

gfxPlaneStreamingManager::~gfxPlaneStreamingManager()
{
    // Nothing streams in this form, so the first release succeeds.
    if (m_initialised)
        Release();
}

void gfxPlaneStreamingManager::Initialise()
{
    if (m_initialised)
        return;
    m_models.assign(size_t(m_modelSlots), ModelSlot());
    Usage usage;
    usage.counts.assign(size_t(m_buckets), 0);
    usage.history.assign(size_t(m_history), 0);
    m_textureUsage.assign(size_t(m_planeTypes) * k_skinsPerPlane, usage);
    m_modelUsage.assign(size_t(m_planeTypes), usage);
    m_initialised = true;
}

bool gfxPlaneStreamingManager::RequestHighModel(int32_t planeType)
{
    if (!m_initialised || planeType < 0 || planeType >= m_planeTypes)
        return false;
    for (const ModelSlot& slot : m_models)
        if (slot.planeType == planeType && slot.state != gfxPlaneStreamingSlot_Free)
            return true;
    for (auto slot = m_models.rbegin(); slot != m_models.rend(); ++slot)
    {
        if (slot->state != gfxPlaneStreamingSlot_Free)
            continue;
        slot->planeType = planeType;
        slot->state = gfxPlaneStreamingSlot_InUse;
        return true;
    }
    return false;
}

int32_t gfxPlaneStreamingManager::GetModelSlotPlaneType(int32_t slot) const
{
    return slot >= 0 && size_t(slot) < m_models.size() ? m_models[size_t(slot)].planeType : -1;
}

int32_t gfxPlaneStreamingManager::GetModelSlotState(int32_t slot) const
{
    return slot >= 0 && size_t(slot) < m_models.size() ? m_models[size_t(slot)].state : gfxPlaneStreamingSlot_Free;
}

bool gfxPlaneStreamingManager::IsIdle() const
{
    return std::none_of(m_models.begin(), m_models.end(),
                        [](const ModelSlot& slot) { return slot.state == gfxPlaneStreamingSlot_StreamingIn; });
}

bool gfxPlaneStreamingManager::Release()
{
    if (!IsIdle())
        return false;
    m_models.clear();
    m_textureUsage.clear();
    m_modelUsage.clear();
    m_initialised = false;
    return true;
}
