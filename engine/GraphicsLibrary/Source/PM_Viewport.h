#pragma once
// Viewports (camera, projection, clear colour, visibility volume) on the render control's
// default target; the viewport stack of the passes being rendered; the model matrix
// stack; the six standard transforms with their change counts.

#include <cstdint>

#include "Maths/MA_Geometry.h"
#include "Maths/MA_Matrix.h"
#include "Maths/MA_Projection.h"

struct pmViewport;
struct pmTarget;
struct pmTargetParameters;

struct pmViewportRect
{
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
    float minZ;
    float maxZ;
};

// Clear flags of pmViewport_BeginRender: 0x80 everything; else 0x02 depth, 0x04 stencil and
// any of 0x08..0x40 (colour targets 0..3) colour. Other bits do nothing.
enum : uint32_t
{
    pmClear_Depth = 0x02,
    pmClear_Stencil = 0x04,
    pmClear_Colour = 0x08,
    pmClear_Colour1 = 0x10,
    pmClear_Colour2 = 0x20,
    pmClear_Colour3 = 0x40,
    pmClear_All = 0x80,
};

// What a set of clear flags clears (the target's depth buffer has a stencil).
struct pmClearMask
{
    bool colour;
    bool depth;
    bool stencil;
};
pmClearMask pmViewport_ClearFlagsToMask(uint32_t flags, bool hasDepth, bool hasStencil);

// The planes (inside: a·x + b·y + c·z + d >= 0) and the world-space box of a view volume.
struct pmVisibilityVolume
{
    maFrustum frustum;
    maAlignedBox bounds;
    pmViewport* viewport;
    uint32_t dirty;
};

// A viewport on the default target with identity camera, view and projection and a
// transparent black clear colour.
pmViewport* pmViewport_Create();
void pmViewport_Destroy(pmViewport* viewport);
void pmViewport_Reset(pmViewport* viewport);
// Off-screen viewports render into a target of their own (made from the parameters, destroyed
// with the viewport); begin binds it and clears it with the viewport's clear colour, end makes
// the previous target current again. Null (after logging) when the target cannot be made.
struct pmTarget;
struct pmTargetParameters;
struct pmTexture;
pmViewport* pmViewport_CreateOffscreen(const pmTargetParameters* params, pmViewport* const* sources = nullptr,
                                       int32_t sourceCount = 0);
// Null for a viewport on the default target.
pmTarget* pmViewport_GetTarget(const pmViewport* viewport);
void pmViewport_SetColorTargetTexture(pmViewport* viewport, int32_t index, pmTexture* texture);
void pmViewport_SetDepthStencilTargetTexture(pmViewport* viewport, pmTexture* texture);
// The bound texture with one more reference (null when none).
pmTexture* pmViewport_GetColorTargetTexture(pmViewport* viewport, int32_t index);
pmTexture* pmViewport_GetDepthStencilTargetTexture(pmViewport* viewport);
// Pushes the viewport, binds and clears its target (the default target's viewport rectangle).
int32_t pmViewport_BeginRender(pmViewport* viewport, uint32_t clearFlags, float clearDepth, uint32_t clearStencil);
int32_t pmViewport_Clear(pmViewport* viewport, uint32_t clearFlags, float clearDepth, uint32_t clearStencil);
void pmViewport_EndRender(pmViewport* viewport);
void pmViewport_SetClearColor(pmViewport* viewport, float red, float green, float blue, float alpha);
const float* pmViewport_GetClearColor(const pmViewport* viewport);
pmViewportRect pmViewport_GetViewportRect(const pmViewport* viewport);
// Sets the viewport's rectangle (a default-target viewport keeps its own until it is set back to
// the default target's); applied at once when the viewport is being rendered.
void pmViewport_SetViewportRect(pmViewport* viewport, const pmViewportRect* rect);
uint32_t pmViewport_GetTargetWidth(const pmViewport* viewport);
uint32_t pmViewport_GetTargetHeight(const pmViewport* viewport);
uint32_t pmViewport_GetViewportRectWidth(const pmViewport* viewport);
uint32_t pmViewport_GetViewportRectHeight(const pmViewport* viewport);
// The view-to-projection matrix: the projection's matrix with view x mirrored
// (diag(-1, 1, 1, 1) first), and the parameters it was made from.
const maMatrix4x4& pmViewport_GetProjectionMatrix(const pmViewport* viewport);
const maProjection& pmViewport_GetProjectionParams(const pmViewport* viewport);
void pmViewport_SetProjection(pmViewport* viewport, const maProjection& projection);
// Stores the matrix as given (the visibility volume is not marked).
void pmViewport_SetProjectionMatrix(pmViewport* viewport, const maMatrix4x4& matrix);
const maMatrix4x4& pmViewport_GetInverseProjectionMatrix(pmViewport* viewport);
// The camera (view-to-world) matrix and the view (world-to-view) matrix, its rigid inverse.
const maMatrix4x4& pmViewport_GetCameraMatrix(const pmViewport* viewport);
const maMatrix4x4& pmViewport_GetViewMatrix(const pmViewport* viewport);
void pmViewport_SetCameraMatrix(pmViewport* viewport, const maMatrix4x4& cameraMatrix);
int32_t pmViewport_GetCameraChangeCount(const pmViewport* viewport);
int32_t pmViewport_GetProjectionChangeCount(const pmViewport* viewport);
// Rebuilt when dirty; null (after logging) for a null viewport.
pmVisibilityVolume* pmViewport_GetVisibilityVolume(pmViewport* viewport);
const maPlane* pmVisibilityVolume_GetPlanes(const pmVisibilityVolume* volume);
const maAlignedBox* pmVisibilityVolume_GetBounds(const pmVisibilityVolume* volume);
bool pmVisibilityVolume_TestSphere(const pmVisibilityVolume* volume, const maBoundingSphere& sphere);
bool pmVisibilityVolume_TestBox(const pmVisibilityVolume* volume, const maAlignedBox& box);
// 1 for depth formats with a stencil, 0 otherwise (logged for formats it does not know).
int32_t pmD3DFORMAT_HasStencil(uint32_t format);

// The viewport stack (8 entries) and its change ids.
enum : int32_t
{
    pmViewportStack_Capacity = 8
};
void pmViewportStack_Push(pmViewport* viewport);
void pmViewportStack_Pop();
pmViewport* pmViewportStack_GetTop();
int32_t pmViewportStack_GetDepth();
int32_t pmViewportStack_GetViewChangeId();
int32_t pmViewportStack_GetProjectionChangeId();
void pmViewportStack_ResetCounters();

// The model matrix stack: level 0 is the identity, depth - 1 levels can be pushed. Pushes
// return the new level's version (0 when nothing was pushed).
void pmMatrixStack_Startup(int32_t depth);
void pmMatrixStack_Shutdown();
void pmMatrixStack_BeginFrame();
uint32_t pmMatrixStack_PushIdentity();
uint32_t pmMatrixStack_PushSetMatrix(const maMatrix4x4* m);
// M · top: the given local matrix applies first, then the parent's.
uint32_t pmMatrixStack_PushPostMultiplyMatrix(const maMatrix4x4& m);
uint32_t pmMatrixStack_PushPreMultiplyMatrix(const maMatrix4x4& m);
void pmMatrixStack_PopMatrix();
const maMatrix4x4& pmMatrixStack_GetTop();
uint32_t pmMatrixStack_GetTopVersion();
// The top's level (0 with only the base level).
int32_t pmMatrixStack_GetDepth();

// The six transforms; options bit 0 inverse, bit 1 transpose (both: the transpose).
enum : int32_t
{
    pmTransform_Inverse = 1,
    pmTransform_Transpose = 2,
};
maMatrix4x4* pmTransform_GetLocalToWorld(maMatrix4x4* out, int32_t options);
maMatrix4x4* pmTransform_GetWorldToView(maMatrix4x4* out, int32_t options);
maMatrix4x4* pmTransform_GetViewToProjection(maMatrix4x4* out, int32_t options);
maMatrix4x4* pmTransform_GetLocalToView(maMatrix4x4* out, int32_t options);
maMatrix4x4* pmTransform_GetWorldToProjection(maMatrix4x4* out, int32_t options);
maMatrix4x4* pmTransform_GetLocalToProjection(maMatrix4x4* out, int32_t options);
uint32_t pmTransform_GetLocalToWorldChangeCount();
uint32_t pmTransform_GetWorldToViewChangeCount();
uint32_t pmTransform_GetViewToProjectionChangeCount();
void pmTransform_Reset();
// Points are four floats (the fourth neither read nor written): x, y in pixels of the top
// viewport's rectangle, z the projected depth.
void pmTransform_LocalPointsToScreenPixels(float* out, const float* in, int32_t count);
// Pixels (pairs) to world-space directions from the camera (triples, not normalised).
void pmTransform_ScreenPixelsToWorldVectors(float* out, const float* in, int32_t count);
