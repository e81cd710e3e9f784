// The ground mesh page without terrain: a probe that hits nothing keeps its 10000-unit ray and
// draws it red, the right button's stop ends it, and no statistics without collision data.
#include <gtest/gtest.h>

#include "DevSupport/DebugPages/DP_GroundMesh.h"
#include "DevSupport/TW_DebugControls.h"

TEST(GroundMeshPage, AProbeThatHitsNothingDrawsARedLine)
{
    dpGroundMesh page;
    EXPECT_STREQ(page.GetSwitch(0)->GetText(), "Render the Ground Height under the Player");
    EXPECT_EQ(page.GetSwitch(3)->GetY(), 210.0f);
    page.RenderAlways();
    EXPECT_TRUE(page.GetBatch().lines.empty());
    page.StartProbe(maVector3D(1.0f, 500.0f, 2.0f), maVector3D(0.0f, -1.0f, 0.0f));
    EXPECT_TRUE(page.IsProbeActive());
    EXPECT_FALSE(page.ProbeHit());
    EXPECT_FLOAT_EQ(page.GetProbeEnd().y, 500.0f - dpGroundMesh::kProbeLength);
    page.RenderAlways();
    ASSERT_EQ(page.GetBatch().lines.size(), 1u);
    EXPECT_EQ(page.GetBatch().lines[0].toColour, 0xFF0000FFu);
    page.StopProbe();
    page.RenderAlways();
    EXPECT_TRUE(page.GetBatch().lines.empty());
    EXPECT_TRUE(dpGroundMesh::BuildLines(nullptr).empty());
}
