#pragma once
// "Cloud vs entity testing": the cloud line-of-sight cache's statistics, and overlays drawn every
// frame while switched on: the cached entity-to-entity tests as lines, and for every active
// entity in view the clouds and their opacity between the camera and it.

#include <memory>
#include <string>
#include <vector>

#include "DevSupport/TW_DebugDrawing.h"
#include "DevSupport/TW_DebugPageManager.h"

class aiCloudIntersectionCache;
class twDebugControlRadioButton;

class dpCloudVsEntity : public twDebugPage
{
public:
    dpCloudVsEntity();

    void Render() override;
    void RenderAlways() override;

    // The cache's page text ("" lines without a cache).
    static std::vector<std::string> BuildLines();
    // The camera-entity label of a segment: "%d:%.02f" (clouds crossed, opacity through it).
    static std::string CameraLabel(const maVector3D& camera, const maVector3D& entity);

    twDebugControlRadioButton* GetCameraSwitch() const { return m_camera; }
    twDebugControlRadioButton* GetEntitySwitch() const { return m_entities; }
    const twDebugLineBatch* GetBatch() const { return m_batch.get(); }
    // The cache read in place of the query manager's (tests; null: the query manager's).
    static void SetCacheOverride(const aiCloudIntersectionCache* cache);

private:
    twDebugControlRadioButton* m_camera;
    twDebugControlRadioButton* m_entities;
    std::unique_ptr<twDebugLineBatch> m_batch;
};
