/*
 * Stores spot light records in one vector and hands out positions in it as indices; nothing here
 * removes or reorders a light, so an index stays good. The setters look the record up through
 * GetSpotLight and silently ignore an index that names no light.
 */
#include "Graphics/Effects/GFX_SpotLightManager.h"

#include <cmath>

gfxSpotLightManager::gfxSpotLightManager()
{
    // Never reallocated once lights exist: the AI job writes records in place.
    m_lights.reserve(kMaxLights);
}

int32_t gfxSpotLightManager::AddSpotLight(const maVector3D& position, float range, float sizeScale)
{
    // Keeps the vector within the capacity reserved by the constructor: growth would move the
    // records and leave pointers from GetSpotLight dangling.
    if (m_lights.size() >= size_t(kMaxLights))
        return -1;
    gfxSpotLight light;
    light.position = position;
    light.range = range;
    light.size = sizeScale;
    m_lights.push_back(light);
    return int32_t(m_lights.size()) - 1;
}

gfxSpotLight* gfxSpotLightManager::GetSpotLight(int32_t index)
{
    return index >= 0 && index < int32_t(m_lights.size()) ? &m_lights[size_t(index)] : nullptr;
}

const gfxSpotLight* gfxSpotLightManager::GetSpotLight(int32_t index) const
{
    return index >= 0 && index < int32_t(m_lights.size()) ? &m_lights[size_t(index)] : nullptr;
}

void gfxSpotLightManager::SetPosition(int32_t index, const maVector3D& position)
{
    if (gfxSpotLight* light = GetSpotLight(index))
        light->position = position;
}

void gfxSpotLightManager::SetDirection(int32_t index, const maVector3D& direction)
{
    gfxSpotLight* light = GetSpotLight(index);
    const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
    // The negated comparison refuses a NaN length as well as zero; (3, 0, 4) is stored as (0.6, 0,
    // 0.8).
    if (light == nullptr || !(length > 0.0f))
        return;
    light->direction = maVector3D(direction.x / length, direction.y / length, direction.z / length);
}

void gfxSpotLightManager::SetMode(int32_t index, int32_t mode)
{
    gfxSpotLight* light = GetSpotLight(index);
    // Repeating the current mode leaves the fade as it is.
    if (light == nullptr || light->mode == mode)
        return;
    light->mode = mode;
    light->fade = 0.0f;
    light->fadeTarget = mode != 0 ? 1.0f : 0.0f;
}

float gfxSpotLightManager::GetRange(int32_t index) const
{
    const gfxSpotLight* light = GetSpotLight(index);
    return light != nullptr ? light->range : 0.0f;
}
