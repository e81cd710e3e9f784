#pragma once
// Speed lines: streaks of particles rushing past the camera. One effect, "speedlines", whose
// single emitter the game reconfigures and feeds: a particle every spawn interval (shorter as the
// camera goes faster), placed on a shell around the camera ahead along its predicted heading and
// moving along it; opacity and speed also grow with the camera's speed. The look comes from
// "/global/effects/SpeedLines". Main thread, after the weapon system, before the particles'
// frame; randomness from the speed lines' own generator, never the simulation's.

#include <cstdint>

#include "Maths/MA_Vector.h"

class gfxSpeedLinesProperties;
class slEffectInstance;
class slParticleEmitterInstance;

constexpr int32_t gfxSpeedLines_MaxParticles = 250;

// I(minimum value at minimum speed, maximum value at maximum speed) at speed s: equal speeds give
// the maximum above them and the minimum otherwise; else the line through both, clamped between
// the two values.
float gfxSpeedLines_Interpolate(float minValue, float minSpeed, float maxValue, float maxSpeed, float s);

// Level load (and restart after Unload): the camera's position as previous and current, no
// velocity, the properties looked up. Returns true.
bool gfxSpeedLines_Load();
// Level unload and restart: the instance released; emitter, effect, properties forgotten.
void gfxSpeedLines_Unload();
// The frame: camera motion, set-up on the first frame, properties, spawns and placements.
void gfxSpeedLines_Update(float timeStep);
// The properties into the emitter's modules, the spawn interval and the particle speed.
void gfxSpeedLines_ApplyProperties();
// 0.9 while war speed is engaged, else 1.0.
void gfxSpeedLines_SetSpawnDelayMultiplier(float multiplier);
float gfxSpeedLines_GetCameraSpeed();

// The state, for tests and debug pages.
struct gfxSpeedLinesState
{
    const gfxSpeedLinesProperties* properties = nullptr;
    slEffectInstance* instance = nullptr;
    bool configured = false;
    bool moved = false; // a motion update has run since the load
    maVector3D previousPosition = maVector3D(0.0f, 0.0f, 0.0f);
    maVector3D currentPosition = maVector3D(0.0f, 0.0f, 0.0f);
    maVector3D velocity = maVector3D(0.0f, 0.0f, 0.0f);
    maVector3D heading = maVector3D(0.0f, 0.0f, 0.0f);
    float speed = 0.0f;
    float previousAngles[2] = {0.0f, 0.0f};
    float currentAngles[2] = {0.0f, 0.0f};
    float spawnInterval = 0.025f;
    float particleSpeed = 0.001f;
    float spawnDelayMultiplier = 1.0f;
    float accumulated = 0.0f;
    uint32_t placed[gfxSpeedLines_MaxParticles] = {};
    int32_t nextSlot = 0;
};
gfxSpeedLinesState& gfxSpeedLines_GetState();

// The parts of the frame. Motion: the camera moved to position over dt (k = 1/dt, 0.001 for 0).
void gfxSpeedLines_UpdateMotion(const maVector3D& cameraPosition, float timeStep);
// Spawns while time accumulates toward the interval (nothing, and no accumulation, on the ground).
void gfxSpeedLines_Spawn(slParticleEmitterInstance* emitter, float timeStep, bool playerOnGround);
// Heading angles, prediction and the placement of the particles spawned since the last frame.
void gfxSpeedLines_PlaceNewParticles(slParticleEmitterInstance* emitter);
