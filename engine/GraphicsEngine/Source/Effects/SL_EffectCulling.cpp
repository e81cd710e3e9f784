#include "SL_EffectCulling.h"

#include <cmath>

slEffectCullDistances slEffectCull_Distances(float radius, float fieldOfView, float cullFraction, float fadeFraction)
{
    return {radius / std::tan(fieldOfView * cullFraction * 0.5f), radius / std::tan(fieldOfView * fadeFraction * 0.5f)};
}

float slEffectCull_ReferenceDistance(float radius, float fieldOfView)
{
    return radius / std::tan(fieldOfView * 0.01f);
}

bool slEffectCull_IsCulled(float depth, const slEffectCullDistances& distances)
{
    return !(depth < distances.cull);
}

float slEffectCull_Fade(float depth, const slEffectCullDistances& distances)
{
    if (!(distances.fade < distances.cull))
        return 1.0f;
    const float fade = 1.0f - (depth - distances.fade) / (distances.cull - distances.fade);
    return fade < 1.0f ? fade : 1.0f;
}
