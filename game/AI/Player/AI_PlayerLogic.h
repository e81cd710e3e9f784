#pragma once
// The player aircraft's logic step: the stick and buttons become the same Controls record the
// computer-controlled aircraft fill, once per simulation step before the player's flight step.
// Two steering modes: attitude hold (levels the nose and wings, stick roll and throttle only)
// and the stick (yaw dead zone, circle-to-square pitch and roll, yaw and throttle sharing).

#include <cstdint>

struct aiPhysics;
struct aiPlayerFlightControls;
struct aiPlayerLogic;

// The demands of one step as the input handlers leave them.
struct aiPlayerStickInput
{
    float pitch;               // -1..1
    float yaw;
    float roll;
    float throttle;
    float pitchOffset;         // added to the sticks
    float rollOffset;
    float yawOffset;
    int32_t firePrimary;
    int32_t fireSecondary;
    int32_t attitudeHold;      // the attitude-hold mode
};

// The demands of the player's Logic record.
aiPlayerStickInput aiPlayerLogic_ReadInput(const aiPlayerLogic& logic);

// One step. simpleControls: the global simple-controls option (constant 51 as a byte equal to 1).
void aiPlayerLogic_Update(const aiPlayerStickInput& input, const aiPhysics& physics, aiPlayerFlightControls& controls,
                          bool simpleControls);

// The stick mode's mappings (exposed for their tests).
float aiPlayerLogic_YawDeadZone(float yaw);
// Circle to square: (pitch, roll) in, mapped pair out.
void aiPlayerLogic_CircleToSquare(float pitch, float roll, float* outPitch, float* outRoll);
// Yaw and throttle on one stick: the weaker demand gives way.
void aiPlayerLogic_ShareYawThrottle(float* yaw, float* throttle);

// The callback bound for the PlayerAircraft entity class (Logic "aiLogicPlayer", Physics
// "aiPhysics", Controls "aiPlayerFlightControls").
void AI_PlayerLogicUpdate(void* logic, void* physics, void* controls);
// Installs / removes it in the callback table.
void aiPlayerLogic_Register();
void aiPlayerLogic_Unregister();
