#include "Graphics/Cameras/GFX_Camera.h"

#include <algorithm>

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
// The running blend: the weights it started from, its slot, time and progress.
float g_startWeights[gfxCamera_ManipulatorCount] = {};
int32_t g_blendSlot = -1;
float g_blendTime = 0.0f;
float g_blendElapsed = 0.0f;
bool g_slew = false;
gfxCameraFieldOfView g_fieldOfView;

void AdvanceFieldOfView(float timeStep)
{
    if (!g_fieldOfView.running)
        return;
    g_fieldOfView.elapsed += timeStep > 0.0f ? timeStep : 0.0f;
    const float t = g_fieldOfView.time > 0.0f ? std::min(1.0f, g_fieldOfView.elapsed / g_fieldOfView.time) : 1.0f;
    g_fieldOfView.current = g_fieldOfView.start + (g_fieldOfView.target - g_fieldOfView.start) * t;
    if (t >= 1.0f)
        g_fieldOfView.running = false;
}

void ApplyBlend()
{
    const float t = g_blendTime > 0.0f ? std::min(1.0f, g_blendElapsed / g_blendTime) : 1.0f;
    for (int32_t slot = 0; slot < gfxCamera_ManipulatorCount; ++slot)
    {
        const float goal = slot == g_blendSlot ? 1.0f : 0.0f;
        g_manipulators[slot].blend = g_startWeights[slot] + (goal - g_startWeights[slot]) * t;
    }
    if (t >= 1.0f)
        g_blendSlot = -1;
}

void StartBlend(int32_t slot, float time)
{
    if (slot < 0 || slot >= gfxCamera_ManipulatorCount)
        return;
    for (int32_t i = 0; i < gfxCamera_ManipulatorCount; ++i)
        g_startWeights[i] = g_manipulators[i].blend;
    g_blendSlot = slot;
    g_blendTime = time > 0.0f ? time : 0.0f;
    g_blendElapsed = 0.0f;
    ApplyBlend();
}
} // namespace

void gfxCamera_BlendToManipulator(int32_t manipulator, float time, int32_t blendType, const gfxCameraBlend& view)
{
    StartBlend(manipulator, time);
    const int32_t count = g_lastBlend.count + 1;
    g_lastBlend = view;
    g_lastBlend.manipulator = manipulator;
    g_lastBlend.time = time;
    g_lastBlend.blendType = blendType;
    g_lastBlend.count = count;
}

void gfxCamera_BlendToManipulator(int32_t manipulator, float time, int32_t blendType)
{
    gfxCamera_BlendToManipulator(manipulator, time, blendType, gfxCameraBlend());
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
    for (gfxCameraManipulator& manipulator : g_manipulators)
        manipulator = gfxCameraManipulator();
    g_blendSlot = -1;
    g_slew = false;
    g_fieldOfView = gfxCameraFieldOfView();
}

float gfxCamera_GetManipulatorWeight(int32_t slot)
{
    return slot >= 0 && slot < gfxCamera_ManipulatorCount ? g_manipulators[slot].blend : 0.0f;
}

int32_t gfxCamera_GetCurrentManipulator()
{
    int32_t current = gfxCamera_NoManipulator;
    float heaviest = 0.0f;
    for (int32_t slot = 0; slot < gfxCamera_ManipulatorCount; ++slot)
        if (g_manipulators[slot].blend > heaviest)
        {
            heaviest = g_manipulators[slot].blend;
            current = slot;
        }
    return current;
}

void gfxCamera_Update(float timeStep)
{
    AdvanceFieldOfView(timeStep);
    if (g_blendSlot < 0)
        return;
    g_blendElapsed += timeStep > 0.0f ? timeStep : 0.0f;
    ApplyBlend();
}

void gfxCamera_SetCurrentManipulator(int32_t slot)
{
    StartBlend(slot, 0.0f);
}

bool gfxCamera_IsSlewActive()
{
    return g_slew;
}

void gfxCamera_SetSlewActive(bool active)
{
    g_slew = active;
}

namespace
{
int32_t g_followedBomb = -1;
} // namespace

int32_t gfxCamera_GetFollowedBomb()
{
    return g_followedBomb;
}

void gfxCamera_SetFollowedBomb(int32_t entityId)
{
    g_followedBomb = entityId;
}

const gfxCameraFieldOfView& gfxCamera_GetFieldOfView()
{
    return g_fieldOfView;
}

void gfxCamera_BlendFieldOfView(float start, float target, float time, int32_t blendMode)
{
    g_fieldOfView.start = start;
    g_fieldOfView.target = target;
    g_fieldOfView.time = time > 0.0f ? time : 0.0f;
    g_fieldOfView.elapsed = 0.0f;
    g_fieldOfView.blendMode = blendMode;
    g_fieldOfView.running = true;
    g_fieldOfView.current = start;
    ++g_fieldOfView.requests;
    AdvanceFieldOfView(0.0f);
}
