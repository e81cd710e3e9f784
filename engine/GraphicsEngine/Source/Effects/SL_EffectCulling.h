#pragma once
// The distance test of effect culling: how far an effect of a given bounding-sphere radius is
// drawn (cull distance) and where it starts to fade out (fade distance), from the camera's
// vertical field of view and the two pixel-coverage fractions, and its fade at a depth.

struct slEffectCullDistances
{
    float cull;
    float fade;
};

// r / tan(fov x fraction x 0.5) for the cull and the fade fraction.
slEffectCullDistances slEffectCull_Distances(float radius, float fieldOfView, float cullFraction, float fadeFraction);
// An effect reference's cull distance: r / tan(fov x 0.01), whatever the fractions.
float slEffectCull_ReferenceDistance(float radius, float fieldOfView);
// Not drawn at or beyond the cull distance (nor where depth or distance is not a number).
bool slEffectCull_IsCulled(float depth, const slEffectCullDistances& distances);
// 1 - (depth - fade) / (cull - fade), at most 1 and not limited below; 1 when the fade distance is
// not below the cull distance (fractions from data need not be ordered).
float slEffectCull_Fade(float depth, const slEffectCullDistances& distances);
