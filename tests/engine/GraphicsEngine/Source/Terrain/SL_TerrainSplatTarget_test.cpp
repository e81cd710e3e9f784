// The splat target: scissor rectangles from clip rectangles, quadrants, the capture of quads into
// splat data through a splatlas, and (headless GL) two captured quads on two splatlas layers
// drawn, read back and written out.
#include <gtest/gtest.h>

#include "PM_DDS.h"
#include "PM_Draw.h"
#include "PM_RenderControl.h"
#include "PM_RenderState.h"
#include "PM_Screenshot.h"
#include "PM_Shader.h"
#include "PM_ShaderSymbols.h"
#include "PM_TestSupport.h"
#include "PM_Texture.h"
#include "PM_VertexPacking.h"
#include "SL_TerrainSplatTestSupport.h"
#include "SL_TerrainTestSupport.h"
#include "Terrain/SL_TerrainSplatTarget.h"
#include "Terrain/SL_TerrainSplatlas.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
// One size serves for width and height. The name is more than a label: the capture test finds its
// entry in the splatlas by this same string.
pmTexture* SplatTargetTexture(const char* name, uint32_t size, uint32_t argb)
{
    return slSplatTest_NamedTexture(name, size, size, argb);
}

// One quad (x0, y0)-(x1, y1) with texture coordinates 0..1, corners in order around it.
void SplatTargetQuad(slSplatTarget& target, float x0, float y0, float x1, float y1, uint32_t colour = 0xFFFFFFFFu)
{
    // Corner 0 is the minimum corner and corner 2 the maximum. The capture test reads vertices 0
    // and 2 for texture coordinates near (0, 0) and (1, 1), so this order has to stay.
    target.AddVertex(x0, y0, colour, 0.0f, 0.0f);
    target.AddVertex(x1, y0, colour, 1.0f, 0.0f);
    target.AddVertex(x1, y1, colour, 1.0f, 1.0f);
    target.AddVertex(x0, y1, colour, 0.0f, 1.0f);
}

// Members are built in this order and destroyed in reverse, so the null device exists before the
// scope and outlives it. Each test gets its own pair.
class SplatTargetTest : public ::testing::Test
{
protected:
    pmTestControl device{pmBackEnd_Null, 64, 64};
    slTerrainTestScope scope;
};
}  // namespace

TEST_F(SplatTargetTest, ClipRectanglesGiveScissorRectanglesAndTheTint)
{
    // Width and height differ, so a scissor computed with the axes swapped would not match the
    // table.
    slSplatTarget target(512, 256, nullptr, pmTextureFormat(10), false);
    struct Case
    {
        const char* what;
        // Just the first number is tested for NaN; the other three are then unused.
        float clip[4];  // min x, min y, max x, max y; NaN: no clip
        float tint;
        pmTargetScissorRect scissor;
    };
    const float none = std::nanf("");
    // Expected values are the clip edges times 512 and 256, cut down to whole pixels. 0.3 gives
    // 153.6 and 76.8, so the scissor starts at (153, 76), and its size is held at 1 pixel at
    // least. An edge at 1.5 would be pixel 768 and stops at 511; a clip from 0.75 to 2 starts at
    // 384 and keeps the 128 pixels left.
    const Case cases[] = {
        {"the unit square is the viewport", {0, 0, 1, 1}, 0.5f, {0, 0, 512, 256}},
        {"no clip: the projection rectangle", {none, 0, 0, 0}, 0.0f, {128, 64, 256, 128}},
        {"a quarter", {0.5f, 0.5f, 1, 1}, 0.5f, {256, 128, 256, 128}},
        {"narrower than a pixel", {0.3f, 0.3f, 0.3001f, 0.3001f}, 0.5f, {153, 76, 1, 1}},
        {"outside below: clamped", {-1, -1, -0.5f, -0.5f}, 0.5f, {0, 0, 1, 1}},
        {"outside above: the last pixel", {1.5f, 1.5f, 2, 2}, 0.5f, {511, 255, 1, 1}},
        {"reaching past the edge", {0.75f, 0, 2, 1}, 0.5f, {384, 0, 128, 256}},
    };
    // The projection rectangle is the same for every case, so differences in the results come from
    // the clip alone. Without a clip it is the scissor: 0.25 to 0.75 of 512 is 128 to 384, a width
    // of 256.
    const float min[2] = {0.25f, 0.25f}, max[2] = {0.75f, 0.75f};
    for (const Case& c : cases)
    {
        // NaN never equals itself, so a plain comparison with the marker could not find it.
        const bool clipped = !std::isnan(c.clip[0]);
        target.SetProjection(min, max, clipped ? c.clip : nullptr, clipped ? c.clip + 2 : nullptr, nullptr);
        const pmTargetScissorRect& s = target.GetScissor();
        // The tint tells the two kinds of call apart: 0.5 with a clip rectangle, 0 without one.
        EXPECT_EQ(target.GetTint()[0], c.tint) << c.what;
        EXPECT_EQ(s.x, c.scissor.x) << c.what;
        EXPECT_EQ(s.y, c.scissor.y) << c.what;
        EXPECT_EQ(s.width, c.scissor.width) << c.what;
        EXPECT_EQ(s.height, c.scissor.height) << c.what;
    }
    // The offset moves the projection rectangle, not the clip.
    const float offset[2] = {0.5f, -0.25f};
    const float clipMin[2] = {0, 0}, clipMax[2] = {0.5f, 0.5f};
    target.SetProjection(min, max, clipMin, clipMax, offset);
    // The rectangle is stored as min x, min y, max x, max y. Min x is 0.25 + 0.5 = 0.75 and max y
    // is 0.75 - 0.25 = 0.5. These fractions are exact in binary, so exact comparison works.
    EXPECT_EQ(target.GetProjectionRect()[0], 0.75f);
    EXPECT_EQ(target.GetProjectionRect()[3], 0.5f);
    EXPECT_EQ(target.GetScissor().x, 0);
    EXPECT_EQ(target.GetScissor().width, 256);
    target.ResetProjection();
    EXPECT_EQ(target.GetProjectionRect()[2], 1.0f);

    // A double-size target scissors within its viewport's half-size area, moved by the viewport.
    slSplatTarget doubled(64, 64, nullptr, pmTextureFormat(10), true);
    EXPECT_EQ(doubled.GetWidth(), 128u);
    const pmViewportRect viewport{64, 0, 64, 64, 0, 1};
    // The viewport has to be set before the projection, whose scissor is derived from it: the clip
    // 0 to 0.5 of 64 pixels is 32 wide, and the viewport's x of 64 is added to its start.
    doubled.SetViewportRect(&viewport);
    doubled.SetProjection(min, max, clipMin, clipMax, nullptr);
    EXPECT_EQ(doubled.GetScissor().x, 64);
    EXPECT_EQ(doubled.GetScissor().width, 32);
}

TEST_F(SplatTargetTest, QuadrantsAreQuartersOfTheTarget)
{
    slSplatTarget target(512, 512, nullptr, pmTextureFormat(10), false);
    // Bit 0 of the quadrant number picks the half along x and bit 1 the half along y: quadrant 2
    // is binary 10, so it starts at (0, 256).
    const pmViewportRect expected[4] = {{0, 0, 256, 256, 0, 1}, {256, 0, 256, 256, 0, 1}, {0, 256, 256, 256, 0, 1},
                                        {256, 256, 256, 256, 0, 1}};
    for (int32_t q = 0; q < 4; ++q)
    {
        ASSERT_EQ(pmRenderControl_BeginRender(), 1);
        // Each quadrant is its own pass: BeginQuadrant comes inside a render frame, and End closes
        // the pass before the frame ends. Viewport and scissor are read while the pass is open.
        target.BeginQuadrant(q, false);
        const pmViewportRect& v = target.GetViewport();
        EXPECT_EQ(v.x, expected[q].x) << q;
        EXPECT_EQ(v.y, expected[q].y) << q;
        EXPECT_EQ(v.width, 256) << q;
        EXPECT_EQ(v.height, 256) << q;
        EXPECT_EQ(target.GetScissor().x, expected[q].x) << q;
        target.End();
        pmRenderControl_EndRender();
    }
    // Modes pick their shader; another mode keeps the current one.
    target.SetMode(1);
    pmShader* normal = target.GetSelectedShader();
    target.SetMode(7);
    EXPECT_EQ(target.GetSelectedShader(), normal);
    // Outside a capture the limit is that of the immediate vertex buffer; the capture test below
    // expects -1 instead.
    EXPECT_EQ(target.GetMaxVertices(), int32_t(pmDrawImmediateVertices_GetMaxVertexCount()));
}

TEST_F(SplatTargetTest, CaptureKeepsQuadsTouchingTheUnitSquareInTheSplatlas)
{
    slSplatlas atlas(64, 64);
    pmTexture* red = SplatTargetTexture("capture_red", 32, 0xFFFF0000u);
    pmTexture* green = SplatTargetTexture("capture_green", 64, 0xFF00FF00u);
    // Both textures go in before Pack gives them their places. The green one is as large as a
    // layer, so it cannot share one with the red one.
    atlas.AddTexture(red);
    atlas.AddTexture(green);
    atlas.Pack();
    slSplatTarget target(64, 64, nullptr, pmTextureFormat(10), false);
    target.BeginCapture(&atlas);
    EXPECT_EQ(target.GetMaxVertices(), -1);
    EXPECT_EQ(target.CreateSplatData(), nullptr) << "nothing captured";

    // Batch 1: a quad inside, one wholly outside, one overlapping a corner.
    target.SetSplatTexture(red);
    // The count is in vertices: three quads of four corners. The quads are culled as a batch, and
    // the log line checked after EndPrimitives gives the number dropped.
    target.AddPrimitives(pmExtendedPrimitive_QuadList, 12);
    SplatTargetQuad(target, 0.25f, 0.25f, 0.5f, 0.5f, 0x11223344u);
    SplatTargetQuad(target, 1.5f, 1.5f, 2.0f, 2.0f);
    SplatTargetQuad(target, -0.5f, -0.5f, 0.1f, 0.1f);
    target.EndPrimitives();
    EXPECT_NE(scope.LogText().find("Culled 1 quads while capturing splat data for TSG file."), std::string::npos);
    ASSERT_EQ(target.GetCapturedVertices().size(), 8u);
    ASSERT_EQ(target.GetCapturedIndices().size(), 12u);
    // Each quad is split along the diagonal from corner 1 to corner 3, giving (0, 1, 3) and (3, 1,
    // 2). The second kept quad was the third one added, yet its indices start at 4 and not 8:
    // culled vertices are taken out and leave no gap in the numbering.
    const std::vector<uint32_t> first = {0, 1, 3, 3, 1, 2, 4, 5, 7, 7, 5, 6};
    EXPECT_EQ(target.GetCapturedIndices(), first);
    const slSplatVertex& v0 = target.GetCapturedVertices()[0];
    EXPECT_EQ(v0.colour, 0x44332211u) << "colour bytes reversed";
    EXPECT_EQ(v0.x, 0.25f);
    // Red is 32 x 32 at its place in the layer: u 0 moves half a texel in before the mapping.
    const slSplatlasEntry* entry = atlas.FindTexture("capture_red");
    float expected[3];
    // Half a texel of a 32-texel image is 0.015625, so coordinates run from 0.015625 to 0.984375.
    // That puts the quad's corners on texel centres, where bilinear filtering does not blend in a
    // neighbouring image of the layer.
    entry->GetAtlasCoordinates(atlas, 0.5f / 32.0f, 0.5f / 32.0f, expected);
    EXPECT_FLOAT_EQ(v0.u, expected[0]);
    EXPECT_FLOAT_EQ(v0.v, expected[1]);
    EXPECT_FLOAT_EQ(v0.w, expected[2]);
    entry->GetAtlasCoordinates(atlas, 1.0f - 0.5f / 32.0f, 1.0f - 0.5f / 32.0f, expected);
    EXPECT_FLOAT_EQ(target.GetCapturedVertices()[2].u, expected[0]);
    EXPECT_FLOAT_EQ(target.GetCapturedVertices()[2].v, expected[1]);

    // Batch 2: its indices follow the kept quads; a texture not in the splatlas gives (-1, -1, -1).
    pmTexture* stray = SplatTargetTexture("capture_stray", 8, 0xFF0000FFu);
    target.SetSplatTexture(stray);
    target.AddPrimitives(pmExtendedPrimitive_QuadList, 4);
    SplatTargetQuad(target, 0.0f, 0.0f, 1.0f, 1.0f);
    target.EndPrimitives();
    ASSERT_EQ(target.GetCapturedIndices().size(), 18u);
    // Eight vertices were kept from batch 1, so the first index of this batch is 8. The quad stays
    // in the capture even though its texture has no entry.
    EXPECT_EQ(target.GetCapturedIndices()[12], 8u);
    EXPECT_EQ(target.GetCapturedVertices()[8].w, -1.0f);

    // Batch 3: a large quad enclosing the square is kept (the square's corners lie inside it).
    target.SetSplatTexture(green);
    target.AddPrimitives(pmExtendedPrimitive_QuadList, 4);
    // None of this quad's own corners lies in the unit square, so a test of its corners alone
    // would drop it.
    SplatTargetQuad(target, -1.0f, -1.0f, 2.0f, 2.0f);
    target.EndPrimitives();
    EXPECT_EQ(target.GetCapturedVertices().size(), 16u);

    slSplatData* data = target.CreateSplatData();
    ASSERT_NE(data, nullptr);
    // Four quads were kept in three batches: 4 x 6 = 24 indices and 16 vertices of 16 bytes, the
    // last vertex being number 15.
    EXPECT_EQ(data->vertexType, 2u);
    EXPECT_EQ(data->indexCount, 24u);
    EXPECT_EQ(data->largestIndex, 15u);
    EXPECT_EQ(data->vertexBytes, 16u * 16u);
    slSplatData::Destroy(data);
    target.EndCapture();
    EXPECT_FALSE(target.IsCapturing());

    // A batch whose every quad is outside leaves nothing behind.
    target.BeginCapture(&atlas);
    target.SetSplatTexture(red);
    target.AddPrimitives(pmExtendedPrimitive_QuadList, 8);
    SplatTargetQuad(target, 3, 3, 4, 4);
    // This quad's y range matches the square's exactly and only x lies outside, so overlap on one
    // axis is not enough to be kept.
    SplatTargetQuad(target, -3, 0, -2, 1);
    target.EndPrimitives();
    EXPECT_TRUE(target.GetCapturedVertices().empty());
    EXPECT_TRUE(target.GetCapturedIndices().empty());
    EXPECT_EQ(target.CreateSplatData(), nullptr);
    // Any type but the quad list would need other index rules; this one is reported in the log.
    target.AddPrimitives(1, 4);
    EXPECT_NE(scope.LogText().find("slSplatTarget::AddPrimitives has been passed an unsupported extended primitive type!"),
              std::string::npos);
    target.EndCapture();
    for (pmTexture* texture : {red, green, stray})
        pmTexture_Destroy(texture);
}

TEST_F(SplatTargetTest, SavedSplatDataLoadsBackWithItsWordsAndNeverDrawsEmpty)
{
    const std::vector<slSplatPackedVertex> vertices(4, slSplatPackedVertex{0, 0, 0xFFFFFFFFu, 0, 0, 0, 0});
    slSplatData* data = slSplatData::CreatePacked(vertices, {0, 1, 2, 2, 1, 3});
    const std::string path = scope.Prefix() + "Tile_0001_0002_D.tsd";
    ASSERT_TRUE(slSplatData::Save(data, path.c_str(), false));
    // Saving null fails and must leave the file at this path alone, since the next read expects
    // the data saved just before.
    EXPECT_FALSE(slSplatData::Save(nullptr, path.c_str(), false));
    slSplatData* loaded = slSplatData::LoadFromMemory(nullptr, 0);
    EXPECT_EQ(loaded, nullptr);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(slTerrainFile_ReadWhole(path, &bytes));
    loaded = slSplatData::LoadFromMemory(bytes.data(), bytes.size());
    ASSERT_NE(loaded, nullptr);
    const uint32_t words[7][2] = {{data->vertexType, loaded->vertexType},   {data->indexSize, loaded->indexSize},
                                  {data->indexCount, loaded->indexCount},   {data->largestIndex, loaded->largestIndex},
                                  {data->vertexBytes, loaded->vertexBytes}, {0, 0},
                                  {1, loaded->fromImage}};
    for (const auto& pair : words)
        EXPECT_EQ(pair[0], pair[1]);
    // Six indices of two bytes make 12 bytes, four packed vertices of 16 bytes make 64.
    EXPECT_EQ(std::memcmp(loaded->GetIndexData(), data->GetIndexData(), 12), 0);
    EXPECT_EQ(std::memcmp(loaded->GetVertexData(), data->GetVertexData(), 64), 0);
    // A byte-swapped file is another platform's: it is not this one's hunk.
    ASSERT_TRUE(slSplatData::Save(data, path.c_str(), true));
    ASSERT_TRUE(slTerrainFile_ReadWhole(path, &bytes));
    EXPECT_EQ(slSplatData::LoadFromMemory(bytes.data(), bytes.size()), nullptr);
    slSplatData::Destroy(loaded);
    slSplatData::Destroy(data);

    // Nothing to draw: Render and RenderRegion leave the target alone.
    slSplatTarget target(16, 16, nullptr, pmTextureFormat(10), false);
    slSplatData* empty = slSplatData::CreatePacked({}, {});
    empty->Resolve();
    // The count is taken after Resolve and compared after both calls, so a draw from either one
    // would show.
    const uint32_t draws = target.GetDrawCount();
    empty->Render(&target);
    const float min[2] = {0, 0}, max[2] = {1, 1};
    empty->RenderRegion(&target, min, max, nullptr, nullptr, nullptr, true);
    EXPECT_EQ(target.GetDrawCount(), draws);
    slSplatData::Destroy(empty);
}

// ---------------------------------------------------------------------------
namespace
{
// The shader scope is initialised from the control, so the control has to be declared first. Get
// returns null where no headless device could be had, and the test then skips.
class SplatTargetGLTest : public ::testing::Test
{
protected:
    pmTestControl control{pmBackEnd_Headless, 64, 64};
    slSplatTestGLScope shaders{control.Get() != nullptr};
    slTerrainTestScope scope;
};

bool SplatTargetNear(uint32_t a, uint32_t b)
{
    // Compares the three low bytes, with 2 steps of rounding allowed in each: 0xC0 matches 0xBE
    // but not 0xBD. The top byte, alpha, is left out. The casts to signed keep a negative
    // difference from wrapping round.
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(int32_t((a >> shift) & 0xFF) - int32_t((b >> shift) & 0xFF)) > 2)
            return false;
    return true;
}
}  // namespace

TEST_F(SplatTargetGLTest, TwoQuadsOnTwoSplatlasLayersHoldTheirLayersColours)
{
    PM_SKIP_WITHOUT_GL(control.Get() != nullptr);
    // Two full-size textures: one layer each.
    pmTexture* warm = SplatTargetTexture("gl_warm", 64, 0xFFC08040u);
    pmTexture* cool = SplatTargetTexture("gl_cool", 64, 0xFF3070A0u);
    slSplatlas atlas(64, 64);
    atlas.AddTexture(warm);
    atlas.AddTexture(cool);
    atlas.Pack();
    ASSERT_EQ(atlas.GetLayerCount(), 2u);
    const std::string volumePath = scope.Prefix() + "splatlas_volume.dds";
    // The splatlas reaches the device through a file. Each layer becomes one depth slice of the
    // volume texture, and the captured w coordinate chooses the slice.
    ASSERT_TRUE(atlas.ExportVolumeTexture(volumePath.c_str()));
    pmTexture* volume = pmTexture_LoadFile(volumePath.c_str());
    ASSERT_NE(volume, nullptr);
    ASSERT_EQ(pmTexture_GetDepth(volume), 2u);

    slSplatTarget target(256, 256, nullptr, pmTextureFormat(10), false);
    pmTexture* colour = target.CreateMatchingTexture(1);
    target.SetColorTexture(colour);
    target.BeginCapture(&atlas);
    target.SetSplatTexture(warm);
    target.AddPrimitives(pmExtendedPrimitive_QuadList, 4);
    // The edges fall on whole pixels of the 256-pixel target: x 32 to 96 and y 32 to 128 here, x
    // 128 to 224 and y 160 to 224 for the cool quad.
    SplatTargetQuad(target, 0.125f, 0.125f, 0.375f, 0.5f);
    target.EndPrimitives();
    target.SetSplatTexture(cool);
    target.AddPrimitives(pmExtendedPrimitive_QuadList, 4);
    SplatTargetQuad(target, 0.5f, 0.625f, 0.875f, 0.875f);
    target.EndPrimitives();
    slSplatData* data = target.CreateSplatData();
    target.EndCapture();
    ASSERT_NE(data, nullptr);
    data->Resolve();

    target.SetClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    ASSERT_EQ(pmRenderControl_BeginRender(), 1);
    // The volume is bound, not the two source textures: captured coordinates are positions in the
    // splatlas. It has to be set before Render draws.
    pmCommonShaderSymbols_SetDiffuseTextureAndSampler(volume, &pmSamplerState_TrilinearWrap2);
    data->Render(&target);
    pmRenderControl_EndRender();

    std::vector<uint32_t> pixels(256 * 256);
    ASSERT_GE(pmTarget_GetPixels(target.GetTarget(), pixels.data(), pixels.size() * 4), 0);
    auto inside = [](uint32_t x, uint32_t y, float x0, float y0, float x1, float y1) {
        // Pixels are judged at their centres. Pixel 31 lies at 31.5 / 256 = 0.123, outside the
        // edge at 0.125, and pixel 32 at 0.127, inside; no centre falls on an edge.
        const float px = (float(x) + 0.5f) / 256.0f, py = (float(y) + 0.5f) / 256.0f;
        return px > x0 && px < x1 && py > y0 && py < y1;
    };
    int wrong = 0;
    for (uint32_t y = 0; y < 256; ++y)
        for (uint32_t x = 0; x < 256; ++x)
        {
            const uint32_t got = pixels[size_t(y) * 256 + x] & 0xFFFFFFu;
            uint32_t want = 0x000000u;
            if (inside(x, y, 0.125f, 0.125f, 0.375f, 0.5f))
                want = 0xC08040u;
            else if (inside(x, y, 0.5f, 0.625f, 0.875f, 0.875f))
                want = 0x3070A0u;
            // The counter rises only on a mismatch, because && stops early otherwise. The first
            // four are printed in full and the rest just counted, so a blank target does not flood
            // the log.
            if (!SplatTargetNear(got, want) && ++wrong < 5)
                ADD_FAILURE() << std::hex << got << " at " << std::dec << x << ", " << y << " wants " << std::hex << want;
        }
    EXPECT_EQ(wrong, 0);

    // Written as DDS (the device's read-back) and as PNG for people.
    const std::string ddsPath = scope.Prefix() + "splats.dds";
    target.SaveColorAsDDS(ddsPath.c_str());
    std::vector<uint8_t> dds;
    ASSERT_TRUE(slTerrainFile_ReadWhole(ddsPath, &dds));
    pmDdsImage image{};
    const char* reason = nullptr;
    ASSERT_TRUE(pmDds_Parse(dds.data(), dds.size(), &image, &reason)) << reason;
    EXPECT_EQ(image.width, 256u);
    std::vector<uint8_t> rgba(pixels.size() * 4);
    for (size_t i = 0; i < pixels.size(); ++i)
    {
        // A read-back pixel has red in bits 16 to 23 and blue in the lowest byte, while the writer
        // takes bytes in R, G, B, A order: 0xC08040 becomes C0, 80, 40. Alpha is set to opaque.
        rgba[i * 4 + 0] = uint8_t(pixels[i] >> 16);
        rgba[i * 4 + 1] = uint8_t(pixels[i] >> 8);
        rgba[i * 4 + 2] = uint8_t(pixels[i]);
        rgba[i * 4 + 3] = 255;
    }
    EXPECT_TRUE(pmScreenshot_WriteFiles((scope.Prefix() + "splats").c_str(), rgba.data(), 256, 256));

    slSplatData::Destroy(data);
    pmTexture_Destroy(colour);
    for (pmTexture* texture : {volume, warm, cool})
        pmTexture_Destroy(texture);
}
