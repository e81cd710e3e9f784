#pragma once
// Engine cameras: a camera-to-world matrix (rows: right, up, forward, position), a
// vertical field of view and an aspect ratio, and the viewport it renders into.

#include <cstdint>

#include "Maths/MA_Matrix.h"

struct pmViewport;

class slCamera
{
public:
    slCamera();

    maVector3D GetPosition() const;
    maVector3D GetForwardAxis() const;
    const maMatrix4x4& GetCameraMatrix() const { return m_cameraMatrix; }
    float GetFieldOfView() const { return m_fieldOfView; }
    float GetAspectRatio() const { return m_aspectRatio; }
    pmViewport* GetViewport() const { return m_viewport; }

    void SetCameraMatrix(const maMatrix4x4& cameraMatrix) { m_cameraMatrix = cameraMatrix; }
    void SetFieldOfView(float radians) { m_fieldOfView = radians; }
    void SetAspectRatio(float aspect) { m_aspectRatio = aspect; }
    // The viewport the camera renders into.
    void SetViewport(pmViewport* viewport) { m_viewport = viewport; }

private:
    maMatrix4x4 m_cameraMatrix;
    float m_fieldOfView;
    float m_aspectRatio;
    pmViewport* m_viewport;
};

constexpr int32_t slCamera_Count = 4;
// Engine camera number index (0 is the one the game view renders from); null outside 0..3.
slCamera* slCamera_Get(int32_t index);
