#pragma once
// One rendered view of the world: its camera and projection, the frustum planes derived from
// them (with the previous view's kept), the sorted render phases and the one-shot callbacks.

#include <cstdint>
#include <vector>

#include "Maths/MA_Projection.h"
#include "SL_SortedRenderPhase.h"

typedef void (*slSceneCallback)(void* user);

class slScene
{
public:
    slScene(uint32_t userValue, int32_t phaseCount);
    ~slScene();
    slScene(const slScene&) = delete;
    slScene& operator=(const slScene&) = delete;

    void InitPhase(int32_t index, uint32_t capacity, int32_t sortMode);
    void SetView(const maMatrix4x4& cameraMatrix, const maProjection& projection, float viewValue);
    void RenderPhase(int32_t index);
    void ClearPhases();
    void ClearPhase(int32_t index);
    // Queues a callback for the next RunCallbacks.
    void AddCallback(slSceneCallback function, void* user);
    // Runs the callbacks queued so far, once each, in order; those they queue wait for the next run.
    void RunCallbacks();

    slSortedRenderPhase* GetPhase(int32_t index) { return &m_phases[index]; }
    int32_t GetPhaseCount() const { return m_phaseCount; }
    const maMatrix4x4& GetCameraMatrix() const { return m_cameraMatrix; }
    const maProjection& GetProjection() const { return m_projection; }
    const maVector3D& GetCameraPosition() const { return m_cameraPosition; }
    const maVector3D& GetPreviousCameraPosition() const { return m_previousCameraPosition; }
    const maPlane* GetFrustumPlanes() const { return m_planes; }
    const maPlane* GetPreviousFrustumPlanes() const { return m_previousPlanes; }
    const maPlane* GetShrunkFrustumPlanes() const { return m_shrunkPlanes; }
    uint32_t GetUserValue() const { return m_userValue; }
    float GetViewValue() const { return m_viewValue; }
    size_t GetPendingCallbackCount() const { return m_pending.size(); }

private:
    struct Callback
    {
        slSceneCallback function;
        void* user;
    };

    maMatrix4x4 m_cameraMatrix;
    maProjection m_projection;
    maVector3D m_cameraPosition;
    maPlane m_planes[6];
    maVector3D m_previousCameraPosition;
    maPlane m_previousPlanes[6];
    maPlane m_shrunkPlanes[6];
    uint32_t m_userValue;
    float m_viewValue;
    slSortedRenderPhase* m_phases;
    int32_t m_phaseCount;
    std::vector<Callback> m_pending;
    std::vector<Callback> m_active;
};

// The six planes (left, right, bottom, top, near, far; normals inwards) of a camera and projection.
void slScene_FrustumPlanes(maPlane planes[6], const maMatrix4x4& cameraMatrix, const maProjection& projection);
