#include <gtest/gtest.h>

#include <cstring>

#include "PM_Draw.h"
#include "PM_Viewport.h"
#include "TW_TestSupport.h"

namespace
{
class PmDraw : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pmDraw_Startup(256);
        pmVertexDeclDictionary_Create();
        pmVertexComponent_InitialiseDecl(m_components, 2);
        m_decl = pmVertexDecl_Create(m_components, 2, 1);
    }
    void TearDown() override
    {
        pmVertexDecl_Set(nullptr);
        pmVertexDecl_Destroy(m_decl);
        pmVertexDeclDictionary_Destroy();
        pmDraw_Shutdown();
    }

    pmVertexComponent m_components[2] = {pmVertexComponent_Make(pmVertexUsage_Position, 0, 0, 3),
                                         pmVertexComponent_Make(pmVertexUsage_ColorDiffuse, pmVertexRange_UnsignedNormalised, pmVertexQuality_Low, 4)};
    pmVertexDecl* m_decl = nullptr;
};
}  // namespace

TEST_F(PmDraw, DeclarationsAreSharedAndCounted)
{
    EXPECT_EQ(m_components[1].offset, 12u);
    EXPECT_EQ(pmVertexDecl_GetStreamStride(m_decl, 0), 16u);
    pmVertexDecl* same = pmVertexDecl_Create(m_components, 2, 1);
    EXPECT_EQ(same, m_decl);
    EXPECT_EQ(pmVertexDecl_GetReferenceCount(m_decl), 2);
    pmVertexDecl_Destroy(same);
    EXPECT_EQ(pmVertexDecl_GetReferenceCount(m_decl), 1);
    pmVertexComponent other[1] = {pmVertexComponent_Make(pmVertexUsage_Position, 0, 0, 2)};
    pmVertexDecl* different = pmVertexDecl_Create(other, 1, false);
    EXPECT_NE(different, m_decl);
    pmVertexDecl_Destroy(different);
}

TEST_F(PmDraw, ImmediateDrawsAreRefusedWhenTheyCannotBeMade)
{
    twLogCapture log;
    EXPECT_EQ(pmDrawImmediateVertices_BeginIterator(pmPrimitive_LineList, 2), nullptr);
    EXPECT_NE(log.Text().find("no vertex declaration is current"), std::string::npos);
    pmVertexDecl_Set(m_decl);
    EXPECT_EQ(pmDrawImmediateVertices_Begin(pmPrimitive_LineList, 17), nullptr);  // 272 bytes > 256
    EXPECT_EQ(pmDrawImmediateVertices_Begin(pmPrimitive_LineList, 0), nullptr);
    EXPECT_EQ(pmDrawImmediateVertices_Begin(pmPrimitive_QuadList, 4), nullptr);
    ASSERT_NE(pmDrawImmediateVertices_Begin(pmPrimitive_LineList, 2), nullptr);
    EXPECT_EQ(pmDrawImmediateVertices_BeginIterator(pmPrimitive_LineList, 2), nullptr);
    EXPECT_NE(log.Text().find("still open"), std::string::npos);
    pmDrawImmediateVertices_End();
    EXPECT_EQ(pmDrawStats_Get().lastCount, 2u);
}

TEST_F(PmDraw, WritesStopAtTheEndOfTheDraw)
{
    pmVertexDecl_Set(m_decl);
    pmDrawStats_Reset();
    pmVertexWriteIterator* it = pmDrawImmediateVertices_BeginIterator(pmPrimitive_PointList, 1);
    ASSERT_NE(it, nullptr);
    pmWrite_Float3(it, 1.0f, 2.0f, 3.0f);
    pmWrite_Colour(it, 0xAABBCCDDu);
    pmWrite_Float3(it, 7.0f, 7.0f, 7.0f);  // past the single vertex: dropped
    pmWrite_Colour(it, 0x11111111u);
    pmDrawImmediateVertices_EndIterator();
    const pmDrawStats& stats = pmDrawStats_Get();
    EXPECT_EQ(stats.draws, 1u);
    EXPECT_EQ(stats.vertices, 1u);
    EXPECT_EQ(stats.lastKind, pmPrimitive_PointList);
    const uint8_t* bytes = pmDraw_GetLastVertices();
    float position[3];
    uint32_t colour;
    std::memcpy(position, bytes, 12);
    std::memcpy(&colour, bytes + 12, 4);
    EXPECT_EQ(position[2], 3.0f);
    EXPECT_EQ(colour, 0xAABBCCDDu);
    EXPECT_EQ(bytes[16], 0);
}

// Out-of-range values keep the low bits of trunc(v * 255 + 0.5): 510 and -254.
TEST(PmVertexColour, PacksRoundedBytesRedLowest)
{
    const struct
    {
        float r, g, b, a;
        uint32_t expected;
    } cases[] = {{1, 0, 0, 0, 0x000000FFu},
                 {0, 0, 0, 1, 0xFF000000u},
                 {0.5f, 0.5f, 0.5f, 0.5f, 0x80808080u},
                 {2.0f, -1.0f, 0, 0, 0x000002FEu},
                 {0.2f, 0.4f, 0.6f, 0.8f, 0xCC996633u}};
    for (const auto& c : cases)
        EXPECT_EQ(pmUByteNormalised_FromFloats(c.r, c.g, c.b, c.a), c.expected) << c.r << " " << c.g;
}

TEST(PmMatrixStack, PushesProductsAndIgnoresAnExtraPop)
{
    // Depth 3: the identity at level 0 and two levels above it.
    pmMatrixStack_Startup(3);
    maMatrix4x4 translate;
    maMatrix4x4_MakeTranslation(&translate, maVector3D(1.0f, 2.0f, 3.0f));
    maMatrix4x4 scale;
    maMatrix4x4_MakeScale(&scale, maVector3D(2.0f, 2.0f, 2.0f));
    const uint32_t parent = pmMatrixStack_PushPostMultiplyMatrix(translate);
    const uint32_t child = pmMatrixStack_PushPostMultiplyMatrix(scale);
    EXPECT_GT(child, parent);
    EXPECT_EQ(pmMatrixStack_GetTopVersion(), child);
    // The child's scale applies first, then the parent's translation.
    maVector3D p;
    maMatrix4x4_TransformPoint(&p, pmMatrixStack_GetTop(), maVector3D(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(p.x, 3.0f);
    EXPECT_EQ(p.z, 5.0f);
    {
        twLogCapture log;
        EXPECT_EQ(pmMatrixStack_PushIdentity(), 0u);
        EXPECT_NE(log.Text().find("at stack capacity"), std::string::npos);
        EXPECT_EQ(pmMatrixStack_GetDepth(), 2);
        pmMatrixStack_PopMatrix();
        pmMatrixStack_PopMatrix();
        pmMatrixStack_PopMatrix();
        EXPECT_NE(log.Text().find("called on an empty matrix stack"), std::string::npos);
    }
    EXPECT_EQ(pmMatrixStack_GetDepth(), 0);
    // Level 0 stays the identity.
    maMatrix4x4_TransformPoint(&p, pmMatrixStack_GetTop(), maVector3D(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(p.x, 1.0f);
    EXPECT_EQ(pmMatrixStack_GetTopVersion(), 1u);
    pmMatrixStack_Shutdown();
}
