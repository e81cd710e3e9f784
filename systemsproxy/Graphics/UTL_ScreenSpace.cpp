/*
 * Relates world positions to the main view in both directions. Projection builds one
 * world-to-projection matrix, from the device viewport or, without one, from the main camera, then
 * tests the point against that camera's forward axis and maps the divided clip position to 0..1.
 * The ray function goes the other way, from pixel to near plane to world. The remaining functions
 * are trigonometry on angles in radians: they turn a size and distance into a share of an angle,
 * or a wanted share back into a distance.
 */
#include "UTL_ScreenSpace.h"

#include <cmath>

#include "GFX_RenderDevice.h"
#include "PM_Viewport.h"
#include "SL_Camera.h"
#include "Tracing/CR_Log.h"

namespace
{
// Camera 0, or a default camera before the cameras are made (simulation tests, tools).
const slCamera* MainCamera()
{
    // Built on the first call and kept, so the pointer returned stays valid afterwards.
    static const slCamera fallback;
    return slCamera_GetCount() > 0 ? slCamera_Get(0) : &fallback;
}

// Null without a device; WorldToProjection and utlScreenSpace_WorldToScreen test for that and use
// the main camera instead.
pmViewport* DeviceViewport()
{
    gfxRenderDevice* device = gfxRenderDevice_Get();
    return device != nullptr ? device->GetViewport() : nullptr;
}

// The world-to-projection matrix for a view: the device viewport's projection, or, without a
// device (headless runs, simulation tests), the main camera's own field of view and aspect.
void WorldToProjection(maMatrix4x4* r, const maMatrix4x4& view)
{
    const pmViewport* viewport = DeviceViewport();
    if (viewport != nullptr)
    {
        maMatrix4x4_Multiply(r, pmViewport_GetProjectionMatrix(viewport), view);
        return;
    }
    const slCamera* camera = MainCamera();
    maProjection projection;
    maProjection_FromFieldOfView(&projection,
                                 maFieldOfView{camera->GetFieldOfView(), camera->GetAspectRatio(), 1.0f, 1000.0f});
    maMatrix4x4 matrix;
    maProjection_ToMatrix(&matrix, projection);
    for (float& value : matrix.m[0])  // camera x points left of the view, as the viewport mirrors it
        value = -value;
    maMatrix4x4_Multiply(r, matrix, view);
}

float MainFieldOfView()
{
    return MainCamera()->GetFieldOfView();
}

float TargetWidth()
{
    return float(pmViewport_GetTargetWidth(DeviceViewport()));
}

// (size x 0.5) / tan(angle x 0.5), each step narrowed to float.
float DistanceForFullAngle(float size, float angle)
{
    const float half = float(size * 0.5);
    const float halfAngle = float(angle * 0.5);
    // A size of 10 filling 1.5708 radians (90 degrees) gives 5 / tan(0.7854) = 5.
    return half / std::tan(halfAngle);
}

// atan(size x 0.5 / distance) x (2 / angle), each step narrowed to float.
float FractionForAngle(float size, float distance, float angle)
{
    const float half = float(size * 0.5);
    const float a = std::atan(half / distance);
    // The arctangent is half the angle the object covers, hence the 2. Size 10 at distance 5
    // covers 1.5708 radians, so for that same angle the result is 1: the inverse of
    // DistanceForFullAngle.
    return a * float(2.0 / angle);
}
}  // namespace

bool utlScreenSpace_Project(const maMatrix4x4& worldToProjection, const maVector3D& point, maVector2D* screen)
{
    const slCamera* camera = MainCamera();
    maVector3D position;
    maVector3D forward;
    camera->GetPosition(&position);
    camera->GetForwardAxis(&forward);
    // Distance along the camera's forward axis. The sign is needed because a perspective divide by
    // a negative w can bring a point behind the camera back into the 0..1 range.
    const float along = (point.x - position.x) * forward.x + (point.y - position.y) * forward.y +
                        (point.z - position.z) * forward.z;
    const bool inFront = along > 0.0f;
    maVector4D clip;
    maMatrix4x4_TransformVector4(&clip, worldToProjection, maVector4D(point.x, point.y, point.z, 1.0f));
    // Maps -1..1 to 0..1: a divided x of -0.5 becomes 0.25. The y is negated because screen y
    // grows downwards, so a divided y of 0.5 also becomes 0.25, in the upper half.
    screen->x = float(float(clip.x / clip.w) * 0.5 + 0.5);
    screen->y = float(float(-clip.y / clip.w) * 0.5 + 0.5);
    return inFront && screen->x >= 0.0f && screen->x <= 1.0f && screen->y >= 0.0f && screen->y <= 1.0f;
}

bool utlScreenSpace_WorldToScreen(const maVector3D& point, maVector2D* screen)
{
    // The device viewport's own matrices: the current transform exists only while a viewport renders.
    const pmViewport* viewport = DeviceViewport();
    if (viewport == nullptr)
        return utlScreenSpace_WorldToScreenFromCamera(MainCamera()->GetCameraMatrix(), point, screen);
    maMatrix4x4 worldToProjection;
    WorldToProjection(&worldToProjection, pmViewport_GetViewMatrix(viewport));
    return utlScreenSpace_Project(worldToProjection, point, screen);
}

bool utlScreenSpace_WorldToScreenFromCamera(const maMatrix4x4& cameraMatrix, const maVector3D& point,
                                            maVector2D* screen)
{
    maMatrix4x4 view;
    maMatrix4x4_InverseOf(&view, cameraMatrix);
    maMatrix4x4 worldToProjection;
    WorldToProjection(&worldToProjection, view);
    return utlScreenSpace_Project(worldToProjection, point, screen);
}

bool utlScreenSpace_WorldToPixels(const maVector3D& point, maVector2D* pixels)
{
    const bool onScreen = utlScreenSpace_WorldToScreen(point, pixels);
    const pmViewport* viewport = DeviceViewport();
    // Scales the 0..1 position in place: 0.25 on a target 1,280 wide becomes 320. Points off the
    // screen are scaled too, so the result can be negative or beyond the target.
    pixels->x *= float(pmViewport_GetTargetWidth(viewport));
    pixels->y *= float(pmViewport_GetTargetHeight(viewport));
    return onScreen;
}

void utlScreenSpace_ScreenToWorldRay(const maVector2D& pixel, maVector3D* origin, maVector3D* direction)
{
    const pmViewport* viewport = DeviceViewport();
    const pmViewportRect rect = pmViewport_GetViewportRect(viewport);
    const float u = (pixel.x - float(uint32_t(rect.x))) / float(uint32_t(rect.width));
    const float v = (pixel.y - float(uint32_t(rect.y))) / float(uint32_t(rect.height));
    const float nx = 2.0f * u - 1.0f;
    const float ny = 2.0f * v - 1.0f;
    const slCamera* camera = MainCamera();
    const maMatrix4x4& cameraMatrix = camera->GetCameraMatrix();
    const maProjection& params = pmViewport_GetProjectionParams(viewport);
    const float near = params.near;
    // In camera space, the camera's own position looking straight ahead. An unsupported projection
    // kind keeps both values.
    maVector3D localOrigin(0.0f, 0.0f, 0.0f);
    maVector3D localDirection(0.0f, 0.0f, 1.0f);
    if (params.kind == maProjectionKind_Perspective)
    {
        const float t = std::tan(camera->GetFieldOfView() * 0.5f);
        const float a = camera->GetAspectRatio();
        // Signs undo the projection's: camera x points left and pixel y grows downwards. With a 90
        // degree field of view, aspect 2 and a pixel halfway down the right edge, this is (-2, 0,
        // 1).
        const maVector3D d(-a * t * nx, -t * ny, 1.0f);
        // Uses d before normalising: its z is 1, so multiplying by near lands exactly on the near
        // plane.
        localOrigin = maVector3D(d.x * near, d.y * near, near);
        maVector3D::Normalised(&localDirection, d);
    }
    else if (params.kind == maProjectionKind_Orthographic)
    {
        const float h = (params.right - params.left) * 0.5f;
        const float a = camera->GetAspectRatio();
        // Orthographic rays are parallel, so the pixel moves only the origin and the direction
        // stays straight ahead.
        localOrigin = maVector3D(-a * h * nx, -h * ny, near);
    }
    else
        crLog_Info("Unsupported projection type.\n");
    maMatrix4x4_TransformPoint(origin, cameraMatrix, localOrigin);
    maMatrix4x4_TransformVector(direction, cameraMatrix, localDirection);
}

float utlScreenSpace_DistanceForAngle(float size, float angle, float scale)
{
    const float halfAngle = float(angle * 0.5);
    // The scale narrows or widens the angle before the tangent: size 10, 90 degrees and scale 0.5
    // give 5 / tan(22.5 degrees), about 12.07.
    return float(size * 0.5) / std::tan(halfAngle * scale);
}

float utlScreenSpace_DistanceForViewFraction(float size, float fraction)
{
    // Undoes utlScreenSpace_FractionOfView; a smaller fraction gives a longer distance.
    return DistanceForFullAngle(size, MainFieldOfView() * fraction);
}

float utlScreenSpace_DistanceForPixels(float size, float pixels)
{
    // Pixels count as an even share of the angle: 320 of 1,280 is a quarter of the field of view.
    return DistanceForFullAngle(size, MainFieldOfView() * (pixels / TargetWidth()));
}

float utlScreenSpace_AngleFraction(float ratio, float angle, float scale)
{
    // The ratio is size over distance: 2 gives 2 x atan(1) = 1.5708 radians. The result can exceed
    // 1.
    const float a = float(2.0 * std::atan(float(ratio * 0.5)));
    return a / (angle * scale);
}

float utlScreenSpace_ViewFractionAtDistance(float size, float distance, float angle)
{
    return FractionForAngle(size, distance, angle);
}

float utlScreenSpace_FractionOfView(float size, float distance)
{
    return FractionForAngle(size, distance, MainFieldOfView());
}

float utlScreenSpace_PixelsAtDistance(float size, float distance)
{
    return utlScreenSpace_FractionOfView(size, distance) * TargetWidth();
}
