// The shader-skinned model renderer on llvmpipe: the data build's two-bone strip
// (models/twobone.msf, animation/twobone.rgs.w32) drawn at 0 and 90 degrees of its arm joint,
// with and without a diffuse override, against its triangles skinned on the CPU from the same
// bone array and projected alike. Frames are kept as PNGs in the test work folder.
#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Character/RG_SkeletonInstance.h"
#include "Memory/MEM_PoolTable.h"
#include "PM_GL.h"
#include "PM_Model.h"
#include "PM_ModelRenderStates.h"
#include "PM_Shader.h"
#include "PM_SkinningTestSupport.h"
#include "PM_TestSupport.h"
#include "PM_Texture.h"
#include "PM_Viewport.h"
#include "SL_ModelRenderer.h"
#include "TW_TestSupport.h"

namespace
{
// Used for the surface, the read-back and the CPU projection alike, so pixel indices agree between
// them. Three world units span 128 pixels, about 42.7 pixels a unit.
constexpr uint32_t kSize = 128;
// Orthographic: x in [-1.5, 1.5], y in [-0.5, 2.5], z from -5 to 5 into depth 0 to 1.
const maMatrix4x4 k_projection = {
    {{2.0f / 3.0f, 0, 0, 0}, {0, 2.0f / 3.0f, 0, 0}, {0, 0, 0.1f, 0}, {0, -2.0f / 3.0f, 0.5f, 1}}};

// A 4 x 4 texture of one colour (0xRRGGBBAA).
pmTexture* SolidTexture(const char* name, uint32_t colour)
{
    // Returns null when the texture can't be created. The 16 texels fill the single 4 x 4 level.
    pmTexture* texture = pmTexture_Create2D(name, 4, 4, 1, 1);
    const std::vector<uint32_t> texels(16, colour);
    if (texture != nullptr)
        pmTexture_FillFromRGBA(texture, texels.data());
    return texture;
}

// A file of the data build in a 16-byte aligned block that the test owns.
struct AlignedFile
{
    // A missing or empty file leaves data null and size 0, which the test checks before it hands
    // the block to a loader.
    explicit AlignedFile(const std::string& path)
    {
        const std::string bytes = twReadFile(path);
        size = bytes.size();
        if (size == 0)
            return;
        data = static_cast<uint8_t*>(mem_AllocateAligned(uint32_t(size), 16));
        std::memcpy(data, bytes.data(), size);
    }
    ~AlignedFile()
    {
        if (data != nullptr)
            mem_Free(data);
    }
    // A copy would hold the same pointer, and both destructors would free it.
    AlignedFile(const AlignedFile&) = delete;
    AlignedFile& operator=(const AlignedFile&) = delete;
    uint8_t* data = nullptr;
    size_t size = 0;
};

class slModelRendererGL : public ::testing::Test
{
protected:
    // The control comes before the symbols, matrix stack and viewport. A failed assertion here
    // returns early with m_viewport still null, and the test framework then skips the test body
    // but still runs TearDown.
    void SetUp() override
    {
        maFastArcCos_Initialise();
        pmModelStream_ResetTypes();
        pmModelStream_RegisterTypes();
        m_control = std::make_unique<pmTestControl>(pmBackEnd_Headless, kSize, kSize);
        // Rendering tests never skip: llvmpipe is part of the build's requirements.
        ASSERT_TRUE(m_control->Get() != nullptr && pmGL_IsAvailable()) << "no surfaceless EGL context with GL 4.5";
        pmShaderSymbols_Startup(1024);
        pmCommonShaderSymbols_Startup();
        pmMatrixStack_Startup(32);
        pmShader_SetLoadHook(pmTestSkinningShaderHook);
        m_viewport = pmViewport_Create();
        pmViewport_SetClearColor(m_viewport, 0.0f, 0.0f, 0.0f, 1.0f);
        pmViewport_SetProjectionMatrix(m_viewport, k_projection);
    }
    // Copes with a SetUp that stopped halfway, hence the null checks. The current streams and
    // shader are unbound first, the matrix stack and symbols come down in the reverse of their
    // startup order, and the control goes last.
    void TearDown() override
    {
        pmModel_BindStreams(nullptr);
        pmShader_SetCurrent(nullptr);
        if (m_viewport != nullptr)
            pmViewport_Destroy(m_viewport);
        pmShader_SetLoadHook(nullptr);
        if (m_control != nullptr && m_control->Get() != nullptr)
        {
            pmMatrixStack_Shutdown();
            pmCommonShaderSymbols_Shutdown();
            pmShaderSymbols_Shutdown();
        }
        m_control.reset();
    }

    // Draws one frame with the renderer's present bone array and returns its RGBA bytes, also
    // saved as a PNG under the given name. A null diffuse means no override. If rendering can't
    // begin, the result is all zeros, which Covered reads as an empty frame.
    std::vector<uint8_t> Frame(slShaderSkinnedModelRenderer& renderer, pmTexture* diffuse, const std::string& name)
    {
        std::vector<uint8_t> rgba(kSize * kSize * 4, 0);
        if (pmRenderControl_BeginRender() != 1)
            return rgba;
        pmViewport_BeginRender(m_viewport, pmClear_All, 1.0f, 0);
        // With an identity matrix on the stack, the skinned positions meet just k_projection, the
        // same path the CPU triangles take.
        pmMatrixStack_PushIdentity();
        renderer.BeginRender();
        renderer.Render(nullptr, diffuse);
        renderer.EndRender();
        pmMatrixStack_PopMatrix();
        pmViewport_EndRender(m_viewport);
        pmRenderControl_EndRender();
        pmRenderControl_Present();
        EXPECT_TRUE(pmRenderControl_ReadPixels(0, 0, kSize, kSize, rgba.data()));
        stbi_write_png((twBinaryDir() + "/test-work/model_renderer_" + name + ".png").c_str(), int(kSize), int(kSize),
                       4, rgba.data(), int(kSize * 4));
        return rgba;
    }

    std::unique_ptr<pmTestControl> m_control;
    pmViewport* m_viewport = nullptr;
};

bool Covered(const std::vector<uint8_t>& rgba, size_t p)
{
    // Alpha is left out because the viewport clears to opaque black, so an empty pixel still has
    // an alpha of 255.
    return (rgba[4 * p] | rgba[4 * p + 1] | rgba[4 * p + 2]) != 0;
}
} // namespace

TEST_F(slModelRendererGL, TheBentArmCoversItsCpuSkinnedProjectionAndTheOverrideRecoloursExactlyIt)
{
    AlignedFile modelFile(twBinaryDir() + "/data/models/twobone.msf");
    AlignedFile skeletonFile(twBinaryDir() + "/data/animation/twobone.rgs.w32");
    ASSERT_NE(modelFile.data, nullptr) << "the data build makes models/twobone.msf";
    ASSERT_NE(skeletonFile.data, nullptr) << "the data build makes animation/twobone.rgs.w32";
    pmModel* model = pmModel_LoadFromMemory(modelFile.data, modelFile.size);
    ASSERT_NE(model, nullptr);
    rgSkeletonPrototype* skeleton = rgSkeletonPrototype::FixUp(skeletonFile.data, skeletonFile.size);
    ASSERT_NE(skeleton, nullptr);
    rgSkeletonInstance* instance = skeleton->CreateInstance();
    ASSERT_EQ(instance->GetJointCount(), 2u);

    pmTexture* white = SolidTexture("twobone_white", 0xFFFFFFFFu);
    pmTexture* red = SolidTexture("twobone_red", 0xFF0000FFu);
    {
        // The inner scope ends the renderer before the textures, the skeleton instance and the
        // model it was given are destroyed.
        slShaderSkinnedModelRenderer renderer(instance);
        renderer.SetModel(model);
        // The instance's skin: the material's diffuse texture (none in the file).
        pmModelStream* materials = renderer.GetRenderStateCopy();
        // The white texture goes into the renderer's own copy of the materials, not into the
        // model's stream.
        ASSERT_NE(materials, nullptr);
        for (uint32_t i = 0; i < pmModelStream_GetStreamNodexDataCount(materials); ++i)
        {
            auto* material = static_cast<pmModelRenderState*>(pmModelStream_GetNodexDataByIndex(materials, i));
            pmModelRenderStateSetting_AssignTexture(pmModelRenderState_FindSetting(material, "m_pmDiffuseTexture"),
                                                    white);
        }

        // A new pose is left unbent for the first frame. For each pose the order is fixed:
        // ComputeMatrices works out the joint matrices, UpdateBoneArray takes them into the
        // renderer, and Frame draws what the array then holds.
        rgPose pose(instance->GetJointCount());
        instance->ComputeMatrices(pose);
        renderer.UpdateBoneArray(instance);
        const std::vector<uint8_t> straight = Frame(renderer, nullptr, "straight");

        maQuaternion bend;
        // A quarter turn, pi / 2, about z. The projection looks along z, so the arm swings within
        // the picture and its outline moves.
        maQuaternion_FromAxisAngle(&bend, maRotationAboutAxis{1.5707964f, maVector3D(0.0f, 0.0f, 1.0f)});
        pose.m_rotations[1] = bend;
        instance->ComputeMatrices(pose);
        renderer.UpdateBoneArray(instance);
        const std::vector<uint8_t> bent = Frame(renderer, nullptr, "bent");
        // Drawn from the same bone array as the frame before, so the two can be compared pixel by
        // pixel: coverage must agree and just the colour may differ.
        const std::vector<uint8_t> recoloured = Frame(renderer, red, "bent_override");

        // The renderer still holds the bent pose here, so these triangles belong to the bent
        // frames. The last argument, 1, narrows the result to the arm's 12 triangles; without it
        // the call returns 24.
        const std::vector<pmTestTriangle> arm =
            pmTestSkinOnCpu(model, renderer.GetBoneArray(), k_projection, kSize, kSize, 1);
        const std::vector<pmTestTriangle> all = pmTestSkinOnCpu(model, renderer.GetBoneArray(), k_projection, kSize, kSize);
        ASSERT_EQ(arm.size(), 12u);
        ASSERT_EQ(all.size(), 24u);
        // The first four counters count pixels, but lowerDiffers counts colour channels, so one
        // differing pixel can add up to three.
        uint32_t armPixels = 0, mismatched = 0, notRecoloured = 0, changedElsewhere = 0, lowerDiffers = 0;
        for (uint32_t y = 0; y < kSize; ++y)
            for (uint32_t x = 0; x < kSize; ++x)
            {
                const size_t p = size_t(y) * kSize + x;
                // Sampled at the pixel's centre, as the rasteriser does.
                const float px = float(x) + 0.5f, py = float(y) + 0.5f;
                bool inArm = false, inAny = false;
                // Ends as the distance to the nearest edge of the 24 triangles, edges shared
                // inside the shape included. Pixels within one pixel of an edge are left out of
                // the coverage comparison, as rounding there may fall either way.
                float nearEdge = 1e9f;
                for (const pmTestTriangle& t : arm)
                    inArm = inArm || pmTestTriangle_Inside(t, px, py);
                for (const pmTestTriangle& t : all)
                {
                    inAny = inAny || pmTestTriangle_Inside(t, px, py);
                    nearEdge = std::fmin(nearEdge, pmTestTriangle_EdgeDistance(t, px, py));
                }
                armPixels += inArm ? 1 : 0;
                if (nearEdge > 1.0f && inAny != Covered(bent, p))
                    ++mismatched;
                // The override: the green channel of the tint goes (white x 0.8 -> red x 0).
                if (Covered(bent, p))
                {
                    const uint8_t* c = &recoloured[4 * p];
                    // The model's tint is about 0.2 in red and 0.8 in green. Under the red texture
                    // red stays at 0.2 x 255 = 51 while green and blue go to zero; a difference of
                    // 2 is allowed for rounding.
                    if (std::abs(int(c[0]) - 51) > 2 || c[1] > 2 || c[2] > 2)
                        ++notRecoloured;
                }
                else if (recoloured[4 * p] != bent[4 * p] || recoloured[4 * p + 1] != bent[4 * p + 1] ||
                         recoloured[4 * p + 2] != bent[4 * p + 2])
                    ++changedElsewhere;
                // Away from the arm's old and new places the frame is the straight one.
                if (!inArm && nearEdge > 1.0f && y > kSize / 2)
                    for (int c = 0; c < 3; ++c)
                        lowerDiffers += std::abs(int(bent[4 * p + size_t(c)]) - int(straight[4 * p + size_t(c)])) > 2 ? 1 : 0;
            }
        // Guards the zero counts below: with no arm in view they could hold without proving much.
        // The floor is 150 of 16384 pixels.
        EXPECT_GT(armPixels, 150u) << "the bent arm fills a good part of the frame";
        EXPECT_EQ(mismatched, 0u);
        EXPECT_EQ(notRecoloured, 0u);
        EXPECT_EQ(changedElsewhere, 0u);
        EXPECT_EQ(lowerDiffers, 0u);
        // The arm really moved: pixels of the straight arm are empty once bent.
        uint32_t moved = 0;
        for (size_t p = 0; p < size_t(kSize) * kSize; ++p)
            moved += Covered(straight, p) != Covered(bent, p) ? 1 : 0;
        // Counts changes both ways, pixels the arm left and pixels it newly covers.
        EXPECT_GT(moved, 100u);
        // The straight frame is the model's own colour: green tinted by white.
        const size_t centre = size_t(kSize / 2 + 10) * kSize + kSize / 2;
        // Row 74, column 64, a little off the middle. The green value is worth testing just where
        // something was drawn, hence the assertion first; 0.8 x 255 gives 204.
        ASSERT_TRUE(Covered(straight, centre));
        EXPECT_NEAR(int(straight[4 * centre + 1]), 204, 2);
    }
    // The skeleton has no destroy call of its own, just its instance. The two file blocks are
    // freed at the end of the test, after the model and the instance are gone.
    pmTexture_Destroy(white);
    pmTexture_Destroy(red);
    skeleton->DestroyInstance(instance);
    pmModel_Destroy(model);
}
