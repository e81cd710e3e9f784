// The shader-skinned model renderer on the null device: a three-node model (nodes 0 and 1 with
// three triangle batches each, node 2 without geometry; node 0 with two materials, node 1 with
// four) drawn with and without overrides, a node-flags stream, a bone-palette stream, a clone and
// a boneless skeleton.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Character/RG_SkeletonInstance.h"
#include "Memory/MEM_Pool.h"
#include "Memory/MEM_Root.h"
#include "PM_Draw.h"
#include "PM_Model.h"
#include "PM_ModelCommandStream.h"
#include "PM_ModelGeometry.h"
#include "PM_ModelNodeStreams.h"
#include "PM_ModelRenderStates.h"
#include "PM_ModelTestSupport.h"
#include "PM_Shader.h"
#include "PM_ShaderSymbols.h"
#include "PM_TestSupport.h"
#include "PM_Texture.h"
#include "PM_VertexBuffer.h"
#include "RG_TestImages.h"
#include "SL_ModelRenderer.h"
#include "TW_TestSupport.h"

namespace
{
// The middle argument of the command is fixed at zero; commands without a value get zero there
// too.
uint32_t MrtCmd(uint32_t id, uint32_t value = 0) { return pmModelCommand_Make(id, 0, value); }

// Node 0: "lit" with diffuse "skin0" and "lit" with diffuse "skin1" and a detail texture;
// node 1: four materials, "unlit" with diffuse "skin<2+i>" (more items than the three a save
// area used to hold).
pmModelStream* MrtMaterials()
{
    // The items form one flat list in node order: 0 and 1 belong to node 0, 2 to 5 to node 1. Item
    // 1 spells its diffuse setting in capitals, so the materials hold the name in both cases.
    std::vector<std::vector<uint8_t>> items(6);
    pmModelRenderState_Append(&items[0], "lit");
    pmModelRenderState_AppendTexture(&items[0], 0, "m_pmDiffuseTexture", "skin0");
    pmModelRenderState_Append(&items[1], "lit");
    pmModelRenderState_AppendTexture(&items[1], 0, "M_PMDIFFUSETEXTURE", "skin1");
    pmModelRenderState_AppendTexture(&items[1], 0, "m_pmDetailTexture", "detail");
    for (uint32_t i = 2; i < 6; ++i)
    {
        pmModelRenderState_Append(&items[i], "unlit");
        pmModelRenderState_AppendTexture(&items[i], 0, "m_pmDiffuseTexture", ("skin" + std::to_string(i)).c_str());
    }
    // The addresses are taken after the items are complete, because appending can move a vector's
    // bytes and leave an earlier pointer dangling.
    std::vector<const void*> data;
    std::vector<uint32_t> sizes;
    for (const auto& item : items)
    {
        data.push_back(item.data());
        sizes.push_back(uint32_t(item.size()));
    }
    // The counts must add up to the six items. Node 1 starts at item 2, so its item 2 is the flat
    // item 4, with "skin4".
    const uint32_t perNode[3] = {2, 4, 0};
    return pmModelStream_CreateOffsetLists(pmModelStreamType_RenderStates, data.data(), sizes.data(), 6, perNode, 3);
}

// What one material holds: its shader and its texture settings' textures, with their counts.
struct MrtMaterialState
{
    // Plain pointers and counts, with no references taken, so holding a snapshot does not alter
    // what it measures.
    pmShader* shader;
    int32_t shaderReferences;
    std::vector<pmTexture*> textures;
    std::vector<int32_t> textureReferences;
    // Comparing the counts as well as the pointers catches a render that puts the right shader or
    // texture back but keeps or drops a reference.
    bool operator==(const MrtMaterialState& other) const
    {
        return shader == other.shader && shaderReferences == other.shaderReferences && textures == other.textures &&
               textureReferences == other.textureReferences;
    }
};

// Walks the flat item list across the nodes, so it also records materials that no batch draws
// with. A null shader or texture is entered with a count of zero, which keeps both texture lists
// the same length.
std::vector<MrtMaterialState> MrtSnapshot(const pmModelStream* stream)
{
    std::vector<MrtMaterialState> out;
    for (uint32_t i = 0; i < pmModelStream_GetStreamNodexDataCount(stream); ++i)
    {
        auto* material = static_cast<pmModelRenderState*>(pmModelStream_GetNodexDataByIndex(stream, i));
        MrtMaterialState state{pmModelRenderState_GetShader(material), 0, {}, {}};
        state.shaderReferences = state.shader != nullptr ? pmShader_GetReferenceCount(state.shader) : 0;
        for (uint32_t s = 0; s < material->m_settingCount; ++s)
        {
            pmTexture* texture = pmModelRenderStateSetting_GetTexture(pmModelRenderState_GetSetting(material, s));
            state.textures.push_back(texture);
            state.textureReferences.push_back(texture != nullptr ? pmTexture_GetReferenceCount(texture) : 0);
        }
        out.push_back(state);
    }
    return out;
}

// (Forced: the draws' flushes took the symbol's change.)
std::vector<float> MrtSymbolRows(const char* name)
{
    // The count is in rows of four floats, so the copy spans 4 * count values. A symbol without
    // data gives an empty vector.
    pmShaderSymbols_ForceAll();
    const float* data = nullptr;
    int32_t count = 0;
    pmShaderSymbolId_GetAsVector4DArray(pmShaderSymbols_GetId(name), &data, &count, 0);
    return data != nullptr ? std::vector<float>(data, data + 4 * count) : std::vector<float>();
}

// Flattens rows into the layout MrtSymbolRows returns, so the two compare directly. A bone takes
// three rows, so bone b starts at row 3 * b. The range is not checked: first + count must stay
// within rows.
std::vector<float> MrtRows(const std::vector<maVector4D>& rows, size_t first, size_t count)
{
    std::vector<float> out;
    for (size_t i = first; i < first + count; ++i)
        out.insert(out.end(), {rows[i].x, rows[i].y, rows[i].z, rows[i].w});
    return out;
}

class slModelRendererTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pmModelStream_ResetTypes();
        pmModelStream_RegisterTypes();
        m_control = std::make_unique<pmTestControl>(pmBackEnd_Null, 64, 64);
        ASSERT_NE(m_control->Get(), nullptr);
        pmVertexDeclDictionary_Create();
        // Symbols may already be running when the fixture starts. Remembering who started them
        // keeps TearDown from shutting down a set this fixture does not own.
        m_ownSymbols = !pmShaderSymbols_IsStarted();
        if (m_ownSymbols)
        {
            pmShaderSymbols_Startup(256);
            pmCommonShaderSymbols_Startup();
        }
        // Set before the model is resolved and the override shader is loaded, so that shader loads
        // in the fixture go through the hook.
        pmShader_SetLoadHook(pmTestShaderTextHook);
        m_model = pmModel_Create();
        // Three groups that differ just in the value 0, 1 or 2 of their first command, one for
        // each node. Node 2 gets its group too, though it has no geometry to draw.
        const std::vector<uint32_t> commands = {0,           MrtCmd(2, 0), MrtCmd(8), MrtCmd(9), MrtCmd(2, 1),
                                                MrtCmd(8),   MrtCmd(9),    MrtCmd(2, 2), MrtCmd(8), MrtCmd(9),
                                                MrtCmd(1)};
        const std::vector<uint32_t> geometry = pmTestGeometryPayload();
        // The model does not own the streams added to it: the fixture frees them after it.
        m_streams = {pmModelStream_Create(pmModelStreamType_Command, commands.data(), uint32_t(4 * commands.size())),
                     pmModelStream_Create(pmModelStreamType_Geometry, geometry.data(), uint32_t(4 * geometry.size())),
                     MrtMaterials()};
        // The model is resolved after the three streams are in, since commands, geometry and
        // materials refer to one another by node.
        for (pmModelStream* stream : m_streams)
            pmModel_AddStream(m_model, stream);
        ASSERT_TRUE(pmModel_Resolve(m_model));
        m_image = rgTest_SkeletonImage({"root", "arm"});
        // The skeleton is set up inside this copy, so m_block must live as long as m_skeleton and
        // its instance.
        m_block = rgTest_Copy(m_image);
        m_skeleton = rgSkeletonPrototype::FixUp(m_block.get(), m_image.size());
        ASSERT_NE(m_skeleton, nullptr);
        m_instance = m_skeleton->CreateInstance();
        rgPose pose(m_instance->GetJointCount());
        // Moves the arm away from the root, so that the two bones' rows differ and a test can tell
        // which bone's rows reached the shader.
        pose.m_translations[1] = maVector3D(0.5f, 2.0f, -1.0f);
        m_instance->ComputeMatrices(pose);
        m_override = pmShader_Load("override");
        m_texture = pmTexture_Load("override_skin");
    }
    void TearDown() override
    {
        // Runs after a failed SetUp as well, hence the null checks. Bindings are cleared before
        // the objects behind them are destroyed.
        pmModel_BindStreams(nullptr);
        if (m_override != nullptr)
            pmShader_Destroy(m_override);
        if (m_texture != nullptr)
            pmTexture_Destroy(m_texture);
        // Renderers point at this stream through m_extraStream. They are locals of the test bodies
        // and are gone by now.
        if (m_flags != nullptr)
            pmModelStream_Destroy(m_flags);
        if (m_instance != nullptr)
            m_skeleton->DestroyInstance(m_instance);
        pmModel_Destroy(m_model);
        for (pmModelStream* stream : m_streams)
            pmModelStream_Destroy(stream);
        m_streams.clear();
        pmShader_SetCurrent(nullptr);
        pmShader_SetLoadHook(nullptr);
        if (m_ownSymbols)
        {
            pmCommonShaderSymbols_Shutdown();
            pmShaderSymbols_Shutdown();
        }
        // The current declaration and buffers are cleared before the dictionary is destroyed, and
        // the control goes last.
        pmVertexDecl_Set(nullptr);
        pmVertexBuffer_Set(nullptr);
        pmIndexBuffer_Set(nullptr);
        pmVertexDeclDictionary_Destroy();
        m_control.reset();
    }
    // Gives a renderer ready to draw: model set and bones taken from the fixture's pose. Streams
    // that affect the choice of hook, such as the palettes, must be in the model before this is
    // called.
    std::unique_ptr<slShaderSkinnedModelRenderer> MakeRenderer()
    {
        auto renderer = std::make_unique<slShaderSkinnedModelRenderer>(m_instance);
        renderer->SetModel(m_model);
        renderer->UpdateBoneArray(m_instance);
        return renderer;
    }
    // Resets the counter first, so the result is the draws of this one render. A null shader or
    // texture means no override of that kind. With both nodes shown it is 3 + 3 = 6.
    uint32_t Draws(slShaderSkinnedModelRenderer& renderer, pmShader* shader = nullptr, pmTexture* texture = nullptr)
    {
        pmDrawStats_Reset();
        renderer.Render(shader, texture);
        return pmDrawStats_Get().draws;
    }
    // Adds a palette for node 0 alone, under key 0; the other nodes have no entry. The stream
    // joins m_streams so that TearDown frees it after the model, while the temporary payload is
    // freed here.
    void AddPalettes(const uint32_t* node0, uint32_t count)
    {
        const pmModelKeyedListEntry entries[1] = {{0, count, node0}};
        uint32_t size = 0;
        uint8_t* payload = pmModelKeyedListStream_BuildPayload(entries, 1, &size);
        m_streams.push_back(pmModelStream_Create(pmModelStreamType_KeyedLists, payload, size));
        pmModel_AddStream(m_model, m_streams.back());
        mem_Free(payload);
    }

    std::unique_ptr<pmTestControl> m_control;
    pmModel* m_model = nullptr;
    std::vector<pmModelStream*> m_streams;
    std::vector<uint8_t> m_image;
    rgTestBlock m_block;
    rgSkeletonPrototype* m_skeleton = nullptr;
    rgSkeletonInstance* m_instance = nullptr;
    pmShader* m_override = nullptr;
    pmTexture* m_texture = nullptr;
    pmModelStream* m_flags = nullptr;
    bool m_ownSymbols = false;
};
} // namespace

TEST_F(slModelRendererTest, WithoutOverridesTheModelsOwnMaterialsDraw)
{
    auto renderer = MakeRenderer();
    ASSERT_NE(renderer->GetRenderStateCopy(), nullptr);
    // The renderer works on its own copy of the materials, so overrides can be swapped in without
    // touching a stream that other renderers of the model may share.
    EXPECT_NE(renderer->GetRenderStateCopy(), pmModel_GetStreamOfType(m_model, pmModelStreamType_RenderStates));
    const std::vector<MrtMaterialState> before = MrtSnapshot(renderer->GetRenderStateCopy());
    // Two nodes of three batches; node 2 has no geometry.
    EXPECT_EQ(Draws(*renderer), 6u);
    // The last batch (batch 2 of node 1) bound node 1's third material: its own shader and skin.
    auto* last = static_cast<pmModelRenderState*>(pmModelStream_GetNodexItem(renderer->GetRenderStateCopy(), 1, 2));
    // The state left by the last draw shows which material was used: batch 2 takes item 2 of node
    // 1. That node's fourth material has no batch and is not drawn with.
    EXPECT_EQ(pmShader_GetCurrent(), pmModelRenderState_GetShader(last));
    EXPECT_EQ(pmShaderSymbolId_GetAsTexture(pmShaderSymbols_GetId("m_pmDiffuseTexture")),
              pmModelRenderStateSetting_GetTexture(pmModelRenderState_GetSetting(last, 0)));
    EXPECT_EQ(MrtSnapshot(renderer->GetRenderStateCopy()), before);
}

TEST_F(slModelRendererTest, OverridesDrawInPlaceOfTheMaterialsAndLeaveThemAsTheyWere)
{
    auto renderer = MakeRenderer();
    const std::vector<MrtMaterialState> before = MrtSnapshot(renderer->GetRenderStateCopy());
    const int32_t shaderReferences = pmShader_GetReferenceCount(m_override);
    const int32_t textureReferences = pmTexture_GetReferenceCount(m_texture);
    // Each override alone and both together.
    const struct
    {
        pmShader* shader;
        pmTexture* texture;
    } cases[] = {{m_override, nullptr}, {nullptr, m_texture}, {m_override, m_texture}};
    // The same renderer serves the three cases in turn, so an override left behind by one would
    // show up in the next. With just one override given, the other half must still come from the
    // material itself.
    for (const auto& c : cases)
    {
        EXPECT_EQ(Draws(*renderer, c.shader, c.texture), 6u);
        auto* last = static_cast<pmModelRenderState*>(pmModelStream_GetNodexItem(renderer->GetRenderStateCopy(), 1, 2));
        EXPECT_EQ(pmShader_GetCurrent(), c.shader != nullptr ? c.shader : pmModelRenderState_GetShader(last));
        EXPECT_EQ(pmShaderSymbolId_GetAsTexture(pmShaderSymbols_GetId("m_pmDiffuseTexture")),
                  c.texture != nullptr ? c.texture
                                       : pmModelRenderStateSetting_GetTexture(pmModelRenderState_GetSetting(last, 0)));
        EXPECT_EQ(MrtSnapshot(renderer->GetRenderStateCopy()), before);
        // The overrides' own counts must be back too: a reference taken for the draw has to be
        // released by its end.
        EXPECT_EQ(pmShader_GetReferenceCount(m_override), shaderReferences);
        EXPECT_EQ(pmTexture_GetReferenceCount(m_texture), textureReferences);
    }
    // The model's own stream was never touched.
    EXPECT_NE(pmModelRenderState_GetShader(static_cast<pmModelRenderState*>(pmModelStream_GetNodexItem(
                  pmModel_GetStreamOfType(m_model, pmModelStreamType_RenderStates), 0, 0))),
              m_override);
}

TEST_F(slModelRendererTest, AHiddenNodeDrawsNothingAndKeepsItsMaterials)
{
    auto renderer = MakeRenderer();
    const std::vector<MrtMaterialState> before = MrtSnapshot(renderer->GetRenderStateCopy());
    const uint32_t flags[3] = {1, 0, 1};
    m_flags = pmModelStream_CreateFixedStride(pmModelStreamType_NodeFlags, flags, 3, 4);
    renderer->m_extraStream = m_flags;
    // Nodes 0 and 2 are shown, but node 2 has no geometry, so node 0's three batches remain.
    // Overrides are passed to check that skipping a node does not upset the restoring of its
    // materials.
    EXPECT_EQ(Draws(*renderer, m_override, m_texture), 3u);
    EXPECT_EQ(MrtSnapshot(renderer->GetRenderStateCopy()), before);
    // A bit other than 0 does not show the node.
    *pmNodeFlagsStream_GetFlags(m_flags, 1) = 2;
    EXPECT_EQ(Draws(*renderer), 3u);
    *pmNodeFlagsStream_GetFlags(m_flags, 1) = 1;
    // Changing the flags in place is enough: the renderer reads them at each render, with no need
    // to set the stream again.
    EXPECT_EQ(Draws(*renderer), 6u);
}

TEST_F(slModelRendererTest, TheHandlerAndTheMaterialHookAreBackAfterEachRender)
{
    auto renderer = MakeRenderer();
    // The draw handler and the material hook belong to the command stream, not to a renderer. One
    // left in place after Render would act on whatever is drawn next.
    const pmModelCommandHandler draw = pmModelCommandStream_GetHandler(pmModelCommand_DrawId);
    const pmModelMaterialHook hook = pmModelCommandStream_GetMaterialHook();
    EXPECT_EQ(renderer->GetMaterialHook(), &slShaderSkinnedModelRenderer::FullArrayBoneHook);
    // The first pass renders without overrides and the second with both, so both ways through
    // Render are checked.
    for (int i = 0; i < 2; ++i)
    {
        renderer->Render(i == 0 ? nullptr : m_override, i == 0 ? nullptr : m_texture);
        EXPECT_EQ(pmModelCommandStream_GetHandler(pmModelCommand_DrawId), draw);
        EXPECT_EQ(pmModelCommandStream_GetMaterialHook(), hook);
    }
}

TEST_F(slModelRendererTest, EveryBatchGetsTheWholeBoneArrayWithoutPalettes)
{
    auto renderer = MakeRenderer();
    const std::vector<maVector4D>& bones = renderer->GetBoneArray();
    // Two joints of three rows each.
    ASSERT_EQ(bones.size(), 6u);
    // The posed arm moved: its translation column is not the root's.
    EXPECT_NE(bones[3].w, bones[0].w);
    // Empties the symbol first, so rows left by earlier draws can't make the check pass.
    pmShaderSymbolId_SetVector4DArray(pmShaderSymbols_GetId("g_rgBoneArray"), nullptr, 0);
    EXPECT_EQ(Draws(*renderer), 6u);
    EXPECT_EQ(MrtSymbolRows("g_rgBoneArray"), MrtRows(bones, 0, 6));
}

TEST_F(slModelRendererTest, WithPalettesANodeGetsItsBonesAndANodeWithoutOneStillDraws)
{
    // Node 0 lists bone 1 alone, skipping the root, so a renderer that ignored the palette would
    // upload different rows.
    const uint32_t palette[1] = {1};
    AddPalettes(palette, 1);
    auto renderer = MakeRenderer();
    EXPECT_EQ(renderer->GetMaterialHook(), &slShaderSkinnedModelRenderer::PaletteBoneHook);
    pmShaderSymbolId_SetVector4DArray(pmShaderSymbols_GetId("g_rgBoneArray"), nullptr, 0);
    // The main pool stays locked as it was around the resize.
    memPool* main = memRoot::GetMainPool();
    // The pool is locked on purpose before the draw and must be locked again after it. Its earlier
    // state is kept and put back, so later tests see it unchanged.
    const bool wasLocked = main != nullptr && main->IsLocked();
    if (main != nullptr)
        main->SetLocked(true);
    EXPECT_EQ(Draws(*renderer), 6u);
    if (main != nullptr)
    {
        EXPECT_TRUE(main->IsLocked());
        main->SetLocked(wasLocked);
    }
    // Node 0's palette put bone 1 in rows 0 to 2; node 1 has no palette and set nothing.
    EXPECT_EQ(MrtSymbolRows("g_rgBoneArray"), MrtRows(renderer->GetBoneArray(), 3, 3));
}

TEST_F(slModelRendererTest, ACloneOutlivesItsSourceWithItsOwnMaterials)
{
    auto renderer = MakeRenderer();
    renderer->SetUserValue(42);
    const uint32_t flags[3] = {1, 1, 1};
    m_flags = pmModelStream_CreateFixedStride(pmModelStreamType_NodeFlags, flags, 3, 4);
    renderer->m_extraStream = m_flags;
    // Clone returns a raw pointer that the caller owns.
    std::unique_ptr<slShaderSkinnedModelRenderer> clone(renderer->Clone());
    ASSERT_NE(clone, nullptr);
    EXPECT_NE(clone->GetRenderStateCopy(), renderer->GetRenderStateCopy());
    EXPECT_EQ(clone->GetUserValue(), 42);
    // The flags stream is shared, not copied, so it has to outlive both renderers; the fixture
    // frees it in TearDown.
    EXPECT_EQ(clone->m_extraStream, m_flags);
    EXPECT_EQ(clone->GetModel(), m_model);
    EXPECT_EQ(clone->GetBoneArray().size(), renderer->GetBoneArray().size());
    EXPECT_EQ(MrtRows(clone->GetBoneArray(), 0, 6), MrtRows(renderer->GetBoneArray(), 0, 6));
    // With the source gone, the clone must draw from its own materials. The overridden draw comes
    // first, so the plain one after it also runs on restored materials.
    renderer.reset();
    EXPECT_EQ(Draws(*clone, m_override, m_texture), 6u);
    EXPECT_EQ(Draws(*clone), 6u);
}

TEST_F(slModelRendererTest, ABonelessSkeletonGivesAnEmptyArray)
{
    const std::vector<uint8_t> image = rgSkeletonPrototype::BuildImage({});
    rgTestBlock block = rgTest_Copy(image);
    // An empty image gives a null skeleton, and the loop below then runs its null case twice.
    rgSkeletonPrototype* boneless = image.empty() ? nullptr : rgSkeletonPrototype::FixUp(block.get(), image.size());
    rgSkeletonInstance* instance = boneless != nullptr ? boneless->CreateInstance() : nullptr;
    // Covers an instance without joints and no instance at all. The cast gives both list elements
    // the same type, which the loop's list needs.
    for (rgSkeletonInstance* skeleton : {instance, static_cast<rgSkeletonInstance*>(nullptr)})
    {
        slShaderSkinnedModelRenderer renderer(skeleton);
        EXPECT_TRUE(renderer.GetBoneArray().empty());
        renderer.SetModel(m_model);
        renderer.UpdateBoneArray(skeleton);
        // Missing bones do not stop the drawing: the six batches go out with an empty bone symbol.
        EXPECT_EQ(Draws(renderer), 6u);
        EXPECT_TRUE(MrtSymbolRows("g_rgBoneArray").empty());
    }
    if (instance != nullptr)
        boneless->DestroyInstance(instance);
}

TEST_F(slModelRendererTest, ABoneArrayLongerThanTheShadersHoldIsCutWithAWarning)
{
    // 50 bones: 150 rows, six more than the 144 of "g_rgBoneArray".
    std::vector<std::string> names;
    for (int i = 0; i < 50; ++i)
        names.push_back("j" + std::to_string(i));
    const std::vector<uint8_t> image = rgTest_SkeletonImage(names);
    rgTestBlock block = rgTest_Copy(image);
    rgSkeletonPrototype* skeleton = rgSkeletonPrototype::FixUp(block.get(), image.size());
    ASSERT_NE(skeleton, nullptr);
    rgSkeletonInstance* instance = skeleton->CreateInstance();
    {
        slShaderSkinnedModelRenderer renderer(instance);
        // The constructor already sizes the array from the joint count, 50 x 3 rows, before a pose
        // has been taken.
        EXPECT_EQ(renderer.GetBoneArray().size(), 150u);
        renderer.SetModel(m_model);
        rgPose pose(instance->GetJointCount());
        instance->ComputeMatrices(pose);
        renderer.UpdateBoneArray(instance);
        // The capture starts right before the draw, so the warning must come from rendering, not
        // from filling the array.
        twLogCapture log;
        EXPECT_EQ(Draws(renderer), 6u);
        EXPECT_NE(log.Text().find("Bone array of 150 rows cut to the shaders' 144."), std::string::npos) << log.Text();
        // The first 144 rows are kept, which is 48 whole bones; the last two bones, 48 and 49, are
        // dropped.
        EXPECT_EQ(MrtSymbolRows("g_rgBoneArray"), MrtRows(renderer.GetBoneArray(), 0, 144));
    }
    skeleton->DestroyInstance(instance);
}
