#pragma once
// What the action updates share: the attitude read once per step and the command writes.
// In the controls, the word `yaw` carries the roll command and `roll` the rudder command.

#include <algorithm>
#include <cmath>

#include "AI/Decisions/AI_Action.h"
#include "AI/Flight/AI_Control.h"
#include "AI/Flight/AI_PhysicsRecord.h"
#include "Maths/MA_Scalar.h"

struct aiActionAttitude
{
    float forwardY;
    float rightY;
    float upY;
    float rollAngle;
    float pitchStop;
    float rollStop;
};

inline aiActionAttitude aiAction_ReadAttitude(const aiActionContext& context)
{
    const aiFlightPhysics& physics = *context.physics;
    const aiAxisVerticals axes = aiControl_AxisVerticals(physics.m_common.m_trajectory.m_orientation);
    return {axes.forwardY,
            axes.rightY,
            axes.upY,
            aiControl_RollAngle(physics.m_common.m_trajectory.m_orientation),
            aiControl_PitchStopAngle(physics, *context.properties),
            aiControl_RollStopAngle(physics, *context.properties)};
}

// Roll command, pitch, rudder command and the throttle for the speed; no guidance.
inline void aiAction_WriteCommands(const aiActionContext& context, float roll, float pitch, float rudder, float speed)
{
    aiFlightControls& controls = *context.controls;
    controls.yaw = std::clamp(roll, -1.0f, 1.0f);
    controls.pitch = std::clamp(pitch, -1.0f, 1.0f);
    controls.roll = std::clamp(rudder, -1.0f, 1.0f);
    controls.throttle = aiControl_Throttle(context.physics->m_common, speed);
    controls.m_guideGain = 0.0f;
}

inline bool aiAction_AvoidGround(const aiActionContext& context)
{
    if (context.ground == nullptr)
        return false;
    return aiControl_GroundAvoidance(*context.physics, *context.properties, *context.ground, *context.controls,
                                     context.settings);
}

inline float aiAction_Sign(float value)
{
    return value > 0.0f ? 1.0f : (value < 0.0f ? -1.0f : 0.0f);
}

// The turning actions' bank-reached test; wings level counts within the roll stop angle plus
// the margin.
inline bool aiAction_BankReached(float bank, float rollAngle, float rollStop, float levelMargin)
{
    return (bank > 0.0f && bank <= rollAngle + rollStop) || (bank < 0.0f && bank >= rollAngle - rollStop) ||
           (bank == 0.0f && std::fabs(rollAngle) < rollStop + levelMargin);
}

// The roll command toward a bank: the bank over a quarter turn, or back to level gently.
inline float aiAction_BankRoll(float bank, float rollAngle)
{
    return bank != 0.0f ? bank / (0.5f * maPi) : std::clamp(rollAngle / -maPi, -0.2f, 0.2f);
}
