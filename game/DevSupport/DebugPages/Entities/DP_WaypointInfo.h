#pragma once
// "Waypoint Information": the mission's waypoints (boxes, links as arrows, ids), its movement
// paths as sampled polylines, the road network's edges and junction points and the rail
// segments with their tracks and ids, each behind a switch; drawn in RenderAlways, so they stay
// while the overlay shows another page or is closed.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DevSupport/TW_DebugDrawing.h"
#include "DevSupport/TW_DebugPageManager.h"

class aiMovementPath;
class aiRoadAndRailMap;
class aiWaypointMap;
class twDebugControlRadioButton;

class dpWaypointInfo : public twDebugPage
{
public:
    enum Switch : int32_t
    {
        Switch_Waypoints = 0,
        Switch_Paths,
        Switch_Roads,
        Switch_Rails,
        Switch_Count,
    };
    struct Label
    {
        maVector3D point;
        std::string text;
    };
    // What one RenderAlways draws.
    struct Frame
    {
        twDebugLineBatch batch;
        std::vector<Label> labels;  // printed 16 pixels left of and 10 below their screen point
    };

    // The path batch of the mission's movement paths (none without paths).
    dpWaypointInfo();

    void Render() override;
    void RenderAlways() override;

    // The path batch of the paths (null without any).
    static std::unique_ptr<twDebugLineBatch> BuildPathBatch(const std::vector<const aiMovementPath*>& paths);
    // The lines and labels of the switches that are on.
    static Frame Build(const bool on[Switch_Count], const aiWaypointMap* waypoints, const twDebugLineBatch* paths,
                       const aiRoadAndRailMap* roads);

    // "Road and rail network: %zu road segment(s), %zu junction(s), %zu rail segment(s)", or "No
    // road and rail network"; logged when the road or rail switch turns on.
    static std::string DescribeNetwork(const aiRoadAndRailMap* roads);

    twDebugControlRadioButton* GetSwitch(int32_t index) const { return m_switches[index]; }
    const twDebugLineBatch* GetPathBatch() const { return m_paths.get(); }

private:
    static void OnNetworkSwitch(void* data);

    twDebugControlRadioButton* m_switches[Switch_Count];
    std::unique_ptr<twDebugLineBatch> m_paths;
};
