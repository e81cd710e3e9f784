// The particle data type records on the null device: defaults, the blend presets, the materials'
// references, the prototype's records through type changes, and the model record's release of a
// model still being read (a loose chunk table read by the file thread).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "MT_Tool.h"
#include "PM_ModelHandle.h"
#include "PM_ModelRenderStates.h"
#include "PM_RenderState.h"
#include "PM_Shader.h"
#include "PM_ShaderSymbols.h"
#include "PM_TestSupport.h"
#include "PM_TexturePackTestSupport.h"
#include "Particles/System/SL_ParticleData.h"
#include "Particles/System/SL_ParticleEmitterPrototype.h"
#include "Particles/System/SL_PrototypeFileIO_XML.h"

namespace
{
// One material, one node and a box reaching from -1 to 1 on each axis, in the text form
// mtTool_Parse reads. No test looks at the model's content; the text only has to parse and build
// into a file that can be streamed.
const char* const k_dataModelText = R"(material skin
  shader pm_model
node body
  parent -
  box -1 -1 -1 1 1 1
  mesh box
  use skin
)";

// Turns the text into a description, the description into file bytes and those into the image
// stored as a chunk. The checks are EXPECT because gtest's fatal ASSERT can't be used in a
// function that returns a value; a failure is reported with the tool's own error text.
std::vector<uint8_t> DataModelImage()
{
    mtDescription description;
    std::string error;
    std::vector<uint8_t> file;
    EXPECT_TRUE(mtTool_Parse(k_dataModelText, &description, &error)) << error;
    EXPECT_TRUE(mtTool_BuildFile(description, &file, &error)) << error;
    return pmAsyncModel_BuildImage(file, {});
}

// Holds one reference of its own to the shader and to each texture for the whole test. Records
// then add and drop references on top of these, and ExtraReferences reads the difference.
class SlParticleDataTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(m_control.Get(), nullptr);
        pmShaderSymbols_Startup(64);
        // The type table is global, so it is reset before registering; each test then starts from
        // the same table whatever ran earlier in the process.
        pmModelStream_ResetTypes();
        pmModelStream_RegisterTypes();
        pmAsyncModel_Startup(16);
        std::filesystem::create_directories(m_files.Path() + "/shaders");
        for (const char* name : {"particle", "other"})
            std::ofstream(m_files.Path() + "/shaders/" + name + ".shader.w32") << pmTestShaderText(name);
        // The load roots are global as well. Each old root must be read before the new one is set,
        // so that TearDown can put it back.
        m_shaderRoot = pmShader_GetLoadRoot();
        pmShader_SetLoadRoot(sfFileManager_AddPath(sfFileManager_FindFreePathSlot(), "shaders"));
        m_textureRoot = pmTexture_GetLoadRoot();
        pmTexture_SetLoadRoot(pmTexture_NoRoot);
        for (const char* name : {"smoke", "mask"})
        {
            // The textures are built from bytes in memory, so no texture directory is needed.
            // Records find them later by the names given here, which the reference counts confirm.
            const std::string dds = pmTestDds(pmD3DFormat_A8R8G8B8, 4, 4, 1);
            m_textures.push_back(pmTexture_CreateFromMemory(name, dds.data(), dds.size()));
            ASSERT_NE(m_textures.back(), nullptr);
        }
        // This is the shader reference that ExtraReferences subtracts. It also keeps the shader
        // loaded while records come and go.
        m_shader = pmShader_Load("particle");
        ASSERT_NE(m_shader, nullptr);
    }
    void TearDown() override
    {
        // The fixture's own references go first. Only then does a loaded count of 0 show that no
        // record kept the shader beyond its test. The model and symbol systems are shut down after
        // the checks, in the reverse order of their startup.
        pmShader_Destroy(m_shader);
        for (pmTexture* texture : m_textures)
            pmTexture_Destroy(texture);
        pmShader_SetLoadRoot(m_shaderRoot);
        pmTexture_SetLoadRoot(m_textureRoot);
        EXPECT_EQ(pmShader_GetLoadedCount(), 0);
        EXPECT_EQ(pmAsyncModel_GetLoadingCount(), 0);
        pmAsyncModel_Shutdown();
        pmShaderSymbols_Shutdown();
    }

    // References beyond the test's own: the shader's, then each texture's.
    std::vector<int32_t> ExtraReferences() const
    {
        // Subtracting one takes away the fixture's reference: raw counts of 2, 2 and 2 come back
        // as {1, 1, 1}. The order is shader, smoke, mask, since m_textures is filled in that
        // order, and the expected lists below rely on it.
        std::vector<int32_t> counts = {pmShader_GetReferenceCount(m_shader) - 1};
        for (pmTexture* texture : m_textures)
            counts.push_back(pmTexture_GetReferenceCount(texture) - 1);
        return counts;
    }

    // A record holding the shader and both textures.
    template <class Record>
    void Fill(Record& record)
    {
        record.SetShader("particle");
        record.SetTexture("m_diffuse", "smoke");
        record.SetTexture("m_mask", "mask");
        // Hints 6 and mode 2 both differ from a new record's 0 and 0, so a record that was kept
        // can be told from one made fresh.
        record.SetRenderHints(6u);
        record.SetBlendMode(2u);
    }

    // Model chunks of the loose table; a cut chunk fails its read.
    void MountModels(const std::vector<std::pair<const char*, bool>>& chunks)
    {
        // Chunks are added before the one Mount and cut after it. A cut chunk is therefore still
        // found by name: LoadModel succeeds for it and only the read itself fails.
        for (const auto& [chunk, cut] : chunks)
            m_files.Add(chunk, DataModelImage());
        m_files.Mount();
        for (const auto& [chunk, cut] : chunks)
            if (cut)
                pmTestChunkFiles::Cut(chunk, 30);
    }

    // Members are built in this order and destroyed in reverse, after TearDown. The control is
    // thus there before the files and outlives everything that TearDown releases.
    pmTestControl m_control{pmBackEnd_Null, 64, 64};
    pmTestChunkFiles m_files;
    std::vector<pmTexture*> m_textures;
    pmShader* m_shader = nullptr;
    int32_t m_shaderRoot = 0;
    int32_t m_textureRoot = 0;
};

// One emitter of each type, with the record that type makes.
struct DataTypeCase
{
    const char* name;
    int32_t type;
    // Tells which getter must return the record: GetMaterialData when true, GetModelData when
    // false. The other getter must then return null.
    bool material;
    uint32_t blendMode;
    const pmBlendState* blendState;
};

// The None type is left out because it makes no record. Only the model type starts in a mode other
// than 0.
const DataTypeCase k_dataTypeCases[] = {
    {"sprite", slParticleDataType_Sprite, true, 0, &pmBlendState_Opaque},
    {"model", slParticleDataType_Model, false, 5, &pmBlendState_AlphaTest128},
    {"beam", slParticleDataType_Beam, true, 0, &pmBlendState_Opaque},
    {"trail", slParticleDataType_Trail, true, 0, &pmBlendState_Opaque},
};
}  // namespace

// A new record: hints 0; a material record has no shader, no textures and mode 0 with the opaque
// preset; a model record has no model, no name, method 0 and mode 5 with the alpha-tested preset.
TEST_F(SlParticleDataTest, NewRecordsHoldTheirDefaults)
{
    // The preset's fields are checked first because the loop below compares only the addresses of
    // presets; a changed value inside the preset would go unnoticed there.
    EXPECT_EQ(pmBlendState_AlphaTest128.alphaTestEnable, 1);
    EXPECT_EQ(pmBlendState_AlphaTest128.alphaReference, 128u);
    EXPECT_EQ(pmBlendState_AlphaTest128.alphaFunction, 4);
    EXPECT_EQ(pmBlendState_AlphaTest128.blendEnable[0], 0);
    for (const DataTypeCase& c : k_dataTypeCases)
    {
        SCOPED_TRACE(c.name);
        slParticleEmitterPrototype emitter;
        // Before a type is set the prototype has no record of either kind, so the records checked
        // below come from SetParticleDataType.
        EXPECT_EQ(emitter.GetParticleDataType(), slParticleDataType_None);
        EXPECT_EQ(emitter.GetMaterialData(), nullptr);
        EXPECT_EQ(emitter.GetModelData(), nullptr);
        emitter.SetParticleDataType(c.type);
        EXPECT_EQ(emitter.GetParticleDataType(), c.type);
        EXPECT_EQ(emitter.GetRenderHints(), 0u);
        if (c.material)
        {
            // Fatal, because the record is dereferenced two lines further on.
            ASSERT_NE(emitter.GetMaterialData(), nullptr);
            EXPECT_EQ(emitter.GetModelData(), nullptr);
            const slMaterial& material = emitter.GetMaterialData()->GetMaterial();
            EXPECT_EQ(material.GetShader(), nullptr);
            EXPECT_EQ(material.GetTextureCount(), 0u);
            // The mode number and the preset pointer are checked separately, as one doesn't follow
            // from the other: mode 7, for example, can go with different presets.
            EXPECT_EQ(material.GetBlendMode(), c.blendMode);
            EXPECT_EQ(material.GetBlendState(), c.blendState);
        }
        else
        {
            ASSERT_NE(emitter.GetModelData(), nullptr);
            EXPECT_EQ(emitter.GetMaterialData(), nullptr);
            const slParticleDataModel& model = *emitter.GetModelData();
            EXPECT_EQ(model.GetModel(), nullptr);
            EXPECT_STREQ(model.GetModelName(), "");
            EXPECT_EQ(model.GetModelRenderMethod(), 0u);
            EXPECT_EQ(model.GetBlendMode(), c.blendMode);
            EXPECT_EQ(model.GetBlendState(), c.blendState);
        }
    }
    // Records made on their own start the same way.
    slParticleDataSprite sprite;
    // Neither Init nor a prototype has touched these two records, so their constructors alone must
    // supply the defaults.
    EXPECT_EQ(sprite.GetRenderHints(), 0u);
    EXPECT_EQ(sprite.GetMaterial().GetBlendState(), &pmBlendState_Opaque);
    slParticleDataModel model;
    EXPECT_EQ(model.GetBlendMode(), 5u);
    EXPECT_EQ(model.GetBlendState(), &pmBlendState_AlphaTest128);
}

// Both record kinds follow one preset table: 1-6 select their presets, 7 keeps the record in
// use (the type's default right after Init), 0 and any value above 7 select preset 0 and are
// stored as given.
TEST_F(SlParticleDataTest, BlendModesFollowOnePresetTable)
{
    // The modes of a case are set one after the other on both records. In {6, 9, 7}, mode 6
    // selects PremultipliedKeepAlpha, 9 falls back to Opaque and 7 keeps that, so both end with
    // Opaque while the stored mode is 7. Mode 7 alone is the one case where the two columns
    // differ, since the defaults differ.
    const struct
    {
        std::vector<uint32_t> modes;
        const pmBlendState* sprite;
        const pmBlendState* model;
    } cases[] = {
        {{0}, &pmBlendState_Opaque, &pmBlendState_Opaque},
        {{1}, &pmBlendState_AlphaBlend, &pmBlendState_AlphaBlend},
        {{2}, &pmBlendState_Additive, &pmBlendState_Additive},
        {{3}, &pmBlendState_AlphaAdditive, &pmBlendState_AlphaAdditive},
        {{4}, &pmBlendState_Premultiplied, &pmBlendState_Premultiplied},
        {{5}, &pmBlendState_AlphaTest128, &pmBlendState_AlphaTest128},
        {{6}, &pmBlendState_PremultipliedKeepAlpha, &pmBlendState_PremultipliedKeepAlpha},
        {{7}, &pmBlendState_Opaque, &pmBlendState_AlphaTest128},
        {{9}, &pmBlendState_Opaque, &pmBlendState_Opaque},
        {{0xFFFFFFFFu}, &pmBlendState_Opaque, &pmBlendState_Opaque},
        {{2, 7}, &pmBlendState_Additive, &pmBlendState_Additive},
        {{6, 9, 7}, &pmBlendState_Opaque, &pmBlendState_Opaque},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::PrintToString(c.modes));
        slParticleDataSprite sprite;
        // Init puts the type's default preset in place, which is what a lone mode 7 must leave
        // standing.
        sprite.Init();
        slParticleDataModel model;
        model.Init();
        for (uint32_t mode : c.modes)
        {
            sprite.SetBlendMode(mode);
            model.SetBlendMode(mode);
        }
        // The stored mode is the last value given, not the preset number it was mapped to:
        // 0xFFFFFFFF is read back unchanged although it selects Opaque.
        EXPECT_EQ(sprite.GetMaterial().GetBlendMode(), c.modes.back());
        EXPECT_EQ(model.GetBlendMode(), c.modes.back());
        EXPECT_EQ(sprite.GetMaterial().GetBlendState(), c.sprite);
        EXPECT_EQ(model.GetBlendState(), c.model);
    }
}

// A sprite material in mode 1 is drawn blended with the alpha test above 0; the model renderer
// applies a model record's state unchanged (mode 1: blended, no alpha test; mode 5: above 128).
TEST_F(SlParticleDataTest, ModelRecordsApplyTheirStateUnchanged)
{
    // Mode 1 is where the two kinds part: the sprite ends with the alpha test on at reference 0,
    // the model with no alpha test. In mode 5 both end at 128. The reference column counts only
    // where alphaTest is true.
    const struct
    {
        const char* name;
        bool model;
        uint32_t mode;
        bool alphaTest;
        uint32_t reference;
    } cases[] = {
        {"sprite, mode 1", false, 1, true, 0},   {"model, mode 1", true, 1, false, 0},
        {"sprite, mode 5", false, 5, true, 128}, {"model, mode 5", true, 5, true, 128},
        {"sprite, mode 2", false, 2, false, 0},  {"model, mode 0", true, 0, false, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Another state first, so that each case sets its own.
        pmBlendState_Set(&pmBlendState_AlphaTest254, 0xFFFFFFFFu);
        if (c.model)
        {
            slParticleDataModel model;
            model.SetBlendMode(c.mode);
            model.ApplyBlendState();
        }
        else
        {
            slParticleDataSprite sprite;
            sprite.SetBlendMode(c.mode);
            // The record has no shader and no textures here; applying its material must still set
            // the blend and alpha test state.
            sprite.GetMaterial().Apply();
        }
        // Neither 99 nor -1 is an expected result, so a query that left these variables unwritten
        // would fail the comparisons below.
        uint32_t reference = 99;
        int32_t function = -1;
        EXPECT_EQ(pmRenderState_GetAlphaTest(&reference, &function), c.alphaTest);
        if (c.alphaTest)
        {
            EXPECT_EQ(reference, c.reference);
            EXPECT_EQ(function, 4);
        }
    }
    // The preset itself has its alpha test off. The test seen for a sprite in mode 1 is therefore
    // added when the material is applied, and the model path must not add it.
    EXPECT_EQ(pmBlendState_AlphaBlend.blendEnable[0], 1);
    EXPECT_EQ(pmBlendState_AlphaBlend.alphaTestEnable, 0);
}

// The material records' operations and the prototype's copies: each step moves the references
// held beyond the test's own (shader, smoke, mask) to the values given.
TEST_F(SlParticleDataTest, MaterialRecordsHoldTheirReferences)
{
    // The cases don't build on each other: each one starts with a new prototype and a freshly
    // filled record, which accounts for {1, 1, 1}. The lists give the counts after the step, while
    // the prototype and the record are both still alive.
    const struct
    {
        const char* name;
        std::function<void(slParticleEmitterPrototype&, slParticleDataSprite&)> step;
        std::vector<int32_t> references;
    } cases[] = {
        {"a filled record", [](slParticleEmitterPrototype&, slParticleDataSprite&) {}, {1, 1, 1}},
        {"the sprite data set",
         [](slParticleEmitterPrototype& e, slParticleDataSprite& r) { e.SetSpriteData(r); },
         {2, 2, 2}},
        {"the record released",
         [](slParticleEmitterPrototype&, slParticleDataSprite& r) {
             // Release gives back the shader and textures but leaves the blend mode and hints as
             // Fill set them. Init, in the next case, resets those as well.
             r.Release();
             EXPECT_EQ(r.GetMaterial().GetShader(), nullptr);
             EXPECT_EQ(r.GetMaterial().GetTextureCount(), 0u);
             EXPECT_EQ(r.GetMaterial().GetBlendMode(), 2u);
             EXPECT_EQ(r.GetRenderHints(), 6u);
         },
         {0, 0, 0}},
        {"the record made fresh",
         [](slParticleEmitterPrototype&, slParticleDataSprite& r) {
             r.Init();
             EXPECT_EQ(r.GetMaterial().GetBlendMode(), 0u);
             EXPECT_EQ(r.GetRenderHints(), 0u);
         },
         {0, 0, 0}},
        {"set, then the prototype's record released by a type change",
         [](slParticleEmitterPrototype& e, slParticleDataSprite& r) {
             // The prototype takes its own references, raising each count from 1 to 2. The change
             // to the model type drops the prototype's share, and the record's single reference is
             // left.
             e.SetSpriteData(r);
             e.SetParticleDataType(slParticleDataType_Model);
         },
         {1, 1, 1}},
        {"set as beam data, then as trail data",
         [](slParticleEmitterPrototype& e, slParticleDataSprite& r) {
             // The beam record holds the shader only. By the end of the step both local records
             // are gone and the trail data has replaced the beam data, so only the record and the
             // prototype still hold references. A beam record that was not released would leave
             // the shader at 3 instead of 2.
             slParticleDataBeam beam;
             beam.SetShader("particle");
             e.SetBeamData(beam);
             slParticleDataTrail trail;
             trail.GetMaterial() = r.GetMaterial();
             e.SetTrailData(trail);
             EXPECT_EQ(e.GetParticleDataType(), slParticleDataType_Trail);
         },
         {2, 2, 2}},
        {"a second texture by an existing symbol",
         [](slParticleEmitterPrototype&, slParticleDataSprite& r) { r.SetTexture("M_DIFFUSE", "mask"); },
         {1, 0, 2}},
        {"the shader by an empty name", [](slParticleEmitterPrototype&, slParticleDataSprite& r) { r.SetShader(""); },
         {0, 1, 1}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        {
            // The inner scope ends the life of the prototype and the record before the second
            // count is taken.
            slParticleEmitterPrototype emitter;
            slParticleDataSprite record;
            Fill(record);
            c.step(emitter, record);
            // For M_DIFFUSE the counts show that symbols match regardless of case: mask takes the
            // place of smoke under m_diffuse, so smoke falls from 1 to 0 and mask rises from 1 to
            // 2. An empty shader name drops only the shader, giving {0, 1, 1}.
            EXPECT_EQ(ExtraReferences(), c.references);
        }
        // Destroying the prototype and the record gives every reference back.
        EXPECT_EQ(ExtraReferences(), (std::vector<int32_t>{0, 0, 0}));
    }
}

// Type changes: the same type keeps its record; a different type makes a fresh one; the model
// support flag is set exactly while the type is model.
TEST_F(SlParticleDataTest, TypeChangesMakeFreshRecords)
{
    // The first type sets the prototype up and the later ones are the changes under test. The case
    // sprite, model, sprite shows that going back to a type doesn't bring its former record back.
    const struct
    {
        const char* name;
        std::vector<int32_t> types;
        bool keepsRecord;
    } cases[] = {
        {"sprite, sprite", {slParticleDataType_Sprite, slParticleDataType_Sprite}, true},
        {"model, model", {slParticleDataType_Model, slParticleDataType_Model}, true},
        {"sprite, model, sprite", {slParticleDataType_Sprite, slParticleDataType_Model, slParticleDataType_Sprite}, false},
        {"sprite, beam", {slParticleDataType_Sprite, slParticleDataType_Beam}, false},
        {"model, trail", {slParticleDataType_Model, slParticleDataType_Trail}, false},
        {"trail, none", {slParticleDataType_Trail, slParticleDataType_None}, false},
        {"model, none", {slParticleDataType_Model, slParticleDataType_None}, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        slParticleEmitterPrototype emitter;
        emitter.SetParticleDataType(c.types[0]);
        // At most one of the two getters returns a record, so one of these blocks runs. Each marks
        // the first record with values other than the defaults, which decides below whether it was
        // kept.
        if (slParticleDataMaterial* data = emitter.GetMaterialData())
            Fill(*data);
        if (slParticleDataModel* data = emitter.GetModelData())
        {
            data->SetRenderHints(6u);
            data->SetModelRenderMethod(1);
        }
        for (size_t i = 1; i < c.types.size(); ++i)
        {
            emitter.SetParticleDataType(c.types[i]);
            EXPECT_EQ((emitter.GetModuleSupportFlags() & slModuleSupport_Model) != 0,
                      c.types[i] == slParticleDataType_Model);
            // This flag must be set for each type, None included, whatever happens to the model
            // flag.
            EXPECT_NE(emitter.GetModuleSupportFlags() & slModuleSupport_Any, 0u);
        }
        const int32_t last = c.types.back();
        EXPECT_EQ(emitter.GetParticleDataType(), last);
        // With type None there is no record to ask, and the prototype must still answer 0.
        EXPECT_EQ(emitter.GetRenderHints(), c.keepsRecord ? 6u : 0u);
        EXPECT_EQ(emitter.GetMaterialData() != nullptr,
                  last == slParticleDataType_Sprite || last == slParticleDataType_Beam || last == slParticleDataType_Trail);
        EXPECT_EQ(emitter.GetModelData() != nullptr, last == slParticleDataType_Model);
        if (const slParticleDataMaterial* data = emitter.GetMaterialData())
        {
            EXPECT_EQ(data->GetMaterial().GetShader() != nullptr, c.keepsRecord);
            EXPECT_EQ(data->GetMaterial().GetTextureCount(), c.keepsRecord ? 2u : 0u);
        }
        if (const slParticleDataModel* data = emitter.GetModelData())
        {
            EXPECT_EQ(data->GetModelRenderMethod(), c.keepsRecord ? 1u : 0u);
        }
        if (!c.keepsRecord)
        {
            // Checked while the prototype is still alive, so the references must have been given
            // back by the type change and not by the destructor.
            EXPECT_EQ(ExtraReferences(), (std::vector<int32_t>{0, 0, 0}));
        }
    }
}

// The material of sprite, beam and trail emitters; none, with an error, for other types.
TEST_F(SlParticleDataTest, OnlyMaterialTypesGiveAMaterial)
{
    const std::string error =
        "Attempted to get the material on a particle system of a type where this isn't well defined.";
    const struct
    {
        int32_t type;
        bool material;
    } cases[] = {
        {slParticleDataType_Sprite, true}, {slParticleDataType_Beam, true}, {slParticleDataType_Trail, true},
        {slParticleDataType_Model, false}, {slParticleDataType_None, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.type);
        slParticleEmitterPrototype emitter;
        emitter.SetParticleDataType(c.type);
        // The capture starts after the type has been set, so the log holds only what GetMaterial
        // writes.
        twLogCapture log;
        slMaterial* material = emitter.GetMaterial();
        if (c.material)
        {
            ASSERT_NE(material, nullptr);
            // The addresses must be equal: callers get the record's own material, so changes made
            // through the pointer reach the emitter's data.
            EXPECT_EQ(material, &emitter.GetMaterialData()->GetMaterial());
            EXPECT_EQ(log.Text(), "");
        }
        else
        {
            EXPECT_EQ(material, nullptr);
            EXPECT_EQ(twCountOf(log.Text(), error), 1) << log.Text();
        }
    }
}

// Model names: at most 31 characters are kept; a name whose chunk is unknown stays without a
// model and is reported; no name clears it.
TEST_F(SlParticleDataTest, ModelNamesAndUnknownChunks)
{
    // 26 letters, 10 digits and 4 more letters. Cutting at 31 leaves the letters and 01234, and
    // the cut name is also the one searched for and reported.
    const std::string forty = "abcdefghijklmnopqrstuvwxyz0123456789ABCD";
    const struct
    {
        const char* name;
        const char* given;
        const char* kept;
        const char* logged;
    } cases[] = {
        {"40 characters", forty.c_str(), "abcdefghijklmnopqrstuvwxyz01234",
         "Could not find model <abcdefghijklmnopqrstuvwxyz01234>"},
        {"31 characters", "abcdefghijklmnopqrstuvwxyz01234", "abcdefghijklmnopqrstuvwxyz01234",
         "Could not find model <abcdefghijklmnopqrstuvwxyz01234>"},
        {"unknown", "crate", "crate", "Could not find model <crate>"},
        {"empty", "", "", nullptr},
        {"none", nullptr, "", nullptr},
    };
    // One real chunk is mounted, so the lookups fail because the name is unknown and not because
    // the table is empty.
    MountModels({{"models/box.model.w32.chunk", false}});
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        slParticleDataModel model;
        // Gives the record an earlier name that the second call must replace or clear. It runs
        // before the capture is made, so its own message isn't counted.
        EXPECT_FALSE(model.LoadModel("old", ""));
        twLogCapture log;
        // A null name is accepted and treated like an empty one: the stored name becomes empty,
        // nothing is logged and the result is false.
        EXPECT_FALSE(model.LoadModel(c.given, "models/"));
        EXPECT_STREQ(model.GetModelName(), c.kept);
        EXPECT_EQ(model.GetModel(), nullptr);
        if (c.logged != nullptr)
            EXPECT_EQ(twCountOf(log.Text(), c.logged), 1) << log.Text();
        else
            EXPECT_EQ(log.Text(), "");
    }
}

// Release waits for a read still in flight (or failed), destroys the model and frees its memory;
// the name, method and blend mode stay. Without a model it does nothing.
TEST_F(SlParticleDataTest, ReleaseWaitsForTheReadAndKeepsTheSettings)
{
    const struct
    {
        const char* name;
        bool cut;
        bool resolved;
    } cases[] = {
        {"a read in flight", false, true},
        {"a failed read", true, false},
    };
    MountModels({{"models/box.model.w32.chunk", false}, {"models/cutbox.model.w32.chunk", true}});
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const char* name = c.cut ? "cutbox" : "box";
        // The name under which LoadModel files the model: the path, the model name and the suffix,
        // here models/box.model.w32.chunk.
        const std::string chunk = std::string("models/") + name + ".model.w32.chunk";
        slParticleDataModel model;
        // Method 1 and mode 2 differ from the defaults 0 and 5, so the checks after Release can
        // tell kept settings from reset ones.
        model.SetModelRenderMethod(1);
        model.SetBlendMode(2u);
        twLogCapture log;
        ASSERT_TRUE(model.LoadModel(name, "models/"));
        pmAsyncModel* record = model.GetModel();
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(pmAsyncModel_Find(chunk.c_str()), record);
        // LoadModel returns with the read only started: the model can already be found by its
        // chunk name but still counts as loading.
        EXPECT_EQ(pmAsyncModel_GetLoadingCount(), 1);
        if (c.cut)
        {
            // The read has failed before the release starts.
            ASSERT_TRUE(pmTestPollUntil([&] {
                // Nothing else in this test calls the update, so the poll has to do it for the
                // error to reach the model.
                pmAsyncModel_UpdateAll();
                return pmAsyncModel_HasError(record);
            }));
        }
        // In the first case no update has run since the load, so Release itself must see the read
        // through to its end before it destroys the model.
        model.Release();
        EXPECT_EQ(model.GetModel(), nullptr);
        EXPECT_EQ(pmAsyncModel_Find(chunk.c_str()), nullptr);
        EXPECT_EQ(pmAsyncModel_GetLoadingCount(), 0);
        EXPECT_STREQ(model.GetModelName(), name);
        EXPECT_EQ(model.GetModelRenderMethod(), 1u);
        EXPECT_EQ(model.GetBlendMode(), 2u);
        EXPECT_EQ(log.Text().find("still loading"), std::string::npos) << log.Text();
        // The IO error must be in the log exactly when the chunk was cut; an intact read that is
        // waited for must not report one.
        EXPECT_EQ(log.Text().find("IO Error streaming async model") != std::string::npos, c.cut) << log.Text();
        // A second release has nothing left to do.
        model.Release();
        EXPECT_EQ(model.GetModel(), nullptr);
    }
}

// The prototype takes a model record's model: the reader's record keeps none, so the model is
// released once, by the prototype (on a type change or its destruction).
TEST_F(SlParticleDataTest, ModelDataMovesIntoThePrototype)
{
    MountModels({{"models/box.model.w32.chunk", false}});
    const struct
    {
        const char* name;
        bool destroyPrototype;
    } cases[] = {
        {"released by a type change", false},
        {"released with the prototype", true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Held by pointer so that a case can destroy the prototype at a chosen moment while the
        // other record is still in scope.
        auto emitter = std::make_unique<slParticleEmitterPrototype>();
        slParticleDataModel read;
        read.SetRenderHints(3u);
        read.SetBlendMode(1u);
        ASSERT_TRUE(read.LoadModel("box", "models/"));
        pmAsyncModel* record = read.GetModel();
        // Ownership passes here: the pointer moves to the prototype and is cleared in the source.
        // If both kept it, both would release the same model.
        emitter->SetModelData(read);
        EXPECT_EQ(read.GetModel(), nullptr);
        ASSERT_NE(emitter->GetModelData(), nullptr);
        EXPECT_EQ(emitter->GetModelData()->GetModel(), record);
        EXPECT_STREQ(emitter->GetModelData()->GetModelName(), "box");
        // The settings travel with the model: mode 1 arrives as its preset, and hints 3 can be
        // read through the prototype.
        EXPECT_EQ(emitter->GetModelData()->GetBlendState(), &pmBlendState_AlphaBlend);
        EXPECT_EQ(emitter->GetRenderHints(), 3u);
        EXPECT_NE(emitter->GetModuleSupportFlags() & slModuleSupport_Model, 0u);
        if (c.destroyPrototype)
            emitter.reset();
        else
            emitter->SetParticleDataType(slParticleDataType_Sprite);
        // The source record is still alive at this point, so the model can only have been released
        // by the prototype. The next case then loads the same chunk again from the start.
        EXPECT_EQ(pmAsyncModel_Find("models/box.model.w32.chunk"), nullptr);
        EXPECT_EQ(pmAsyncModel_GetLoadingCount(), 0);
    }
}

// The one-line accessors of the emitter's neighbours.
TEST(SlParticleDataAccessors, NeighbouringAccessorsReadAndWriteTheirFields)
{
    slParticleEmitterPrototype emitter;
    slEvaluator<float> curve = slEvaluator<float>::Constant(12.5f);
    // A second point makes the curve more than a constant; the maximum curve's check also expects
    // a count of 2.
    ASSERT_TRUE(curve.AddPoint(14.0f, 2.0f));
    maMatrix4x4 matrix;
    // Gives the elements the values 0 to 15, for example 11 at row 2, column 3. As no two are
    // equal, a transposed or partial copy would fail the byte comparison.
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k)
            matrix.m[r][k] = float(r * 4 + k);
    // The cases share one emitter and run in order. The null editor text relies on this: the case
    // before it has stored "ed", which null must turn into an empty string.
    const struct
    {
        const char* name;
        std::function<void()> set;
        std::function<bool()> check;
    } cases[] = {
        {"emitter loops", [&] { emitter.required.emitterLoops = 3; },
         [&] { return emitter.required.GetEmitterLoops() == 3; }},
        {"spawn-rate minimum curve", [&] { emitter.required.SetSpawnRateMinCurve(curve); },
         [&] { return std::memcmp(&emitter.required.spawnRateMin, &curve, sizeof(curve)) == 0; }},
        {"spawn-rate maximum curve", [&] { emitter.required.SetSpawnRateMaxCurve(curve); },
         [&] {
             return std::memcmp(&emitter.required.spawnRateMax, &curve, sizeof(curve)) == 0 &&
                    emitter.required.spawnRateMax.count == 2;
         }},
        {"name", [&] { emitter.SetName("puff"); }, [&] { return std::strcmp(emitter.GetName(), "puff") == 0; }},
        {"description", [&] { emitter.SetDescription("a puff"); },
         [&] { return std::strcmp(emitter.GetDescription(), "a puff") == 0; }},
        {"editor", [&] { emitter.SetEditor("ed"); }, [&] { return std::strcmp(emitter.GetEditor(), "ed") == 0; }},
        {"no editor text", [&] { emitter.SetEditor(nullptr); }, [&] { return std::strcmp(emitter.GetEditor(), "") == 0; }},
        {"transform", [&] { emitter.SetTransform(matrix); },
         [&] { return std::memcmp(&emitter.transform, &matrix, sizeof(matrix)) == 0; }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.set();
        EXPECT_TRUE(c.check());
    }
    slPrototypeFileIO_XML io;
    // A new XML reader and writer has nothing open: no file, no output and a nesting depth of 0.
    EXPECT_EQ(io.GetFile(), nullptr);
    EXPECT_EQ(io.GetOutput(), nullptr);
    EXPECT_EQ(io.GetDepth(), 0);
}
