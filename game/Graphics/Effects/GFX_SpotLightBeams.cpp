#include "Graphics/Effects/GFX_SpotLightBeams.h"

#include <algorithm>
#include <cmath>

int32_t gfxSpotLightBeam_SegmentCount(const maVector3D& direction, float length)
{
    const float x = length * direction.x;
    const float z = length * direction.z;
    const float horizontal = std::sqrt(x * x + z * z);
    return std::min(gfxSpotLightBeam_MaxSegments, 1 + int32_t(std::floor(horizontal / 1000.0f)));
}

float gfxSpotLightBeam_SortParameter(int32_t segment, int32_t segments)
{
    const float from = float(segment) / float(segments);
    const float to = float(segment + 1) / float(segments);
    return (from * from + to * to) * 0.5f;
}

int32_t gfxSpotLightBeam_QuadCount(float length)
{
    const float relative = length / gfxSpotLightBeam_ReferenceLength;
    return std::max(2, int32_t(std::sqrt(std::max(0.0f, relative)) * gfxSpotLightBeam_QuadFactor));
}

float gfxSpotLightBeam_Visibility(float distance, float fadeStart, float fadePeak, float fadeMax)
{
    if (distance >= fadePeak)
        return 0.0f;
    if (distance <= fadeStart)
        return 1.0f;
    return 1.0f - (distance - fadeStart) / (fadePeak - fadeStart) * fadeMax;
}
