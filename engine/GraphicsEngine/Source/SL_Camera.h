#pragma once
// Engine cameras: each drives one viewport. Once a frame its manipulator stream moves it, and
// the camera pushes its matrix and, when a value changed, its projection into the viewport.

#include <cstdint>

#include "Maths/MA_Matrix.h"

struct pmViewport;
class slCameraContext;
class slCameraUpdateManipulator;

class slCamera
{
public:
    slCamera();

    void SetIndex(int32_t n) { m_index = n; }
    int32_t GetIndex() const { return m_index; }
    pmViewport* GetViewport() const { return m_viewport; }
    pmViewport* SetViewport(pmViewport* viewport) { return m_viewport = viewport; }
    slCameraUpdateManipulator* GetManipulatorStream() const { return m_stream; }
    // Deactivates the installed stream (even when it is the same one), then activates the new one.
    void SetManipulatorStream(slCameraUpdateManipulator* stream);

    const maMatrix4x4& GetCameraMatrix() const { return m_cameraMatrix; }
    maVector3D* GetPosition(maVector3D* out) const { return Row(out, 3); }
    maVector3D* GetRightAxis(maVector3D* out) const { return Row(out, 0); }
    maVector3D* GetUpAxis(maVector3D* out) const { return Row(out, 1); }
    maVector3D* GetForwardAxis(maVector3D* out) const { return Row(out, 2); }

    float GetTargetDistance() const { return m_targetDistance; }
    float GetFieldOfView() const { return m_fieldOfView; }
    float GetFieldOfViewDegrees() const { return m_fieldOfView * 57.295776f; }
    float GetAspectRatio() const { return m_aspectRatio; }
    float GetNearPlane() const { return m_near; }
    float GetFarPlane() const { return m_far; }
    bool IsActive() const { return m_active != 0; }
    void SetActive(bool active) { m_active = active ? 1 : 0; }
    bool IsPerspectiveDirty() const { return m_perspectiveDirty != 0; }
    bool IsOrthographicDirty() const { return m_orthographicDirty != 0; }

    void SetFieldOfView(float radians);
    void SetAspectRatio(float aspect);
    void SetNearPlane(float distance);
    // True when the value changed.
    bool SetFarPlane(float distance);
    void SetOrthographicExtents(float halfWidth, float halfHeight);

    // Kind 0 pushes the perspective projection when it is dirty, any other kind the orthographic one.
    void ApplyProjection(int32_t kind);
    void ForceProjection(int32_t kind);
    void RefreshProjection();

    // Refreshes the matrix from the viewport and hands it, with the distance and field of view, to the context.
    void BuildContext(slCameraContext* context);
    // Takes the context's placement and field of view and pushes them into the viewport.
    void ApplyContext(const slCameraContext& context);
    void Update(float frameTime);

private:
    maVector3D* Row(maVector3D* out, int row) const
    {
        *out = maMatrix4x4_GetAxis(m_cameraMatrix, row);
        return out;
    }

    int32_t m_index;
    pmViewport* m_viewport;
    slCameraUpdateManipulator* m_stream;
    float m_targetDistance;
    maMatrix4x4 m_cameraMatrix;
    float m_fieldOfView;
    float m_aspectRatio;
    float m_near;
    float m_far;
    int32_t m_perspectiveDirty;
    float m_orthoHalfWidth;
    float m_orthoHalfHeight;
    int32_t m_orthographicDirty;
    int32_t m_active;
};

// settings: field of view (radians), aspect ratio, near, far.
void slCamera_CreateAll(int32_t count, const float settings[4]);
// No range check.
slCamera* slCamera_Get(int32_t n);
int32_t slCamera_GetCount();
void slCamera_UpdateAll(float frameTime);
void slCamera_SetAspectRatioAll(float aspect);
// Deletes every camera and empties the table; streams and viewports are left alone.
void slCamera_DestroyAll();

// The distance at which an object of that size spans the fraction of the field of view.
float slCamera_DistanceForProjectedSize(float size, float fieldOfView, float fraction);
