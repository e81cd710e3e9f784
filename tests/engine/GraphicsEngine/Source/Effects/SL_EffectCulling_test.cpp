// The distance test of effect culling: cull and fade distances from the field of view and the
// pixel-coverage fractions, the cull at the distance and the fade between.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Particles/System/SL_ParticleRender.h"
#include "SL_EffectCulling.h"

TEST(SlEffectCulling, DistancesAndFadeOfTheDefaultFractions)
{
    // Radius 10, a field of view of 1 radian: 10 / tan(0.01) and 10 / tan(0.02).
    const slEffectCullDistances d = slEffectCull_Distances(10.0f, 1.0f, 0.02f, 0.04f);
    EXPECT_NEAR(d.cull, 999.97f, 0.01f);
    EXPECT_NEAR(d.fade, 499.93f, 0.01f);
    EXPECT_NEAR(slEffectCull_ReferenceDistance(10.0f, 1.0f), 999.97f, 0.01f);

    const struct
    {
        float depth;
        bool culled;
        float fade;  // NaN: not looked at
    } cases[] = {
        {-50.0f, false, 1.0f},  // behind the depth plane's origin: full
        {100.0f, false, 1.0f},  // nearer than the fade distance: limited to 1
        {d.fade, false, 1.0f},
        {750.0f, false, 0.5f},
        {std::nextafter(d.cull, 0.0f), false, 0.0f},
        {d.cull, true, std::numeric_limits<float>::quiet_NaN()},  // exactly on the cull distance: not drawn
        {2000.0f, true, std::numeric_limits<float>::quiet_NaN()},
        {std::numeric_limits<float>::quiet_NaN(), true, std::numeric_limits<float>::quiet_NaN()},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(slEffectCull_IsCulled(c.depth, d), c.culled) << c.depth;
        if (!std::isnan(c.fade))
        {
            EXPECT_NEAR(slEffectCull_Fade(c.depth, d), c.fade, 1e-3f) << c.depth;
        }
    }
    // Not limited below: past the cull distance the value goes negative (it is not drawn there).
    EXPECT_LT(slEffectCull_Fade(1500.0f, d), 0.0f);
}

// Fractions from data in the wrong order (or equal) put the fade distance at or beyond the cull
// distance: full fade, no division by zero.
TEST(SlEffectCulling, UnorderedFractionsGiveFullFade)
{
    const struct
    {
        float cullFraction, fadeFraction;
    } cases[] = {{0.04f, 0.02f}, {0.03f, 0.03f}, {0.0f, 0.0f}};
    for (const auto& c : cases)
    {
        const slEffectCullDistances d = slEffectCull_Distances(10.0f, 1.0f, c.cullFraction, c.fadeFraction);
        for (float depth : {0.0f, 300.0f, 600.0f, 900.0f})
        {
            const float fade = slEffectCull_Fade(depth, d);
            EXPECT_EQ(fade, 1.0f) << c.cullFraction << " " << c.fadeFraction << " at " << depth;
        }
    }
}

TEST(SlEffectCulling, PixelCoverageFractionsAreKeptWithTheRenderer)
{
    const float cull = slParticleRender::GetPixelCoverageCull(), fade = slParticleRender::GetPixelCoverageFade();
    slParticleRender::SetPixelCoverageCull(-3.0f);  // no range test
    slParticleRender::SetPixelCoverageFade(7.0f);
    EXPECT_EQ(slParticleRender::GetPixelCoverageCull(), -3.0f);
    EXPECT_EQ(slParticleRender::GetPixelCoverageFade(), 7.0f);
    slParticleRender::SetPixelCoverageCull(cull);
    slParticleRender::SetPixelCoverageFade(fade);
}
