// Materials of models: resolve and release with balanced references, binding and applying
// settings, run-time edits, saving, and the load checks of material items.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Memory/MEM_PoolTable.h"
#include "PM_Model.h"
#include "PM_ModelCommandStream.h"
#include "PM_ModelRenderStates.h"
#include "PM_RenderState.h"
#include "PM_Shader.h"
#include "PM_TestSupport.h"
#include "PM_Texture.h"

namespace
{
// Materials of two nodes: node 0 has "lit" {gloss 0.5, diffuse "brick", detail "", diffuse
// "brick" again}; node 1 has "lit" {diffuse "brick"} and "unlit" {tint (1, 2, 3, 4), a matrix}.
pmModelStream* pmMatStream()
{
    // One byte vector per material. The pointers to their data are taken further down, after the
    // last append, because appending may move a vector's storage.
    std::vector<std::vector<uint8_t>> items(3);
    pmModelRenderState_Append(&items[0], "lit");
    const float gloss = 0.5f;
    pmModelRenderState_AppendSetting(&items[0], 0, "Gloss", pmModelRenderStateValue_Float, &gloss, 4);
    pmModelRenderState_AppendTexture(&items[0], 0, "DiffuseTex", "brick");
    pmModelRenderState_AppendTexture(&items[0], 0, "DetailTex", "");
    // The same symbol as "DiffuseTex" in another case. The tests rely on one lookup or edit by
    // name having two settings to deal with here.
    pmModelRenderState_AppendTexture(&items[0], 0, "diffusetex", "brick");
    pmModelRenderState_Append(&items[1], "lit");
    pmModelRenderState_AppendTexture(&items[1], 0, "DiffuseTex", "brick");
    pmModelRenderState_Append(&items[2], "unlit");
    const float tint[4] = {1, 2, 3, 4};
    pmModelRenderState_AppendSetting(&items[2], 0, "Tint", pmModelRenderStateValue_Vector4, tint, 16);
    float matrix[16] = {};
    pmModelRenderState_AppendSetting(&items[2], 0, "Frame", pmModelRenderStateValue_Matrix, matrix, 64);
    const void* data[3] = {items[0].data(), items[1].data(), items[2].data()};
    const uint32_t sizes[3] = {uint32_t(items[0].size()), uint32_t(items[1].size()), uint32_t(items[2].size())};
    // Items are dealt out to the nodes in order: the first to node 0, the next two to node 1. The
    // counts must add up to the 3 items above.
    const uint32_t perNode[2] = {1, 2};
    return pmModelStream_CreateOffsetLists(pmModelStreamType_RenderStates, data, sizes, 3, perNode, 2);
}

pmModelRenderState* pmMatItem(const pmModelStream* stream, uint16_t node, uint32_t i)
{
    return static_cast<pmModelRenderState*>(pmModelStream_GetNodexItem(stream, node, i));
}

// Every test starts with a fresh, unresolved stream on the null back end. TearDown checks that no
// shader is left loaded, so a test that loses a reference fails even if its own checks pass.
class pmModelRenderStateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pmModelStream_ResetTypes();
        pmModelStream_RegisterTypes();
        m_control = std::make_unique<pmTestControl>(pmBackEnd_Null, 64, 64);
        ASSERT_NE(m_control->Get(), nullptr);
        pmShaderSymbols_Startup(256);
        // Shaders come from the test's hook, so names such as "lit" or "other" need no files. It
        // has to be set before the first resolve.
        pmShader_SetLoadHook(pmTestShaderTextHook);
        m_stream = pmMatStream();
    }
    void TearDown() override
    {
        // The stream goes first because it may still hold shaders, and the count below is meant to
        // reach 0. The shader system is shut down after that.
        pmModelStream_Destroy(m_stream);
        // The override is set apart from any stream, so destroying the stream would not remove it
        // and the next test's textures would be bound with it.
        pmModelRenderStateStream_SetSamplerOverride(nullptr);
        pmShader_SetCurrent(nullptr);
        EXPECT_EQ(pmShader_GetLoadedCount(), 0);
        pmShader_SetLoadHook(nullptr);
        pmShaderSymbols_Shutdown();
        m_control.reset();
    }
    std::unique_ptr<pmTestControl> m_control;
    pmModelStream* m_stream = nullptr;
};
}  // namespace

TEST_F(pmModelRenderStateTest, ResolveLoadsByNameAndReleaseThenResolveKeepsEveryCount)
{
    pmModelStream_Resolve(m_stream);
    pmModelRenderState* lit = pmMatItem(m_stream, 0, 0);
    pmModelRenderState* lit2 = pmMatItem(m_stream, 1, 0);
    pmModelRenderState* unlit = pmMatItem(m_stream, 1, 1);
    ASSERT_NE(pmModelRenderState_GetShader(lit), nullptr);
    EXPECT_EQ(pmModelRenderState_GetShader(lit), pmModelRenderState_GetShader(lit2));
    // Each material holds its own reference to the shader it shares: two materials use "lit", one
    // uses "unlit".
    EXPECT_EQ(pmShader_GetReferenceCount(pmModelRenderState_GetShader(lit)), 2);
    EXPECT_EQ(pmShader_GetReferenceCount(pmModelRenderState_GetShader(unlit)), 1);
    pmTexture* brick = pmModelRenderStateSetting_GetTexture(pmModelRenderState_FindSetting(lit, "diffusetex"));
    ASSERT_NE(brick, nullptr);
    // One reference per setting, not per material: two from node 0, where the name occurs twice,
    // and one from node 1.
    EXPECT_EQ(pmTexture_GetReferenceCount(brick), 3);
    EXPECT_EQ(pmModelRenderStateSetting_GetTexture(pmModelRenderState_GetSetting(lit, 2)), nullptr);  // empty name
    EXPECT_EQ(pmModelRenderState_GetSetting(lit, 0)->m_id, pmShaderSymbols_GetId("gloss"));
    // Texture data is padded to whole words: "brick" takes 12 bytes, "" takes 8.
    EXPECT_EQ(pmModelRenderState_GetSize(lit), 72u + 80u + 88u + 84u + 88u);
    EXPECT_EQ(pmModelRenderStateStream_GetStreamNodexDataCount(m_stream), 3u);

    pmTexture_AddReference(brick);  // keep it alive across the release
    pmModelStream_Release(m_stream);
    EXPECT_EQ(pmShader_GetLoadedCount(), 0);
    // Three references came from the settings and one from the line above; the release gives back
    // exactly the three.
    EXPECT_EQ(pmTexture_GetReferenceCount(brick), 1);
    // The released material also forgets its shader. The handle would otherwise point at a shader
    // that is gone, and the next resolve could not start afresh.
    EXPECT_EQ(pmModelRenderState_GetShader(lit), nullptr);
    pmModelStream_Resolve(m_stream);
    EXPECT_EQ(pmShader_GetReferenceCount(pmModelRenderState_GetShader(lit)), 2);
    EXPECT_EQ(pmShader_GetReferenceCount(pmModelRenderState_GetShader(unlit)), 1);
    // Three settings again plus the test's own reference. A resolve that added to leftovers would
    // show a higher number.
    EXPECT_EQ(pmTexture_GetReferenceCount(brick), 4);
    pmModelStream_Release(m_stream);
    pmTexture_Destroy(brick);
}

TEST_F(pmModelRenderStateTest, BindMakesTheShaderCurrentAndAppliesEnabledSettings)
{
    pmModelStream_Resolve(m_stream);
    pmModelRenderState* lit = pmMatItem(m_stream, 0, 0);
    pmModelRenderState* unlit = pmMatItem(m_stream, 1, 1);
    const pmShaderSymbolId gloss = pmShaderSymbols_GetId("gloss");
    const pmShaderSymbolId detail = pmShaderSymbols_GetId("detailtex");
    const pmShaderSymbolId diffuse = pmShaderSymbols_GetId("diffusetex");
    const pmShaderSymbolId tint = pmShaderSymbols_GetId("tint");
    pmTexture* brick = pmModelRenderStateSetting_GetTexture(pmModelRenderState_FindSetting(lit, "DiffuseTex"));
    // The symbol gets a texture beforehand, so the null found after binding proves that the empty
    // setting cleared it and was not simply skipped.
    pmShaderSymbolId_SetTexture(detail, brick);

    pmModelRenderStateStream_BindMaterial(lit);
    EXPECT_EQ(pmShader_GetCurrent(), pmModelRenderState_GetShader(lit));
    EXPECT_FLOAT_EQ(pmShaderSymbolId_Get(gloss)[0], 0.5f);
    EXPECT_EQ(pmShaderSymbolId_GetAsTexture(diffuse), brick);
    EXPECT_EQ(pmShaderSymbolId_GetAsTexture(detail), nullptr);  // an empty name applies no texture

    // A disabled setting keeps its value and is skipped; a float edit reaches the next bind.
    pmModelRenderStateStream_SetFloat(m_stream, 0, "GLOSS", 0.25f);
    // The edit is written into the stream's own data, found by a name that ignores case, so it
    // lasts across binds.
    EXPECT_FLOAT_EQ(*static_cast<float*>(pmModelRenderStateSetting_GetValue(pmModelRenderState_GetSetting(lit, 0))),
                    0.25f);
    pmModelRenderStateStream_DisableSetting(m_stream, 0, "gloss");
    // A marker value: the bind below would put 0.25 back if the disabled setting were still
    // applied.
    pmShaderSymbolId_SetFloat(gloss, 7.0f);
    pmModelRenderStateStream_BindMaterial(lit);
    EXPECT_FLOAT_EQ(pmShaderSymbolId_Get(gloss)[0], 7.0f);

    // Settings alone leave the shader; vectors apply, matrices do not.
    pmShader_SetCurrent(nullptr);
    pmModelRenderStateStream_ApplySettings(unlit);
    EXPECT_EQ(pmShader_GetCurrent(), nullptr);
    const float* t = pmShaderSymbolId_Get(tint);
    EXPECT_EQ(std::vector<float>(t, t + 4), (std::vector<float>{1, 2, 3, 4}));
    // For the matrix just the symbol's id is checked: resolving gives it one although its value is
    // not applied.
    EXPECT_EQ(pmShaderSymbols_GetId("frame"), pmModelRenderState_GetSetting(unlit, 1)->m_id);

    // The sampler override goes with every texture.
    pmSamplerState sampler = {};
    // Values other than zero, so the comparison below cannot succeed against a sampler state
    // nobody has set.
    sampler.filter = 3;
    sampler.addressU = 2;
    pmModelRenderStateStream_SetSamplerOverride(&sampler);
    pmModelRenderStateStream_BindMaterial(lit);
    const pmSamplerState* applied = pmShaderSymbolId_GetAsSamplerState(diffuse);
    ASSERT_NE(applied, nullptr);
    EXPECT_EQ(std::memcmp(applied, &sampler, sizeof(sampler)), 0);
    // Takes the texture off the symbol before the stream gives up its references.
    pmShaderSymbolId_SetTexture(diffuse, nullptr);
    pmModelStream_Release(m_stream);
}

TEST_F(pmModelRenderStateTest, RunTimeEditsMoveReferences)
{
    pmModelStream_Resolve(m_stream);
    pmModelRenderState* lit = pmMatItem(m_stream, 0, 0);
    pmTexture* brick = pmModelRenderStateSetting_GetTexture(pmModelRenderState_FindSetting(lit, "DiffuseTex"));
    pmTexture* stone = pmTexture_CreateNamed("stone");
    ASSERT_EQ(pmTexture_GetReferenceCount(brick), 3);

    // Both settings of the symbol take the texture: two references.
    EXPECT_EQ(pmModelRenderStateStream_SetTexture(m_stream, 0, "DIFFUSETEX", stone), 1u);
    // One reference from creating it and one for each of the two diffuse settings of node 0.
    EXPECT_EQ(pmTexture_GetReferenceCount(stone), 3);
    // Node 1's setting still holds it: the edit went to node 0's material alone.
    EXPECT_EQ(pmTexture_GetReferenceCount(brick), 1);
    EXPECT_EQ(pmModelRenderStateSetting_GetTexture(pmModelRenderState_GetSetting(lit, 3)), stone);
    {
        twLogCapture log;
        EXPECT_EQ(pmModelRenderStateStream_SetTexture(m_stream, 0, "missing", stone), 0u);
        EXPECT_NE(log.Text().find("pmModelRenderStateStream_SetTexture() - failed to set texture to symbol missing."),
                  std::string::npos);
    }
    // Replacing maps old to new in every material; null textures are allowed.
    pmTexture* const olds[2] = {stone, brick};
    pmTexture* const news[2] = {nullptr, stone};
    pmModelRenderStateStream_ReplaceTextures(m_stream, olds, news, 2);
    // Node 0's two settings gave up theirs and node 1's brick became stone: 3 - 2 + 1 = 2.
    EXPECT_EQ(pmTexture_GetReferenceCount(stone), 2);  // ours and node 1's
    EXPECT_EQ(pmModelRenderStateSetting_GetTexture(pmModelRenderState_GetSetting(lit, 1)), nullptr);
    pmModelRenderStateStream_SetTexturesOfAll(m_stream, stone);
    // There are four texture settings, three in node 0's material and one in node 1's, and the
    // test's own reference makes five. The detail setting with the empty name takes the texture
    // too.
    EXPECT_EQ(pmTexture_GetReferenceCount(stone), 5);

    // Shaders: the same shader changes nothing; another moves one reference per material.
    pmShader* lighting = pmModelRenderState_GetShader(lit);
    pmModelRenderStateStream_SetShader(m_stream, 0, lighting);
    // Setting the shader a material already has must not change the count. Releasing the old one
    // before taking the new one could even unload it when the material holds the last reference.
    EXPECT_EQ(pmShader_GetReferenceCount(lighting), 2);
    pmShader* other = pmShader_Load("other");
    pmModelRenderStateStream_SetShaderOfAll(m_stream, other);
    // Both "lit" materials have moved on, so its last reference is gone and the shader is no
    // longer found.
    EXPECT_EQ(pmShader_Find("lit"), nullptr);
    // Three materials and the test's own reference from loading it.
    EXPECT_EQ(pmShader_GetReferenceCount(other), 4);
    // The item index runs over the whole stream: 2 is node 1's second material. A null shader is
    // allowed and simply gives back the reference.
    pmModelRenderStateStream_SetShaderOfItem(m_stream, nullptr, 2);
    EXPECT_EQ(pmShader_GetReferenceCount(other), 3);
    pmShader_Destroy(other);

    // A float on a texture setting is refused.
    twLogCapture log;
    pmModelRenderStateSetting_SetFloat(pmModelRenderState_GetSetting(lit, 1), 1.0f);
    EXPECT_NE(log.Text().find("Attempted to set float value on non-float shader constant."), std::string::npos);
    // The name is still "brick" although the setting has held other textures since: edits at run
    // time change the texture and leave the stored name alone. It also shows that the refused
    // float wrote nothing over the data.
    EXPECT_EQ(pmModelRenderStateSetting_GetTextureName(pmModelRenderState_GetSetting(lit, 1)), std::string("brick"));

    // Settings whose texture has no image (named, never loaded) take the stand-in.
    pmTexture* standIn = pmTexture_CreateNamed("standin");
    pmModelRenderStateStream_ReplaceMissingTextures(m_stream, standIn);
    EXPECT_EQ(pmModelRenderStateSetting_GetTexture(pmModelRenderState_GetSetting(lit, 1)), standIn);
    EXPECT_EQ(pmModelRenderStateSetting_GetTexture(pmModelRenderState_GetSetting(lit, 3)), standIn);
    EXPECT_EQ(pmTexture_GetReferenceCount(stone), 1) << "only ours";

    pmModelStream_Release(m_stream);
    EXPECT_EQ(pmTexture_GetReferenceCount(stone), 1);
    pmTexture_Destroy(stone);
    pmTexture_Destroy(standIn);
}

TEST_F(pmModelRenderStateTest, DefaultHookBindsTheNodesMaterial)
{
    pmModelStream_Resolve(m_stream);
    pmModelStream_Bind(m_stream);
    // The material command takes its materials from the current node, so the stream must be bound
    // and the node set before it runs.
    pmModelStream_SetCurrentNodex(1);
    pmModelCommandStream_BindMaterial(0, 0, nullptr);
    // Node 1 has two materials. The hook below is given the second one, whose shader differs from
    // the first, so a hook that ignored its argument would be noticed.
    ASSERT_EQ(pmModelCommandStream_GetBoundMaterialCount(), 2u);
    ASSERT_EQ(pmModelCommandStream_GetMaterialHook(), pmModelCommandStream_DefaultMaterialHook);
    EXPECT_EQ(pmModelCommandStream_DefaultMaterialHook(1, pmModelCommandStream_GetBoundMaterial(1)), 1);
    EXPECT_EQ(pmShader_GetCurrent(), pmModelRenderState_GetShader(pmMatItem(m_stream, 1, 1)));
    // The bound stream and current node are global. They are cleared before the stream is released
    // so nothing refers to it afterwards.
    pmModel_BindStreams(nullptr);
    pmModelStream_SetCurrentNodex(pmModel_NoNodex);
    pmModelStream_Release(m_stream);
}

// A resolved model saves without its handles and loads back with equal materials; the
// other byte order swaps counts, sizes, types and numbers but not names.
TEST_F(pmModelRenderStateTest, SavedMaterialsCarryNoHandles)
{
    pmModelStream_Resolve(m_stream);
    pmModel* model = pmModel_Create();
    pmModel_AddStream(model, m_stream);
    uint32_t size = 0;
    uint8_t* bytes = pmModel_SaveToMemory(model, 1, &size);
    ASSERT_NE(bytes, nullptr);
    EXPECT_NE(pmModelRenderState_GetShader(pmMatItem(m_stream, 0, 0)), nullptr);  // the original keeps them
    // Loaded without resolving, so the words checked below are those of the file. A resolve would
    // fill the handles in again and hide any that had been saved.
    pmModel* loaded = pmModel_LoadUnresolvedFromMemory(bytes, size);
    ASSERT_NE(loaded, nullptr);
    pmModelStream* copy = pmModel_GetFirstStream(loaded);
    pmModelRenderState* lit = pmMatItem(copy, 0, 0);
    EXPECT_STREQ(lit->m_shaderName, "lit");
    EXPECT_EQ(lit->m_shader, 0u);
    EXPECT_EQ(pmModelRenderStateSetting_GetTexture(pmModelRenderState_GetSetting(lit, 1)), nullptr);
    EXPECT_EQ(pmModelRenderState_GetSize(lit), pmModelRenderState_GetSize(pmMatItem(m_stream, 0, 0)));
    pmModel_Destroy(loaded);

    uint32_t swappedSize = 0;
    uint8_t* swapped = pmModel_SaveToMemory(model, 2, &swappedSize);
    // Equal sizes mean that a position found in one file can be used in the other.
    ASSERT_EQ(swappedSize, size);
    // The material of node 0 in both files: its count word is swapped, its name is not.
    const uint8_t* name = static_cast<const uint8_t*>(
        memmem(bytes + 32, size - 32, "lit\0\0\0\0", 7));
    ASSERT_NE(name, nullptr);
    // The search skips the first 32 bytes and includes zero bytes after the name, so a longer word
    // beginning with "lit" does not match. The first hit is the material of node 0.
    const size_t at = size_t(name - bytes);
    EXPECT_EQ(std::memcmp(swapped + at, "lit", 4), 0);
    uint32_t count, swappedCount;
    // A material starts with 64 bytes of shader name and a 4-byte handle, so its count of settings
    // is at 68 and its first setting at 72.
    std::memcpy(&count, bytes + at + 68, 4);
    std::memcpy(&swappedCount, swapped + at + 68, 4);
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(swappedCount, __builtin_bswap32(4u));
    uint32_t type;
    // Within a setting the type is at 68, the data size at 72 and the data itself at 76. Here that
    // is the gloss setting, so the type must be a float.
    std::memcpy(&type, swapped + at + 72 + 68, 4);
    EXPECT_EQ(type, __builtin_bswap32(pmModelRenderStateValue_Float));
    float gloss;
    uint32_t glossWord;
    std::memcpy(&glossWord, swapped + at + 72 + 76, 4);
    // Swapped back as an integer. Only then are the bits copied into a float, so the swapped
    // pattern is never handled as a number.
    glossWord = __builtin_bswap32(glossWord);
    std::memcpy(&gloss, &glossWord, 4);
    EXPECT_FLOAT_EQ(gloss, 0.5f);
    mem_Free(swapped);
    mem_Free(bytes);
    pmModel_Destroy(model);  // releases the stream's references
}

// Corruptions of the first material of a saved file: each one refuses the whole file.
TEST_F(pmModelRenderStateTest, MalformedMaterialsRefuseTheFile)
{
    pmModel* model = pmModel_Create();
    pmModel_AddStream(model, m_stream);
    uint32_t size = 0;
    uint8_t* bytes = pmModel_SaveToMemory(model, 1, &size);
    ASSERT_NE(bytes, nullptr);
    // The start of node 0's material. The offsets in the cases are counted from here.
    const size_t at = size_t(static_cast<const uint8_t*>(memmem(bytes + 32, size - 32, "lit\0\0\0\0", 7)) - bytes);
    struct Case
    {
        const char* what;
        uint32_t offset;  // from the material's start
        uint32_t word;  // written there, or with fill, that many 'A' bytes
        uint32_t fill = 0;
    };
    // The material's head takes 72 bytes and the gloss setting 76 + 4 = 80, so the first texture
    // setting starts at 152.
    const uint32_t second = 72 + 80;  // the first texture setting, "brick"
    // Each case breaks one rule and leaves the rest intact. A fill of 64 covers a whole name field
    // and one of 8 the padded "brick", so no zero byte is left to end the string. The material has
    // 4 settings, not 40, and takes 412 bytes in all, far fewer than 4000. Sizes of 2 and 5 are
    // too short for a float and not a multiple of 4.
    const Case cases[] = {
        {"shader name without terminator", 0, 0, 64},
        {"shader handle in the file", 64, 1},
        {"more settings than the item holds", 68, 40},
        {"setting data beyond the item", 72 + 72, 4000},
        {"float with too little data", 72 + 72, 2},
        {"setting data off the word boundary", 72 + 72, 5},
        {"symbol name without terminator", 72, 0, 64},
        {"texture handle in the file", second + 76, 5},
        {"texture name without terminator", second + 80, 0, 8},
    };
    for (const Case& c : cases)
    {
        // A new copy for each case, so that no earlier damage can be what refuses the file.
        std::vector<uint8_t> copy(bytes, bytes + size);
        if (c.fill > 0)
            std::memset(copy.data() + at + c.offset, 'A', c.fill);
        else
            std::memcpy(copy.data() + at + c.offset, &c.word, 4);
        twLogCapture log;
        EXPECT_EQ(pmModel_LoadUnresolvedFromMemory(copy.data(), copy.size()), nullptr) << c.what;
        EXPECT_NE(log.Text().find("Unable to load model"), std::string::npos) << c.what;
    }
    mem_Free(bytes);
    pmModel_Destroy(model);
}
