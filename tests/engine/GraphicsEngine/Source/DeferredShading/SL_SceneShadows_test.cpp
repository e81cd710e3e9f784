/*
 * Checks the arithmetic that cuts the view depth into four shadow splits, fits a light projection
 * to each and decides which of them refresh in a frame. Most tests make a shadow with
 * slSceneShadowDefault(false), feed it inputs and read the results from the block that Frustum()
 * returns by reference, so one reference shows the effect of every later call. The order of calls
 * matters: view, light and caster bounds go in first, ComputeSplits turns them into split depths,
 * and UpdateSplit then fits each split from those. The job test relies on that block holding
 * everything a fit reads, since it copies only the block to another thread.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <thread>

#include "Maths/MA_Projection.h"
#include "PM_Viewport.h"
#include "SL_SceneShadows.h"

namespace
{
// A camera at (100, 50, -200) looking along +z (slightly down) with a 60 degree, 16:9 view.
struct ShadowViewFixture : ::testing::Test
{
    // The field of view is 1.0471976 radians, and the last two values put the near and far planes
    // at 1 and 5000, the same depth range as kBounds.
    void SetUp() override
    {
        viewport = pmViewport_Create();
        maProjection projection{};
        projection.kind = maProjectionKind_Perspective;
        maProjection_FromFieldOfView(&projection, maFieldOfView{1.0471976f, 16.0f / 9.0f, 1.0f, 5000.0f});
        pmViewport_SetProjection(viewport, projection);
        PlaceCamera(maVector3D(100.0f, 50.0f, -200.0f));
    }
    void TearDown() override { pmViewport_Destroy(viewport); }

    // The forward vector is neither of unit length nor at right angles to the up vector, so the
    // matrix has to be orthonormalised before the viewport takes it. A drop of 0.2 over 1 tilts
    // the camera about 11 degrees down.
    void PlaceCamera(const maVector3D& position)
    {
        maMatrix4x4 camera;
        maMatrix4x4_MakeOrientation(&camera, position, maVector3D(0.0f, -0.2f, 1.0f), maVector3D(0.0f, 1.0f, 0.0f));
        maMatrix4x4_Orthonormalise(&camera);
        pmViewport_SetCameraMatrix(viewport, camera);
    }

    // One frame of the game's calls, every split updated.
    void RunFrame(slSceneShadow& shadow, const maVector3D& light)
    {
        // The inputs go in before ComputeSplits, which divides the caster depth range, and the
        // splits are fitted last because each fit uses the depths computed there.
        shadow.SetView(viewport);
        shadow.SetLightDirection(light);
        shadow.SetCasterBounds(kBounds);
        shadow.ComputeSplits();
        for (int i = 0; i < 4; ++i)
            shadow.UpdateSplit(i, false, false);
    }

    // The order is minimum x, y, z and then maximum x, y, z, so elements 2 and 5 are the depth
    // range that gets split.
    static constexpr float kBounds[6] = {-1000.0f, -10.0f, 1.0f, 1000.0f, 300.0f, 5000.0f};
    pmViewport* viewport = nullptr;
};

bool AllFinite(const slShadowFrustumData& data)
{
    for (const slShadowSplit& s : data.splits)
    {
        // Each matrix is read as 16 floats in a row from its first element, which relies on the
        // rows being stored without gaps.
        const float* values[] = {&s.WtoV.m[0][0], &s.m_Proj.m[0][0], &s.m_WtoVP.m[0][0], &s.viewToUV.m[0][0]};
        for (const float* m : values)
            for (int k = 0; k < 16; ++k)
                if (!std::isfinite(m[k]))
                    return false;
        for (const maPlane& p : s.cullFrustum)
            if (!std::isfinite(p.normal.x) || !std::isfinite(p.normal.y) || !std::isfinite(p.normal.z) ||
                !std::isfinite(p.d))
                return false;
    }
    return true;
}
} // namespace

TEST(SlSceneShadowSplits, BoundariesBlendTheLogarithmicAndUniformSchemesAndRoundWithOverlap)
{
    slSceneShadow shadow = slSceneShadow::slSceneShadowDefault(false);
    const float bounds[6] = {0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 5000.0f};
    // Rounding is switched off first so that the raw boundaries can be seen. Without it, a split
    // ends exactly where the next one begins.
    shadow.SetFlags(slSceneShadowFlag_Default & ~slSceneShadowFlag_RoundSplits);
    shadow.SetCasterBounds(bounds);
    shadow.ComputeSplits();
    const slShadowFrustumData& data = shadow.Frustum();
    EXPECT_FLOAT_EQ(data.casterBounds[2], 1.0f);
    EXPECT_FLOAT_EQ(data.casterBounds[5], 5000.0f);
    // Each boundary is the mean of the logarithmic and the uniform one. For the first, the
    // logarithmic is 5000^(1/4) = 8.41 and the uniform is 1 + 4999 / 4 = 1250.75, and half their
    // sum is 629.58.
    const float boundaries[3] = {629.58f, 1285.61f, 2172.43f};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(data.splits[i].farDepth, boundaries[i], 0.01f) << i;
        EXPECT_EQ(data.splits[i].farDepth, data.splits[i + 1].nearDepth) << i;
    }

    shadow.SetFlags(slSceneShadowFlag_Default);
    shadow.ComputeSplits();
    // A far depth rounds up and a near depth rounds down to a multiple of ten. The boundary 629.58
    // becomes the far end 630 of split 0 and the near end 620 of split 1, so neighbours overlap by
    // ten. The outer ends 1 and 5000 stay as they are.
    const float rounded[4][2] = {{1, 630}, {620, 1290}, {1280, 2180}, {2170, 5000}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(data.splits[i].nearDepth, rounded[i][0]) << i;
        EXPECT_EQ(data.splits[i].farDepth, rounded[i][1]) << i;
    }
}

TEST(SlSceneShadowSplits, CasterDepthRangeIsClampedToTheSettingsAndRoundedOutwards)
{
    struct Case
    {
        float minZ, maxZ;
        // The expected near and far ends, read back from elements 2 and 5 of the kept bounds.
        float lo, hi;
    };
    const Case cases[] = {
        {-50.0f, 9000.0f, 1.0f, 5000.0f}, // clamped by the settings
        {123.0f, 2345.0f, 120.0f, 2400.0f}, // rounded down by 10 and up by 100
        {-7.0f, -3.0f, 1.0f, 10.0f},      // an empty range still spans ten metres
    };
    for (const Case& c : cases)
    {
        slSceneShadow shadow = slSceneShadow::slSceneShadowDefault(false);
        const float bounds[6] = {0.0f, 0.0f, c.minZ, 0.0f, 0.0f, c.maxZ};
        shadow.SetCasterBounds(bounds);
        EXPECT_EQ(shadow.Frustum().casterBounds[2], c.lo) << c.minZ;
        EXPECT_EQ(shadow.Frustum().casterBounds[5], c.hi) << c.maxZ;
    }
}

TEST(SlSceneShadowSplits, SnappingMovesBothEndsOutwardsByWholeSteps)
{
    struct Case
    {
        float lo, hi, step, wantLo, wantHi;
    };
    // A negative lower end that already lies on a step still moves out by a whole one, as does a
    // positive upper end: -10 and 10 with step 10 become -20 and 20. A lower end of 0 stays, while
    // an upper end of 0 moves to 1 with step 1, so the empty pair at zero comes out one step wide.
    const Case cases[] = {
        {-5.0f, 5.0f, 10.0f, -10.0f, 10.0f},
        {-10.0f, 10.0f, 10.0f, -20.0f, 20.0f},
        {3.0f, 27.0f, 10.0f, 0.0f, 30.0f},
        {-27.0f, -3.0f, 10.0f, -30.0f, 0.0f},
        {0.0f, 0.0f, 1.0f, 0.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        // The pair is snapped in place, so the constant case values are copied first.
        float lo = c.lo, hi = c.hi;
        slShadow_SnapPair(&lo, &hi, c.step);
        EXPECT_EQ(lo, c.wantLo) << c.lo << " " << c.hi;
        EXPECT_EQ(hi, c.wantHi) << c.lo << " " << c.hi;
    }
}

TEST(SlSceneShadowSplits, UpdateModesChooseTheSplitsOfEachFrame)
{
    struct Case
    {
        int32_t mode;
        // The character position is the split. Mode 1 takes one split per frame in turn. Mode 4
        // refreshes split 0 every frame, split 1 on frames 1 and 3, split 2 on frame 2 and split 3
        // on frame 3. Mode 5 refreshes none and mode 0 all.
        const char* frames[4]; // per frame 0..3: which splits update
    };
    const Case cases[] = {
        {1, {"1000", "0100", "0010", "0001"}},
        {4, {"1000", "1100", "1010", "1101"}},
        {5, {"0000", "0000", "0000", "0000"}},
        {0, {"1111", "1111", "1111", "1111"}},
    };
    for (const Case& c : cases)
    {
        slSceneShadow shadow = slSceneShadow::slSceneShadowDefault(false);
        // The refit flag can ask for an update whatever the mode says, so it is cleared to leave
        // the mode's own pattern.
        shadow.SetFlags(slSceneShadowFlag_Default & ~slSceneShadowFlag_RefitOnChange);
        shadow.SetUpdateMode(c.mode);
        for (int frame = 0; frame < 4; ++frame)
        {
            for (int split = 0; split < 4; ++split)
                EXPECT_EQ(shadow.ShouldUpdateSplit(split), c.frames[frame][split] == '1')
                    << "mode " << c.mode << " frame " << frame << " split " << split;
            // The frame moves on only after all four splits have been asked, because the answers
            // depend on the frame count.
            shadow.AdvanceFrame();
        }
    }
}

TEST_F(ShadowViewFixture, ASplitWhoseBoundsLeaveTheLastFitUpdatesAtOnceWithTheRefitFlag)
{
    slSceneShadow shadow = slSceneShadow::slSceneShadowDefault(false);
    const maVector3D light(0.3f, -1.0f, 0.2f);
    // Gives every split a fit to be compared with. Mode 5 then schedules nothing, so any update
    // that follows can come only from the refit flag.
    RunFrame(shadow, light);
    shadow.SetUpdateMode(5);
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(shadow.ShouldUpdateSplit(i)) << "the view has not moved: split " << i;

    PlaceCamera(maVector3D(900.0f, 50.0f, -200.0f));
    shadow.SetView(viewport);
    // The splits must be computed again for the new view before their bounds can be found outside
    // the last fit. UpdateSplit is not called, so the old fits stay in place for both loops below.
    shadow.ComputeSplits();
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(shadow.ShouldUpdateSplit(i)) << "the view moved 800 m sideways: split " << i;

    shadow.SetFlags(slSceneShadowFlag_Default & ~slSceneShadowFlag_RefitOnChange);
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(shadow.ShouldUpdateSplit(i)) << "without the flag mode 5 never updates: split " << i;
}

TEST_F(ShadowViewFixture, EachSplitsSliceFitsInsideItsLightProjectionAndItsQuadrant)
{
    slSceneShadow shadow = slSceneShadow::slSceneShadowDefault(false);
    RunFrame(shadow, maVector3D(0.4f, -1.0f, -0.3f));
    const slShadowFrustumData& data = shadow.Frustum();
    const maMatrix4x4& worldToView = pmViewport_GetViewMatrix(viewport);
    for (int i = 0; i < 4; ++i)
    {
        const slShadowSplit& s = data.splits[i];
        // The four splits share one map as quadrants: bit 0 of the index picks the column and the
        // upper two splits take the second row. Split 1 starts at (0.5, 0), split 2 at (0, 0.5).
        const float u0 = (i & 1) ? 0.5f : 0.0f, v0 = i >= 2 ? 0.5f : 0.0f;
        for (const maVector3D& corner : s.corners)
        {
            maVector4D clip;
            // The result is compared without dividing by w, which is right for a parallel
            // projection, where w stays 1. Depth runs from 0 to 1, x and y from -1 to 1.
            maMatrix4x4_TransformVector4(&clip, s.m_WtoVP, maVector4D(corner.x, corner.y, corner.z, 1.0f));
            EXPECT_LE(std::abs(clip.x), 1.0f) << i;
            EXPECT_LE(std::abs(clip.y), 1.0f) << i;
            EXPECT_GE(clip.z, 0.0f) << i;
            EXPECT_LE(clip.z, 1.0f) << i;
            // The same corner from the camera's view space lands in the split's quadrant.
            maVector3D view;
            maMatrix4x4_TransformPoint(&view, worldToView, corner);
            maVector4D uv;
            maMatrix4x4_TransformVector4(&uv, s.viewToUV, maVector4D(view.x, view.y, view.z, 1.0f));
            // The small allowance covers the rounding gathered on the way from world to view space
            // and on to the map.
            EXPECT_GE(uv.x, u0 - 1e-3f) << i;
            EXPECT_LE(uv.x, u0 + 0.5f + 1e-3f) << i;
            EXPECT_GE(uv.y, v0 - 1e-3f) << i;
            EXPECT_LE(uv.y, v0 + 0.5f + 1e-3f) << i;
        }
        // The cull planes keep the slice's centre and the first two are exchanged.
        maFrustum planes;
        // The planes are extracted again from the very matrix that is stored in the split, so the
        // exchanged pair can be compared byte for byte.
        maFrustum_FromMatrix(&planes, s.m_WtoVP);
        EXPECT_EQ(std::memcmp(&s.cullFrustum[0], &planes.planes[1], sizeof(maPlane)), 0);
        EXPECT_EQ(std::memcmp(&s.cullFrustum[1], &planes.planes[0], sizeof(maPlane)), 0);
    }
    // Texel snapping puts the world origin on a texel boundary of the split map.
    maVector4D origin;
    maMatrix4x4_TransformVector4(&origin, data.splits[1].m_WtoVP, maVector4D(0.0f, 0.0f, 0.0f, 1.0f));
    // Clip x from -1 to 1 spans the 1024 texels of one split's quadrant, so one clip unit is 512
    // texels. A whole number here means that the texel grid stays fixed to the world while the
    // camera moves.
    const float texels = origin.x * 512.0f;
    EXPECT_NEAR(texels, std::round(texels), 2e-2f);
}

TEST_F(ShadowViewFixture, AJobCopyComputesAByteEqualFrustumBlock)
{
    slSceneShadow shadow = slSceneShadow::slSceneShadowDefault(false);
    // A complete first frame leaves fits in the block, so the frame that is compared starts from a
    // history and not from the defaults.
    RunFrame(shadow, maVector3D(0.3f, -1.0f, 0.2f));
    shadow.AdvanceFrame();
    PlaceCamera(maVector3D(140.0f, 60.0f, -150.0f));
    // Only the inputs of the second frame are set here. slShadowFrustum_RunFrame does the rest
    // from the block alone, once in the job and once below.
    shadow.SetView(viewport);
    shadow.SetLightDirection(maVector3D(0.35f, -1.0f, 0.1f));
    shadow.SetCasterBounds(kBounds);

    // The job: a default copy on another thread takes the block in and hands it back.
    auto result = std::make_unique<slShadowFrustumData>();
    std::thread worker([&] {
        slSceneShadow copy = slSceneShadow::slSceneShadowDefault(false);
        // Copying raw bytes works only while the block is plain data that holds all the state a
        // fit reads.
        std::memcpy(&copy.Frustum(), &shadow.Frustum(), sizeof(slShadowFrustumData));
        slShadowFrustum_RunFrame(&copy.Frustum());
        std::memcpy(result.get(), &copy.Frustum(), sizeof(slShadowFrustumData));
    });
    // The worker reads the shadow's block through a reference, so it has to finish before the same
    // block is advanced on this thread.
    worker.join();

    slShadowFrustum_RunFrame(&shadow.Frustum());
    EXPECT_EQ(std::memcmp(result.get(), &shadow.Frustum(), sizeof(slShadowFrustumData)), 0);
}

TEST_F(ShadowViewFixture, AnOverheadOrZeroSunLeavesEverySplitFinite)
{
    slSceneShadow shadow = slSceneShadow::slSceneShadowDefault(false);
    // The first two directions are parallel to the y axis, where a basis built with y as its up
    // vector would collapse, and the third cannot be normalised. The zero direction must stay
    // last, since the check after the loop expects it to keep the (0, 1, 0) set just before it.
    const maVector3D directions[] = {{0.0f, -1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    for (const maVector3D& d : directions)
    {
        RunFrame(shadow, d);
        EXPECT_TRUE(AllFinite(shadow.Frustum())) << d.x << " " << d.y << " " << d.z;
        EXPECT_NEAR(maVector3D::Length(shadow.Frustum().lightDirection), 1.0f, 1e-6f);
    }
    // The zero direction kept the previous, upward one.
    EXPECT_EQ(shadow.Frustum().lightDirection.y, 1.0f);
}

TEST(SlSceneShadowBounds, OnlyRecordsWithCastersGrowTheBoxAndOnlyForSelectorAndLevelZero)
{
    // The middle record has the largest box but no casters, so any use of it would show. The other
    // two give 2 + 3 = 5 casters, a minimum x of -3 from the third and a minimum y of 0 from the
    // first.
    const slShadowBoundsRecord records[] = {
        {{0, 0, 0}, {1, 1, 1}, 2, 0},
        {{-5, -5, -5}, {50, 50, 50}, 0, 0},
        {{-3, 2, 4}, {0, 8, 9}, 3, 0},
    };
    slShadowBounds out;
    slSceneShadow_AccumulateBounds(&out, 0, 0, records, 3);
    EXPECT_EQ(out.total, 5u);
    EXPECT_EQ(out.box.min.x, -3.0f);
    EXPECT_EQ(out.box.min.y, 0.0f);
    EXPECT_EQ(out.box.max.y, 8.0f);
    EXPECT_EQ(out.box.max.z, 9.0f);
    // The output is reset by each call, so the earlier total of 5 does not carry over. With
    // nothing accumulated the box is left inverted, its minimum above its maximum, which marks it
    // as empty.
    slSceneShadow_AccumulateBounds(&out, 1, 0, records, 3);
    EXPECT_EQ(out.total, 0u);
    EXPECT_GT(out.box.min.x, out.box.max.x);
}

TEST(SlSceneShadowLight, TheDirectionIsScaledInYNormalisedAndPublishedForTheCityscape)
{
    slSceneShadow shadow = slSceneShadow::slSceneShadowDefault(false);
    shadow.SetLightYScale(2.0f);
    // The y scale applies before normalising: (3, -2, 0) becomes (3, -4, 0) with length 5, which
    // gives (0.6, -0.8, 0). At a distance of 100000 the light's y is then -80000.
    shadow.SetLightDirection(maVector3D(3.0f, -2.0f, 0.0f));
    const maVector3D& d = shadow.Frustum().lightDirection;
    EXPECT_FLOAT_EQ(d.x, 0.6f);
    EXPECT_FLOAT_EQ(d.y, -0.8f);
    EXPECT_FLOAT_EQ(shadow.Frustum().lightPosition.y, -80000.0f);
    EXPECT_FLOAT_EQ(g_slSceneShadow_LightDirection.x, 0.6f);
    // The light sits at direction x distance and looks along the direction: the world origin
    // lies on its view axis, 100 km behind it, to the digits the 100 km leave.
    maVector3D origin;
    maMatrix4x4_TransformPoint(&origin, shadow.Frustum().WtoL, maVector3D(0.0f, 0.0f, 0.0f));
    EXPECT_NEAR(origin.x, 0.0f, 0.05f);
    EXPECT_NEAR(origin.y, 0.0f, 0.05f);
    // Floats near 100000 are about 0.008 apart, so a tolerance of 0.05 allows only a few rounding
    // steps.
    EXPECT_NEAR(origin.z, -100000.0f, 0.05f);
}

// The receivers' world-to-map matrix of each split is the camera's world-to-view followed by the
// split's view-to-map matrix: a world point lands where its view point does, inside the split's
// quadrant for points of its slice; the fade is kept between 0 and 1, and no distance means none.
TEST_F(ShadowViewFixture, EachSplitsWorldToMapMatrixTakesAWorldPointWhereItsViewPointGoes)
{
    slSceneShadow shadow = slSceneShadow::slSceneShadowDefault(false);
    RunFrame(shadow, maVector3D(0.3f, -1.0f, 0.2f));
    const slShadowFrustumData& data = shadow.Frustum();
    const maMatrix4x4& cameraToWorld = data.cameraToWorld;
    for (int32_t split = 0; split < slSceneShadow_MaxSplits; ++split)
    {
        const maMatrix4x4 worldToUV = shadow.GetSplitWorldToUV(split);
        // The middle of the split's slice, and points off it to the sides.
        const float depth = 0.5f * (data.splits[split].nearDepth + data.splits[split].farDepth);
        // The sideways offsets grow with the depth, so the points keep the same angles and stay
        // within the view in near and far splits alike.
        for (const maVector3D& view : {maVector3D(0.0f, 0.0f, depth), maVector3D(0.2f * depth, -0.1f * depth, depth),
                                       maVector3D(-0.3f * depth, 0.05f * depth, depth)})
        {
            maVector3D world, viaView, viaWorld;
            maMatrix4x4_TransformPoint(&world, cameraToWorld, view);
            maMatrix4x4_TransformPoint(&viaView, data.splits[split].viewToUV, view);
            maMatrix4x4_TransformPoint(&viaWorld, worldToUV, world);
            EXPECT_NEAR(viaWorld.x, viaView.x, 1e-3f) << split;
            EXPECT_NEAR(viaWorld.y, viaView.y, 1e-3f) << split;
            EXPECT_NEAR(viaWorld.z, viaView.z, 1e-3f) << split;
        }
        maVector3D centre, uv;
        maMatrix4x4_TransformPoint(&centre, cameraToWorld, maVector3D(0.0f, 0.0f, depth));
        maMatrix4x4_TransformPoint(&uv, worldToUV, centre);
        const float u0 = (split & 1) != 0 ? 0.5f : 0.0f, v0 = split >= 2 ? 0.5f : 0.0f;
        EXPECT_GT(uv.x, u0) << split;
        EXPECT_LT(uv.x, u0 + 0.5f) << split;
        EXPECT_GT(uv.y, v0) << split;
        EXPECT_LT(uv.y, v0 + 0.5f) << split;
    }
    // An index one past the last split is accepted and gives a matrix whose first element is 1, as
    // in the identity.
    EXPECT_EQ(shadow.GetSplitWorldToUV(slSceneShadow_MaxSplits).m[0][0], 1.0f);

    struct Case
    {
        float fade, distance;
        float keptFade, keptDistance;
    };
    // A fade of 1.5 is cut to 1 and one of -0.2 raised to 0. A distance of 0 is replaced by the
    // largest finite float.
    const Case cases[] = {
        {0.5f, 5000.0f, 0.5f, 5000.0f},
        {1.5f, 100.0f, 1.0f, 100.0f},
        {-0.2f, 0.0f, 0.0f, 3.4028235e38f},
    };
    for (const Case& c : cases)
    {
        shadow.SetFade(c.fade, c.distance, 12.0f);
        EXPECT_FLOAT_EQ(shadow.GetFade(), c.keptFade);
        EXPECT_FLOAT_EQ(shadow.GetFadeDistance(), c.keptDistance);
        EXPECT_FLOAT_EQ(shadow.Frustum().groundValue, 12.0f);
    }
}

// A restart's first fit starts as the first fit after the shadow was made: the fitted casters,
// splits and light placement go back, the settings given since stay.
TEST(SlSceneShadowSplits, ResettingTheFitHistoryKeepsTheSettingsAndForgetsTheFits)
{
    slSceneShadow shadow = slSceneShadow::slSceneShadowDefault(false);
    // This is a copy, unlike the reference taken further down, so it keeps the state from before
    // any setting or fit.
    const slShadowFrustumData first = shadow.Frustum();
    const uint32_t flags = slSceneShadowFlag_Default & ~slSceneShadowFlag_RoundSplits;
    shadow.SetFlags(flags);
    const float bounds[6] = {-40.0f, -10.0f, 20.0f, 60.0f, 30.0f, 3000.0f};
    shadow.SetLightDirection(maVector3D(0.3f, -0.9f, 0.3f));
    shadow.SetCasterBounds(bounds);
    shadow.ComputeSplits();
    for (int32_t split = 0; split < slSceneShadow_MaxSplits; ++split)
        shadow.UpdateSplit(split, false, false);
    const slShadowFrustumData& data = shadow.Frustum();
    // These two checks make sure that the fit really changed the block. Otherwise the comparisons
    // after the reset would pass without it doing anything.
    ASSERT_NE(std::memcmp(data.splits, first.splits, sizeof(first.splits)), 0);
    ASSERT_NE(std::memcmp(data.casterBounds, first.casterBounds, sizeof(first.casterBounds)), 0);

    shadow.ResetFitHistory();
    EXPECT_EQ(std::memcmp(data.splits, first.splits, sizeof(first.splits)), 0);
    EXPECT_EQ(std::memcmp(data.casterBounds, first.casterBounds, sizeof(first.casterBounds)), 0);
    EXPECT_EQ(std::memcmp(&data.lightDirection, &first.lightDirection, sizeof(first.lightDirection)), 0);
    EXPECT_EQ(std::memcmp(&data.WtoL, &first.WtoL, sizeof(first.WtoL)), 0);
    EXPECT_EQ(data.flags, flags) << "a setting given since the shadow was made";
}

// The split-update counters: the running total first, then the refitted splits of the seven
// latest fits, the newest first (older ones drop off).
TEST(SlSceneShadowCounters, TheTotalRunsAndTheLatestSevenFitsShiftIn)
{
    slSceneShadow shadow = slSceneShadow::slSceneShadowDefault(false);
    // One shadow runs through all the rows, so each row depends on those before it and their order
    // must stay. The third row shows that a fit which refreshed nothing still shifts a 0 in while
    // the total stays at 5.
    const struct
    {
        uint32_t updated;
        uint32_t counters[8];
    } fits[] = {
        {4, {4, 4, 0, 0, 0, 0, 0, 0}},
        {1, {5, 1, 4, 0, 0, 0, 0, 0}},
        {0, {5, 0, 1, 4, 0, 0, 0, 0}},
        {2, {7, 2, 0, 1, 4, 0, 0, 0}},
        {3, {10, 3, 2, 0, 1, 4, 0, 0}},
        {1, {11, 1, 3, 2, 0, 1, 4, 0}},
        {1, {12, 1, 1, 3, 2, 0, 1, 4}},
        {2, {14, 2, 1, 1, 3, 2, 0, 1}},  // the first fit's 4 is gone
    };
    for (size_t f = 0; f < std::size(fits); ++f)
    {
        shadow.CountSplitUpdates(fits[f].updated);
        for (int32_t i = 0; i < 8; ++i)
            EXPECT_EQ(shadow.GetSplitUpdateCounters()[i], fits[f].counters[i]) << "fit " << f << " counter " << i;
    }
}
