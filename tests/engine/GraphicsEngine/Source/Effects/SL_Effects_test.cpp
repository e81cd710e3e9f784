#include <gtest/gtest.h>

#include "Particles/Modules/SL_ParticleModuleLocation.h"
#include "SL_Effects.h"
#include "System/SL_EffectComponentRegistry.h"

// The renderer's start-up brings the type factories effect files are read through; only the
// shutdown matching the first start-up takes them away.
TEST(SlParticleRender, StartupCountsAndOwnsTheTypeFactories)
{
    const char* const components[] = {"slParticleEmitterPrototype", "slParticleEmitterLitPrototype"};
    const char* const modules[] = {"slEffectComponentSimplePhysicsTransformModule", "slParticleModuleLocation",
                                   "slParticleModuleColorOverTime"};
    const auto registered = [&](bool want) {
        for (const char* name : components)
            EXPECT_EQ(slEffectComponentRegistry::FindComponentFactory(name) != nullptr, want) << name;
        for (const char* name : modules)
            EXPECT_EQ(slEffectComponentRegistry::FindModuleFactory(name) != nullptr, want) << name;
    };
    const int32_t before = slParticleRender_GetState().startCount;
    ASSERT_EQ(before, 0);
    registered(false);

    slParticleRender_StartupWithDefaults("shaders\\effects\\", nullptr);
    registered(true);
    slEffectComponentModuleTypeFactory* location = slEffectComponentRegistry::FindModuleFactory("slParticleModuleLocation");
    EXPECT_EQ(slParticleModuleLocation().GetTypeFactory(), location);
    slParticleRender_Startup("shaders\\effects\\", nullptr, 1000u, true);
    EXPECT_EQ(slEffectComponentRegistry::FindModuleFactory("slParticleModuleLocation"), location);
    EXPECT_EQ(slParticleRender_GetState().startCount, 2);

    slParticleRender_Shutdown();
    registered(true);
    slParticleRender_Shutdown();
    registered(false);
    EXPECT_EQ(slParticleModuleLocation().GetTypeFactory(), nullptr);
    slParticleRender_Shutdown();  // one too many: nothing to undo
    EXPECT_EQ(slParticleRender_GetState().startCount, 0);
}
