/*
 * Checks how one logic step turns stick input into flight controls. The helpers for the yaw dead
 * zone, the circle-to-square mapping and the yaw and throttle sharing are tested alone first, then
 * together through aiPlayerLogic_Update. That step has three modes here: shaped sticks, simple
 * controls that are only clamped, and an attitude hold that replaces pitch and yaw with levelling
 * corrections. The last tests cover the NaN check, the copy from the logic record and the entry in
 * the execute table.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "AI/World/AI_CallbackBinding.h"
#include "AI/Flight/AI_PhysicsRecord.h"
#include "AI/Player/AI_PlayerAircraftEntity.h"
#include "AI/Player/AI_PlayerFlightModel.h"
#include "AI/Player/AI_PlayerLogic.h"
#include "Debugging/CR_Debug.h"
#include "Maths/MA_Quaternion.h"

namespace
{
// Owns the physics and controls that a step works on. The controls persist between runs, so a test
// can preset stale values and see whether the step overwrites them.
struct twPlayerStep
{
    aiPhysics physics;
    aiPlayerFlightControls controls;

    twPlayerStep()
    {
        std::memset(&physics, 0, sizeof(physics));
        std::memset(&controls, 0, sizeof(controls));
        // Zeroed memory is not a rotation, so the orientation has to be set to identity after the
        // memset.
        physics.m_trajectory.m_orientation = maQuaternion(1.0f, 0.0f, 0.0f, 0.0f);
    }

    // Nose-up pitch, then bank (right wing down positive).
    void Pose(float pitch, float bank)
    {
        // Pitch turns about x and bank about z, each by half the negated angle because nose-up and
        // right-wing-down are negative turns here. The poses in the tables use one angle at a
        // time, so the order of the product does not show in them.
        const maQuaternion pitchTurn(std::cos(-0.5f * pitch), std::sin(-0.5f * pitch), 0.0f, 0.0f);
        const maQuaternion bankTurn(std::cos(-0.5f * bank), 0.0f, 0.0f, std::sin(-0.5f * bank));
        maQuaternion_Multiply(&physics.m_trajectory.m_orientation, pitchTurn, bankTurn);
    }

    // Returns a reference into this step, so the next Run changes what an earlier result shows.
    const aiFlightControls& Run(const aiPlayerStickInput& input, bool simple = false)
    {
        aiPlayerLogic_Update(input, physics, controls, simple);
        return controls.m_controls;
    }
};

// Offsets, buttons and the attitude hold start at zero; tests set them afterwards as needed.
aiPlayerStickInput Stick(float pitch, float yaw, float roll, float throttle)
{
    aiPlayerStickInput input = {};
    input.pitch = pitch;
    input.yaw = yaw;
    input.roll = roll;
    input.throttle = throttle;
    return input;
}

struct FatalRecord
{
    std::vector<std::string> messages;
};

// Returns instead of ending the process, so the code that failed the check runs on. The user
// pointer must be the FatalRecord given at registration, and text beyond 255 characters is cut.
void RecordFatal(const char* format, va_list args, void* user)
{
    char text[256];
    vsnprintf(text, sizeof(text), format, args);
    static_cast<FatalRecord*>(user)->messages.emplace_back(text);
}
} // namespace

TEST(aiPlayerLogic, YawDeadZone)
{
    // Both edges at 0.2 still give zero. Beyond them the response is curved: 0.6 gives 0.3, where
    // a straight line from 0.2 to 1 would give 0.5.
    const struct
    {
        float in;
        float out;
    } cases[] = {{0.0f, 0.0f}, {0.1f, 0.0f}, {0.2f, 0.0f}, {-0.2f, 0.0f}, {0.6f, 0.3f}, {-0.6f, -0.3f}, {1.0f, 1.0f}};
    for (const auto& c : cases)
        EXPECT_NEAR(aiPlayerLogic_YawDeadZone(c.in), c.out, 1e-6f) << c.in;
}

TEST(aiPlayerLogic, CircleToSquare)
{
    // The larger axis takes the radius and the other keeps its ratio to it: for 0.3 and 0.4 the
    // radius is 0.5, so roll is 0.5 and pitch 0.5 * 0.3 / 0.4 = 0.375. The zero row has no larger
    // axis to divide by and must still give zero.
    const struct
    {
        float pitch;
        float roll;
        float outPitch;
        float outRoll;
    } cases[] = {
        {1.0f, 1.0f, 1.0f, 1.0f},
        {0.5f, 0.0f, 0.5f, 0.0f},
        {0.0f, -0.5f, 0.0f, -0.5f},
        {0.0f, 0.0f, 0.0f, 0.0f},
        // On the circle's diagonal: the square's corner.
        {std::sqrt(0.5f), -std::sqrt(0.5f), 1.0f, -1.0f},
        // Roll dominant: roll takes the radius, pitch scales with it.
        {0.3f, 0.4f, 0.375f, 0.5f},
    };
    for (const auto& c : cases)
    {
        // Starting values outside the stick range make an output that was never written fail.
        float pitch = 9.0f;
        float roll = 9.0f;
        aiPlayerLogic_CircleToSquare(c.pitch, c.roll, &pitch, &roll);
        EXPECT_NEAR(pitch, c.outPitch, 1e-5f) << c.pitch << " " << c.roll;
        EXPECT_NEAR(roll, c.outRoll, 1e-5f) << c.pitch << " " << c.roll;
    }
}

TEST(aiPlayerLogic, YawAndThrottleShareAStick)
{
    // With one axis well deflected, the rows fit a weaker axis reduced by 4 * (0.5 - its size),
    // capped at 1: 0.45 loses a fifth and becomes 0.36, while 0.2 is lost entirely. Sizes count
    // without sign, as the last row shows.
    const struct
    {
        float yaw;
        float throttle;
        float outYaw;
        float outThrottle;
    } cases[] = {
        {0.8f, 0.2f, 0.8f, 0.0f},     // yaw alone: 1 - min(1.2, 1)
        {0.8f, 0.45f, 0.8f, 0.36f},   // 1 - 0.2
        {0.3f, 0.4f, 0.0f, 0.4f},     // neither: the smaller goes
        {0.4f, 0.3f, 0.4f, 0.0f},
        {0.45f, 0.9f, 0.36f, 0.9f},   // throttle alone
        {0.9f, -0.9f, 0.9f, -0.9f},   // both: unchanged
    };
    for (const auto& c : cases)
    {
        // The helper edits its arguments in place, so the row is copied to keep the inputs for the
        // failure message.
        float yaw = c.yaw;
        float throttle = c.throttle;
        aiPlayerLogic_ShareYawThrottle(&yaw, &throttle);
        EXPECT_NEAR(yaw, c.outYaw, 1e-5f) << c.yaw << " " << c.throttle;
        EXPECT_NEAR(throttle, c.outThrottle, 1e-5f) << c.yaw << " " << c.throttle;
    }
}

TEST(aiPlayerLogic, StickModeFillsTheControls)
{
    twPlayerStep step;
    // Stale values that the step has to clear: the gain goes to zero, and the flag goes because no
    // fire button is held.
    step.controls.m_controls.m_guideGain = 3.0f;
    step.controls.m_controls.controlFlags = 0x10;
    aiPlayerStickInput input = Stick(0.5f, 0.6f, 0.0f, 0.1f);
    const aiFlightControls& controls = step.Run(input);
    EXPECT_NEAR(controls.yaw, 0.3f, 1e-6f);     // the dead zone; throttle (smaller) gives way
    EXPECT_NEAR(controls.pitch, 0.5f, 1e-6f);
    EXPECT_EQ(controls.roll, 0.0f);
    EXPECT_EQ(controls.throttle, 0.0f);
    EXPECT_EQ(controls.m_guideGain, 0.0f);
    EXPECT_EQ(controls.controlFlags & 0x30u, 0u);

    // Offsets add to the sticks and are clamped first.
    input = Stick(0.8f, 0.0f, 0.0f, 0.9f);
    // 0.8 + 0.7 = 1.5 is cut to 1 before shaping. The throttle keeps its 0.9 because yaw is at
    // rest.
    input.pitchOffset = 0.7f;
    EXPECT_NEAR(step.Run(input).pitch, 1.0f, 1e-6f);
    EXPECT_NEAR(step.Run(input).throttle, 0.9f, 1e-6f);

    // Both buttons in one step.
    input.firePrimary = 1;
    input.fireSecondary = 1;
    // The two buttons have separate bits in 0x30, so holding one must not hide the other.
    EXPECT_EQ(step.Run(input).controlFlags & 0x30u, 0x30u);
}

TEST(aiPlayerLogic, SimpleControlsOnlyClamp)
{
    twPlayerStep step;
    // A yaw of 0.1 lies inside the dead zone and would vanish in stick mode, so its survival shows
    // that shaping is skipped. Roll adds up to 1.2 and is cut to 1.
    aiPlayerStickInput input = Stick(0.5f, 0.1f, 0.5f, 0.1f);
    input.rollOffset = 0.7f;
    const aiFlightControls& controls = step.Run(input, true);
    EXPECT_NEAR(controls.yaw, 0.1f, 1e-6f);
    EXPECT_NEAR(controls.pitch, 0.5f, 1e-6f);
    EXPECT_NEAR(controls.roll, 1.0f, 1e-6f);
    EXPECT_NEAR(controls.throttle, 0.1f, 1e-6f);
}

TEST(aiPlayerLogic, AttitudeHoldLevelsNoseAndWings)
{
    // Corrections grow with 1 - cos of the angle and take its sign. The 0.5 rad rows give 0.1224,
    // well below the 0.3 cap, and the soft-wing bit turns that into 0.0306.
    const struct
    {
        float pitch;
        float bank;
        uint32_t flags;
        float outPitch;  // sign and size of the nose correction
        float outYaw;    // of the wing correction
    } cases[] = {
        {0.0f, 0.0f, 0, 0.0f, 0.0f},
        // Nose 0.5 rad up: 1 - cos 0.5 = 0.1224.
        {0.5f, 0.0f, 0, 1.0f - std::cos(0.5f), 0.0f},
        {-0.5f, 0.0f, 0, -(1.0f - std::cos(0.5f)), 0.0f},
        // Steep: capped at 0.3, or 0.7 with the strong bit.
        {1.2f, 0.0f, 0, 0.3f, 0.0f},
        {1.2f, 0.0f, 0x08, 0.7f, 0.0f},
        // Right wing down: +correction.
        {0.0f, 0.5f, 0, 0.0f, 1.0f - std::cos(0.5f)},
        {0.0f, -0.5f, 0, 0.0f, -(1.0f - std::cos(0.5f))},
        // The soft-wing bit quarters it.
        {0.0f, 0.5f, 0x10, 0.0f, 0.25f * (1.0f - std::cos(0.5f))},
    };
    for (const auto& c : cases)
    {
        twPlayerStep step;
        step.Pose(c.pitch, c.bank);
        step.physics.m_physicsFlags = c.flags;
        // Pitch and yaw are pushed far over so that any leak of the sticks into the held axes
        // shows. Roll and throttle must come through exactly, with no shaping or sharing.
        aiPlayerStickInput input = Stick(0.9f, 0.9f, -0.4f, 0.6f);
        input.attitudeHold = 1;
        const aiFlightControls& controls = step.Run(input);
        EXPECT_NEAR(controls.pitch, c.outPitch, 1e-4f) << c.pitch << " " << c.bank;
        EXPECT_NEAR(controls.yaw, c.outYaw, 1e-4f) << c.pitch << " " << c.bank;
        EXPECT_EQ(controls.roll, -0.4f);
        EXPECT_EQ(controls.throttle, 0.6f);
    }
}

// The fatal path reaches a returning handler once per process: the check runs in a child.
TEST(aiPlayerLogicDeathTest, NaNIsAFatalCheck)
{
    // The record lives in the child's memory, so the exit code carries the verdict back: 0 if the
    // first message matches, 1 if it differs or none came. Only the first counts, since the step
    // continues with the NaN after the handler returns.
    EXPECT_EXIT(
        {
            twPlayerStep step;
            FatalRecord fatal;
            crDebug_SetFatalErrorHandler(&RecordFatal, &fatal);
            step.Run(Stick(std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f, 0.0f));
            crDebug_SetFatalErrorHandler(nullptr, nullptr);
            const bool reported = !fatal.messages.empty() && fatal.messages[0] == "MA_BREAK_IF_NAN(normPitch) failed\n";
            std::exit(reported ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(aiPlayerLogic, ReadsTheLogicRecordAndRegistersItsEntry)
{
    aiPlayerLogic logic = {};
    logic.pitch = 0.25f;
    logic.yaw = -0.5f;
    logic.roll = 0.75f;
    logic.throttle = 1.0f;
    // The offsets are stored as pitch, roll, yaw, while the sticks are set as pitch, yaw, roll.
    // Three different values reveal a swap.
    logic.steeringOffsets[0] = 0.1f;
    logic.steeringOffsets[1] = 0.2f;
    logic.steeringOffsets[2] = 0.3f;
    logic.firePrimary = 1;
    logic.attitudeHold = 1;
    const aiPlayerStickInput input = aiPlayerLogic_ReadInput(logic);
    EXPECT_EQ(input.pitch, 0.25f);
    EXPECT_EQ(input.yaw, -0.5f);
    EXPECT_EQ(input.roll, 0.75f);
    EXPECT_EQ(input.throttle, 1.0f);
    EXPECT_EQ(input.pitchOffset, 0.1f);
    EXPECT_EQ(input.rollOffset, 0.2f);
    EXPECT_EQ(input.yawOffset, 0.3f);
    EXPECT_EQ(input.firePrimary, 1);
    // Left unset in the record, so mixing up the two fire buttons would fail here.
    EXPECT_EQ(input.fireSecondary, 0);
    EXPECT_EQ(input.attitudeHold, 1);

    aiPlayerLogic_Register();
    EXPECT_TRUE(aiExecuteTable_HasCallback(21));
    EXPECT_EQ(aiExecuteTable_GetCallback(21), reinterpret_cast<dfFunction>(&AI_PlayerLogicUpdate));
    // The table outlives this test, so slot 21 is emptied again for whatever runs next in the
    // process.
    aiPlayerLogic_Unregister();
    EXPECT_FALSE(aiExecuteTable_HasCallback(21));
}
