/*
 * Keeps one view's camera state and passes it on to the render phases the scene owns. Setting the
 * view saves the old planes and position, derives new ones and hands them to the phases. Callbacks
 * wait in one list and run from another.
 */
#include "SL_Scene.h"

#include <cstring>

slScene::slScene(uint32_t userValue, int32_t phaseCount)
    : m_cameraMatrix(maMatrix4x4_Identity), m_projection{}, m_cameraPosition(0.0f, 0.0f, 0.0f), m_planes{},
      m_previousCameraPosition(0.0f, 0.0f, 0.0f), m_previousPlanes{}, m_shrunkPlanes{}, m_userValue(userValue),
      m_viewValue(0.0f), m_phases(new slSortedRenderPhase[phaseCount > 0 ? phaseCount : 0]),
      m_phaseCount(phaseCount > 0 ? phaseCount : 0)
{
}

slScene::~slScene()
{
    delete[] m_phases;
}

// The index must lie in [0, GetPhaseCount()); a negative count given to the constructor becomes
// zero phases.
void slScene::InitPhase(int32_t index, uint32_t capacity, int32_t sortMode)
{
    m_phases[index].Init(capacity, sortMode);
}

void slScene_FrustumPlanes(maPlane planes[6], const maMatrix4x4& cameraMatrix, const maProjection& projection)
{
    maMatrix4x4 view;
    maMatrix4x4_InvertOrthonormal(&view, cameraMatrix);
    maMatrix4x4 projectionMatrix;
    maProjection_ToMatrix(&projectionMatrix, projection);
    // View x points left: mirror it onto the screen as the viewports do.
    for (float& value : projectionMatrix.m[0])
        value = -value;
    maMatrix4x4 viewProjection;
    maMatrix4x4_Multiply(&viewProjection, projectionMatrix, view);
    maFrustum frustum;
    maFrustum_FromMatrix(&frustum, viewProjection);
    std::memcpy(planes, frustum.planes, sizeof(frustum.planes));
}

void slScene::SetView(const maMatrix4x4& cameraMatrix, const maProjection& projection, float viewValue)
{
    m_cameraMatrix = cameraMatrix;
    m_projection = projection;
    m_viewValue = viewValue;
    // The old planes and position must be saved before they are overwritten below. On the first
    // call they are the constructor's initial values.
    std::memcpy(m_previousPlanes, m_planes, sizeof(m_planes));
    m_previousCameraPosition = m_cameraPosition;
    slScene_FrustumPlanes(m_planes, cameraMatrix, projection);
    m_cameraPosition = maMatrix4x4_GetAxis(cameraMatrix, 3);
    for (int i = 0; i < 6; ++i)
    {
        m_shrunkPlanes[i] = m_planes[i];
        // With unit normals pointing inwards, lowering d by 50 moves the plane 50 units into the
        // frustum.
        m_shrunkPlanes[i].d -= 50.0f;
    }
    for (int32_t i = 0; i < m_phaseCount; ++i)
        m_phases[i].SetView(m_planes, m_cameraPosition);
}

void slScene::RenderPhase(int32_t index)
{
    m_phases[index].Render();
}

void slScene::ClearPhases()
{
    for (int32_t i = 0; i < m_phaseCount; ++i)
        m_phases[i].Clear();
}

void slScene::ClearPhase(int32_t index)
{
    m_phases[index].Clear();
}

void slScene::AddCallback(slSceneCallback function, void* user)
{
    m_pending.push_back(Callback{function, user});
}

void slScene::RunCallbacks()
{
    // Swapping first means that a callback which queues another appends to m_pending and leaves
    // the list being walked untouched.
    m_pending.swap(m_active);
    m_pending.clear();
    for (const Callback& callback : m_active)
        callback.function(callback.user);
    m_active.clear();
}
