/*
 * Draws floats, chances, integers and box points from the generator that utlRandom_GetCurrent
 * returns, keeping no state here.
 */
#include "Maths/MA_Random.h"

#include "Utility/UTL_Random.h"

float maRandom_Uniform(float low, float high)
{
    return utlRandom_FloatRange(utlRandom_GetCurrent(), low, high);
}

bool maRandom_Chance(float p)
{
    return maRandom_Uniform(0.0f, 1.0f) < p;
}

uint32_t maRandom_UIntUpTo(uint32_t n)
{
    return utlRandom_UIntUpTo(utlRandom_GetCurrent(), n);
}

maVector3D maVector3_RandomInBox(const maVector3D& halfExtents)
{
    utlRandom* g = utlRandom_GetCurrent();
    // Separate statements fix the draw order; as constructor arguments the calls could run in any
    // order, changing the points a given generator state yields.
    const float z = utlRandom_FloatRange(g, -halfExtents.z, halfExtents.z);
    const float y = utlRandom_FloatRange(g, -halfExtents.y, halfExtents.y);
    const float x = utlRandom_FloatRange(g, -halfExtents.x, halfExtents.x);
    return maVector3D(x, y, z);
}
