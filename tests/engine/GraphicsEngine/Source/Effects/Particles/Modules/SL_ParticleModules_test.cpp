/*
 * Checks the concrete particle modules against a table of expected ids, masks, passes and
 * declarations, and then their defaults, saving, loading and resetting. The fixture registers the
 * module factories before each of its tests and removes them afterwards, and most modules under
 * test by name come from those factories. Results are compared in two ways: as saved text, and as
 * the raw bytes of the property block. The default curves have a test of their own that needs no
 * factories.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "Particles/Modules/Motion/SL_ParticleModuleAcceleration.h"
#include "Particles/Modules/Motion/SL_ParticleModuleAccelerationOverTime.h"
#include "Particles/Modules/Look/SL_ParticleModuleAlphaOverTime.h"
#include "Particles/Modules/Look/SL_ParticleModuleColor.h"
#include "Particles/Modules/Motion/SL_ParticleModuleCollisionPlane.h"
#include "Particles/Modules/Look/SL_ParticleModuleColorOverTime.h"
#include "Particles/Modules/Motion/SL_ParticleModuleDrift.h"
#include "Particles/Modules/Motion/SL_ParticleModuleGravity.h"
#include "Particles/Modules/SL_ParticleModuleLifetime.h"
#include "Particles/Modules/Motion/SL_ParticleModuleLineAttraction.h"
#include "Particles/Modules/SL_ParticleModuleLocation.h"
#include "Particles/Modules/Look/SL_ParticleModuleNormalsGen.h"
#include "Particles/Modules/Motion/SL_ParticleModulePointAttraction.h"
#include "Particles/Modules/Motion/SL_ParticleModulePointAttractionOverTime.h"
#include "Particles/Modules/Look/SL_ParticleModuleRotation.h"
#include "Particles/Modules/Look/SL_ParticleModuleRotation3D.h"
#include "Particles/Modules/Look/SL_ParticleModuleRotationOverTime.h"
#include "Particles/Modules/Look/SL_ParticleModuleRotationRate.h"
#include "Particles/Modules/Look/SL_ParticleModuleRotationRate3D.h"
#include "Particles/Modules/Look/SL_ParticleModuleRotationRateOverTime.h"
#include "Particles/Modules/Look/SL_ParticleModuleSize.h"
#include "Particles/Modules/Look/SL_ParticleModuleSizeOverTime.h"
#include "Particles/Modules/Look/SL_ParticleModuleSizeOverVelocity.h"
#include "Particles/Modules/Look/SL_ParticleModuleTextureFrameOverTime.h"
#include "Particles/Modules/Look/SL_ParticleModuleTextureFrameRandom.h"
#include "Particles/Modules/Motion/SL_ParticleModuleTileableVolume.h"
#include "Particles/Modules/Motion/SL_ParticleModuleVelocity.h"
#include "Particles/Modules/Motion/SL_ParticleModuleVelocityOverTime.h"
#include "Particles/Modules/SL_ParticleModules.h"
#include "SL_ModuleTestSupport.h"
#include "System/SL_EffectComponentRegistry.h"

namespace
{
// Lookups by name or id and GetTypeFactory depend on the startup done here, so a test that uses
// them has to be a TEST_F on this fixture. A test that shuts the modules down itself must start
// them again before it ends, because TearDown shuts down once more.
class SlParticleModules : public ::testing::Test
{
protected:
    void SetUp() override { slParticleModules_Startup(); }
    void TearDown() override { slParticleModules_Shutdown(); }

    // A fresh module of the named class, made by its registered factory.
    static std::unique_ptr<slParticleModule> Make(const char* className)
    {
        slEffectComponentModuleTypeFactory* factory = slEffectComponentRegistry::FindModuleFactory(className);
        // This is an EXPECT with an explicit return, since gtest's ASSERT forms work only in
        // functions returning void. Callers must therefore check for null before they use the
        // result.
        EXPECT_NE(factory, nullptr) << className;
        if (factory == nullptr)
            return nullptr;
        // The caller owns the new module through the returned pointer. The cast is needed because
        // the factory hands out a more general component type; a component that is not a particle
        // module would come back as null.
        return std::unique_ptr<slParticleModule>(dynamic_cast<slParticleModule*>(factory->CreateModule()));
    }

    // Gives the text a module writes for its properties. It is a run of sibling elements without
    // an enclosing one, so it has to be wrapped before it can be parsed as XML.
    static std::string Saved(const slParticleModule& module)
    {
        slTestWrittenText out;
        // Depth 0 means no indentation, which the expected texts rely on.
        module.SaveXML(out.File(), 0);
        return out.Text();
    }

    static bool SameBlock(const slParticleModule& a, const slParticleModule& b)
    {
        // The sizes are compared first, so memcmp never reads past the end of a shorter block.
        // Equality is by bytes: 0.0 and -0.0 count as different, and so do leftover values in the
        // unused part of a curve.
        return a.GetPropertyBlockSize() == b.GetPropertyBlockSize() &&
               std::memcmp(a.GetPropertyBlock(), b.GetPropertyBlock(), a.GetPropertyBlockSize()) == 0;
    }
};

// The expected properties of one module class, written out by hand so that a change in the
// engine's own tables shows up as a failure here.
struct slTestModuleClass
{
    // Serves as the factory's lookup key and as the name the factory must report.
    const char* name;
    // The class id, which is also the key of the lookup by number; it does not follow the order of
    // the table.
    int32_t id;
    // One bit for each channel the class uses, some in decimal: 448 is 0x1C0, bits 6, 7 and 8, and
    // 328 is 0x148, bits 3, 6 and 8.
    uint32_t mask;
    bool spawn;
    int32_t updateJob;  // -1: no update
    // The complete text of GetParameterSourceText. It is compared as a whole, so the order of the
    // properties, the tabs and the final line break all count.
    const char* declarations;
};

// Ids 0 to 28 appear once each except 26, which has no row. No update job is shared: ids 4 to 25
// each belong to one row, and the remaining rows have -1. A new row must keep ids and jobs unique
// if it is to describe a separate class.
const slTestModuleClass kClasses[] = {
    {"slParticleModuleLocation", 0, 0x1, true, -1,
     "\tcrUInt32 slParticleModuleLocation_CoordinateSpace = GetCoordinateSpace();\n"
     "\tmaVector3D slParticleModuleLocation_Center = GetCenter();\n"
     "\tmaVector3D slParticleModuleLocation_Size = GetSize();\n"
     "\tmaVector4D slParticleModuleLocation_VolumeExtra = GetVolumeExtra();\n"
     "\tcrUInt32 slParticleModuleLocation_VolumeType = GetVolumeType();\n"},
    {"slParticleModuleLifetime", 1, 448, true, 4,
     "\tcrFloat32 slParticleModuleLifetime_LifetimeMax = GetLifetimeMax();\n"
     "\tcrFloat32 slParticleModuleLifetime_LifetimeMin = GetLifetimeMin();\n"},
    {"slParticleModuleSize", 2, 8, true, -1,
     "\tcrUInt32 slParticleModuleSize_Swizzle = GetSwizzle();\n"
     "\tmaVector3D slParticleModuleSize_SizeMax = GetSizeMax();\n"
     "\tmaVector3D slParticleModuleSize_SizeMin = GetSizeMin();\n"},
    {"slParticleModuleSizeOverTime", 3, 328, false, 13,
     "\tcrUInt32 slParticleModuleSizeOverTime_Swizzle = GetSwizzle();\n"
     "\tslEvaluator<maVector3D> slParticleModuleSizeOverTime_SizeOverTimeMin = GetSizeOverTimeMin();\n"
     "\tslEvaluator<maVector3D> slParticleModuleSizeOverTime_SizeOverTimeMax = GetSizeOverTimeMax();\n"},
    {"slParticleModuleSizeOverVelocity", 4, 10, false, 14,
     "\tcrUInt32 slParticleModuleSizeOverVelocity_Swizzle = GetSwizzle();\n"
     "\tslEvaluator<maVector3D> slParticleModuleSizeOverVelocity_SizeOverVelocity = GetSizeOverVelocity();\n"
     "\tmaVector3D slParticleModuleSizeOverVelocity_InputRange = GetInputRange();\n"},
    {"slParticleModuleColor", 5, 4, true, -1,
     "\tmaVector4D slParticleModuleColor_ColorMax = GetColorMax();\n"
     "\tmaVector4D slParticleModuleColor_ColorMin = GetColorMin();\n"},
    {"slParticleModuleColorOverTime", 6, 324, false, 19,
     "\tslEvaluator<maVector3D> slParticleModuleColorOverTime_ColorOverTimeMax = GetColorOverTimeMax();\n"
     "\tslEvaluator<maVector3D> slParticleModuleColorOverTime_ColorOverTimeMin = GetColorOverTimeMin();\n"},
    {"slParticleModuleVelocity", 7, 0x3, true, 5,
     "\tcrUInt32 slParticleModuleVelocity_InheritEmitterVelocity = GetInheritEmitterVelocity();\n"
     "\tcrUInt32 slParticleModuleVelocity_VelocityVolume = GetVelocityVolume();\n"
     "\tcrUInt32 slParticleModuleVelocity_CoordinateSpace = GetCoordinateSpace();\n"
     "\tmaVector3D slParticleModuleVelocity_VelocityMax = GetVelocityMax();\n"
     "\tmaVector3D slParticleModuleVelocity_VelocityMin = GetVelocityMin();\n"
     "\tmaVector4D slParticleModuleVelocity_VelocityDirection = GetVelocityDirection();\n"},
    {"slParticleModuleVelocityOverTime", 8, 0x143, false, 6,
     "\tslEvaluator<crFloat32> slParticleModuleVelocityOverTime_VelocityOverTimeMax = GetVelocityOverTimeMax();\n"
     "\tslEvaluator<crFloat32> slParticleModuleVelocityOverTime_VelocityOverTimeMin = GetVelocityOverTimeMin();\n"},
    {"slParticleModuleAcceleration", 9, 0x2, false, 7,
     "\tcrUInt32 slParticleModuleAcceleration_CoordinateSpace = GetCoordinateSpace();\n"
     "\tmaVector3D slParticleModuleAcceleration_Acceleration = GetAcceleration();\n"},
    {"slParticleModuleAccelerationOverTime", 10, 0x42, false, 8,
     "\tcrUInt32 slParticleModuleAccelerationOverTime_CoordinateSpace = GetCoordinateSpace();\n"
     "\tslEvaluator<maVector3D> slParticleModuleAccelerationOverTime_AccelerationOverTime = GetAccelerationOverTime();\n"},
    {"slParticleModuleDrift", 11, 0x2, false, 21, "\tcrFloat32 slParticleModuleDrift_DriftRate = GetDriftRate();\n"},
    {"slParticleModuleGravity", 27, 0x2, false, 20, "\tcrFloat32 slParticleModuleGravity_Gravity = GetGravity();\n"},
    {"slParticleModulePointAttraction", 18, 0x3, false, 15,
     "\tcrUInt32 slParticleModulePointAttraction_CoordinateSpace = GetCoordinateSpace();\n"
     "\tcrFloat32 slParticleModulePointAttraction_Strength = GetStrength();\n"
     "\tmaVector3D slParticleModulePointAttraction_Point = GetPoint();\n"},
    {"slParticleModulePointAttractionOverTime", 19, 0x43, false, 16,
     "\tcrUInt32 slParticleModulePointAttractionOverTime_CoordinateSpace = GetCoordinateSpace();\n"
     "\tslEvaluator<crFloat32> slParticleModulePointAttractionOverTime_StrengthOverTime = GetStrengthOverTime();\n"
     "\tslEvaluator<maVector3D> slParticleModulePointAttractionOverTime_PointOverTime = GetPointOverTime();\n"},
    {"slParticleModuleLineAttraction", 20, 0x3, false, 17,
     "\tcrUInt32 slParticleModuleLineAttraction_CoordinateSpace = GetCoordinateSpace();\n"
     "\tcrFloat32 slParticleModuleLineAttraction_Strength = GetStrength();\n"
     "\tmaVector3D slParticleModuleLineAttraction_LineStart = GetLineStart();\n"
     "\tmaVector3D slParticleModuleLineAttraction_LineEnd = GetLineEnd();\n"},
    {"slParticleModuleCollisionPlane", 21, 0x3, false, 22,
     "\tcrUInt32 slParticleModuleCollisionPlane_CoordinateSpace = GetCoordinateSpace();\n"
     "\tmaVector3D slParticleModuleCollisionPlane_PlaneNormal = GetPlaneNormal();\n"
     "\tcrFloat32 slParticleModuleCollisionPlane_PlaneDistance = GetPlaneDistance();\n"
     "\tcrFloat32 slParticleModuleCollisionPlane_Bounciness = GetBounciness();\n"},
    {"slParticleModuleTileableVolume", 28, 0x1, false, 24,
     "\tmaVector3D slParticleModuleTileableVolume_VolumeDimensions = GetVolumeDimensions();\n"},
    {"slParticleModuleRotation", 12, 0x10, true, -1,
     "\tcrFloat32 slParticleModuleRotation_RotationMax = GetRotationMax();\n"
     "\tcrFloat32 slParticleModuleRotation_RotationMin = GetRotationMin();\n"},
    {"slParticleModuleRotationRate", 13, 0x30, true, 10,
     "\tcrFloat32 slParticleModuleRotationRate_RotationRateMax = GetRotationRateMax();\n"
     "\tcrFloat32 slParticleModuleRotationRate_RotationRateMin = GetRotationRateMin();\n"},
    {"slParticleModuleRotationOverTime", 14, 0x150, false, 9,
     "\tslEvaluator<crFloat32> slParticleModuleRotationOverTime_RotationOverTimeMax = GetRotationOverTimeMax();\n"
     "\tslEvaluator<crFloat32> slParticleModuleRotationOverTime_RotationOverTimeMin = GetRotationOverTimeMin();\n"},
    {"slParticleModuleRotationRateOverTime", 15, 0x170, false, 12,
     "\tslEvaluator<crFloat32> slParticleModuleRotationRateOverTime_RotationRateOverTimeMax = "
     "GetRotationRateOverTimeMax();\n"
     "\tslEvaluator<crFloat32> slParticleModuleRotationRateOverTime_RotationRateOverTimeMin = "
     "GetRotationRateOverTimeMin();\n"},
    {"slParticleModuleRotation3D", 16, 0x200, true, -1,
     "\tmaEulerAngles slParticleModuleRotation3D_Rotation3DMax = GetRotation3DMax();\n"
     "\tmaEulerAngles slParticleModuleRotation3D_Rotation3DMin = GetRotation3DMin();\n"},
    {"slParticleModuleRotationRate3D", 17, 0x600, true, 11,
     "\tmaEulerAngles slParticleModuleRotationRate3D_RotationRate3DMax = GetRotationRate3DMax();\n"
     "\tmaEulerAngles slParticleModuleRotationRate3D_RotationRate3DMin = GetRotationRate3DMin();\n"},
    {"slParticleModuleNormalsGen", 22, 0x801, true, 25, "\tcrUInt32 slParticleModuleNormalsGen_Method = GetMethod();\n"},
    {"slParticleModuleTextureFrameRandom", 24, 0x1000, true, -1,
     "\tcrUInt8 slParticleModuleTextureFrameRandom_TextureRows = GetTextureRows();\n"
     "\tcrUInt8 slParticleModuleTextureFrameRandom_TextureColumns = GetTextureColumns();\n"},
    {"slParticleModuleTextureFrameOverTime", 25, 0x1040, true, 23,
     "\tcrUInt8 slParticleModuleTextureFrameOverTime_TextureRows = GetTextureRows();\n"
     "\tcrUInt8 slParticleModuleTextureFrameOverTime_TextureColumns = GetTextureColumns();\n"
     "\tslEvaluator<crFloat32> slParticleModuleTextureFrameOverTime_CellIndexOverTime = GetCellIndexOverTime();\n"},
    {"slParticleModuleAlphaOverTime", 23, 0x144, false, 18,
     "\tslEvaluator<crFloat32> slParticleModuleAlphaOverTime_AlphaOverTimeMax = GetAlphaOverTimeMax();\n"
     "\tslEvaluator<crFloat32> slParticleModuleAlphaOverTime_AlphaOverTimeMin = GetAlphaOverTimeMin();\n"},
};
}  // namespace

TEST_F(SlParticleModules, EachClassHasItsFactoryChannelsPassesAndDeclarations)
{
    for (const slTestModuleClass& c : kClasses)
    {
        // Adds the class name to any failure in this pass of the loop, since the checks below do
        // not print it themselves.
        SCOPED_TRACE(c.name);
        std::unique_ptr<slParticleModule> module = Make(c.name);
        // The module is dereferenced right after this, so a null must end the test here; the
        // remaining rows are then not checked.
        ASSERT_NE(module, nullptr);
        EXPECT_EQ(module->GetClassID(), c.id);
        EXPECT_EQ(module->GetChannelMask(), c.mask);
        EXPECT_EQ(module->GetExtraValue(), 1);
        EXPECT_EQ(module->HasSpawn(), c.spawn);
        // For the classes in this table an update pass always comes with a job, so one column
        // serves both checks.
        EXPECT_EQ(module->HasUpdate(), c.updateJob >= 0);
        EXPECT_FALSE(module->HasKill());
        EXPECT_EQ(module->GetUpdateJobId(), c.updateJob);
        EXPECT_STREQ(module->GetParameterSourceText().c_str(), c.declarations);
        EXPECT_STREQ(module->GetTypeFactory()->GetName(), c.name);
        // The lookup by id must give the very same factory object that the module reports, and
        // that module was made through the lookup by name. The two ways in therefore cannot drift
        // apart.
        EXPECT_EQ(slParticleModuleRegistry_GetFactory(uint32_t(c.id)), module->GetTypeFactory());
        // This is a lower bound and not an equality, because alignment padding or further members
        // may make the object larger than its base part plus its block.
        EXPECT_GE(module->GetObjectSize(), sizeof(slParticleModule) + module->GetPropertyBlockSize());
    }
    // A module built directly, without its factory, still reports the factory of its class.
    EXPECT_EQ(slParticleModuleTypeFactoryT<slParticleModuleLocation>::Get(), slParticleModuleLocation().GetTypeFactory());
}

TEST_F(SlParticleModules, NoneLeftAfterShutdownAndAStartupTwiceMakesOne)
{
    // Kept to show that the second startup leaves the registered factory in place instead of
    // putting a new one there. The pointer is compared only while the modules are started.
    slEffectComponentModuleTypeFactory* first = slEffectComponentRegistry::FindModuleFactory("slParticleModuleColor");
    slParticleModules_Startup();
    EXPECT_EQ(slEffectComponentRegistry::FindModuleFactory("slParticleModuleColor"), first);

    // One shutdown is enough after two startups, so the calls are not counted: any shutdown
    // removes the factories for everybody.
    slParticleModules_Shutdown();
    // A module can be constructed while nothing is registered; it then has no factory to report.
    slParticleModuleSize orphan;
    EXPECT_EQ(orphan.GetTypeFactory(), nullptr);
    // Both lookups must be empty, the one by name and the one by id.
    for (const slTestModuleClass& c : kClasses)
    {
        EXPECT_EQ(slEffectComponentRegistry::FindModuleFactory(c.name), nullptr) << c.name;
        EXPECT_EQ(slParticleModuleRegistry_GetFactory(uint32_t(c.id)), nullptr) << c.name;
    }
    slParticleModules_Startup();  // for TearDown
}

// The defaults show in the saved text: each property in block order, depth 0, one per line.
TEST_F(SlParticleModules, DefaultsSaveAsTheirElements)
{
    // Whole numbers print plainly and floats with six decimals, while vectors become attributes of
    // a self-closing element, with w only for the four-part ones. The modules listed here have no
    // curves; some curve defaults are checked through their data further down.
    const struct
    {
        const char* name;
        const char* text;
    } cases[] = {
        {"slParticleModuleLocation",
         "<CoordinateSpace>0</CoordinateSpace>\n"
         "<Center x=\"0.000000\" y=\"0.000000\" z=\"0.000000\" />\n"
         "<Size x=\"0.000000\" y=\"0.000000\" z=\"0.000000\" />\n"
         "<VolumeExtra x=\"0.000000\" y=\"0.000000\" z=\"0.000000\" w=\"0.000000\" />\n"
         "<VolumeType>0</VolumeType>\n"},
        {"slParticleModuleLifetime", "<LifetimeMax>1.000000</LifetimeMax>\n<LifetimeMin>1.000000</LifetimeMin>\n"},
        {"slParticleModuleSize",
         "<Swizzle>0</Swizzle>\n"
         "<SizeMax x=\"1.000000\" y=\"1.000000\" z=\"1.000000\" />\n"
         "<SizeMin x=\"1.000000\" y=\"1.000000\" z=\"1.000000\" />\n"},
        {"slParticleModuleColor",
         "<ColorMax x=\"1.000000\" y=\"1.000000\" z=\"1.000000\" w=\"1.000000\" />\n"
         "<ColorMin x=\"1.000000\" y=\"1.000000\" z=\"1.000000\" w=\"1.000000\" />\n"},
        {"slParticleModuleVelocity",
         "<InheritEmitterVelocity>1</InheritEmitterVelocity>\n"
         "<VelocityVolume>0</VelocityVolume>\n"
         "<CoordinateSpace>0</CoordinateSpace>\n"
         "<VelocityMax x=\"-1.000000\" y=\"-1.000000\" z=\"2.000000\" />\n"
         "<VelocityMin x=\"1.000000\" y=\"1.000000\" z=\"2.000000\" />\n"
         "<VelocityDirection x=\"0.000000\" y=\"1.000000\" z=\"0.000000\" w=\"45.000000\" />\n"},
        {"slParticleModuleAcceleration",
         "<CoordinateSpace>1</CoordinateSpace>\n<Acceleration x=\"0.000000\" y=\"-9.800000\" z=\"0.000000\" />\n"},
        {"slParticleModuleDrift", "<DriftRate>1.000000</DriftRate>\n"},
        {"slParticleModuleGravity", "<Gravity>9.800000</Gravity>\n"},
        {"slParticleModulePointAttraction",
         "<CoordinateSpace>0</CoordinateSpace>\n<Strength>1.000000</Strength>\n"
         "<Point x=\"0.000000\" y=\"0.000000\" z=\"0.000000\" />\n"},
        {"slParticleModuleLineAttraction",
         "<CoordinateSpace>0</CoordinateSpace>\n<Strength>1.000000</Strength>\n"
         "<LineStart x=\"-1.000000\" y=\"0.000000\" z=\"0.000000\" />\n"
         "<LineEnd x=\"1.000000\" y=\"0.000000\" z=\"0.000000\" />\n"},
        {"slParticleModuleCollisionPlane",
         "<CoordinateSpace>0</CoordinateSpace>\n<PlaneNormal x=\"0.000000\" y=\"1.000000\" z=\"0.000000\" />\n"
         "<PlaneDistance>0.000000</PlaneDistance>\n<Bounciness>1.000000</Bounciness>\n"},
        {"slParticleModuleTileableVolume", "<VolumeDimensions x=\"100.000000\" y=\"100.000000\" z=\"100.000000\" />\n"},
        {"slParticleModuleRotation", "<RotationMax>0.000000</RotationMax>\n<RotationMin>0.000000</RotationMin>\n"},
        {"slParticleModuleRotationRate",
         "<RotationRateMax>0.000000</RotationRateMax>\n<RotationRateMin>0.000000</RotationRateMin>\n"},
        {"slParticleModuleTextureFrameRandom", "<TextureRows>4</TextureRows>\n<TextureColumns>4</TextureColumns>\n"},
        {"slParticleModuleNormalsGen", "<Method>0</Method>\n"},
    };
    for (const auto& c : cases)
    {
        std::unique_ptr<slParticleModule> module = Make(c.name);
        ASSERT_NE(module, nullptr);
        // An exact match of the whole text, so an added, renamed or reordered property needs its
        // expected text changed as well.
        EXPECT_EQ(Saved(*module), c.text) << c.name;
    }

    // The curve defaults: polynomials with three coefficients, the maxima unset.
    slParticleModuleSizeOverTime sizeOverTime;
    // A vector curve is three separate float curves, one per component, and the loop checks that
    // all three hold the same default.
    const slEvaluator<maVector3D> sizeMin = sizeOverTime.GetSizeOverTimeMin();
    for (const slEvaluator<float>* component : {&sizeMin.x, &sizeMin.y, &sizeMin.z})
    {
        EXPECT_EQ(component->method, slEvaluatorMethod_Polynomial);
        // The count must be right before the coefficients are read, so a mismatch ends the test.
        // The coefficients run from the constant term upwards: 0, 2 and -2 mean 2t - 2t^2.
        ASSERT_EQ(component->count, 3);
        EXPECT_EQ(component->data[0], 0.0f);
        EXPECT_EQ(component->data[1], 2.0f);
        EXPECT_EQ(component->data[2], -2.0f);
    }
    EXPECT_TRUE(sizeOverTime.GetSizeOverTimeMax().IsEmpty());
    slParticleModuleSizeOverVelocity overVelocity;
    // The size over velocity starts from the same curve as the size over time, down to the bytes,
    // including any storage behind the three coefficients.
    EXPECT_EQ(std::memcmp(&overVelocity.GetProperties().SizeOverVelocity, &sizeMin, sizeof(sizeMin)), 0);
    EXPECT_EQ(overVelocity.GetInputRange().y, 1000.0f);
    slParticleModuleColorOverTime colorOverTime;
    EXPECT_TRUE(colorOverTime.GetColorOverTimeMax().IsEmpty());
    // The t^2 coefficient of the colour curve, which falls from 1 at t = 0 to 0 at t = 1.
    EXPECT_EQ(colorOverTime.GetColorOverTimeMin().z.data[2], -1.0f);
}

// Works on the curve type alone, so it needs neither the fixture nor the registered factories.
TEST(SlModuleDefaultCurves, ValuesAndEmptiness)
{
    const slEvaluator<maVector3D> size = slEvaluator<maVector3D>::MakeDefaultSizeCurve();
    const slEvaluator<maVector3D> color = slEvaluator<maVector3D>::MakeDefaultColorCurve();
    // The size curve is 2t - 2t^2, which gives 1 - 0.5 = 0.5 at t = 0.5 and returns to 0 at t = 1.
    // The colour curve is 1 - t^2, which gives 1 - 0.25 = 0.75 at the middle and 0 at the end.
    const struct
    {
        float t, size, color;
    } cases[] = {{0.0f, 0.0f, 1.0f}, {0.5f, 0.5f, 0.75f}, {1.0f, 0.0f, 0.0f}};
    for (const auto& c : cases)
    {
        const maVector3D s = size.Evaluate(c.t);
        const maVector3D k = color.Evaluate(c.t);
        EXPECT_FLOAT_EQ(s.x, c.size) << c.t;
        EXPECT_FLOAT_EQ(s.z, c.size) << c.t;
        EXPECT_FLOAT_EQ(k.y, c.color) << c.t;
    }

    // A single component with a method and a point is enough to make the whole vector curve count
    // as not empty.
    slEvaluator<maVector3D> onlyZ = slEvaluator<maVector3D>::Unset();
    onlyZ.z.SetMethod(slEvaluatorMethod_Keys);
    onlyZ.z.AddPoint(1.0f, 0.0f);
    // Here all three components have a method but no points, and the curve is still empty.
    slEvaluator<maVector3D> constantsWithoutPoints = slEvaluator<maVector3D>::Unset();
    constantsWithoutPoints.x.method = constantsWithoutPoints.y.method = constantsWithoutPoints.z.method = 0;
    // The opposite case: the points of the size curve are still there, but with the method unset
    // they do not count. A component needs both a method and points.
    slEvaluator<maVector3D> pointsButUnset = size;
    pointsButUnset.x.method = pointsButUnset.y.method = pointsButUnset.z.method = slEvaluatorMethod_Unset;
    EXPECT_FALSE(onlyZ.IsEmpty());
    EXPECT_TRUE(constantsWithoutPoints.IsEmpty());
    EXPECT_TRUE(pointsButUnset.IsEmpty());
    EXPECT_TRUE(slEvaluator<maVector3D>::Unset().IsEmpty());
    EXPECT_FALSE(size.IsEmpty());
}

// Every class: changed values survive a save and a load into a fresh module, floats as "%f"
// prints them; an element without property elements changes nothing.
TEST_F(SlParticleModules, SaveLoadRoundTripsAndMissingElementsKeepValues)
{
    // The values in this test survive six decimals: 3.25 prints as 3.250000 and reads back
    // exactly, and 0.6 prints as 0.600000, which reads back as the same float. Without that the
    // byte comparison after loading would fail.
    slParticleModuleLocation location;
    location.SetCoordinateSpace(1);
    location.SetCenter(maVector3D(1.5f, -2.0f, 3.25f));
    location.SetSize(maVector3D(10.0f, 0.0f, 4.0f));
    location.SetVolumeExtra(maVector4D(3.0f, 1.0f, 2.0f, 0.5f));
    location.SetVolumeType(99);  // stored as read
    slParticleModuleLifetime lifetime;
    lifetime.SetLifetimeMax(0.25f);
    lifetime.SetLifetimeMin(4.0f);  // minimum above maximum is kept
    slParticleModuleSize size;
    // SizeMin is left alone here, so the load has to bring back changed and unchanged properties
    // side by side.
    size.SetSwizzle(7);
    size.SetSizeMax(maVector3D(2.0f, 3.0f, 4.0f));
    slParticleModuleSizeOverTime sizeOverTime;
    sizeOverTime.SetSizeOverTimeMax(slTest_VectorCurve());
    sizeOverTime.SetSwizzle(2);
    slParticleModuleSizeOverVelocity sizeOverVelocity;
    sizeOverVelocity.SetInputRange(maVector3D(5.0f, 50.0f, 0.0f));
    sizeOverVelocity.SetSizeOverVelocity(slTest_VectorCurve());
    slParticleModuleColor color;
    color.SetColorMin(maVector4D(0.5f, 0.25f, 0.125f, 0.0f));
    slParticleModuleColorOverTime colorOverTime;
    colorOverTime.SetColorOverTimeMax(slTest_VectorCurve());
    // A fresh module starts with a curve in this property. As an absent element leaves a value
    // alone, an unset curve must be written to the text too, and loading it must clear the old
    // points, or the blocks would differ.
    colorOverTime.SetColorOverTimeMin(slEvaluator<maVector3D>::Unset());

    slParticleModuleVelocity velocity;
    velocity.SetInheritEmitterVelocity(0);
    velocity.SetVelocityVolume(2);
    velocity.SetCoordinateSpace(1);
    velocity.SetVelocityMax(maVector3D(4.0f, 0.5f, -1.0f));
    velocity.SetVelocityMin(maVector3D(2.0f, 0.0f, 0.0f));
    velocity.SetVelocityDirection(maVector4D(0.0f, 0.0f, 1.0f, 30.0f));
    slParticleModuleVelocityOverTime velocityOverTime;
    velocityOverTime.SetVelocityOverTimeMax(slTest_Curve(2, {{4.0f, 0.0f}, {0.5f, 1.0f}}));
    velocityOverTime.SetVelocityOverTimeMin(slEvaluator<float>::Unset());
    slParticleModuleAcceleration acceleration;
    acceleration.SetCoordinateSpace(0);
    acceleration.SetAcceleration(maVector3D(1.0f, 2.0f, 3.5f));
    slParticleModuleAccelerationOverTime accelerationOverTime;
    accelerationOverTime.SetCoordinateSpace(0);
    accelerationOverTime.SetAccelerationOverTime(slTest_VectorCurve());
    slParticleModuleDrift drift;
    // Negative rates and strengths, here and below, show that the sign is kept and nothing is
    // clamped at zero.
    drift.SetDriftRate(-2.5f);
    slParticleModuleGravity gravity;
    gravity.SetGravity(-3.0f);

    slParticleModulePointAttraction pointAttraction;
    pointAttraction.SetCoordinateSpace(1);
    pointAttraction.SetStrength(-2.0f);
    pointAttraction.SetPoint(maVector3D(1.0f, 2.0f, 3.0f));
    slParticleModulePointAttractionOverTime pointOverTime;
    // Covers a float curve and a vector curve within the same module.
    pointOverTime.SetStrengthOverTime(slTest_Curve(1, {{1.0f, 0.0f}, {2.0f, 0.0f}}));
    pointOverTime.SetPointOverTime(slTest_VectorCurve());
    slParticleModuleLineAttraction lineAttraction;
    lineAttraction.SetLineStart(maVector3D(0.0f, 0.0f, -5.0f));
    lineAttraction.SetLineEnd(maVector3D(0.0f, 0.0f, 5.0f));
    slParticleModuleCollisionPlane collisionPlane;
    collisionPlane.SetPlaneNormal(maVector3D(0.0f, 0.0f, 1.0f));
    collisionPlane.SetPlaneDistance(-3.0f);
    collisionPlane.SetBounciness(0.6f);
    slParticleModuleTileableVolume tileableVolume;
    tileableVolume.SetVolumeDimensions(maVector3D(20.0f, 40.0f, 20.0f));

    // Pointers to the local modules above, which outlive the loop. A module added here needs at
    // least one property moved off its default, or the check that a fresh one differs will fail.
    const slParticleModule* changed[] = {&pointAttraction, &pointOverTime, &lineAttraction, &collisionPlane,
                                         &tileableVolume,
                                         &location,     &size,           &lifetime,         &sizeOverTime,
                                         &sizeOverVelocity, &color,      &colorOverTime,    &velocity,
                                         &velocityOverTime, &acceleration, &accelerationOverTime, &drift,
                                         &gravity};
    for (const slParticleModule* module : changed)
    {
        // The modules were built directly, so the name comes from the registered factory and is
        // then used to make the fresh counterpart.
        const char* name = module->GetTypeFactory()->GetName();
        SCOPED_TRACE(name);
        // The saved elements get one enclosing element because an XML document must have a single
        // root.
        const std::string text = "<Module>\n" + Saved(*module) + "</Module>\n";
        slTestXml xml(text);
        ASSERT_NE(xml.Root(), nullptr) << text;
        std::unique_ptr<slParticleModule> loaded = Make(name);
        ASSERT_NE(loaded, nullptr);
        // Makes sure the load has something to do; if the fresh module already matched, the
        // equality after loading would prove nothing.
        EXPECT_FALSE(SameBlock(*loaded, *module));
        loaded->LoadXML(xml.Root());
        EXPECT_TRUE(SameBlock(*loaded, *module)) << text;
        // Saving the loaded module must give the same text again, so repeated saves and loads do
        // not drift.
        EXPECT_EQ(Saved(*loaded), Saved(*module));

        // loaded holds changed values at this point, so a load that fell back to defaults for
        // absent elements would be caught. The element it does not know is passed over.
        slTestXml empty("<Module><Unknown>3</Unknown></Module>");
        loaded->LoadXML(empty.Root());
        EXPECT_TRUE(SameBlock(*loaded, *module));
    }

    // Six decimals: what "%f" cannot print is lost.
    lifetime.SetLifetimeMax(0.1234567f);
    slTestXml rounded("<Module>\n" + Saved(lifetime) + "</Module>\n");
    slParticleModuleLifetime back;
    back.LoadXML(rounded.Root());
    EXPECT_EQ(back.GetLifetimeMax(), 0.123457f);
    EXPECT_EQ(back.GetLifetimeMin(), 4.0f);
}

TEST_F(SlParticleModules, InitSilentLocalDefaultsLogOnceAndRestore)
{
    slParticleModuleColorOverTime module;
    // Moves the module off its defaults first, so that the reset has something to restore.
    module.SetColorOverTimeMin(slTest_VectorCurve());
    twLogCapture log;
    module.SetDefaults();
    // SetDefaults must be silent. The capture keeps collecting, so the count of one further down
    // also shows that the second reset logged exactly once.
    EXPECT_EQ(twCountOf(log.Text(), "SetLocalDefaults() called"), 0);
    // A newly constructed module is the reference: resetting has to give the same bytes as
    // construction.
    const slParticleModuleColorOverTime fresh;
    EXPECT_TRUE(SameBlock(module, fresh));
    // The module is at its defaults again by now, so it is changed once more, this time in the
    // maximum that starts out unset. SetLocalDefaults therefore has to clear a curve, not only put
    // one back.
    module.SetColorOverTimeMax(slTest_VectorCurve());
    module.SetLocalDefaults();
    EXPECT_EQ(twCountOf(log.Text(), "SetLocalDefaults() called"), 1);
    EXPECT_TRUE(SameBlock(module, fresh));
}
