// Cityscape model entries and the render-bin factory: a bin per draw of every node, shaders
// remapped to the set in use, the undamaged specular shader on a first specular bin, shadow bins
// made once, and the limits on materials.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../../../../GraphicsLibrary/Source/PM_TextureTestSupport.h"
#include "Cityscape/Renderer/SL_CityScapeImpostor.h"
#include "Cityscape/Renderer/SL_CityScapeModelEntry.h"
#include "MT_Tool.h"
#include "Memory/MEM_PoolTable.h"
#include "PM_Model.h"
#include "PM_ModelRenderStates.h"
#include "PM_Texture.h"
#include "SL_CityScapeTestSupport.h"

namespace
{
// Materials named m0.. with the given shaders; nodes "n<i>" with a box mesh each, using the
// materials listed for them.
std::string CityDescription(const std::vector<std::string>& shaders, const std::vector<std::vector<int>>& nodes,
                            int extraTriangleBatches = 0)
{
    // Material i is named m<i>, so the numbers in nodes are indices into shaders. For example
    // {"PM_Model"} with {{0}} and 2 extra batches gives one node with three draws, the box and two
    // triangle batches, but a single material.
    std::string text;
    for (size_t i = 0; i < shaders.size(); ++i)
        text += "material m" + std::to_string(i) + "\n  shader " + shaders[i] + "\n";
    for (size_t n = 0; n < nodes.size(); ++n)
    {
        text += "node n" + std::to_string(n) + "\n  parent -\n  flags 1\n  box -1 -1 -1 1 1 1\n";
        // An empty list leaves the node without a mesh, which is how a model without geometry is
        // made.
        if (!nodes[n].empty())
            text += "  mesh box\n";
        // The extra batches go to the first node and share one set of three vertices. Each
        // "triangles" line counts as one more draw of that node.
        if (n == 0 && extraTriangleBatches > 0)
        {
            text += "  vertex 0 0 0\n  vertex 1 0 0\n  vertex 0 1 0\n";
            for (int b = 0; b < extraTriangleBatches; ++b)
                text += "  triangles 0 1 2\n";
        }
        // A material may be listed more than once and each listing counts: eight uses of m0 are
        // eight materials to the factory.
        for (int m : nodes[n])
            text += "  use m" + std::to_string(m) + "\n";
    }
    return text;
}

class SlCityScapeEntry : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pmModelStream_ResetTypes();
        pmModelStream_RegisterTypes();
        // The manager must exist, with its shaders loaded, before an entry is given a model,
        // because the replacement and shadow shaders of the bins come from it.
        m_shaders = slCityScapeModelShaderManager::CreateInstance();
        m_shaders->LoadShaders();
    }
    void TearDown() override
    {
        // The entries let go of their bins while the shader manager still exists, since those bins
        // point at shaders it hands out.
        for (auto& entry : m_entries)
            entry->ReleaseResources();
        m_entries.clear();
        slCityScapeModelShaderManager::DestroyInstance();
    }
    slCityScapeModelEntry* Entry(int32_t kind)
    {
        // The fixture owns the entry. The returned pointer stays valid when more entries are
        // added, because the vector moves the unique_ptrs and not the entries. The name shows up
        // in the log text that one test looks for.
        m_entries.push_back(std::make_unique<slCityScapeModelEntry>(kind, "house_a"));
        return m_entries.back().get();
    }
    static uint32_t CountBins(const utlRTTI* type)
    {
        // The count runs over the whole registry and not over one entry, so it also finds the
        // shadow bins, which an entry's own bin count leaves out. Type records are compared by
        // address, so a bin of a derived type would not count.
        uint32_t n = 0;
        for (uint32_t i = 0; i < slCityScapeRenderBins_GetCount(); ++i)
            n += slCityScapeRenderBins_GetBin(i)->GetType() == type ? 1 : 0;
        return n;
    }
    static const char* ShaderOf(const slCityScapeRenderBin* bin)
    {
        return pmShader_GetName(static_cast<const slCityScapeModelEntry_Model::RenderBin*>(bin)->GetShader());
    }

    // As a member it is built before SetUp and destroyed after TearDown, so the manager and the
    // entries live wholly within its lifetime.
    slCityTestDevice m_device;
    // Borrowed from the singleton, not owned. A test that destroys and recreates the manager has
    // to store the new pointer here.
    slCityScapeModelShaderManager* m_shaders = nullptr;
    std::vector<std::unique_ptr<slCityScapeModelEntry>> m_entries;
};
} // namespace

TEST_F(SlCityScapeEntry, ABinPerNodeDrawWithTheUndamagedShaderOnAFirstSpecularBinOnly)
{
    // The first and third nodes name the same shader, so a difference between their bins can come
    // only from their place in the model.
    slCityTestModel model(CityDescription({"SL_CityScapeSpec", "PM_Model", "SL_CityScapeSpec"}, {{0}, {1}, {2}}));
    slCityScapeModelEntry* entry = Entry(slCityScapeModelEntry::Kind_Model);
    entry->SetModel(model.model);
    ASSERT_EQ(entry->GetRenderBinCount(), 3u);
    EXPECT_STREQ(ShaderOf(entry->GetRenderBin(0)), "SL_CityScapeSpec_Undamaged");
    EXPECT_STREQ(ShaderOf(entry->GetRenderBin(1)), "PM_Model");
    EXPECT_STREQ(ShaderOf(entry->GetRenderBin(2)), "SL_CityScapeSpec");
    EXPECT_EQ(entry->m_model.replacementShader, m_shaders->GetUndamagedSpecularShader());
    for (uint32_t i = 0; i < 3; ++i)
    {
        const auto* bin = static_cast<const slCityScapeModelEntry_Model::RenderBin*>(entry->GetRenderBin(i));
        EXPECT_EQ(bin->GetType(), &slCityScapeModelEntry_Model::RenderBin::s_type);
        EXPECT_NE(bin->GetMaterial(), nullptr);
        // A box has six faces of two triangles each.
        EXPECT_EQ(bin->GetDraw().m_primitiveCount, 12u);
        // The model's components, then the two instance components in stream 1.
        ASSERT_NE(bin->GetDecl(), nullptr);
        // The instance components are looked up from the end of the declaration, so the checks
        // hold however many components the model's own vertices have.
        const int32_t n = pmVertexDecl_GetComponentCount(bin->GetDecl());
        const pmVertexComponent* c = pmVertexDecl_GetComponents(bin->GetDecl());
        EXPECT_EQ(c[n - 2].usage, 9u);
        EXPECT_EQ(c[n - 1].usage, 10u);
        EXPECT_EQ(c[n - 1].stream, 1u);
    }
    // One shadow bin per draw, the last one made is the entry's.
    EXPECT_EQ(CountBins(&slCityScapeModelEntry_Shadow::RenderBin::s_type), 3u);
    EXPECT_NE(entry->m_shadowBin, nullptr);
    EXPECT_EQ(entry->m_shadowBin->GetShader(), m_shaders->GetShadowShader(1));

    // A second model: bins again, no second set of shadow bins.
    entry->SetModel(model.model);
    EXPECT_EQ(entry->GetRenderBinCount(), 6u);
    EXPECT_EQ(CountBins(&slCityScapeModelEntry_Shadow::RenderBin::s_type), 3u);
    EXPECT_NE(entry->m_shadowBin, nullptr);
}

TEST_F(SlCityScapeEntry, MaterialsAreRemappedToTheSetInUse)
{
    // The manager from SetUp was made before the mode change. It is replaced so that the shaders
    // are loaded with mode 1 in force.
    slCityScapeModelShaderManager::DestroyInstance();
    slCityScape_SetShadingMode(1);
    m_shaders = slCityScapeModelShaderManager::CreateInstance();
    m_shaders->LoadShaders();
    // One shader outside the sets, which is kept, one of set 0, which has to change, and one
    // already in set 1, which is kept too.
    slCityTestModel model(CityDescription({"PM_Model", "SL_CityScapeSpec", "SL_CityScapeImpostorD"}, {{0}, {1}, {2}}));
    slCityScapeModelEntry* entry = Entry(slCityScapeModelEntry::Kind_DamagedModel);
    entry->SetDamagedModel(model.model);
    ASSERT_EQ(entry->GetRenderBinCount(), 3u);
    EXPECT_STREQ(ShaderOf(entry->GetRenderBin(0)), "PM_Model");
    EXPECT_STREQ(ShaderOf(entry->GetRenderBin(1)), "SL_CityScapeSpecD");
    EXPECT_STREQ(ShaderOf(entry->GetRenderBin(2)), "SL_CityScapeImpostorD");
    EXPECT_EQ(entry->GetRenderBin(1)->GetType(), &slCityScapeModelEntry_DamagedModel::RenderBin::s_type);
    // The undamaged shader is for model entries only.
    EXPECT_EQ(entry->m_model.replacementShader, nullptr);
    // Unlike SetModel, a second call adds nothing: the count stays at 3 instead of going to 6.
    entry->SetDamagedModel(model.model);
    EXPECT_EQ(entry->GetRenderBinCount(), 3u);
    EXPECT_EQ(CountBins(&slCityScapeModelEntry_Shadow::RenderBin::s_type), 3u);
}

TEST_F(SlCityScapeEntry, AreaLightModeAddsTheThirdInstanceComponent)
{
    slCityScape_SetShadingMode(2);
    slCityTestModel model(CityDescription({"SL_CityScapeSpecD"}, {{0}}));
    slCityScapeModelEntry* entry = Entry(slCityScapeModelEntry::Kind_Model);
    entry->SetModel(model.model);
    ASSERT_EQ(entry->GetRenderBinCount(), 1u);
    // Remapped to the area-light set, so it is that set's specular shader and gets replaced.
    EXPECT_STREQ(ShaderOf(entry->GetRenderBin(0)), "SL_CityScapeSpec_UndamagedALight");
    const pmVertexDecl* decl = static_cast<const slCityScapeModelEntry_Model::RenderBin*>(entry->GetRenderBin(0))->GetDecl();
    // The third instance component is the last of the declaration. It brings an instance to 36
    // bytes, which is the 20 bytes of the plain layout and four floats for the light.
    const int32_t n = pmVertexDecl_GetComponentCount(decl);
    EXPECT_EQ(pmVertexDecl_GetComponents(decl)[n - 1].usage, 11u);
    EXPECT_EQ(pmVertexDecl_GetStreamStride(decl, 1), 36u);
}

TEST_F(SlCityScapeEntry, EightMaterialsWarnOnceAndSevenAreKept)
{
    twReportEveryRepeat every;
    twLogCapture log;
    // Eight triangle batches over eight materials: the eighth material and its draw go.
    slCityTestModel model(CityDescription({"PM_Model"}, {{0, 0, 0, 0, 0, 0, 0, 0}}, 7));
    slCityScapeModelEntry* entry = Entry(slCityScapeModelEntry::Kind_Model);
    // One factory pass (a model set also runs the shadow pass, which warns for its own part).
    slCityScapeRenderBinFactory_SetKind(slCityScapeFactoryKind_Model);
    // The factory is run by hand, so the steps before it are done here too: the kind is chosen
    // first and the part is given its model.
    entry->m_model.model = model.model;
    slCityScapeRenderBinFactory_Run(entry, &entry->m_model);
    EXPECT_EQ(entry->GetRenderBinCount(), 7u);
    EXPECT_EQ(twCountOf(log.Text(), "RenderBinBindMaterialCommand() tried to bind more materials than "
                                    "m_renderBinBindMaterialMax. Excess materials are ignored."),
              1);
    EXPECT_EQ(twCountOf(log.Text(), "geometry group"), 1); // the eighth draw has no material left
}

TEST_F(SlCityScapeEntry, DrawsBeyondTheMaterialsAreSkippedWithAWarning)
{
    twReportEveryRepeat every;
    twLogCapture log;
    slCityTestModel model(CityDescription({"PM_Model"}, {{0}}, 2)); // three draws, one material
    slCityScapeModelEntry* entry = Entry(slCityScapeModelEntry::Kind_Model);
    entry->SetModel(model.model);
    // Draws and materials are paired in order, so the first draw gets its bin and the other two
    // are left out.
    EXPECT_EQ(entry->GetRenderBinCount(), 1u);
    EXPECT_NE(log.Text().find("has a geometry group of 3 draws for 1 materials"), std::string::npos);
}

TEST_F(SlCityScapeEntry, AModelWithoutGeometryLogsAndGetsNoShadow)
{
    twLogCapture log;
    slCityTestModel model(CityDescription({"PM_Model"}, {{}}));
    slCityScapeModelEntry* entry = Entry(slCityScapeModelEntry::Kind_Model);
    entry->SetModel(model.model);
    EXPECT_EQ(entry->GetRenderBinCount(), 0u);
    // A model that gives no bins is not kept in the part, and no shadow bin is made from it.
    EXPECT_EQ(entry->m_model.model, nullptr);
    EXPECT_EQ(entry->m_shadowBin, nullptr);
    EXPECT_EQ(slCityScapeRenderBins_GetCount(), 0u);
    EXPECT_NE(log.Text().find("No render bins created for model 'house_a'"), std::string::npos);
}

TEST_F(SlCityScapeEntry, AnImpostorGetsItsBinOnlyWithItsDiffuseTexture)
{
    const std::string dds = pmTestDds(pmD3DFormat_A8R8G8B8, 4, 4, 1);
    // The diffuse texture is found by the impostor's name with "_3_d" added. Only house_a has one
    // here, so house_b stands for the missing case.
    pmTexture* diffuse = pmTexture_CreateFromMemory("house_a_3_d", dds.data(), dds.size());
    ASSERT_NE(diffuse, nullptr);
    const float offset[3] = {1.0f, 2.0f, 3.0f};
    // The first half size is negative on purpose: the bin is expected to hold 4, without the sign.
    const float half[2] = {-4.0f, 5.0f};
    slCityScapeModelEntry* missing = Entry(slCityScapeModelEntry::Kind_Impostor);
    missing->SetImpostor("house_b", offset, half);
    EXPECT_EQ(missing->GetRenderBinCount(), 0u);
    // The quad does not depend on the texture, so it exists even though no bin was made.
    EXPECT_NE(missing->m_impostor.quad, nullptr);

    slCityScapeModelEntry* entry = Entry(slCityScapeModelEntry::Kind_Impostor);
    // The mark is set before there is a bin, and the bin takes both values over when it is made.
    entry->SetDamageMark(1, 2);
    entry->SetImpostor("house_a", offset, half);
    ASSERT_EQ(entry->GetRenderBinCount(), 1u);
    const auto* bin = static_cast<const slCityScapeModelEntry_Impostor::RenderBin*>(entry->GetRenderBin(0));
    EXPECT_EQ(bin->GetType(), slCityScapeImpostorBin_GetTypeRecord());
    EXPECT_EQ(bin->m_diffuse, diffuse);
    EXPECT_EQ(bin->m_halfSize[0], 4.0f);
    EXPECT_EQ(bin->m_offset[2], 3.0f);
    EXPECT_EQ(bin->m_shader, m_shaders->GetImpostorShader());
    EXPECT_EQ(bin->m_damageFlag, 1);
    EXPECT_EQ(bin->m_damageLevel, 2);
    EXPECT_EQ(bin->GetEntriesPerBlock(), 8u);
    // A second call leaves the part alone.
    entry->SetImpostor("house_a", offset, half);
    EXPECT_EQ(entry->GetRenderBinCount(), 1u);
    pmTexture_Destroy(diffuse);
}
