#pragma once
// The developer slew camera: a free camera for looking around the world. Fourteen
// "SlewCamera_..." signals gather turning, movement, zoom and focal changes during a frame; each
// update hands them, scaled by the frame time, to the engine's slew manipulator. The graphics side
// owns the camera and the manipulators and registers the hooks that reach them; the camera is an
// opaque pointer here. Main thread only.

#include <cstdint>

class ctlSignalManager;

struct sgSlewCameraHooks
{
    // Makes the slew manipulator the blender's current one, with the blend time and curve.
    void (*setUp)(void* camera, float blendSeconds, float (*curve)(float)) = nullptr;
    // Makes the blender the camera's manipulator stream; answers the camera's field of view
    // (radians) and focal distance.
    void (*activate)(void* camera, float* fieldOfView, float* focalDistance) = nullptr;
    // Removes the camera's manipulator stream.
    void (*release)(void* camera) = nullptr;
    // The manipulator takes a copy of the camera state and moves on from it; with blend in, the
    // still view frozen from that state blends over to it. Answers the state's field of view and
    // focal distance.
    void (*activateFromCamera)(void* camera, const void* cameraState, bool blendIn, float* fieldOfView,
                               float* focalDistance) = nullptr;
    // Levels the view on the manipulator's next update.
    void (*reorient)(void* camera) = nullptr;
    // When the blender is not blending and is not on the slew manipulator: switches to it without
    // a blend and lets it follow the camera state it is given.
    void (*settle)(void* camera) = nullptr;
    // The frame's turning (up/down, left/right, third axis; degrees) and movement (sideways, up,
    // forward), then the field of view, focal distance and focal-rotation mode.
    void (*apply)(void* camera, const float rotation[3], const float translation[3], float fieldOfView,
                  float focalDistance, bool focalRotation) = nullptr;
};

void sgSlewCamera_SetHooks(const sgSlewCameraHooks& hooks);

// Stores the camera, connects the fourteen signals to the receiver (when there is one) at the
// priority, sets up the blender (1 second, smoother-step) and clears the motion; inactive.
void sgSlewCamera_Initialise(void* camera, ctlSignalManager* receiver, int32_t priority);
// Removes the camera's stream, drops the connections, forgets the camera; inactive.
void sgSlewCamera_Shutdown();
// Once a frame.
void sgSlewCamera_Update(float frameSeconds);
void sgSlewCamera_ActivateFromCamera(const void* cameraState, bool blendIn);
void sgSlewCamera_Activate();
void sgSlewCamera_Deactivate();

void sgSlewCamera_SetCamera(void* camera);
void sgSlewCamera_SetMoveSpeed(float unitsPerSecond);
void sgSlewCamera_SetTurnSpeed(float degreesPerSecond);
void sgSlewCamera_SetInvertY(bool invert);
void sgSlewCamera_SetFasterFactor(float factor);
bool sgSlewCamera_IsActive();
void sgSlewCamera_ClearFocalRotation();

// 6t^5 - 15t^4 + 10t^3.
float sgSlewCamera_SmootherStep(float t);

// What the module holds, for the graphics side's tests and debug pages.
struct sgSlewCameraState
{
    void* camera;
    bool active;
    bool toggleRequested;
    bool reorientRequested;
    bool focalRotation;
    bool invertY;
    float moveSpeed;
    float turnSpeed;
    float fasterFactor;
    float speedFactor;
    float zoom;
    float zoomRate;
    float focalDistance;
    float focalRate;
    float baseFieldOfView;
    float translation[3];
    float rotation[3];
};
const sgSlewCameraState& sgSlewCamera_GetState();
// Connections linked to signals now (0 to 14).
int sgSlewCamera_GetLinkedSignalCount();

// The signals, in the order they are connected.
constexpr int sgSlewCamera_SignalCount = 14;
extern const char* const sgSlewCamera_SignalNames[sgSlewCamera_SignalCount];
