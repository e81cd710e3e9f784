#include "Graphics/HUD/GFX_Crosshair.h"

#include <cmath>

bool gfxCrosshair::GetAimRay(maVector3D* start, maVector3D* end) const
{
    if (start != nullptr)
        *start = m_start;
    if (end != nullptr)
        *end = m_end;
    return m_raySet;
}

void gfxCrosshair::SetAimRay(const maVector3D& start, const maVector3D& end)
{
    m_start = start;
    m_end = end;
    m_raySet = true;
}

maVector3D gfxCrosshair::GetAimDirection() const
{
    const float x = m_end.x - m_start.x;
    const float y = m_end.y - m_start.y;
    const float z = m_end.z - m_start.z;
    const float squared = x * x + y * y + z * z;
    if (!m_raySet || squared < 1.1920929e-7f)
        return maVector3D(0.0f, 0.0f, 0.0f);
    const float inverse = 1.0f / std::sqrt(squared);
    return maVector3D(x * inverse, y * inverse, z * inverse);
}

gfxCrosshairHit gfxCrosshair::QueryHit() const
{
    ++m_hitQueries;
    return m_hit;
}

gfxCrosshair* gfxCrosshair_Find()
{
    return dynamic_cast<gfxCrosshair*>(gfxHUDManager_FindElement(gfxCrosshair::ElementName));
}
