/*
 * Checks emitter prototypes by setting them up directly in code, without effect files. The first
 * tests add modules and look at what the emitter derives from them: its particle channels and its
 * list of update modules. Others set the spawn rate bounds and the particle data type, which
 * decides whether the emitter has a material, a model or neither. The last two cover the lit
 * emitter, whose reference count controls one shared instance in an effect system. That count test
 * runs no system frame, so handed-back instances stay pending and can still be inspected.
 */
#include <gtest/gtest.h>

#include <string>

#include "../Modules/SL_ModuleTestSupport.h"
#include "Utility/UTL_Random.h"

namespace
{
// The base class supplies Add, which gives an emitter modules by their class numbers. The lit
// emitter tests at the end use no modules and do without this fixture.
class EmitterPrototypeTest : public slTestModuleRegistry
{
};
}  // namespace

TEST_F(EmitterPrototypeTest, FinaliseGathersTheModulesChannels)
{
    slParticleEmitterPrototype empty;
    empty.Finalise();
    // An emitter without modules still has this base set, so the expectation below starts from it
    // too.
    EXPECT_EQ(empty.GetParticleChannels(), 0x4Du);

    slParticleEmitterPrototype emitter;
    Add(emitter, {0, 1, 7, 26});
    // Channels requested by hand before Finalise must survive it: gathering adds to the set and
    // does not replace it.
    emitter.AddParticleChannels(0x4000);
    emitter.Finalise();
    // The terms overlap, because channels are joined as bits and not summed: 0x4D with 0xC0 gives
    // 0xCD, 0x3 makes it 0xCF, 0x2041 makes it 0x20CF and 0x4000 makes it 0x60CF.
    EXPECT_EQ(emitter.GetParticleChannels(), 0x4Du | 0x1 | 0xC0 | 0x3 | 0x2041 | 0x4000);
}

TEST_F(EmitterPrototypeTest, RemovingAModuleKeepsTheOthersInOrder)
{
    slParticleEmitterPrototype emitter;
    Add(emitter, {7, 9, 27});
    ASSERT_EQ(emitter.GetUpdateModules().size(), 3u);
    twLogCapture quiet;
    // The index counts from zero in the order of adding, so 1 is the module of class 9; the one
    // after it moves down a place.
    ASSERT_TRUE(emitter.DeleteModule(1));
    ASSERT_EQ(emitter.GetUpdateModules().size(), 2u);
    EXPECT_EQ(emitter.GetUpdateModules()[0]->GetClassID(), 7);
    EXPECT_EQ(emitter.GetUpdateModules()[1]->GetClassID(), 27);
}

TEST_F(EmitterPrototypeTest, SpawnRateBetweenItsBounds)
{
    // Each row gives two bounds and the range expected at time 0.5. Two unset bounds mean no rate,
    // and an unset lower bound alone counts as 0. The curves rise to 10 and 20 at time 1, so
    // halfway they give 5 and 10.
    const struct
    {
        slEvaluator<float> lower, upper;
        bool none;
        float low, high;
    } cases[] = {
        {slEvaluator<float>::Unset(), slEvaluator<float>::Unset(), true, 0.0f, 0.0f},
        {slEvaluator<float>::Constant(2), slEvaluator<float>::Constant(2), false, 2.0f, 2.0f},
        {slEvaluator<float>::Unset(), slEvaluator<float>::Constant(4), false, 0.0f, 4.0f},
        {slTest_Curve(2, {{0, 0}, {10, 1}}), slTest_Curve(2, {{0, 0}, {20, 1}}), false, 5.0f, 10.0f},
    };
    utlRandom random;
    // A fixed seed gives the same draws on each run.
    utlRandom_Seed(&random, 7);
    for (const auto& c : cases)
    {
        slParticleEmitterPrototype emitter;
        emitter.required.spawnRateMin = c.lower;
        emitter.required.spawnRateMax = c.upper;
        EXPECT_EQ(emitter.HasNoSpawnRate(), c.none);
        // The rate is drawn at random between the bounds, so several draws are tested against the
        // range and not against one value.
        for (int i = 0; i < 20; ++i)
        {
            const float rate = emitter.GetSpawnRate(&random, 0.5f);
            EXPECT_GE(rate, c.low);
            EXPECT_LE(rate, c.high);
        }
    }
}

// One constant rate sets both bounds, whatever curves they held.
TEST_F(EmitterPrototypeTest, AConstantSpawnRateSetsBothBounds)
{
    slParticleEmitterPrototype emitter;
    // Gives the lower bound a curve that SetSpawnRate has to discard; if it survived, the rate
    // would vary with time.
    emitter.required.spawnRateMin = slTest_Curve(2, {{0, 0}, {10, 1}});
    emitter.required.SetSpawnRate(0.8f);
    EXPECT_FALSE(emitter.HasNoSpawnRate());
    utlRandom random;
    utlRandom_Seed(&random, 3);
    for (const float t : {0.0f, 0.5f, 1.0f})
    {
        EXPECT_FLOAT_EQ(emitter.required.spawnRateMin.Evaluate(t), 0.8f);
        EXPECT_FLOAT_EQ(emitter.required.spawnRateMax.Evaluate(t), 0.8f);
        // With equal bounds the random draw has no room left, so an exact value can be expected.
        EXPECT_FLOAT_EQ(emitter.GetSpawnRate(&random, t), 0.8f);
    }
}

// The material swap keeps the rest of the material; particles without one refuse it.
TEST_F(EmitterPrototypeTest, TheMaterialTakesAnotherShaderOnlyWhereThereIsOne)
{
    slParticleEmitterPrototype emitter;
    {
        twLogCapture log;
        // An emitter with no particle data type set has no material, so the swap returns false and
        // logs a message.
        EXPECT_FALSE(emitter.ReplaceMaterialShader(nullptr));
        EXPECT_NE(log.Text().find("Attempted to get the material"), std::string::npos);
    }
    emitter.SetParticleDataType(slParticleDataType_Sprite);
    emitter.GetMaterialData()->SetBlendMode(3);
    slMaterial* material = emitter.GetMaterial();
    // The same null shader is accepted now, so the refusal above was due to the missing material
    // and not to the argument.
    EXPECT_TRUE(emitter.ReplaceMaterialShader(nullptr));
    // The material object stays the same and just its shader changes, so pointers to it remain
    // valid after a swap.
    EXPECT_EQ(emitter.GetMaterial(), material);
    EXPECT_EQ(material->GetShader(), nullptr);
    EXPECT_EQ(material->GetBlendMode(), 3u);
}

TEST_F(EmitterPrototypeTest, ParticleDataTypesAndTheirMaterial)
{
    slParticleEmitterPrototype emitter;
    twLogCapture log;
    EXPECT_EQ(emitter.GetMaterial(), nullptr);
    EXPECT_NE(log.Text().find("Attempted to get the material on a particle system of a type where this isn't well "
                              "defined."),
              std::string::npos);

    emitter.SetParticleDataType(slParticleDataType_Sprite);
    ASSERT_NE(emitter.GetMaterialData(), nullptr);
    // The pointer leads into the emitter's material data, so it must be fetched again after a
    // change to another data type.
    ASSERT_EQ(emitter.GetMaterial(), &emitter.GetMaterialData()->GetMaterial());
    emitter.GetMaterialData()->SetBlendMode(2);
    emitter.GetMaterialData()->SetRenderHints(4);
    // The same type again keeps the data; another type starts afresh.
    emitter.SetParticleDataType(slParticleDataType_Sprite);
    EXPECT_EQ(emitter.GetMaterial()->GetBlendMode(), 2u);
    emitter.SetParticleDataType(slParticleDataType_Model);
    EXPECT_EQ(emitter.GetMaterial(), nullptr);
    EXPECT_EQ(emitter.GetMaterialData(), nullptr);
    // The hints of 4 went with the sprite's material data; without such data the emitter answers
    // 0.
    EXPECT_EQ(emitter.GetRenderHints(), 0u);
    ASSERT_NE(emitter.GetModelData(), nullptr);
    // This is the model data's own starting value, not the 2 set on the sprite.
    EXPECT_EQ(emitter.GetModelData()->GetBlendMode(), 5u);
    EXPECT_EQ(emitter.GetModuleSupportFlags(), uint32_t(slModuleSupport_Any | slModuleSupport_Model));
    emitter.SetParticleDataType(slParticleDataType_Trail);
    // Leaving the model type also withdraws the support for model modules.
    EXPECT_EQ(emitter.GetModuleSupportFlags(), uint32_t(slModuleSupport_Any));
    EXPECT_STREQ(slParticleBasePrototype::GetDataTypeName(slParticleDataType_Trail), "trail");
    // A number outside the known types gives null, so callers must check before using the name.
    EXPECT_EQ(slParticleBasePrototype::GetDataTypeName(7), nullptr);
}

TEST_F(EmitterPrototypeTest, AMissingModelChunkIsReported)
{
    slParticleEmitterPrototype emitter;
    emitter.SetParticleDataType(slParticleDataType_Model);
    twLogCapture log;
    slParticleDataModel* model = emitter.GetModelData();
    ASSERT_NE(model, nullptr);
    // The name has 43 characters, of which 31 are kept; the message shows the shortened form.
    EXPECT_FALSE(model->LoadModel("a_model_name_longer_than_thirty_one_letters", "models/"));
    EXPECT_NE(log.Text().find("Could not find model <a_model_name_longer_than_thirty>"), std::string::npos);
    // The name is stored even though loading failed, so a stored name does not prove that a model
    // is present.
    EXPECT_STREQ(model->GetModelName(), "a_model_name_longer_than_thirty");
    EXPECT_EQ(model->GetModel(), nullptr);
    // An empty name also counts as a failure, but it clears the name kept from the previous
    // attempt.
    EXPECT_FALSE(model->LoadModel("", "models/"));
    EXPECT_STREQ(model->GetModelName(), "");
}

// Lit references share one instance of the lit emitter's effect: the first reference makes it,
// the last stops it and gives it back, once.
TEST(SlParticleEmitterLitPrototype, ReferencesShareOneInstanceOfItsEffect)
{
    slEffectSystem system(slEffectSystemSettings{16u << 20, 15, 64, 64});
    slEffectPrototype effect(nullptr);
    auto* lit = new slParticleEmitterLitPrototype();
    // Adding the component sets its owner, the effect from which the shared instance is made.
    effect.AddComponent(lit);
    EXPECT_EQ(lit->GetOwner(), &effect);

    // No frame is needed here: the instance exists as soon as the call returns.
    lit->AddReference(&system);
    slEffectInstance* shared = lit->GetSharedInstance();
    ASSERT_NE(shared, nullptr);
    // This is the instance's own count and stays apart from the emitter's: further references
    // raise the emitter's count, while the instance is held once.
    EXPECT_EQ(shared->referenceCount, 1);
    EXPECT_EQ(system.GetInstanceCount(), 1u);
    lit->AddReference(&system);
    EXPECT_EQ(lit->GetReferenceCount(), 2);
    EXPECT_EQ(lit->GetSharedInstance(), shared);
    EXPECT_EQ(system.GetInstanceCount(), 1u);

    lit->RemoveReference();
    EXPECT_EQ(lit->GetSharedInstance(), shared);
    EXPECT_EQ(system.GetPendingReleaseCount(), 0u);
    // The last one stops the instance and hands it back (released at the system's next frame).
    lit->RemoveReference();
    EXPECT_EQ(lit->GetReferenceCount(), 0);
    EXPECT_EQ(lit->GetSharedInstance(), nullptr);
    // No frame has run since the hand-back, so the instance is still there and its count and flags
    // can be read.
    EXPECT_EQ(shared->referenceCount, 0);
    EXPECT_NE(shared->GetFlags() & slEffectInstanceFlag_Stopping, 0u);
    EXPECT_EQ(system.GetPendingReleaseCount(), 1u);
    lit->RemoveReference();  // one too many: nothing to undo
    EXPECT_EQ(lit->GetReferenceCount(), 0);
    EXPECT_EQ(system.GetPendingReleaseCount(), 1u);

    // A new first reference makes a new shared instance.
    lit->AddReference(&system);
    EXPECT_NE(lit->GetSharedInstance(), nullptr);
    // The old instance is still waiting for release and counts beside the new one.
    EXPECT_EQ(system.GetInstanceCount(), 2u);
    lit->RemoveReference();
    EXPECT_EQ(system.GetPendingReleaseCount(), 2u);
}

TEST(SlParticleEmitterLitPrototype, LightIsColourTimesBrightness)
{
    slParticleEmitterLitPrototype lit;
    // The starting values give 0.5 for the colour and 1 for w, which means that brightness starts
    // at 1.
    const maVector4D ambient = lit.GetAmbientLight(), diffuse = lit.GetDiffuseLight();
    EXPECT_EQ(ambient.x, 0.5f);
    EXPECT_EQ(ambient.w, 1.0f);
    EXPECT_EQ(diffuse.y, 0.5f);
    lit.SetAmbientBrightness(2.0f);
    const maVector4D doubled = lit.GetAmbientLight();
    EXPECT_EQ(doubled.x, 1.0f);
    EXPECT_EQ(doubled.y, 1.0f);
    EXPECT_EQ(doubled.z, 1.0f);
    EXPECT_EQ(doubled.w, 2.0f);
    // Each component is multiplied by 4, w included: 1 gives 4, 0.25 gives 1, 0 stays 0 and 0.5
    // gives 2, with no upper limit at 1.
    lit.SetDiffuseColour(maVector4D(1.0f, 0.25f, 0.0f, 0.5f));
    lit.SetDiffuseBrightness(4.0f);
    const maVector4D d = lit.GetDiffuseLight();
    EXPECT_EQ(d.x, 4.0f);
    EXPECT_EQ(d.y, 1.0f);
    EXPECT_EQ(d.z, 0.0f);
    EXPECT_EQ(d.w, 2.0f);
}
