#pragma once
// Least form of the game's cameras: the current camera's world transform and the camera
// manipulators by index (2 is the default player camera), each with its blend value.

#include <cstdint>

#include "Maths/MA_Matrix.h"

constexpr int32_t gfxCamera_ManipulatorCount = 32;
constexpr int32_t gfxCamera_PlayerManipulator = 2;

struct gfxCameraManipulator
{
    float blend = 0.0f; // 0..1
};

maMatrix4x4 gfxCamera_GetCameraTransform();
void gfxCamera_SetCameraTransform(const maMatrix4x4& transform);
// Null outside 0..gfxCamera_ManipulatorCount-1.
gfxCameraManipulator* gfxCamera_GetManipulator(int32_t index);
