/*
 * Keeps the engine's cameras in one table and carries their placement and projection into their
 * viewports. An update reads the viewport's matrix into a context, lets the manipulator stream
 * change it, and writes the result back. The setters only store values and raise dirty flags;
 * ApplyProjection later pushes the projection and clears the flag of the kind it pushed. The table
 * owns its cameras, but not their viewports or streams.
 */
#include "SL_Camera.h"

#include <cmath>
#include <vector>

#include "Maths/MA_Projection.h"
#include "PM_Viewport.h"
#include "SL_CameraContext.h"

namespace
{
std::vector<slCamera*> s_slCameras;

// Changed unless the two values lie within the float epsilon of each other both ways.
bool slCamera_Changed(float before, float after)
{
    // The limit is absolute: near 1000 neighbouring floats lie about 0.00006 apart, so any
    // different value counts as changed. NaN fails both comparisons and counts as changed too.
    return !(before - after <= 1.1920929e-7f && after - before <= 1.1920929e-7f);
}
} // namespace

// Starts with a 90 degree field of view and a 16:9 aspect. Perspective starts dirty, so the first
// perspective push goes through even if no setter is called.
slCamera::slCamera()
    : m_index(0), m_viewport(nullptr), m_stream(nullptr), m_targetDistance(1.0f), m_cameraMatrix(maMatrix4x4_Identity),
      m_fieldOfView(1.5707964f), m_aspectRatio(1.7777778f), m_near(0.001f), m_far(1000.0f), m_perspectiveDirty(1),
      m_orthoHalfWidth(0.0f), m_orthoHalfHeight(0.0f), m_orthographicDirty(0), m_active(1)
{
}

void slCamera::SetManipulatorStream(slCameraUpdateManipulator* stream)
{
    if (m_stream != nullptr)
        m_stream->Deactivate();
    m_stream = stream;
    if (stream != nullptr)
        stream->Activate();
}

void slCamera::SetFieldOfView(float radians)
{
    // The value is stored even when the difference is too small to raise the flag.
    if (slCamera_Changed(m_fieldOfView, radians))
        m_perspectiveDirty = 1;
    m_fieldOfView = radians;
}

void slCamera::SetAspectRatio(float aspect)
{
    if (slCamera_Changed(m_aspectRatio, aspect))
        m_perspectiveDirty = 1;
    m_aspectRatio = aspect;
}

void slCamera::SetNearPlane(float distance)
{
    // Both projection kinds use the near and far planes, so both flags are raised.
    if (slCamera_Changed(m_near, distance))
        m_perspectiveDirty = m_orthographicDirty = 1;
    m_near = distance;
}

bool slCamera::SetFarPlane(float distance)
{
    const bool changed = slCamera_Changed(m_far, distance);
    if (changed)
        m_perspectiveDirty = m_orthographicDirty = 1;
    m_far = distance;
    return changed;
}

void slCamera::SetOrthographicExtents(float halfWidth, float halfHeight)
{
    m_orthoHalfWidth = halfWidth;
    m_orthoHalfHeight = halfHeight;
    m_orthographicDirty = 1;
}

// Each kind has its own flag. Pushing one leaves the other pending until that kind is applied, and
// a clean flag leaves the viewport untouched.
void slCamera::ApplyProjection(int32_t kind)
{
    if (kind == maProjectionKind_Perspective)
    {
        if (m_perspectiveDirty == 0)
            return;
        maProjection projection;
        maProjection_FromFieldOfView(&projection, maFieldOfView{m_fieldOfView, m_aspectRatio, m_near, m_far});
        projection.kind = maProjectionKind_Perspective;
        pmViewport_SetProjection(m_viewport, projection);
        m_perspectiveDirty = 0;
    }
    else if (m_orthographicDirty != 0)
    {
        const maProjection projection = {maProjectionKind_Orthographic, -m_orthoHalfWidth, m_orthoHalfWidth,
                                         -m_orthoHalfHeight, m_orthoHalfHeight, m_near, m_far};
        pmViewport_SetProjection(m_viewport, projection);
        m_orthographicDirty = 0;
    }
}

void slCamera::ForceProjection(int32_t kind)
{
    // Raises both flags so that the push happens even when no value changed; the kind not asked
    // for stays dirty.
    m_perspectiveDirty = m_orthographicDirty = 1;
    ApplyProjection(kind);
}

void slCamera::RefreshProjection()
{
    // Keeps the kind the viewport already has.
    ApplyProjection(pmViewport_GetProjectionParams(m_viewport).kind);
}

void slCamera::BuildContext(slCameraContext* context)
{
    m_cameraMatrix = pmViewport_GetCameraMatrix(m_viewport);
    slCameraFrame frame;
    frame.matrix = m_cameraMatrix;
    frame.targetDistance = m_targetDistance;
    // False keeps the context's own form; the frame is converted to it if needed.
    context->SetMatrix(frame, false);
    context->fieldOfView = m_fieldOfView;
}

void slCamera::ApplyContext(const slCameraContext& context)
{
    slCameraFrame frame;
    context.GetMatrix(&frame);
    m_cameraMatrix = frame.matrix;
    pmViewport_SetCameraMatrix(m_viewport, m_cameraMatrix);
    m_targetDistance = frame.targetDistance;
    // The field of view is set before the refresh, so a change made by a manipulator reaches the
    // viewport in the same update.
    SetFieldOfView(context.fieldOfView);
    RefreshProjection();
}

void slCamera::Update(float frameTime)
{
    // A camera that is skipped here also pushes no projection; its dirty flags wait.
    if (m_viewport == nullptr || m_active == 0 || m_stream == nullptr)
        return;
    slCameraContext context(slCameraContextForm_Matrix);
    BuildContext(&context);
    m_stream->Update(this, frameTime, &context);
    ApplyContext(context);
}

// ---------------------------------------------------------------------------
// The camera table

void slCamera_CreateAll(int32_t count, const float settings[4])
{
    const size_t size = static_cast<size_t>(count > 0 ? count : 0);
    // Surplus cameras are deleted before the resize drops their pointers. A negative count is
    // taken as 0 and empties the table.
    for (size_t i = size; i < s_slCameras.size(); ++i)
        delete s_slCameras[i];
    s_slCameras.resize(size, nullptr);
    for (size_t i = 0; i < s_slCameras.size(); ++i)
    {
        slCamera* camera = new slCamera();
        camera->SetAspectRatio(settings[1]);
        camera->SetNearPlane(settings[2]);
        camera->SetFarPlane(settings[3]);
        camera->SetFieldOfView(settings[0]);
        camera->SetIndex(static_cast<int32_t>(i));
        // A second creation replaces the cameras it finds rather than losing them.
        delete s_slCameras[i];
        s_slCameras[i] = camera;
    }
}

slCamera* slCamera_Get(int32_t n)
{
    return s_slCameras[static_cast<size_t>(n)];
}

int32_t slCamera_GetCount()
{
    return static_cast<int32_t>(s_slCameras.size());
}

void slCamera_UpdateAll(float frameTime)
{
    for (slCamera* camera : s_slCameras)
        camera->Update(frameTime);
}

void slCamera_SetAspectRatioAll(float aspect)
{
    for (slCamera* camera : s_slCameras)
        camera->SetAspectRatio(aspect);
}

void slCamera_DestroyAll()
{
    for (slCamera* camera : s_slCameras)
        delete camera;
    // The swap also releases the vector's storage, which clear() would keep.
    std::vector<slCamera*>().swap(s_slCameras);
}

float slCamera_DistanceForProjectedSize(float size, float fieldOfView, float fraction)
{
    // The fraction scales the angle, not the width on screen. Size 2 at 90 degrees gives distance
    // 1 for fraction 1 and about 2.41 for fraction 0.5. The half angle must not be zero.
    return (size * 0.5f) / std::tan(fieldOfView * 0.5f * fraction);
}
