/*
 * Takes the effect renderer through two start-ups and three shutdowns, and looks up the type
 * factories by name in the component registry along the way. The start count lives in state shared
 * by the whole process, so the test needs it at 0 on entry and brings it back to 0. Only the steps
 * from 0 to 1 and from 1 to 0 may change what the registry finds.
 */
#include <gtest/gtest.h>

#include "Particles/Modules/SL_ParticleModuleLocation.h"
#include "SL_Effects.h"
#include "System/SL_EffectComponentRegistry.h"

// The renderer's start-up brings the type factories effect files are read through; only the
// shutdown matching the first start-up takes them away.
TEST(SlParticleRender, StartupCountsAndOwnsTheTypeFactories)
{
    const char* const components[] = {"slParticleEmitterPrototype", "slParticleEmitterLitPrototype",
                                      "slParticleEmitterLitRefPrototype"};
    const char* const modules[] = {"slEffectComponentSimplePhysicsTransformModule", "slParticleModuleLocation",
                                   "slParticleModuleColorOverTime"};
    // The same names are checked for presence and for absence, so a factory left behind fails just
    // as a missing one does.
    const auto registered = [&](bool want) {
        for (const char* name : components)
            EXPECT_EQ(slEffectComponentRegistry::FindComponentFactory(name) != nullptr, want) << name;
        for (const char* name : modules)
            EXPECT_EQ(slEffectComponentRegistry::FindModuleFactory(name) != nullptr, want) << name;
    };
    const int32_t before = slParticleRender::GetState().startCount;
    ASSERT_EQ(before, 0);
    registered(false);

    EXPECT_TRUE(slParticleRender::StartupWithDefaults("shaders\\effects\\", nullptr));
    registered(true);
    slEffectComponentModuleTypeFactory* location = slEffectComponentRegistry::FindModuleFactory("slParticleModuleLocation");
    EXPECT_EQ(slParticleModuleLocation().GetTypeFactory(), location);
    // A second start-up changes nothing but the blend constant.
    EXPECT_FALSE(slParticleRender::Startup("shaders\\effects\\", nullptr, 1000u, true));
    EXPECT_EQ(slEffectComponentRegistry::FindModuleFactory("slParticleModuleLocation"), location);
    EXPECT_EQ(slParticleRender::GetState().startCount, 2);
    // The 1000 and the true given to the second start-up are dropped; the values of the first
    // still stand.
    EXPECT_EQ(slParticleRender::GetState().vertexDataSize, slParticleRender::kDefaultVertexDataSize);
    EXPECT_FALSE(slParticleRender::GetState().disableStallProtection);

    slParticleRender::Shutdown();
    registered(true);
    slParticleRender::Shutdown();
    registered(false);
    // A module made after the last shutdown answers null, not the pointer still held in
    // `location`.
    EXPECT_EQ(slParticleModuleLocation().GetTypeFactory(), nullptr);
    slParticleRender::Shutdown();  // one too many: nothing to undo
    EXPECT_EQ(slParticleRender::GetState().startCount, 0);
}
