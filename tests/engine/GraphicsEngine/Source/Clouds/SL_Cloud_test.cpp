/*
 * Checks a single cloud apart from a population: the order of its groups, its world bounds, its
 * default lighting and gradient, its debug volumes and the module's version record. The clouds
 * come from slCloud::Create or from the box helper, and the tests that make one destroy it at
 * their end. Bounds are brought up to date by an explicit call after a group is added, either from
 * the shape alone or with the groups included.
 */
#include <gtest/gtest.h>

#include <string>

#include "PM_TestSupport.h"
#include "SL_Primitive.h"
#include "PM_Viewport.h"
#include "SL_CloudTestSupport.h"

TEST(Cloud, GroupsStayInCallOrder)
{
    slCloud* cloud = slCloud::Create();
    slCloudParticleGroup* groups[3];
    for (int i = 0; i < 3; ++i)
    {
        groups[i] = twMakeCloudGroup({maVector3D(float(i), 0, 0)}, uint8_t(i));
        cloud->AddGroup(groups[i]);
    }
    ASSERT_EQ(cloud->GetGroupCount(), 3u);
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(cloud->GetGroup(i), groups[i]);
    slCloud::Destroy(cloud);
}

TEST(Cloud, BoundsComeFromTheShapeMovedByTheWorldTransform)
{
    twCloudSpec spec;
    spec.position = maVector3D(100, 200, 300);
    spec.boxSize = maVector3D(10, 20, 30);
    slCloud* cloud = twMakeCloud(spec);
    EXPECT_EQ(cloud->GetGroupCount(), 0u);
    // The box is centred on the position, so each side lies half a size away: 100 - 5 = 95, 200 +
    // 10 = 210, 300 - 15 = 285.
    EXPECT_EQ(cloud->GetWorldBounds().min.x, 95.0f);
    EXPECT_EQ(cloud->GetWorldBounds().max.y, 210.0f);
    EXPECT_EQ(cloud->GetWorldBounds().min.z, 285.0f);
    EXPECT_EQ(cloud->GetInverseWorldTransform().m[3][1], -200.0f);

    // A group reaching beyond the shape widens the bounds only when asked to.
    cloud->AddGroup(twMakeCloudGroup({maVector3D(0, 0, 0), maVector3D(50, 0, 0)}, 1));
    cloud->UpdateBounds();
    // The shape alone ends at 100 + 5 = 105, while the particle at cloud-space x 50 reaches 150.
    // The shape's own bounds stay in cloud space and unwidened, at 5.
    EXPECT_EQ(cloud->GetWorldBounds().max.x, 105.0f);
    cloud->UpdateBoundsWithGroups();
    EXPECT_EQ(cloud->GetWorldBounds().max.x, 150.0f);
    EXPECT_EQ(cloud->GetShape().GetBounds().max.x, 5.0f);
    slCloud::Destroy(cloud);
}

TEST(Cloud, DefaultsAndDebugVolumes)
{
    // The null device comes first and, as a local, goes last, after the explicit shutdowns have
    // run in the reverse order of the startups.
    pmTestControl device(pmBackEnd_Null, 64, 64);
    pmMatrixStack_Startup(16);
    pmDrawImmediateVertices_Startup(1 << 16);
    slPrimitive_Startup();
    slCloud* cloud = slCloud::Create();
    EXPECT_EQ(cloud->DrawVolumes(0xffffffffu), 0u);
    EXPECT_FLOAT_EQ(cloud->GetLighting().y, 0.1f);
    EXPECT_FLOAT_EQ(cloud->GetGradient()[1].z, 102.0f / 255.0f);
    EXPECT_EQ(cloud->GetGradient()[7].x, 1.0f);
    slCloudVolume v = slCloudVolume::MakeDefault();
    cloud->GetShape().AppendVolume(v);
    cloud->GetShape().AppendVolume(v);
    pmDrawStats_Reset();
    EXPECT_EQ(cloud->DrawVolumes(0xff0000ffu), 2u);
    EXPECT_EQ(pmDrawStats_Get().draws, 2u);  // one box of twelve lines each
    slCloud::Destroy(cloud);
    slPrimitive_Shutdown();
    pmDrawImmediateVertices_Shutdown();
    pmMatrixStack_Shutdown();
}

TEST(Cloud, VersionRecordFromTheModuleKeywords)
{
    const slCloudVersion& v = slCloud_GetVersion();
    EXPECT_EQ(v.version, 1);
    EXPECT_EQ(v.subVersion, 0);
    EXPECT_EQ(v.revision, 192);
    EXPECT_EQ(v.change, 76425);
    EXPECT_STREQ(v.date, " 2008/03/19 17:29:06 ");
}
