#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../Modules/SL_ModuleTestSupport.h"
#include "PM_TestSupport.h"
#include "SL_Effects.h"

// The demo's effect files, read through the real type factories: every effect builds without a
// complaint, each emitter holds its modules, and the files save back unchanged.
TEST(SlDemoEffectFiles, LoadCompletelyAndSaveBackUnchanged)
{
    const struct
    {
        const char* file;
        int32_t effects;
        const char* emitterClass;
    } cases[] = {
        {"muzzleflash.sla", 7, "slParticleEmitterPrototype"},
        {"smoke.sla", 16, "slParticleEmitterPrototype"},
        {"explosion.sla", 33, "slParticleEmitterPrototype"},
        {"tracertrail.sla", 5, "slParticleEmitterPrototype"},
        {"litsmoke.sla", 6, "slParticleEmitterLitPrototype"},
    };
    pmTestFiles files;
    slParticleRender_StartupWithDefaults("shaders\\effects\\", nullptr);
    {
        slPrototypeLibrary library;
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.file);
            const std::string source = pmTestFiles::SourceData(std::string("wads/mdata/effects/") + c.file);
            ASSERT_FALSE(source.empty());
            files.Write(std::string("effects/") + c.file, source);

            twLogCapture log;
            slPrototypeFile* file = library.LoadFile((std::string("effects\\") + c.file).c_str(), true);
            ASSERT_NE(file, nullptr);
            EXPECT_EQ(log.Text().find("ERROR"), std::string::npos) << log.Text();
            EXPECT_EQ(log.Text().find("WARN"), std::string::npos) << log.Text();
            ASSERT_EQ(file->GetEffectCount(), c.effects);
            for (int32_t e = 0; e < file->GetEffectCount(); ++e)
            {
                ASSERT_TRUE(file->IsEffectLoaded(e)) << e;
                slEffectPrototype* effect = file->GetEffect(e);
                ASSERT_EQ(effect->GetComponentCount(), 1) << effect->GetName();
                const auto* emitter = dynamic_cast<const slParticleEmitterPrototype*>(effect->GetComponent(0));
                ASSERT_NE(emitter, nullptr) << effect->GetName();
                EXPECT_STREQ(emitter->GetClassName(), c.emitterClass);
                EXPECT_EQ(emitter->GetModuleCount(), 4) << effect->GetName();
                ASSERT_EQ(effect->GetSchedule().GetItemCount(), 1) << effect->GetName();
                EXPECT_EQ(effect->GetSchedule().GetItem(0).component, emitter);
            }

            slTestWrittenText out;
            EXPECT_TRUE(file->Save("effects/out.sla"));
            EXPECT_EQ(out.Text(), source);
        }
        EXPECT_NE(library.GetEffect("PLANE_MUZZLEFLASH", false), nullptr);
    }
    slParticleRender_Shutdown();
}

// The effects of the motion and field modules: each emitter holds its modules in file order
// (none refused), and each file saves back unchanged.
TEST(SlDemoEffectFiles, ModuleEffectFilesLoadWithTheirModules)
{
    const struct
    {
        const char* file;
        std::vector<std::pair<const char*, std::vector<int32_t>>> effects;
    } cases[] = {
        {"modules_velocity.sla",
         {{"FX_SPARKS_CONE", {0, 1, 2, 5, 7, 27}},
          {"FX_BURST_RING", {0, 1, 2, 5, 7, 11}},
          {"FX_PUFF_RADIAL", {0, 1, 2, 5, 7, 8}},
          {"FX_DEBRIS_FALLING", {0, 1, 2, 5, 7, 9}},
          {"FX_SMOKE_DRIFTING", {0, 1, 2, 5, 7, 10, 11}},
          {"FX_SMOKE_DAMPED", {0, 1, 2, 5, 7, 11}}}},
        {"modules_fields.sla",
         {{"FX_DEBRIS_BOUNCING", {0, 1, 2, 5, 7, 27, 21}},
          {"FX_SPARKS_ATTRACTOR", {0, 1, 2, 5, 7, 19}},
          {"FX_SPARKS_WIRE", {0, 1, 2, 5, 7, 20}},
          {"FX_SNOW_BOX", {0, 1, 2, 5, 7, 11, 28}}}},
    };
    pmTestFiles files;
    slParticleRender_StartupWithDefaults("shaders\\effects\\", nullptr);
    {
        slPrototypeLibrary library;
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.file);
            const std::string source = pmTestFiles::SourceData(std::string("wads/mdata/effects/") + c.file);
            ASSERT_FALSE(source.empty());
            files.Write(std::string("effects/") + c.file, source);
            twLogCapture log;
            slPrototypeFile* file = library.LoadFile((std::string("effects\\") + c.file).c_str(), true);
            ASSERT_NE(file, nullptr);
            EXPECT_EQ(log.Text().find("ERROR"), std::string::npos) << log.Text();
            EXPECT_EQ(log.Text().find("WARN"), std::string::npos) << log.Text();
            ASSERT_EQ(file->GetEffectCount(), int32_t(c.effects.size()));
            for (const auto& [name, expected] : c.effects)
            {
                SCOPED_TRACE(name);
                slEffectPrototype* effect = library.GetEffect(name, false);
                ASSERT_NE(effect, nullptr);
                const auto* emitter = dynamic_cast<const slParticleEmitterPrototype*>(effect->GetComponent(0));
                ASSERT_NE(emitter, nullptr);
                std::vector<int32_t> classes;
                for (int32_t m = 0; m < emitter->GetModuleCount(); ++m)
                    classes.push_back(dynamic_cast<const slParticleModule*>(emitter->GetModule(m))->GetClassID());
                EXPECT_EQ(classes, expected);
            }
            slTestWrittenText out;
            EXPECT_TRUE(file->Save("effects/out.sla"));
            EXPECT_EQ(out.Text(), source);
        }
    }
    slParticleRender_Shutdown();
}
