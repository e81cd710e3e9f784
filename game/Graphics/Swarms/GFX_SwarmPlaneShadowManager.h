#pragma once
// Least form of the planes' shadow manager: keeps its configuration; no shadow is drawn.

#include <cstdint>

#include "Utility/CR_Singleton.h"

class gfxSwarmPlaneShadowManager : public crSingleton<gfxSwarmPlaneShadowManager>
{
public:
    gfxSwarmPlaneShadowManager(int32_t shadows, int32_t distance, int32_t flags)
        : m_shadows(shadows), m_distance(distance), m_flags(flags)
    {
    }
    int32_t GetShadowCount() const { return m_shadows; }
    int32_t GetDistance() const { return m_distance; }
    int32_t GetFlags() const { return m_flags; }

private:
    int32_t m_shadows;
    int32_t m_distance;
    int32_t m_flags;
};
