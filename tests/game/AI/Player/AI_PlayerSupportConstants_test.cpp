/*
 * Checks that publishing the speed matching record derives its enabled field from the game kind,
 * and that the constant registry then returns the object the support code keeps.
 */
#include <gtest/gtest.h>

#include "AI/Flight/AI_PhysicsRecord.h"
#include "AI/Player/AI_PlayerSupport.h"
#include "systemsproxy/DataFlow/DF_Constants.h"

namespace
{
class PlayerSupportConstants : public ::testing::Test
{
protected:
    void SetUp() override { dfConstants_Initialise(dfConstants_GameMaxID, dfConstants_GameSmallLimit); }
    void TearDown() override { dfConstants_Shutdown(); }
};

TEST_F(PlayerSupportConstants, SpeedMatchingIsPublishedWithTheGameKindsSwitch)
{
    aiSpeedMatchingParams params;
    // Just the multiplayer switch is set, so the same record gives 0 in a single-player game and 1
    // in a network game.
    params.EnabledMultiPlayer = 1;
    params.MovingAverageFrameCount = 6;
    struct Case
    {
        bool network;
        int32_t enabled;
    } cases[] = {{false, 0}, {true, 1}};
    for (const Case& test : cases)
    {
        aiPlayerSupport_PublishSpeedMatching(params, test.network);
        ASSERT_TRUE(dfConstants_IsValid(aiPhysicsLargeConstant_SpeedMatching));
        EXPECT_EQ(sizeof(aiSpeedMatchingParams), dfConstants_GetSize(aiPhysicsLargeConstant_SpeedMatching));
        const auto* published =
            static_cast<const aiSpeedMatchingParams*>(dfConstants_Get(aiPhysicsLargeConstant_SpeedMatching));
        EXPECT_EQ(test.enabled, published->enabled) << test.network;
        EXPECT_EQ(6, published->MovingAverageFrameCount);
        // Comparing addresses shows that the registry refers to the module's own record and holds
        // no copy.
        EXPECT_EQ(&aiPlayerSupport_GetSpeedMatchingParams(), published);
    }
}
} // namespace
