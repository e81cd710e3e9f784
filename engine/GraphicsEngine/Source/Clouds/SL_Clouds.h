#pragma once
// The level's cloud volume as the game asks it: how much cloud lies along a segment. Until
// volumetric clouds come no cloud system is loaded, and every query answers clear.

#include "Maths/MA_Vector.h"

class slCloudSystem
{
public:
    virtual ~slCloudSystem() {}
    // Cloud occlusion along the segment: 0 clear, 1 (or more) fully covered.
    virtual float GetOcclusion(const maVector3D& from, const maVector3D& to) const = 0;
};

namespace slClouds_Detail
{
inline slCloudSystem* s_system = nullptr;
}

// The loaded cloud system, null while the level has no clouds.
inline slCloudSystem* slClouds_Get()
{
    return slClouds_Detail::s_system;
}
// Installs (or with null removes) the level's cloud system; not owned.
inline void slClouds_Set(slCloudSystem* system)
{
    slClouds_Detail::s_system = system;
}
