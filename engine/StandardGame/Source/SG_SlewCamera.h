#pragma once
// The developer slew camera: a free camera for looking around the world. While on, it listens to
// the "SlewCamera_..." signals, turns them into rotation and movement and feeds them every frame to
// the engine's slew manipulator, reached through hooks the graphics side registers.

class ctlSignalManager;

struct sgSlewCameraHooks
{
    // Makes the slew manipulator the view's camera: at once, or blended to over a second.
    void (*useSlewManipulator)(bool blend) = nullptr;
    // Gives the view back to the game's cameras.
    void (*releaseSlewManipulator)() = nullptr;
    // Pending pitch, yaw, roll (degrees) and movement (right, up, forward) for the next update.
    void (*addRotation)(float pitch, float yaw, float roll) = nullptr;
    void (*addMovement)(float right, float up, float forward) = nullptr;
    // The signals the camera listens to while on (the game's first input receiver); may be null.
    ctlSignalManager* (*inputSignals)() = nullptr;
};

// The frame's input, each axis in -1..1.
struct sgSlewCameraInput
{
    float pitch = 0.0f;
    float yaw = 0.0f;
    float roll = 0.0f;
    float strafe = 0.0f;
    float upDown = 0.0f;
    float forwardBack = 0.0f;
    bool fast = false;
    bool slow = false;
};

void sgSlewCamera_SetHooks(const sgSlewCameraHooks& hooks);
// Turns the camera on (blending over when asked) or off; the hooks decide what the view shows.
// On, it connects to the slew signals at priority 0; off, it disconnects and forgets their values.
void sgSlewCamera_Activate(bool blend);
void sgSlewCamera_Deactivate();
bool sgSlewCamera_IsActive();
// Degrees a second at full stick, and units a second of movement before the speed multiplier.
constexpr float sgSlewCamera_TurnRate = 90.0f;
constexpr float sgSlewCamera_MoveRate = 50.0f;
// The movement multiplier (1 by default; fast 4x, slow 1/4 of it); kept above 0.
void sgSlewCamera_SetSpeedScale(float scale);
float sgSlewCamera_GetSpeedScale();
// One frame: while on, the input scaled by the frame time goes to the manipulator.
void sgSlewCamera_Update(const sgSlewCameraInput& input, float frameTime);
// The frame's feed from the signals' last values; called once a frame by the game.
void sgSlewCamera_UpdateFrame(float frameTime);
// What the signals have set so far, and how many connections are linked now.
const sgSlewCameraInput& sgSlewCamera_GetSignalInput();
int sgSlewCamera_GetLinkedSignalCount();
