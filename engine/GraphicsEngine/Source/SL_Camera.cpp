#include "SL_Camera.h"

namespace
{
slCamera s_cameras[slCamera_Count];
}

slCamera::slCamera()
    : m_cameraMatrix(maMatrix4x4_Identity), m_fieldOfView(1.0471976f), m_aspectRatio(16.0f / 9.0f), m_viewport(nullptr)
{
}

maVector3D slCamera::GetPosition() const
{
    return maMatrix4x4_GetAxis(m_cameraMatrix, 3);
}

maVector3D slCamera::GetForwardAxis() const
{
    return maMatrix4x4_GetAxis(m_cameraMatrix, 2);
}

slCamera* slCamera_Get(int32_t index)
{
    return index >= 0 && index < slCamera_Count ? &s_cameras[index] : nullptr;
}
