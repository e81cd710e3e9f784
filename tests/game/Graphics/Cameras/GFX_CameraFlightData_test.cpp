// The cameras reading the player's flight data from a live entity manager: the chase camera's
// hints and frame from the flight record, and the reference speed from the published
// flight-properties rows.

#include <gtest/gtest.h>

#include <cmath>

#include "AI/Flight/AI_PhysicsRecord.h"
#include "AI/Player/AI_PlayerFlightModel.h"
#include "AI/World/AI_ComponentAccess.h"
#include "AI_EntityManagerTestSupport.h"
#include "Graphics/Simulation/Cameras/GFX_Camera.h"
#include "Graphics/Simulation/Cameras/GFX_FollowPlaneCamera.h"
#include "Graphics/Simulation/Cameras/GFX_HandyCam.h"
#include "Maths/MA_Quaternion.h"
#include "Maths/MA_Scalar.h"
#include "Maths/MA_VectorValue.h"
#include "SL_CameraContext.h"
#include "systemsproxy/DataFlow/DF_Constants.h"
#include "systemsproxy/DataFlow/DF_Store.h"

namespace
{
// The player's aircraft at (0, 100, 0), level and facing +z, with its flight record.
class gfxCameraFlightDataTest : public EntityManagerTest
{
protected:
    void SetUp() override
    {
        EntityManagerTest::SetUp();
        maFastArcCos_Initialise();
        Add({aiEntityType_PlayerAircraft, 100.0f, true, maVector3D(0.0f, 100.0f, 0.0f)});
        Add({aiEntityType_ComplexAIAircraft, 100.0f, true, maVector3D(0.0f, 100.0f, 50.0f)});
        meGameState::GetInstance()->SetPlayerEntityId(0);
        Build();
        player = m_manager->GetEntity(0);
        physics = static_cast<aiFlightPhysicsPlayer*>(aiEntity_GetPhysicsData(*player));
        ASSERT_NE(physics, nullptr);
        gfxFollowPlaneCameraManipulator::SetStyleOverride(0);
        set.OLD.PositionLag = maVector3D(1.0f, 1.0f, 1.0f);
    }
    void TearDown() override
    {
        gfxFollowPlaneCameraManipulator::SetStyleOverride(-1);
        if (dfConstants_IsInitialised())
            dfConstants_Shutdown();
        EntityManagerTest::TearDown();
    }

    aiEntity* player = nullptr;
    aiFlightPhysicsPlayer* physics = nullptr;
    gfxFollowPlaneCameraManipulatorDB set;
};

TEST_F(gfxCameraFlightDataTest, TheChaseCameraTakesItsHintsAndFrameFromTheFlightRecord)
{
    aiPlayerCameraData& data = physics->m_cameraData;
    data.m_chaseOffsets[0] = maVector3D(1.0f, 4.0f, -12.0f);
    data.m_chaseOffsets[1] = maVector3D(0.0f, 2.0f, 30.0f);
    data.m_lean = -1.0f;
    data.m_leanStrength = 0.5f;
    // The camera frame the flight model keeps: a quarter turn right (nose along +x), while the
    // entity itself still faces +z.
    const float h = 0.70710678f;
    maMatrix4x4_FromQuaternionAndPosition(&data.m_currentFrame, maQuaternion(h, 0.0f, h, 0.0f),
                                          maVector3D(0.0f, 100.0f, 0.0f));

    gfxFollowCameraHints hints;
    ASSERT_TRUE(hints.Read(player));
    EXPECT_FLOAT_EQ(hints.offset.z, -12.0f);
    EXPECT_FLOAT_EQ(hints.lookAt.z, 30.0f);
    EXPECT_FLOAT_EQ(hints.sideTarget, -1.0f);
    EXPECT_FLOAT_EQ(hints.sideRate, 0.5f);
    // Any other aircraft has none.
    EXPECT_FALSE(hints.Read(m_manager->GetEntity(1)));

    gfxFollowPlaneCameraManipulator camera(player);
    camera.SetAttributeSets(&set, &set);
    maMatrix4x4 frame;
    ASSERT_TRUE(camera.GetPlayerPlaneMatrix(&frame));
    slCameraContext context(slCameraContextForm_LookAt);
    camera.Update(nullptr, 0.1f, &context);
    // The offset (1, 4 x 1.09 + 0.2, -12) in the flight model's frame: right is -z, forward +x.
    const maVector3D eye = camera.GetEyePosition();
    EXPECT_NEAR(eye.x, -12.0f, 1e-3f);
    EXPECT_NEAR(eye.y, 100.0f + 4.0f * 1.09f + 0.2f, 1e-3f);
    EXPECT_NEAR(eye.z, -1.0f, 1e-3f);
    // The side moves towards the lean by at most its rate x 2.5 a second.
    EXPECT_FLOAT_EQ(camera.GetSide(), -0.125f);

    // Dying, the aircraft has no frame of its own.
    player->type = aiEntityType_DyingAircraft;
    EXPECT_FALSE(camera.GetPlayerPlaneMatrix(&frame));
    EXPECT_FALSE(hints.Read(player));
    player->type = aiEntityType_PlayerAircraft;
}

TEST_F(gfxCameraFlightDataTest, TheReferenceSpeedIsTheSecondFloatOfThePlayersRow)
{
    // Without published rows the speed is unknown and the hand-held drift keeps its share.
    EXPECT_FLOAT_EQ(gfxCamera_GetPlayerReferenceSpeed(), 0.0f);
    dfConstants_Initialise(dfConstants_GameMaxID, dfConstants_GameSmallLimit);
    EXPECT_FLOAT_EQ(gfxCamera_GetPlayerReferenceSpeed(), 0.0f);

    aiFlightPhysicsRow rows[2] = {};
    rows[0].MinAirSpeed = 40.0f;
    rows[0].MaxAirSpeed = 120.0f;
    rows[1].MinAirSpeed = 60.0f;
    rows[1].MaxAirSpeed = 250.0f;
    dfStore store(2, uint32_t(sizeof(aiFlightPhysicsRow)), rows);
    dfConstants_RegisterLarge(aiPhysicsLargeConstant_FlightRows, &store);
    const struct
    {
        int32_t index;
        float expected;
    } cases[] = {{0, 120.0f}, {1, 250.0f}, {2, 0.0f}, {-1, 0.0f}};
    for (const auto& c : cases)
    {
        physics->m_flight.m_common.m_propertiesIndex = c.index;
        EXPECT_FLOAT_EQ(gfxCamera_GetPlayerReferenceSpeed(), c.expected) << c.index;
    }
    // The dynamic style's reference speed lies between the row's speeds.
    EXPECT_FLOAT_EQ(gfxFollowPlaneCameraManipulator::ReferenceSpeed(&rows[1], 0.5f), 155.0f);
    dfConstants_UnregisterLarge(aiPhysicsLargeConstant_FlightRows, &store);
}

TEST_F(gfxCameraFlightDataTest, TheUnassistedControlsAddTheirRollLagToTheDynamicStyle)
{
    gfxFollowPlaneCameraManipulator::SetStyleOverride(4);
    dfConstants_Initialise(dfConstants_GameMaxID, dfConstants_GameSmallLimit);
    set.RollLag = 0.25f;
    gfxFollowPlaneCameraManipulatorDBCollection collection;
    collection.ProControlsAdditionalRollLag = 2.0f;
    // Rolled a quarter turn: the plane's up is +x.
    const float h = 0.70710678f;
    maMatrix4x4_FromQuaternionAndPosition(&physics->m_cameraData.m_currentFrame, maQuaternion(h, 0.0f, 0.0f, h),
                                          maVector3D(0.0f, 100.0f, 0.0f));
    for (uint32_t direct : {0u, 1u})
    {
        dfConstants_SetSmall(aiFlightConstant_DirectControls, &direct, 4);
        gfxFollowPlaneCameraManipulator camera(player);
        camera.SetAttributeSets(&set, &set, &collection);
        slCameraContext context(slCameraContextForm_LookAt);
        // The up starts at zero and takes one lag step towards the plane's.
        camera.Update(nullptr, 0.1f, &context);
        const maVector3D up = camera.GetCameraUp();
        EXPECT_NEAR(std::fabs(up.x), direct == 1u ? 0.5f : 0.25f, 1e-5f) << direct;
    }
}
} // namespace
