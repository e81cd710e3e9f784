// The data's demo model drawn by its command stream on llvmpipe and read back: each node's
// paint covers the projection of its box, worked out here from the model's own transforms;
// a node hidden through the flags stream disappears alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Memory/MEM_PoolTable.h"
#include "PM_GL.h"
#include "PM_Model.h"
#include "PM_ModelCommandStream.h"
#include "PM_ModelGeometry.h"
#include "PM_ModelNodeStreams.h"
#include "PM_ModelRenderStates.h"
#include "PM_Shader.h"
#include "PM_TestSupport.h"
#include "PM_Viewport.h"

namespace
{
// The view is 8 by 6 units, so a unit is 16 pixels on both axes (128 / 8 and 96 / 6). Changing one
// size without its half extent would stretch the picture.
constexpr uint32_t k_frameWidth = 128;
constexpr uint32_t k_frameHeight = 96;
// The orthographic view: x in [-4, 4], y in [-3, 3], depth 0 to 10.
constexpr float k_frameHalfWidth = 4.0f;
constexpr float k_frameHalfHeight = 3.0f;
constexpr float k_frameFar = 10.0f;

// Row vectors: out = a then b.
void pmFrameMultiply(const float* a, const float* b, float* out)
{
    // The product is built in a local array because Project passes its world matrix as both a and
    // out. Writing straight to out would overwrite elements of a that later sums still read.
    float r[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r[4 * i + j] = a[4 * i] * b[j] + a[4 * i + 1] * b[4 + j] + a[4 * i + 2] * b[8 + j] + a[4 * i + 3] * b[12 + j];
    std::memcpy(out, r, sizeof(r));
}

// A node's box on screen, in pixels.
struct pmFrameRect
{
    float x0, y0, x1, y1;
};

// Owns a headless render control, the demo model with the bytes it was loaded from, and a
// viewport. Frame draws the model, Project and Paint predict what each node should show, and
// Mismatches compares the two.
class pmModelFrameTest : public ::testing::Test
{
protected:
    // A failed ASSERT returns from here at once and the test body is skipped, but TearDown still
    // runs. It therefore has to cope with members that were never filled in.
    void SetUp() override
    {
        pmModelStream_ResetTypes();
        pmModelStream_RegisterTypes();
        m_control = std::make_unique<pmTestControl>(pmBackEnd_Headless, k_frameWidth, k_frameHeight);
        // Rendering tests never skip: llvmpipe is part of the build's requirements.
        ASSERT_TRUE(m_control->Get() != nullptr && pmGL_IsAvailable()) << "no surfaceless EGL context with GL 4.5";
        pmShaderSymbols_Startup(1024);
        pmCommonShaderSymbols_Startup();
        pmMatrixStack_Startup(32);
        pmShader_SetLoadHook(pmTestDataShaderHook);
        const std::string file = twReadFile(twBinaryDir() + "/data/models/demo.msf");
        ASSERT_FALSE(file.empty()) << "the data build makes data/models/demo.msf";
        // The file is copied to memory aligned to 64 bytes, which the fixture owns. TearDown frees
        // it after the model is destroyed, so the bytes outlast the model.
        m_bytes = static_cast<uint8_t*>(mem_AllocateAligned(file.size(), 64));
        std::memcpy(m_bytes, file.data(), file.size());
        m_model = pmModel_LoadFromMemory(m_bytes, file.size());
        ASSERT_NE(m_model, nullptr);
        m_viewport = pmViewport_Create();
        pmViewport_SetClearColor(m_viewport, 0.0f, 0.0f, 0.0f, 1.0f);
        // A pure scale, with no perspective: the point (4, 3, 10) becomes (1, 1, 1). Project
        // repeats the x and y part by hand, so the two must change together.
        const maMatrix4x4 projection = {{{1.0f / k_frameHalfWidth, 0, 0, 0},
                                         {0, 1.0f / k_frameHalfHeight, 0, 0},
                                         {0, 0, 1.0f / k_frameFar, 0},
                                         {0, 0, 0, 1}}};
        pmViewport_SetProjectionMatrix(m_viewport, projection);
    }
    void TearDown() override
    {
        pmModel_BindStreams(nullptr);
        // The handler set by a test outlives the fixture, so the plain draw handler is put back
        // here. Otherwise a later test in the same process would still draw with the visible-only
        // one.
        pmModelCommandStream_SetHandler(pmModelCommand_DrawId, pmModelGeometryStream_DrawNodex);
        pmShader_SetCurrent(nullptr);
        if (m_viewport != nullptr)
            pmViewport_Destroy(m_viewport);
        pmModel_Destroy(m_model);
        mem_Free(m_bytes);
        pmShader_SetLoadHook(nullptr);
        if (m_control != nullptr && m_control->Get() != nullptr)
        {
            // Shut down in the reverse of the order in which SetUp started them, while the render
            // control still exists.
            pmMatrixStack_Shutdown();
            pmCommonShaderSymbols_Shutdown();
            pmShaderSymbols_Shutdown();
        }
        m_control.reset();
    }

    // One frame of the model by its command stream; the frame's RGBA bytes, top row first.
    std::vector<uint8_t> Frame()
    {
        // The buffer starts as zeros, alpha included. If rendering cannot begin, the returned
        // pixels have alpha 0 where even the background should have 255, so Mismatches counts them
        // instead of taking them for an empty frame.
        std::vector<uint8_t> rgba(k_frameWidth * k_frameHeight * 4, 0);
        if (pmRenderControl_BeginRender() != 1)
            return rgba;
        pmViewport_BeginRender(m_viewport, pmClear_All, 1.0f, 0);
        // The identity matches Project, which applies no matrix above the root node. Any other
        // matrix here would shift the picture away from the predicted rectangles.
        pmMatrixStack_PushIdentity();
        pmModel_BindStreams(m_model);
        pmModelCommandStream_Execute(pmModelCommandStream_GetBound());
        pmMatrixStack_PopMatrix();
        pmViewport_EndRender(m_viewport);
        pmRenderControl_EndRender();
        pmRenderControl_Present();
        EXPECT_TRUE(pmRenderControl_ReadPixels(0, 0, k_frameWidth, k_frameHeight, rgba.data()));
        return rgba;
    }

    // The node's box through its own and its ancestors' transforms and the view.
    pmFrameRect Project(uint16_t node) const
    {
        const pmModelStream* transforms = pmModel_GetStreamOfType(m_model, pmModelStreamType_Transforms);
        const pmModelStream* hierarchy = pmModel_GetStreamOfType(m_model, pmModelStreamType_Hierarchy);
        const float* box = pmModelBoundsStream_GetBox(pmModel_GetStreamOfType(m_model, pmModelStreamType_Bounds), node);
        float world[16];
        std::memcpy(world, pmModelTransformStream_GetMatrix(transforms, node), sizeof(world));
        // Climbs from the node to its root, multiplying each ancestor on the right: world = own *
        // parent * grandparent. With row vectors that applies the node's own transform first. A
        // root has pmModel_NoNodex as parent, so the loop does not run for it.
        for (uint16_t p = pmNodeHierarchyStream_GetParent(hierarchy, node); p != pmModel_NoNodex;
             p = pmNodeHierarchyStream_GetParent(hierarchy, p))
            pmFrameMultiply(world, pmModelTransformStream_GetMatrix(transforms, p), world);
        // An inside-out rectangle, so the first corner replaces all four sides.
        pmFrameRect r = {1e9f, 1e9f, -1e9f, -1e9f};
        for (uint32_t c = 0; c < 8; ++c)
        {
            // The box holds its minimum in elements 0 to 2 and its maximum in 3 to 5, and each bit
            // of c picks one of them for an axis. For c = 5 (binary 101) that is maximum x,
            // minimum y, maximum z.
            const float p[3] = {box[(c & 1) ? 3 : 0], box[(c & 2) ? 4 : 1], box[(c & 4) ? 5 : 2]};
            const float x = p[0] * world[0] + p[1] * world[4] + p[2] * world[8] + world[12];
            const float y = p[0] * world[1] + p[1] * world[5] + p[2] * world[9] + world[13];
            // From the view's range to pixels: x = 0 gives (0 + 1) * 0.5 * 128 = 64. The y axis is
            // flipped because row 0 is the top, so y = 3 gives 0 and y = -3 gives 96.
            const float px = (x / k_frameHalfWidth + 1.0f) * 0.5f * float(k_frameWidth);
            const float py = (1.0f - y / k_frameHalfHeight) * 0.5f * float(k_frameHeight);
            r = {std::min(r.x0, px), std::min(r.y0, py), std::max(r.x1, px), std::max(r.y1, py)};
        }
        // This is the upright rectangle around the eight corners. It equals the painted area only
        // while the box stays square to the screen; a node turned about the view axis would leave
        // its corners unpainted.
        return r;
    }

    // The node's paint as RGBA bytes.
    std::vector<uint8_t> Paint(uint16_t node) const
    {
        pmModelStream* states = pmModel_GetStreamOfType(m_model, pmModelStreamType_RenderStates);
        auto* material = static_cast<pmModelRenderState*>(pmModelStream_GetNodexItem(states, node, 0));
        const float* c = static_cast<const float*>(
            pmModelRenderStateSetting_GetValue(pmModelRenderState_FindSetting(material, "g_modelColour")));
        std::vector<uint8_t> out;
        // Rounds to the nearest byte: 0.5 becomes 127.5 + 0.5 = 128. Components must lie between 0
        // and 1, as nothing is clamped.
        for (int i = 0; i < 4; ++i)
            out.push_back(uint8_t(c[i] * 255.0f + 0.5f));
        return out;
    }

    // Pixels more than a pixel inside a node's rectangle show its paint; pixels more than a
    // pixel outside every drawn node's rectangle show the clear colour. Answers the count of
    // pixels that differ.
    int Mismatches(const std::vector<uint8_t>& rgba, const std::vector<uint16_t>& drawn) const
    {
        int bad = 0;
        for (uint32_t y = 0; y < k_frameHeight; ++y)
            for (uint32_t x = 0; x < k_frameWidth; ++x)
            {
                const float cx = float(x) + 0.5f, cy = float(y) + 0.5f;
                std::vector<uint8_t> expected;
                bool edge = false;
                // Where the insides of two rectangles overlap, the later node in the list wins, so
                // the caller lists the node expected in front last.
                for (uint16_t node : drawn)
                {
                    const pmFrameRect r = Project(node);
                    // With a left side at 40, pixel 41 (centre 41.5) is the first one inside,
                    // while pixels 39 and 40 belong to the edge. Rasterisation may decide those
                    // either way.
                    if (cx > r.x0 + 1 && cx < r.x1 - 1 && cy > r.y0 + 1 && cy < r.y1 - 1)
                        expected = Paint(node);
                    else if (cx > r.x0 - 1 && cx < r.x1 + 1 && cy > r.y0 - 1 && cy < r.y1 + 1)
                        edge = true;
                }
                if (edge && expected.empty())
                    continue;
                if (expected.empty())
                    expected = {0, 0, 0, 255};
                const uint8_t* got = &rgba[4 * (y * k_frameWidth + x)];
                // Each channel may differ by 2 to allow for rounding. The break makes a pixel
                // count once however many of its channels are wrong.
                for (int i = 0; i < 4; ++i)
                    if (std::abs(int(got[i]) - int(expected[i])) > 2)
                    {
                        ++bad;
                        break;
                    }
            }
        return bad;
    }

    std::unique_ptr<pmTestControl> m_control;
    uint8_t* m_bytes = nullptr;
    pmModel* m_model = nullptr;
    pmViewport* m_viewport = nullptr;
};
}  // namespace

TEST_F(pmModelFrameTest, EachNodeCoversItsProjectedBoxAndHidingRemovesOnlyIt)
{
    const pmModelStream* names = pmModel_GetStreamOfType(m_model, pmModelStreamType_NodeNames);
    const uint16_t fuselage = pmModelNodeNameStream_FindNode(names, "fuselage");
    const uint16_t wing = pmModelNodeNameStream_FindNode(names, "wing");
    ASSERT_NE(fuselage, pmModel_NoNodex);
    ASSERT_NE(wing, pmModel_NoNodex);
    // As the wing hangs below the fuselage, its rectangle comes out right only if parent
    // transforms are applied in the drawing and in Project alike.
    EXPECT_EQ(pmNodeHierarchyStream_GetParent(pmModel_GetStreamOfType(m_model, pmModelStreamType_Hierarchy), wing),
              fuselage);
    // Both paints are visible and apart: the rectangles hold whole pixels of each.
    const pmFrameRect a = Project(fuselage), b = Project(wing);
    // More than 8 pixels wide leaves more than 6 once the uncertain pixel at each side is taken
    // off.
    ASSERT_GT(a.x1 - a.x0, 8.0f);
    ASSERT_GT(b.x1 - b.x0, 8.0f);
    EXPECT_NE(Paint(fuselage), Paint(wing));

    const std::vector<uint8_t> full = Frame();
    EXPECT_EQ(Mismatches(full, {fuselage, wing}), 0);

    // The wing hidden through its flag word and the visible-only draw handler.
    uint32_t* flags = pmNodeFlagsStream_GetFlags(pmModel_GetStreamOfType(m_model, pmModelStreamType_NodeFlags), wing);
    ASSERT_NE(flags, nullptr);
    *flags &= ~pmNodeFlag_Visible;
    pmModelCommandStream_SetHandler(pmModelCommand_DrawId, pmModelGeometryStream_DrawNodexIfVisible);
    const std::vector<uint8_t> hidden = Frame();
    // Pixels the wing used to cover must now show the fuselage or the clear colour, so leftover
    // wing paint would be counted.
    EXPECT_EQ(Mismatches(hidden, {fuselage}), 0);
    // Every pixel outside the wing's rectangle is as before.
    int changed = 0;
    for (uint32_t y = 0; y < k_frameHeight; ++y)
        for (uint32_t x = 0; x < k_frameWidth; ++x)
        {
            const float cx = float(x) + 0.5f, cy = float(y) + 0.5f;
            if (cx > b.x0 - 1 && cx < b.x1 + 1 && cy > b.y0 - 1 && cy < b.y1 + 1)
                continue;
            // An exact comparison of the two frames. It also covers the fuselage's edge pixels,
            // which Mismatches passes over, and differences too small for its tolerance.
            changed += std::memcmp(&full[4 * (y * k_frameWidth + x)], &hidden[4 * (y * k_frameWidth + x)], 4) != 0;
        }
    EXPECT_EQ(changed, 0);
    *flags |= pmNodeFlag_Visible;
}
