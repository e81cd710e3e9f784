/*
 * Owns and fills the arc-cosine tables behind the inline lookups, and wraps angles.
 */
#include "Maths/MA_Scalar.h"

float g_maArcCosTable[maArcCosTableSize];
double g_maArcCosTableDouble[maArcCosTableSize];
int32_t g_maArcCosInitialised = 0;

void maFastArcCos_Initialise()
{
    for (int i = 0; i < maArcCosTableSize - 1; ++i)
    {
        // The inverse of the lookup's (x + 1) * 1023: i = 0 gives -1, 1023 gives 0 and 2046 gives
        // 1.
        const double x = static_cast<double>(i) / 2046.0 * 2.0 - 1.0;
        g_maArcCosTable[i] = static_cast<float>(std::acos(static_cast<double>(static_cast<float>(x))));
        g_maArcCosTableDouble[i] = std::acos(x);
    }
    g_maArcCosTable[maArcCosTableSize - 1] = static_cast<float>(std::acos(1.0));
    g_maArcCosTableDouble[maArcCosTableSize - 1] = std::acos(1.0);
    g_maArcCosInitialised = 1;
}

void maFastArcCos_Shutdown()
{
    g_maArcCosInitialised = 0;
}

float maWrapAngle(float angle)
{
    // For 1.5 pi the sum is 101.25, and 0.25 - 0.5 = -0.25 turns gives -0.5 pi.
    const float turns = angle * (1.0f / (2.0f * maPi)) + 100.5f;
    return (turns - std::floor(turns) - 0.5f) * (2.0f * maPi);
}
