// Culling a plane actor's instances: inputs sized by the pool, batches of 128 into 1024 results;
// a batch that does not fit is skipped with a warning and its instances have no result.
#include <gtest/gtest.h>

#include "GFX_SwarmPlaneTestChunk.h"
#include "Graphics/Swarms/GFX_SwarmPlaneCull.h"
#include "Maths/MA_Projection.h"

TEST(SwarmPlaneCull, ElevenHundredInstancesCullEightBatchesAndWarnForTheNinth)
{
    planetest::LogCollector log;
    gfxSwarmPlaneCuller culler(1100);
    EXPECT_EQ(culler.GetInstanceCount(), 1100u);
    // Every instance 100 units ahead of a camera looking down +z, spread sideways a little.
    for (uint32_t i = 0; i < 1100; ++i)
    {
        maMatrix4x4 transform = maMatrix4x4_Identity;
        transform.m[3][0] = float(i % 10) - 5.0f;
        transform.m[3][2] = 100.0f + float(i % 7);
        culler.SetInput(i, i % 3 != 2, transform, 1.0f);
    }
    gfxSwarmPlaneCullView view;
    maMatrix4x4 projection;
    maMatrix4x4_MakePerspectiveFov(&projection, 1.0f, 1.0f, 10000.0f);
    maFrustum_FromMatrix(&view.frustum, projection);
    view.fieldOfViewDegrees = 57.0f;
    view.sphere[3] = 5.0f;

    EXPECT_EQ(culler.Start(view), 8u);
    culler.Wait();
    EXPECT_EQ(culler.GetSkippedBatches(), 1u);
    EXPECT_EQ(log.Count("Trying to cull too many gfxSwarmActorPlane::RenderInstancesOpaque entries"), 1);
    for (uint32_t i = 0; i < 1100; ++i)
    {
        const gfxCullRecord* result = culler.GetResult(i);
        if (i >= 1024)
        {
            EXPECT_EQ(result, nullptr) << i;
            continue;
        }
        ASSERT_NE(result, nullptr) << i;
        EXPECT_EQ(uint32_t(result->index), i % 128) << i;
        EXPECT_EQ(result->visible, i % 3 != 2 ? 1 : 0) << i;
        EXPECT_EQ(result->slot >= 0, result->visible != 0) << i;
    }
    EXPECT_EQ(culler.GetResult(5000), nullptr);

    // A small actor fits whole; its last batch takes the remainder.
    gfxSwarmPlaneCuller small(130);
    for (uint32_t i = 0; i < 130; ++i)
        small.SetInput(i, true, maMatrix4x4_Identity, 1.0f);
    EXPECT_EQ(small.Start(view), 2u);
    small.Wait();
    EXPECT_EQ(small.GetSkippedBatches(), 0u);
    EXPECT_NE(small.GetResult(129), nullptr);
}
