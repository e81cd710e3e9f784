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

namespace
{
gfxCameraBlend g_lastBlend;
} // namespace

void gfxCamera_BlendToManipulator(int32_t manipulator, float time, int32_t blendType, const gfxCameraBlend& view)
{
    const int32_t count = g_lastBlend.count + 1;
    g_lastBlend = view;
    g_lastBlend.manipulator = manipulator;
    g_lastBlend.time = time;
    g_lastBlend.blendType = blendType;
    g_lastBlend.count = count;
}

void gfxCamera_BlendToManipulatorCustom(int32_t manipulator, const gfxCameraBlend& view, float time, int32_t blendType)
{
    gfxCamera_BlendToManipulator(manipulator, time, blendType, view);
}

const gfxCameraBlend& gfxCamera_GetLastBlend()
{
    return g_lastBlend;
}

void gfxCamera_ResetBlends()
{
    g_lastBlend = gfxCameraBlend();
}

namespace
{
bool g_slewActive = false;
int32_t g_followedBomb = -1;
} // namespace

bool gfxCamera_IsSlewActive()
{
    return g_slewActive;
}

void gfxCamera_SetSlewActive(bool active)
{
    g_slewActive = active;
}

int32_t gfxCamera_GetFollowedBomb()
{
    return g_followedBomb;
}

void gfxCamera_SetFollowedBomb(int32_t entityId)
{
    g_followedBomb = entityId;
}
