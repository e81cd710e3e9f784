#pragma once
// "Swarm Plane Information": the instanced plane renderer's developer switches (drawing,
// scaling, forced and rendered level of detail, bounding volumes, hit locations, normals, render
// mode, dirt, anisotropic filtering), its spot intensity and MIP-map bias, each plane type's
// default scale, and counts of types, instances and the "Planes render" time.

#include <cstdint>
#include <vector>

#include "DevSupport/TW_DebugDrawing.h"
#include "DevSupport/TW_DebugPageManager.h"

class twDebugControlButton;
class twDebugControlRadioButton;
struct crExecutionProfilerThread;
struct gfxSwarmPlaneRenderStats;

// The renderer's developer switches, process-wide (they survive the page). The render mode and
// both scalings are the renderer's own (gfxPlaneColorAndDecals_SetRenderMode,
// gfxSwarmPlane_SetDefaultScalingEnabled, aiSwarmActorBridge::SetPlaneScaling); the rest but the
// hit locations and LOD labels (drawn by the page) go to the plane draw's options
// (gfxSwarmPlanes_AccessOptions) at every press and page update: drawing, the forced and rendered
// levels, the bounding volumes and the two bounding streams, the normals and dirt views,
// anisotropic filtering, the spot intensity and the MIP bias.
struct dpSwarmPlaneSettings
{
    bool drawPlanes = true;
    int32_t forcedLod = 5;    // 0-4 a level, 5 none
    int32_t renderedLod = 5;  // 0-4 a level, 5 all
    bool boundingVolumes = false;
    bool boundingVolumeStream = false;
    bool boundingVolumeHierarchyStream = false;
    bool hitLocations = false;
    bool normalsAsColours = false;
    bool dirtCycling = false;
    bool anisotropic = true; // as the plane draw starts (gfxSwarmPlaneRenderOptions)
    float spotIntensity = 1.0f;
    bool pageSwitch = true;
    float mipMapBias = 0.0f;
    bool lodLabels = false;
};
dpSwarmPlaneSettings& dpSwarmPlane_GetSettings();
// Writes the settings the plane draw reads into its options (the sliders' values included).
void dpSwarmPlane_ApplySettings();

class dpSwarmPlane : public twDebugPage
{
public:
    // One button per switch row, then a slider per plane type of the registry.
    dpSwarmPlane();

    void Update(float dt) override;
    void Render() override;
    void RenderAlways() override;
    void OnActivate() override;

    // While the LOD-label switch is on: "%d" of each plane instance in use at its projected
    // position (none behind the camera).
    static std::vector<twDebugTextLine> BuildLodLabels();
    // While the hit-location switch is on: every aircraft's hit-location boxes.
    static twDebugLineBatch BuildHitLocationBatch();

    // The sum of the newest sample of every profiler scope named "Planes render" (0 without).
    static float PlanesRenderTime(const crExecutionProfilerThread* record);
    // The count lines of the plane draw's last frame (gfxSwarmPlanes_GetFrameStats), or of the
    // counts given.
    std::vector<twDebugTextLine> BuildLines() const;
    std::vector<twDebugTextLine> BuildLines(const gfxSwarmPlaneRenderStats& stats) const;

    twDebugControlButton* GetButton(int32_t row) const { return m_buttons[size_t(row)]; }
    twDebugControlRadioButton* GetLodLabelSwitch() const { return m_lodLabels; }
    size_t GetPlaneTypeSliderCount() const { return m_typeSliders; }

    // A button row's button and its entry of the rows' table.
    struct RowButton
    {
        twDebugControlButton* button;
        const void* row;
    };

private:
    std::vector<twDebugControlButton*> m_buttons;  // by row from y 40
    std::vector<RowButton> m_rowButtons;             // reserved: the callbacks keep their addresses
    twDebugControlRadioButton* m_lodLabels = nullptr;
    size_t m_typeSliders = 0;
    int32_t m_typeCount = 0;
    int32_t m_instances = 0;
    float m_renderTime = 0.0f;
};
