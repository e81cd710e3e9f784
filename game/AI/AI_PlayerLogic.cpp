/*
 * Stick values pass through unshaped: a yaw of 0.01 returns as 0.01, and pitch and roll of (1, 1)
 * stay (1, 1).
 */
#include "AI/AI_PlayerLogic.h"

aiPlayerStickInput aiPlayerLogic_ReadInput(const aiPlayerLogic&)
{
    return {};
}

// The flight controls are left exactly as the caller passed them in.
void aiPlayerLogic_Update(const aiPlayerStickInput&, const aiPhysics&, aiPlayerFlightControls&, bool)
{
}

float aiPlayerLogic_YawDeadZone(float yaw)
{
    return yaw;
}

void aiPlayerLogic_CircleToSquare(float pitch, float roll, float* outPitch, float* outRoll)
{
    *outPitch = pitch;
    *outRoll = roll;
}

void aiPlayerLogic_ShareYawThrottle(float*, float*)
{
}

void AI_PlayerLogicUpdate(void*, void*, void*)
{
}

void aiPlayerLogic_Register()
{
}

void aiPlayerLogic_Unregister()
{
}
