// The world inspection pages without a running mission: the fire zones' circles (only the outer
// one at progress 0), nothing drawn while switched off, and the cloud page's cache text and its
// batch made only once its overlay is on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AI/World/AI_CloudIntersectionCache.h"
#include "DevSupport/DebugPages/Rendering/DP_CloudVsEntity.h"
#include "DevSupport/DebugPages/Entities/DP_FireZones.h"
#include "DevSupport/TW_DebugControls.h"

TEST(FireZonesPage, CirclesByProgress)
{
    struct Case
    {
        float progress;
        size_t lines;
        float innerRadius;
    };
    for (const Case& c : {Case{0.0f, 24u, 0.0f}, Case{0.5f, 48u, 50.0f}, Case{1.0f, 48u, 100.0f}})
    {
        twDebugLineBatch batch;
        dpFireZones::AddZoneCircles(batch, maVector3D(10.0f, 5.0f, 20.0f), 100.0f, c.progress);
        ASSERT_EQ(batch.lines.size(), c.lines) << c.progress;
        EXPECT_FLOAT_EQ(batch.lines[0].from.x, 110.0f);
        EXPECT_FLOAT_EQ(batch.lines[0].from.y, 5.0f);
        EXPECT_FLOAT_EQ(batch.lines[23].to.x, 110.0f);  // closed
        if (c.lines == 48u)
        {
            EXPECT_FLOAT_EQ(batch.lines[24].from.x, 10.0f + c.innerRadius);
        }
    }
    dpFireZones page;  // no mission: no sliders
    EXPECT_TRUE(page.GetSliders().empty());
    EXPECT_STREQ(page.GetSwitch()->GetText(), "Enable debug rendering");
    page.GetSwitch()->Activate();
    page.RenderAlways();
    EXPECT_TRUE(page.GetBatch().lines.empty());
}

TEST(CloudVsEntityPage, CacheTextAndOverlays)
{
    aiCloudIntersectionCache cache(4);
    dpCloudVsEntity::SetCacheOverride(&cache);
    dpCloudVsEntity page;
    std::vector<std::string> expected;
    cache.WriteDebugPage(expected);
    EXPECT_EQ(dpCloudVsEntity::BuildLines(), expected);
    EXPECT_FALSE(expected.empty());
    page.RenderAlways();
    EXPECT_EQ(page.GetBatch(), nullptr);
    page.GetEntitySwitch()->Activate();
    EXPECT_STREQ(page.GetEntitySwitch()->GetText(), "Hide entity-entity tests");
    page.RenderAlways();
    ASSERT_NE(page.GetBatch(), nullptr);
    EXPECT_TRUE(page.GetBatch()->lines.empty());  // nothing cached yet
    // Without a cloud population the camera label counts nothing.
    EXPECT_EQ(dpCloudVsEntity::CameraLabel(maVector3D(0.0f, 0.0f, 0.0f), maVector3D(0.0f, 0.0f, 100.0f)), "0:0.00");
    dpCloudVsEntity::SetCacheOverride(nullptr);
    EXPECT_TRUE(dpCloudVsEntity::BuildLines().empty());
}
