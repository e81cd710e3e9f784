#include "Graphics/Cameras/GFX_Camera.h"

namespace
{
maMatrix4x4 g_cameraTransform = maMatrix4x4_Identity;
gfxCameraManipulator g_manipulators[gfxCamera_ManipulatorCount];
} // namespace

maMatrix4x4 gfxCamera_GetCameraTransform()
{
    return g_cameraTransform;
}

void gfxCamera_SetCameraTransform(const maMatrix4x4& transform)
{
    g_cameraTransform = transform;
}

gfxCameraManipulator* gfxCamera_GetManipulator(int32_t index)
{
    return index >= 0 && index < gfxCamera_ManipulatorCount ? &g_manipulators[index] : nullptr;
}
