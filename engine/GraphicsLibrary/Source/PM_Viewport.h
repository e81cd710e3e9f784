#pragma once
// Viewports on the default target (the render control's back buffer), the stack of
// viewports being rendered, the model matrix stack and the current transforms.

#include <cstdint>

#include "Maths/MA_Matrix.h"
#include "Maths/MA_Projection.h"

struct pmViewport;

struct pmViewportRect
{
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
    float minZ;
    float maxZ;
};

// Clear flags of pmViewport_BeginRender.
enum : uint32_t
{
    pmClear_Colour = 0x01,
    pmClear_Depth = 0x02,
    pmClear_Stencil = 0x04,
    pmClear_All = 0x80,  // colour, depth and stencil
};

// A viewport covering the whole target, with a 90-degree square perspective
// projection and an identity camera until set otherwise.
pmViewport* pmViewport_Create();
void pmViewport_Destroy(pmViewport* viewport);
void pmViewport_BeginRender(pmViewport* viewport, uint32_t clearFlags, float clearDepth, uint32_t clearStencil);
void pmViewport_EndRender(pmViewport* viewport);
void pmViewport_SetClearColor(pmViewport* viewport, float red, float green, float blue, float alpha);
const float* pmViewport_GetClearColor(const pmViewport* viewport);
pmViewportRect pmViewport_GetViewportRect(const pmViewport* viewport);
uint32_t pmViewport_GetTargetWidth(const pmViewport* viewport);
uint32_t pmViewport_GetTargetHeight(const pmViewport* viewport);
// The view-to-projection matrix (row vectors; view x mirrored, as camera matrices are
// right-handed) and the parameters it was made from.
const maMatrix4x4& pmViewport_GetProjectionMatrix(const pmViewport* viewport);
const maProjection& pmViewport_GetProjectionParams(const pmViewport* viewport);
void pmViewport_SetProjection(pmViewport* viewport, const maProjection& projection);
// The camera (view-to-world) matrix.
const maMatrix4x4& pmViewport_GetCameraMatrix(const pmViewport* viewport);
void pmViewport_SetCameraMatrix(pmViewport* viewport, const maMatrix4x4& cameraMatrix);
// The viewport being rendered, or null.
pmViewport* pmViewportStack_GetTop();
int32_t pmViewportStack_GetDepth();

// The model matrix stack; every draw uses its top (identity when empty).
void pmMatrixStack_Startup(int32_t depth);
void pmMatrixStack_Shutdown();
void pmMatrixStack_PushIdentity();
// Pushes the current top multiplied by m (row vectors: the top applies first, then m).
void pmMatrixStack_PushPostMultiplyMatrix(const maMatrix4x4& m);
void pmMatrixStack_PopMatrix();
const maMatrix4x4& pmMatrixStack_GetTop();
int32_t pmMatrixStack_GetDepth();

// World to projection of the viewport being rendered (else the most recently created
// live viewport): the inverse of its camera matrix, then its projection.
maMatrix4x4* pmTransform_GetWorldToProjection(maMatrix4x4* out, int32_t which);
