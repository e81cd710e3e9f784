#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../Modules/SL_ModuleTestSupport.h"
#include "Particles/Modules/Look/SL_ParticleModuleColor.h"
#include "Particles/Modules/SL_ParticleModuleLifetime.h"
#include "Particles/Modules/SL_ParticleModuleLocation.h"
#include "Particles/Modules/Look/SL_ParticleModuleSize.h"
#include "Particles/Modules/SL_ParticleModuleSuperEmitter.h"
#include "Particles/Modules/Motion/SL_ParticleModuleVelocity.h"
#include "PM_ModelHandle.h"
#include "PM_ModelRenderStates.h"
#include "PM_RenderState.h"
#include "PM_Shader.h"
#include "PM_ShaderSymbols.h"
#include "PM_TestSupport.h"
#include "PM_TexturePackTestSupport.h"
#include "SL_Effects.h"

// The demo's effect files, read through the real type factories: every effect builds without a
// complaint, each emitter holds its modules, and the files save back unchanged.
TEST(SlDemoEffectFiles, LoadCompletelyAndSaveBackUnchanged)
{
    // One row per file: the exact number of effects in it and the class name its emitters must
    // report.
    const struct
    {
        const char* file;
        int32_t effects;
        const char* emitterClass;
    } cases[] = {
        {"muzzleflash.sla", 8, "slParticleEmitterPrototype"},
        {"smoke.sla", 16, "slParticleEmitterPrototype"},
        {"explosion.sla", 35, "slParticleEmitterPrototype"},
        {"tracertrail.sla", 5, "slParticleEmitterPrototype"},
        {"litsmoke.sla", 6, "slParticleEmitterLitPrototype"},
    };
    // Declared ahead of the library and destroyed at the end of the test, so the files outlast
    // both the library and the shutdown calls.
    pmTestFiles files;
    // Materials bind their textures by shader symbol.
    pmShaderSymbols_Startup(256);
    slParticleRender::StartupWithDefaults("shaders\\effects\\", nullptr);
    {
        // One library takes all five files in turn, so the effects of earlier files are still held
        // while later ones load.
        slPrototypeLibrary library;
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.file);
            // Kept for the whole iteration: it is written out as the file to load, searched for
            // texture names and finally compared with the saved text.
            const std::string source = pmTestFiles::SourceData(std::string("wads/mdata/effects/") + c.file);
            ASSERT_FALSE(source.empty());
            files.Write(std::string("effects/") + c.file, source);
            // The textures the file's materials name, as the mission's effect texture packs give
            // them: small pictures of those names.
            for (size_t at = source.find("<texture "); at != std::string::npos; at = source.find("<texture ", at + 1))
            {
                // The text is scanned without parsing it. The space in the search string makes it
                // match tags with attributes and not a tag such as <textures>. For <texture
                // a="b">fx/dust</texture>, from points at the f, the next '<' ends the name, and
                // the picture becomes fx/dust.dds. Each match must therefore have its '>' and the
                // name directly after it.
                const size_t from = source.find('>', at) + 1;
                const std::string name = source.substr(from, source.find('<', from) - from);
                // No texture directory is set on this library, so the picture gets the name just
                // as the file spells it, not one below effects/. A name that occurs twice simply
                // writes the same picture again.
                files.Write(name + ".dds", pmTestDds(pmD3DFormat_A8R8G8B8, 4, 4, 1));
            }

            // A new capture for each file, started just before the load, so that a message is
            // reported against the file that caused it.
            twLogCapture log;
            slPrototypeFile* file = library.LoadFile((std::string("effects\\") + c.file).c_str(), true);
            ASSERT_NE(file, nullptr);
            EXPECT_EQ(log.Text().find("ERROR"), std::string::npos) << log.Text();
            EXPECT_EQ(log.Text().find("WARN"), std::string::npos) << log.Text();
            // An assertion rather than an expectation, since the loop below goes by the file's own
            // count and would quietly check fewer effects if some were lost.
            ASSERT_EQ(file->GetEffectCount(), c.effects);
            for (int32_t e = 0; e < file->GetEffectCount(); ++e)
            {
                ASSERT_TRUE(file->IsEffectLoaded(e)) << e;
                slEffectPrototype* effect = file->GetEffect(e);
                // With exactly one component, looking at component 0 covers the whole effect.
                ASSERT_EQ(effect->GetComponentCount(), 1) << effect->GetName();
                // The cast goes to the plain emitter class even for litsmoke.sla, so the lit
                // emitter has to derive from it. The class name below is what tells the two apart.
                const auto* emitter = dynamic_cast<const slParticleEmitterPrototype*>(effect->GetComponent(0));
                ASSERT_NE(emitter, nullptr) << effect->GetName();
                EXPECT_STREQ(emitter->GetClassName(), c.emitterClass);
                // Location, lifetime, size and colour; the falling weather adds its velocity (and
                // the snow its drift).
                const std::string name = effect->GetName();
                // Only the number of modules is checked here. Which classes rain and snow hold,
                // and in what order, is checked by the weather test at the end.
                const int32_t modules = name == "rain" ? 5 : name == "snow" ? 6 : 4;
                EXPECT_EQ(emitter->GetModuleCount(), modules) << name;
                ASSERT_EQ(effect->GetSchedule().GetItemCount(), 1) << effect->GetName();
                // Compares addresses: the schedule must refer to the effect's own emitter, not to
                // an equal one.
                EXPECT_EQ(effect->GetSchedule().GetItem(0).component, emitter);
            }

            // Has to exist before Save, because it collects the text that Save writes. The
            // comparison is exact, so a change in spacing, attribute order or number format fails
            // as well as a lost value.
            slTestWrittenText out;
            EXPECT_TRUE(file->Save("effects/out.sla"));
            EXPECT_EQ(out.Text(), source);
        }
        // Asks the library instead of one file, after all the files are loaded, so the name must
        // be found whichever file holds it.
        EXPECT_NE(library.GetEffect("PLANE_MUZZLEFLASH", false), nullptr);
    }
    // Stops the systems in the reverse order of their start, once the library and its materials
    // are gone.
    slParticleRender::Shutdown();
    pmShaderSymbols_Shutdown();
}

// The effects of the motion, field and look modules: each emitter holds its modules in file order
// (none refused), and each file saves back unchanged.
TEST(SlDemoEffectFiles, ModuleEffectFilesLoadWithTheirModules)
{
    // The numbers are the class IDs of the modules. The casts in the weather test show the common
    // start: 0 is location, 1 lifetime, 2 size, 5 colour and 7 velocity.
    const struct
    {
        const char* file;
        // The length of this list is also the expected number of effects, so an effect added to a
        // data file needs a row here. The IDs stand in file order, not sorted: FX_SPARKS_CARDS has
        // 24 before 12 and 15.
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
        {"modules_look.sla",
         {{"FX_SMOKE_SPINNING", {0, 1, 2, 5, 12, 13, 23}},
          {"FX_SMOKE_SWIRL", {0, 1, 2, 5, 14}},
          {"FX_DEBRIS_TUMBLING", {0, 1, 2, 5, 7, 16, 17, 27}},
          {"FX_FLAME_SHEET", {0, 1, 2, 5, 25}},
          {"FX_PUFF_FADING", {0, 1, 2, 5, 7, 22, 23}},
          {"FX_SPARKS_CARDS", {0, 1, 2, 5, 24, 12, 15}},
          {"FX_FIREWORK", {0, 1, 2, 5, 7, 27, 26}}}},
        {"kernels_all.sla",
         {{"FXK_LIFETIME", {0, 1, 2, 5}},
          {"FXK_VELOCITY", {0, 1, 2, 5, 7}},
          {"FXK_VELOCITYOVERTIME", {0, 1, 2, 5, 7, 8}},
          {"FXK_ACCELERATION", {0, 1, 2, 5, 7, 9}},
          {"FXK_ACCELERATIONOVERTIME", {0, 1, 2, 5, 7, 10}},
          {"FXK_ROTATIONOVERTIME", {0, 1, 2, 5, 14}},
          {"FXK_ROTATIONRATE", {0, 1, 2, 5, 12, 13}},
          {"FXK_ROTATIONRATE3D", {0, 1, 2, 5, 7, 16, 17}},
          {"FXK_ROTATIONRATEOVERTIME", {0, 1, 2, 5, 12, 15}},
          {"FXK_SIZEOVERTIME", {0, 1, 2, 5, 3}},
          {"FXK_SIZEOVERVELOCITY", {0, 1, 2, 5, 7, 4}},
          {"FXK_POINTATTRACTION", {0, 1, 2, 5, 7, 18}},
          {"FXK_POINTATTRACTIONOVERTIME", {0, 1, 2, 5, 7, 19}},
          {"FXK_LINEATTRACTION", {0, 1, 2, 5, 7, 20}},
          {"FXK_ALPHAOVERTIME", {0, 1, 2, 5, 23}},
          {"FXK_COLOROVERTIME", {0, 1, 2, 5, 6}},
          {"FXK_GRAVITY", {0, 1, 2, 5, 7, 27}},
          {"FXK_DRIFT", {0, 1, 2, 5, 7, 11}},
          {"FXK_COLLISIONPLANE", {0, 1, 2, 5, 7, 27, 21}},
          {"FXK_TEXTUREFRAMEOVERTIME", {0, 1, 2, 5, 25}},
          {"FXK_TILEABLEVOLUME", {0, 1, 2, 5, 7, 28}},
          {"FXK_NORMALSGEN", {0, 1, 2, 5, 7, 22}}}},
    };
    pmTestFiles files;
    slParticleRender::StartupWithDefaults("shaders\\effects\\", nullptr);
    {
        slPrototypeLibrary library;
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.file);
            const std::string source = pmTestFiles::SourceData(std::string("wads/mdata/effects/") + c.file);
            ASSERT_FALSE(source.empty());
            files.Write(std::string("effects/") + c.file, source);
            // The textures the file's materials name, as the mission's effect texture packs give
            // them: small pictures of those names.
            for (size_t at = source.find("<texture "); at != std::string::npos; at = source.find("<texture ", at + 1))
            {
                const size_t from = source.find('>', at) + 1;
                const std::string name = source.substr(from, source.find('<', from) - from);
                files.Write(name + ".dds", pmTestDds(pmD3DFormat_A8R8G8B8, 4, 4, 1));
            }
            twLogCapture log;
            slPrototypeFile* file = library.LoadFile((std::string("effects\\") + c.file).c_str(), true);
            ASSERT_NE(file, nullptr);
            EXPECT_EQ(log.Text().find("ERROR"), std::string::npos) << log.Text();
            EXPECT_EQ(log.Text().find("WARN"), std::string::npos) << log.Text();
            ASSERT_EQ(file->GetEffectCount(), int32_t(c.effects.size()));
            // Effects are found by name, so the rows need not follow the order of the effects in
            // the file.
            for (const auto& [name, expected] : c.effects)
            {
                SCOPED_TRACE(name);
                slEffectPrototype* effect = library.GetEffect(name, false);
                ASSERT_NE(effect, nullptr);
                // Only the first component is compared with the table. FX_FIREWORK has a second
                // one, which is why no count of one is demanded here.
                const auto* emitter = dynamic_cast<const slParticleEmitterPrototype*>(effect->GetComponent(0));
                ASSERT_NE(emitter, nullptr);
                // Gathering the IDs first lets one comparison cover number, class and order, and a
                // failure prints both lists in full.
                std::vector<int32_t> classes;
                for (int32_t m = 0; m < emitter->GetModuleCount(); ++m)
                    classes.push_back(dynamic_cast<const slParticleModule*>(emitter->GetModule(m))->GetClassID());
                EXPECT_EQ(classes, expected);
            }
            slTestWrittenText out;
            EXPECT_TRUE(file->Save("effects/out.sla"));
            EXPECT_EQ(out.Text(), source);
        }
        // The firework's shells carry its second, unscheduled emitter.
        slEffectPrototype* firework = library.GetEffect("FX_FIREWORK", false);
        ASSERT_NE(firework, nullptr);
        ASSERT_EQ(firework->GetComponentCount(), 2);
        // Two components but one schedule item: the second emitter is not started by the schedule,
        // only referred to by the first one's super emitter module.
        EXPECT_EQ(firework->GetSchedule().GetItemCount(), 1);
        utlRandom random;
        utlRandom_Seed(&random, 666);
        // Comes before the resolved component is read below. The fixed seed gives the same random
        // numbers on every run.
        firework->PrepareComponents(&random);
        const auto* shell = dynamic_cast<const slParticleEmitterPrototype*>(firework->GetComponent(0));
        ASSERT_NE(shell, nullptr);
        // The super emitter is the last module of the row above: {0, 1, 2, 5, 7, 27, 26} has seven
        // entries, so index 6 is the one with class ID 26.
        const auto* super = dynamic_cast<const slParticleModuleSuperEmitter*>(shell->GetModule(shell->GetModuleCount() - 1));
        ASSERT_NE(super, nullptr);
        // The module must point to the effect's own second component, so the addresses are
        // compared.
        EXPECT_EQ(super->GetResolvedComponent(), firework->GetComponent(1));
    }
    slParticleRender::Shutdown();
}

// The particle data records' effects: sprite, beam, trail and model emitters with textures,
// shaders and every blend mode; the models are the data build's demo asynchronous model. Each
// record holds what the file gives, and the file saves back unchanged.
TEST(SlDemoEffectFiles, RecordEffectsHoldTheirParticleData)
{
    // One row per effect in records.sla. Sprite, beam and trail rows are checked for textures and
    // shader; model rows leave those fields empty, as their emitters take the other branch of the
    // loop.
    const struct
    {
        const char* effect;
        int32_t type;
        uint32_t hints;
        // In the order in which the material lists its textures, since the whole vectors are
        // compared.
        std::vector<std::string> textures;  // "symbol=texture"
        const char* shader;
        uint32_t blendMode;
        // Compared by address, so the emitter must refer to this very preset; a copy with equal
        // fields would fail.
        const pmBlendState* blendState;
        // Read for model rows only: 0 for the alpha-tested model and 1 for the blended one.
        uint32_t method;
    } cases[] = {
        {"FX_RECORD_SPRITE_OPAQUE", slParticleDataType_Sprite, 0, {"m_pmdiffusetexture=fx_smoke"}, "fx_sprite", 0,
         &pmBlendState_Opaque, 0},
        {"FX_RECORD_SPRITE_ALPHA", slParticleDataType_Sprite, 0,
         {"m_pmdiffusetexture=fx_smoke", "m_pmmasktexture=fx_mask"}, "fx_sprite", 1, &pmBlendState_AlphaBlend, 0},
        {"FX_RECORD_SPRITE_ADDITIVE", slParticleDataType_Sprite, 0, {"m_pmdiffusetexture=fx_flare"}, "", 2,
         &pmBlendState_Additive, 0},
        {"FX_RECORD_BEAM_ALPHAADDITIVE", slParticleDataType_Beam, 0, {"m_pmdiffusetexture=fx_beam"}, "fx_beam", 3,
         &pmBlendState_AlphaAdditive, 0},
        {"FX_RECORD_BEAM_PREMULTIPLIED", slParticleDataType_Beam, 1, {"m_pmdiffusetexture=fx_beam"}, "", 4,
         &pmBlendState_Premultiplied, 0},
        {"FX_RECORD_SPRITE_ALPHATEST", slParticleDataType_Sprite, 2, {"m_pmdiffusetexture=fx_mask"}, "fx_sprite", 5,
         &pmBlendState_AlphaTest128, 0},
        {"FX_RECORD_TRAIL_KEEPALPHA", slParticleDataType_Trail, 0, {"m_pmdiffusetexture=fx_trail"}, "fx_trail", 6,
         &pmBlendState_PremultipliedKeepAlpha, 0},
        // Read without a record of the owner's, mode 7 keeps the preset 0 record.
        {"FX_RECORD_TRAIL_CUSTOM", slParticleDataType_Trail, 0, {"m_pmdiffusetexture=fx_trail"}, "", 7,
         &pmBlendState_Opaque, 0},
        {"FX_RECORD_MODEL_ALPHATEST", slParticleDataType_Model, 0, {}, "", 5, &pmBlendState_AlphaTest128, 0},
        {"FX_RECORD_MODEL_BLENDED", slParticleDataType_Model, 0, {}, "", 1, &pmBlendState_AlphaBlend, 1},
    };
    const char* const chunk = "models/demo_textured.model.w32.chunk";
    // Comes from the output of the data build, unlike the effect files, which are read from the
    // source data. Without that build the test stops at the next line.
    const std::string built = twReadFile(twBinaryDir() + "/data/stage/asyncmodels/" + chunk);
    ASSERT_FALSE(built.empty()) << "the data build makes the demo asynchronous model";
    pmTestControl control(pmBackEnd_Null, 64, 64);
    ASSERT_NE(control.Get(), nullptr);
    pmShaderSymbols_Startup(64);
    // Clears the registered types first, so that registering them starts from the same state
    // whatever ran earlier in the process.
    pmModelStream_ResetTypes();
    pmModelStream_RegisterTypes();
    pmTestChunkFiles files;
    files.Add(chunk, std::vector<uint8_t>(built.begin(), built.end()));
    // The chunk is added before mounting, and the mount is in place before the asynchronous models
    // start. The loose textures, shaders and effect file are written below files.Path()
    // afterwards, but still before the load.
    files.Mount();
    pmAsyncModel_Startup(8);
    // These are the texture names used in the table above. A row with a new texture needs its name
    // here too, because this test does not scan the effect file for them.
    for (const char* texture : {"fx_smoke", "fx_mask", "fx_flare", "fx_beam", "fx_trail"})
    {
        // Repeating this for each texture does no harm, as an existing directory is not an error.
        std::filesystem::create_directories(files.Path() + "/fx/textures");
        // The stream is a temporary, so the file is flushed and closed at the end of the
        // statement, well before the library opens it.
        std::ofstream(files.Path() + "/fx/textures/" + texture + ".dds", std::ios::binary)
            << pmTestDds(pmD3DFormat_A8R8G8B8, 4, 4, 1);
    }
    for (const char* shader : {"fx_sprite", "fx_beam", "fx_trail"})
    {
        std::filesystem::create_directories(files.Path() + "/fx/shaders");
        // The double extension matters for the shader check below, which strips two.
        std::ofstream(files.Path() + "/fx/shaders/" + shader + ".shader.w32") << pmTestShaderText(shader);
    }
    const std::string source = pmTestFiles::SourceData("wads/mdata/effects/records.sla");
    ASSERT_FALSE(source.empty());
    std::filesystem::create_directories(files.Path() + "/effects");
    // Binary mode keeps the line endings as they are in the source, which the exact comparison
    // after saving depends on.
    std::ofstream(files.Path() + "/effects/records.sla", std::ios::binary) << source;

    slParticleRender::StartupWithDefaults("shaders\\effects\\", nullptr);
    {
        slPrototypeLibrary library;
        // Both directories are set before the load and end in a slash. They match the places where
        // the pictures and shaders were written above.
        library.SetTextureDirectory("fx/textures/");
        library.SetShaderDirectory("fx/shaders/");
        twLogCapture log;
        slPrototypeFile* file = library.LoadFile("effects\\records.sla", true);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(log.Text().find("ERROR"), std::string::npos) << log.Text();
        EXPECT_EQ(log.Text().find("WARN"), std::string::npos) << log.Text();
        // One effect for each row, so ten here. Together with the lookups by name this catches an
        // effect that has no row.
        ASSERT_EQ(file->GetEffectCount(), int32_t(std::size(cases)));
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.effect);
            slEffectPrototype* effect = library.GetEffect(c.effect, false);
            ASSERT_NE(effect, nullptr);
            const auto* emitter = dynamic_cast<const slParticleEmitterPrototype*>(effect->GetComponent(0));
            ASSERT_NE(emitter, nullptr);
            // Beams are drawn along their particles' velocities.
            EXPECT_EQ(emitter->GetModuleCount(), c.type == slParticleDataType_Beam ? 5 : 4);
            EXPECT_EQ(emitter->GetParticleDataType(), c.type);
            EXPECT_EQ(emitter->GetRenderHints(), c.hints);
            // Only emitters of model particles give model data, so the pointer decides which half
            // of the checks applies.
            if (const slParticleDataModel* model = emitter->GetModelData())
            {
                EXPECT_STREQ(model->GetModelName(), "models/demo_textured");
                EXPECT_NE(model->GetModel(), nullptr);
                EXPECT_EQ(model->GetModelRenderMethod(), c.method);
                EXPECT_EQ(model->GetBlendMode(), c.blendMode);
                EXPECT_EQ(model->GetBlendState(), c.blendState);
                // A model emitter has no textures or shader in its row, so the material checks are
                // skipped.
                continue;
            }
            ASSERT_NE(emitter->GetMaterialData(), nullptr);
            const slMaterial& material = emitter->GetMaterialData()->GetMaterial();
            std::vector<std::string> textures;
            for (uint32_t i = 0; i < material.GetTextureCount(); ++i)
                textures.push_back(std::string(material.GetTextureSymbolName(i)) + "=" +
                                   std::filesystem::path(material.GetTextureName(i)).stem().string());
            EXPECT_EQ(textures, c.textures);
            // The first stem() turns fx_sprite.shader.w32 into fx_sprite.shader, the second into
            // fx_sprite.
            EXPECT_EQ(std::filesystem::path(material.GetShaderName()).stem().stem().string(), c.shader);
            EXPECT_EQ(material.GetBlendMode(), c.blendMode);
            EXPECT_EQ(material.GetBlendState(), c.blendState);
        }
        slTestWrittenText out;
        EXPECT_TRUE(file->Save("effects/out.sla"));
        EXPECT_EQ(out.Text(), source);
    }
    // The library's models are released with their emitters.
    EXPECT_EQ(pmAsyncModel_GetLoadingCount(), 0);
    // Must be asked while the asynchronous models are still running and after the library's block
    // has closed. A model still found here would mean that an emitter had kept its reference.
    EXPECT_EQ(pmAsyncModel_Find(chunk), nullptr);
    slParticleRender::Shutdown();
    pmAsyncModel_Shutdown();
    pmShaderSymbols_Shutdown();
}

// The weather's effects in the data: rain falls fast as thin bluish-grey streaks, snow drifts down
// slowly as small white flakes; both start anywhere in a box the size of a weather cell.
TEST(SlDemoEffectFiles, RainFallsFastAsStreaksAndSnowSlowlyAsFlakes)
{
    // Fall speeds are given as positive numbers, while the data holds them as negative y
    // velocities.
    const struct
    {
        const char* name;
        std::vector<int32_t> classes;
        float slowestFall, fastestFall;  // metres a second, down
        bool streak;                      // much taller than wide, else as wide as tall
        bool white;                       // else bluish grey
    } cases[] = {
        {"rain", {0, 1, 2, 5, 7}, 15.0f, 30.0f, true, false},
        {"snow", {0, 1, 2, 5, 7, 11}, 0.5f, 2.0f, false, true},
    };
    pmTestFiles files;
    slParticleRender::StartupWithDefaults("shaders\\effects\\", nullptr);
    {
        slPrototypeLibrary library;
        // Both weather effects come from smoke.sla, so it is the only file needed. No pictures are
        // written, and the log is not examined.
        files.Write("effects/smoke.sla", pmTestFiles::SourceData("wads/mdata/effects/smoke.sla"));
        ASSERT_NE(library.LoadFile("effects\\smoke.sla", true), nullptr);
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.name);
            slEffectPrototype* effect = library.GetEffect(c.name, false);
            ASSERT_NE(effect, nullptr);
            const auto* emitter = dynamic_cast<const slParticleEmitterPrototype*>(effect->GetComponent(0));
            ASSERT_NE(emitter, nullptr);
            std::vector<int32_t> classes;
            for (int32_t m = 0; m < emitter->GetModuleCount(); ++m)
                classes.push_back(dynamic_cast<const slParticleModule*>(emitter->GetModule(m))->GetClassID());
            // Has to stop the test on a mismatch: the casts below use fixed positions and are
            // dereferenced without a check. They rely on location at 0, lifetime at 1, size at 2,
            // colour at 3 and velocity at 4.
            ASSERT_EQ(classes, c.classes);
            const auto module = [&](int32_t index) { return emitter->GetModule(index); };
            const auto& location = dynamic_cast<const slParticleModuleLocation*>(module(0))->GetProperties();
            EXPECT_EQ(location.VolumeType, uint32_t(slParticleModuleLocation::Box));
            // Only the ground extent is checked, at least 20 along x and z; the height of the box
            // is left open.
            EXPECT_GE(location.Size.x, 20.0f);
            EXPECT_GE(location.Size.z, 20.0f);
            const auto& velocity = dynamic_cast<const slParticleModuleVelocity*>(module(4))->GetProperties();
            EXPECT_EQ(velocity.VelocityVolume, uint32_t(slParticleModuleVelocity::Box));
            EXPECT_EQ(velocity.InheritEmitterVelocity, 0u);
            // Down is negative, so the maximum is the slowest fall and the minimum the fastest.
            // With y from -28 to -18, rain falls at 18 to 28, within its limits of 15 and 30.
            EXPECT_GE(-velocity.VelocityMax.y, c.slowestFall);
            EXPECT_LE(-velocity.VelocityMin.y, c.fastestFall);
            // The sideways speed at the upper end stays below the slowest fall, so the particles
            // come down more than they drift.
            EXPECT_LT(std::fabs(velocity.VelocityMax.x), -velocity.VelocityMax.y);
            const auto& size = dynamic_cast<const slParticleModuleSize*>(module(2))->GetProperties();
            // Sets the smallest height against the largest width, so that every size in the range
            // is a streak. A width of up to 0.02 needs a height above 0.2.
            if (c.streak)
                EXPECT_GT(size.SizeMin.y, 10.0f * size.SizeMax.x);
            else
                EXPECT_EQ(size.SizeMax.x, size.SizeMax.y);
            const auto& colour = dynamic_cast<const slParticleModuleColor*>(module(3))->GetProperties();
            // Both ends of the colour range are tested, so the colours between them keep to the
            // same limits.
            for (const maVector4D& v : {colour.ColorMin, colour.ColorMax})
            {
                // The weakest of the three channels must reach 0.9, which leaves no room for a
                // visible tint.
                if (c.white)
                    EXPECT_GE(std::fmin(v.x, std::fmin(v.y, v.z)), 0.9f);
                else
                {
                    // More blue than red gives the tint, and the cap on blue keeps rain darker
                    // than the snow.
                    EXPECT_GT(v.z, v.x);
                    EXPECT_LT(v.z, 0.9f);
                    EXPECT_LT(v.w, 0.8f);  // see-through
                }
            }
            const auto& lifetime = dynamic_cast<const slParticleModuleLifetime*>(module(1))->GetProperties();
            // The shortest lifetime has to be above zero, so that no particle ends as it starts.
            EXPECT_GT(lifetime.LifetimeMin, 0.0f);
        }
    }
    slParticleRender::Shutdown();
}
