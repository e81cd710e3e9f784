/*
 * Maps property indices to plane types and holds the switch for default scaling. The registry
 * stores bare pointers and frees none of them.
 */
#include "Graphics/Swarms/GFX_SwarmPlaneRegistry.h"

gfxPlaneType* gfxSwarmPlaneRegistry::GetPlaneType(int32_t propertyIndex) const
{
    const auto found = m_types.find(propertyIndex);
    return found != m_types.end() ? found->second : nullptr;
}

void gfxSwarmPlaneRegistry::SetPlaneType(int32_t propertyIndex, gfxPlaneType* type)
{
    // Null removes the entry instead of storing it, so GetPropertyIndices lists no index set to
    // null here.
    if (type == nullptr)
        m_types.erase(propertyIndex);
    else
        m_types[propertyIndex] = type;
}

std::vector<int32_t> gfxSwarmPlaneRegistry::GetPropertyIndices() const
{
    std::vector<int32_t> indices;
    for (const auto& entry : m_types)
        indices.push_back(entry.first);
    return indices;
}

// Null both without a registry and for an unknown index, so callers need one test.
gfxPlaneType* gfxSwarmPlaneRegistry_FindType(int32_t propertyIndex)
{
    const gfxSwarmPlaneRegistry* registry = gfxSwarmPlaneRegistry::GetInstance();
    return registry != nullptr ? registry->GetPlaneType(propertyIndex) : nullptr;
}

namespace
{
bool s_defaultScaling = true;
}

bool gfxSwarmPlane_IsDefaultScalingEnabled()
{
    return s_defaultScaling;
}

void gfxSwarmPlane_SetDefaultScalingEnabled(bool enabled)
{
    s_defaultScaling = enabled;
}
