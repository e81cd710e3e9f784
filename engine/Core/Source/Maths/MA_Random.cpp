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
