/*
 * These tests drive one physics module by hand through a timed component instance: Start seeds the
 * instance's local velocity, and Update then moves its transform and velocity on by a time step.
 * The tests read the results back from the instance, so the module's vectors must be set before
 * Start. The rest covers the factories, which exist between Startup and Shutdown: lookup by name,
 * reading and writing XML, and which component types they accept.
 */
#include <gtest/gtest.h>

#include <string>

#include "../Particles/Modules/SL_ModuleTestSupport.h"
#include "System/SL_EffectComponentSimplePhysicsTransformModule.h"
#include "System/SL_TimedComponent.h"

namespace
{
class ComponentPhysicsTest : public ::testing::Test
{
protected:
    void SetUp() override { slEffectComponentSimplePhysicsTransformModuleTypeFactory::Startup(); }
    void TearDown() override { slEffectComponentSimplePhysicsTransformModuleTypeFactory::Shutdown(); }

    // The instance is built with the prototype's address, so the prototype has to be declared
    // first; members are then destroyed in reverse, the instance before its prototype.
    slTimedComponentPrototype prototype{10.0f};
    slTimedComponentInstance instance{&prototype, nullptr};
    slEffectComponentSimplePhysicsTransformModule module;
};
}  // namespace

TEST_F(ComponentPhysicsTest, FallsFromRest)
{
    const float dt = 1.0f / 30.0f;
    module.Start(&instance);
    module.Update(&instance, dt);
    // One step of 1/30 s from rest gives a velocity of -9.8 / 30, about -0.327, and a height of
    // -4.9 / 900, about -0.0054. The position uses the velocity from before the step plus half the
    // acceleration times dt squared. These are exact comparisons, so the grouping of the products
    // matters.
    EXPECT_EQ(instance.localVelocity.y, 0.0f + dt * -9.8f);
    EXPECT_EQ(instance.localTransform.m[3][1], dt * 0.0f + dt * (dt * (-9.8f * 0.5f)));
    EXPECT_EQ(instance.localTransform.m[3][0], 0.0f);
    EXPECT_FLOAT_EQ(instance.jobView.worldTransform.m[3][1], instance.localTransform.m[3][1]);
    EXPECT_EQ(instance.jobView.worldVelocity.y, instance.localVelocity.y);
}

TEST_F(ComponentPhysicsTest, DragPerThirtiethOfASecond)
{
    module.acceleration = maVector3D(0, 0, 0);
    module.velocity = maVector3D(10, 10, 10);
    module.dragConstant = maVector3D(0.999f, 1.0f, 1.5f);
    module.Start(&instance);
    // A step of 1/15 s is two thirtieths, so x is multiplied by 0.999 twice: 10 becomes about
    // 9.98. Constants of 1.0 and 1.5 leave y and z at 10, so a value above one does not speed the
    // component up.
    module.Update(&instance, 1.0f / 15.0f);
    EXPECT_FLOAT_EQ(instance.localVelocity.x, 10.0f * 0.999f * 0.999f);
    EXPECT_EQ(instance.localVelocity.y, 10.0f);
    EXPECT_EQ(instance.localVelocity.z, 10.0f);
}

TEST_F(ComponentPhysicsTest, ThrownUpItStopsNearHalfASecond)
{
    module.velocity = maVector3D(0, 5, 0);
    module.Start(&instance);
    const float dt = 1.0f / 30.0f;
    float time = 0.0f;
    float highest = 0.0f;
    // Velocity drops by about 0.327 a step, from 5 to 0.1 after 15 steps and below zero after the
    // 16th, so time ends near 0.533. The limit of 2 seconds stops the loop if the velocity fails
    // to fall.
    while (instance.localVelocity.y > 0.0f && time < 2.0f)
    {
        module.Update(&instance, dt);
        time += dt;
        highest = std::max(highest, instance.localTransform.m[3][1]);
    }
    EXPECT_NEAR(time, 0.51f, 0.034f);
    EXPECT_NEAR(highest, 5.0f * 5.0f / (2.0f * 9.8f), 0.05f);
    module.Update(&instance, dt);
    EXPECT_LT(instance.localTransform.m[3][1], highest);
}

TEST_F(ComponentPhysicsTest, FactoryReadsAndWritesTheThreeVectors)
{
    auto* factory = slEffectComponentSimplePhysicsTransformModuleTypeFactory::Get();
    ASSERT_NE(factory, nullptr);
    // The registry finds the factory although the name is in capitals, so this lookup ignores
    // case, unlike the component type check tested below.
    EXPECT_EQ(slEffectComponentRegistry::FindModuleFactory("SLEFFECTCOMPONENTSIMPLEPHYSICSTRANSFORMMODULE"), factory);
    EXPECT_STREQ(factory->GetEditorClassName(), "Quorvex.CorvanthDotNet.Solvane.Effects.Modules.SimplePhysicsTransformModule");
    // Every component type takes it, the lit reference among them.
    slParticleEmitterPrototypeTypeFactoryT<slParticleEmitterPrototype> emitterFactory;
    EXPECT_TRUE(factory->SupportsComponentType(&emitterFactory));

    slTestXml xml("<slParticleModule class=\"slEffectComponentSimplePhysicsTransformModule\">"
                  "<velocity x=\"1\" y=\"2.5\" z=\"-3\"/><dragConstant x=\"0.5\" y=\"0.25\" z=\"1\"/></slParticleModule>");
    slEffectComponentModule* read = factory->CreateModule();
    // The XML has no acceleration element. Loading leaves the module's default of -9.8 in y, and
    // saving writes it out with the other two vectors.
    factory->LoadModuleXML(read, xml.Root());
    slTestWrittenText out;
    factory->SaveModuleXML(read, out.File());
    EXPECT_EQ(out.Text(), "<velocity x=\"1.000000\" y=\"2.500000\" z=\"-3.000000\" />"
                          "<acceleration x=\"0.000000\" y=\"-9.800000\" z=\"0.000000\" />"
                          "<dragConstant x=\"0.500000\" y=\"0.250000\" z=\"1.000000\" />");
    EXPECT_EQ(read->GetTypeFactory(), factory);
    delete read;

    // In an emitter it joins the transform modules, not the particle lists.
    slParticleEmitterPrototype emitter;
    auto* physics = factory->CreateModule();
    EXPECT_EQ(emitter.AddModule(physics), 0);
    EXPECT_EQ(emitter.GetTransformModules().size(), 1u);
    EXPECT_TRUE(emitter.GetUpdateModules().empty());
}

// The particle module factories serve the two particle emitters by their exact names only.
TEST(SlParticleModuleTypeFactory, SupportsOnlyTheParticleEmitters)
{
    class slTestNamedFactory : public slEffectComponentPrototypeTypeFactory
    {
    public:
        // Keeps the pointer without copying the text, so the name must outlive the factory; the
        // string literals in the table do.
        explicit slTestNamedFactory(const char* name) : m_name(name) {}
        const char* GetName() const override { return m_name; }
        slEffectComponentPrototype* CreatePrototype() override { return nullptr; }

    private:
        const char* m_name;
    };
    const struct
    {
        const char* name;
        bool supported;
    } cases[] = {
        {"slParticleEmitterPrototype", true},      {"slParticleEmitterLitPrototype", true},
        {"slParticleEmitterLitRefPrototype", false}, {"slEffectComponentPrototype", false},
        {"SLPARTICLEEMITTERPROTOTYPE", false},
    };
    slParticleModuleTypeFactoryT<slTestPlainModule<27>>::Startup();
    auto* factory = slParticleModuleRegistry_GetFactory(27);
    for (const auto& c : cases)
    {
        slTestNamedFactory component(c.name);
        EXPECT_EQ(factory->SupportsComponentType(&component), c.supported) << c.name;
    }
    EXPECT_FALSE(factory->SupportsComponentType(nullptr));
    // Shutdown has to clear the entry for 27 as well, since a module created afterwards asks for
    // its factory and must get null.
    slParticleModuleTypeFactoryT<slTestPlainModule<27>>::Shutdown();
    // None left after shutdown.
    EXPECT_EQ(slEffectComponentRegistry::FindModuleFactory("slParticleModuleGravity"), nullptr);
    EXPECT_EQ(slParticleModuleRegistry_GetFactory(27), nullptr);
    EXPECT_EQ(slTestPlainModule<27>().GetTypeFactory(), nullptr);
}
