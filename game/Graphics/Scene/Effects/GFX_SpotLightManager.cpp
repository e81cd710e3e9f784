/*
 * Keeps a list of light beams that callers address by index, along with the glow texture and
 * shader symbol for them. The manager owns the beams: AddSpotLight allocates one and returns its
 * index, the setters change it, and the destructor deletes them all. CopyFrameStates takes a copy
 * of every beam, so that a frame can be read apart from later changes. Index calls accept a bad
 * index, including the -1 of a failed add, and do nothing or return null or 0.
 */
#include "Graphics/Scene/Effects/GFX_SpotLightManager.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "Maths/MA_Geometry.h"
#include "PM_ShaderSymbols.h"
#include "PM_Texture.h"
#include "PM_Viewport.h"
#include "Tracing/CR_Log.h"
#include "Utility/UTL_Random.h"

// Created on the first call and shared by all callers. Each new gfxSpotLightManager seeds it
// again, which restarts the sequence for everyone.
utlRandom* gfxLights_GetSharedRandom()
{
    static utlRandom s_random;
    return &s_random;
}

// Setting the current state again changes nothing, so callers may repeat it without restarting the
// state's value and timer.
void gfxSpotLight::SetState(int32_t newState)
{
    if (newState == state)
        return;
    stateValue = 0.0f;
    state = newState;
    stateTimer = -1.0f;
}

maVector3D gfxSpotLight::PointAt(float t) const
{
    return maVector3D(position.x + direction.x * length * t, position.y + direction.y * length * t,
                      position.z + direction.z * length * t);
}

bool gfxSpotLight::IsVisible(const pmVisibilityVolume* volume) const
{
    if (volume == nullptr)
        return true;
    maAlignedBox box;
    maAlignedBox_FromTwoPoints(&box, position, PointAt(1.0f));
    // The box around the two end points has no thickness for a beam along an axis, so it grows by
    // a tenth of the length on each side: 100 for a beam of 1000.
    const float grow = 0.1f * length;
    box.min = maVector3D(box.min.x - grow, box.min.y - grow, box.min.z - grow);
    box.max = maVector3D(box.max.x + grow, box.max.y + grow, box.max.z + grow);
    return pmVisibilityVolume_TestBox(volume, box);
}

// One segment plus one for each full 1000 units of horizontal reach, up to kMaxSegments. A level
// beam of 3500 gives 1 + 3 = 4; a vertical one of any finite length gives 1.
int32_t gfxSpotLight::SegmentCount(const maVector3D& direction, float length)
{
    const float x = length * direction.x;
    const float z = length * direction.z;
    const float n = 1.0f + std::floor(std::sqrt(x * x + z * z) / 1000.0f);
    // Compared as a float first: a huge (or NaN) extent still gives the most.
    return n < float(kMaxSegments) ? std::max(1, int32_t(n)) : kMaxSegments;
}

int32_t gfxSpotLight::UpdateSegmentCount()
{
    // Stored in a byte, so kMaxSegments must not go above 255 or the count would wrap.
    segmentCount = uint8_t(SegmentCount(direction, length));
    return segmentCount;
}

gfxSpotLightManager::gfxSpotLightManager()
{
    utlRandom_Seed(gfxLights_GetSharedRandom(), 15u);
    m_texture = pmTexture_CreateNamed("lightglow");
    m_diffuseSymbol = pmShaderSymbols_GetId("m_pmDiffuseTexture");
}

gfxSpotLightManager::~gfxSpotLightManager()
{
    for (gfxSpotLight* beam : m_beams)
        delete beam;
    m_beams.clear();
    if (m_texture != nullptr)
        pmTexture_Destroy(m_texture);
    m_texture = nullptr;
}

int32_t gfxSpotLightManager::AddSpotLight(const maVector3D& position, float length, float widthScale)
{
    // A full list and a failed allocation both leave null here, and so end in the same warning and
    // -1.
    gfxSpotLight* beam = m_beams.size() < size_t(kMaxLights) ? new (std::nothrow) gfxSpotLight() : nullptr;
    if (beam == nullptr)
    {
        crLog_Warning("Tried to add a spotlight to the spotlight manager, but it was NULL. See "
                      "gfxSpotLightManager::AddSpotLight(...)");
        return -1;
    }
    beam->position = position;
    beam->length = length;
    beam->widthScale = widthScale;
    m_beams.push_back(beam);
    return int32_t(m_beams.size()) - 1;
}

gfxSpotLight* gfxSpotLightManager::GetSpotLight(int32_t index)
{
    return index >= 0 && index < int32_t(m_beams.size()) ? m_beams[size_t(index)] : nullptr;
}

const gfxSpotLight* gfxSpotLightManager::GetSpotLight(int32_t index) const
{
    return index >= 0 && index < int32_t(m_beams.size()) ? m_beams[size_t(index)] : nullptr;
}

void gfxSpotLightManager::SetPosition(int32_t index, const maVector3D& position)
{
    if (gfxSpotLight* beam = GetSpotLight(index))
        beam->position = position;
}

// Stores a unit vector, which PointAt needs for its distances: (0, 3, 4) becomes (0, 0.6, 0.8). A
// zero or NaN vector keeps the old direction.
void gfxSpotLightManager::SetDirection(int32_t index, const maVector3D& direction)
{
    gfxSpotLight* beam = GetSpotLight(index);
    const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
    if (beam == nullptr || !(length > 0.0f))
        return;
    beam->direction = maVector3D(direction.x / length, direction.y / length, direction.z / length);
}

void gfxSpotLightManager::SetState(int32_t index, int32_t state)
{
    if (gfxSpotLight* beam = GetSpotLight(index))
        beam->SetState(state);
}

float gfxSpotLightManager::GetLength(int32_t index) const
{
    const gfxSpotLight* beam = GetSpotLight(index);
    return beam != nullptr ? beam->length : 0.0f;
}

// Resized first, so that entry i of the copy is beam i and beams added since the last call are
// included. The copies change only when this is called again.
void gfxSpotLightManager::CopyFrameStates()
{
    m_frame.resize(m_beams.size());
    for (size_t i = 0; i < m_beams.size(); ++i)
        m_frame[i] = *m_beams[i];
}
