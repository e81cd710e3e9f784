/*
 * Draws the mission's waypoints and movement paths and the road and rail networks as debug lines,
 * each behind its own switch. The movement paths are sampled once, in the constructor, and kept in
 * m_paths; waypoints, roads and rails are read again on every frame. RenderAlways gathers the
 * switch states and the sources and passes them to Build, which returns lines and labels without
 * drawing. Render adds only the waypoint count to the page.
 */
#include "DevSupport/DebugPages/Entities/DP_WaypointInfo.h"

#include "AI/Mission/AI_MissionSpec.h"
#include "AI/Mission/AI_MovementPath.h"
#include "AI/Mission/AI_RoadAndRailMap.h"
#include "AI/Mission/AI_Waypoint.h"
#include "Tracing/CR_Log.h"
#include "DevSupport/TW_DebugControls.h"
#include "Metagame/State/ME_GameState.h"
#include "Utilities/TWU_Spline.h"

namespace
{
constexpr uint32_t kWaypointBox = 0xFFBF00FFu;  // (1, 0.75, 0, 1)
constexpr uint32_t kWaypointPath = 0xA07000FFu;
constexpr uint32_t kWaypointBlue = 0x0000FFFFu;
constexpr uint32_t kWaypointGreen = 0x00FF00FFu;
constexpr uint32_t kWaypointRed = 0xFF0000FFu;
// Straight pieces per road or rail spline; more pieces follow a bend more closely, but each one is
// another line per polyline and frame.
constexpr int32_t kSplinePieces = 24;

// Indexed by the Switch enum, so the rows have to keep its order.
const char* const k_waypointSwitchLabels[dpWaypointInfo::Switch_Count][2] = {
    {"Enable waypoint rendering", "Disable waypoint rendering"},
    {"Enable path rendering", "Disable path rendering"},
    {"Enable road rendering", "Disable road rendering"},
    {"Enable rail rendering", "Disable rail rendering"}};

// The spline in pieces at the sideways offset.
void dpWaypoint_AddSpline(twDebugLineBatch& batch, const twuSpline3D& spline, float offset, uint32_t colour)
{
    // Each piece starts where the last one ended, so the polyline has no gaps: 24 pieces take 25
    // samples, from parameter 0 to 1.
    maVector3D previous = twuSpline_SampleWithOffset(spline, 0.0f, offset).point;
    for (int32_t i = 1; i <= kSplinePieces; ++i)
    {
        const maVector3D next = twuSpline_SampleWithOffset(spline, float(i) / float(kSplinePieces), offset).point;
        batch.Add(previous, next, colour, colour);
        previous = next;
    }
}

// Gives null both without a game state and without a mission; callers handle the two cases alike.
const aiMissionSpec* dpWaypoint_Mission()
{
    const meGameState* state = meGameState::GetInstance();
    return state != nullptr ? state->GetMissionSpec() : nullptr;
}
}  // namespace

dpWaypointInfo::dpWaypointInfo() : twDebugPage("Waypoint Information", "Tarnwing", twDebugPage::kInputFlag)
{
    for (int32_t i = 0; i < Switch_Count; ++i)
    {
        m_switches[i] = new twDebugControlRadioButton(k_waypointSwitchLabels[i][0], k_waypointSwitchLabels[i][1], false);
        // The switches stack downwards from 180 in steps of 32, at y 180, 212, 244 and 276.
        m_switches[i]->SetPosition({64.0f, 180.0f + 32.0f * float(i)});
        // Only these two report the network when used. The button is passed as its own callback
        // data, which is what OnNetworkSwitch casts back.
        if (i == Switch_Roads || i == Switch_Rails)
            m_switches[i]->SetCallback(&dpWaypointInfo::OnNetworkSwitch, m_switches[i]);
        AddControl(m_switches[i]);
    }
    std::vector<const aiMovementPath*> paths;
    if (const aiMissionSpec* mission = dpWaypoint_Mission())
        for (uint32_t i = 0; i < mission->GetMovementPathCount(); ++i)
            if (const aiMovementPath* path = mission->GetMovementPath(i))
                paths.push_back(path);
    // The batch is not refreshed later, so it shows the paths of the mission that was current when
    // the page was made.
    m_paths = BuildPathBatch(paths);
}

std::string dpWaypointInfo::DescribeNetwork(const aiRoadAndRailMap* roads)
{
    if (roads == nullptr)
        return "No road and rail network";
    // The casts make the arguments match %zu whatever type the containers' size() returns.
    return twDebug_Format("Road and rail network: %zu road segment(s), %zu junction(s), %zu rail segment(s)",
                          size_t(roads->RoadSegments.size()), size_t(roads->RoadJunctions.size()),
                          size_t(roads->RailSegments.size()));
}

void dpWaypointInfo::OnNetworkSwitch(void* data)
{
    // Turning a switch off logs nothing. Roads and rails log the same text, as it covers both
    // networks.
    if (static_cast<const twDebugControlRadioButton*>(data)->GetState())
        crLog_Info("dpWaypointInfo - %s\n", DescribeNetwork(aiRoadAndRailMap::GetInstance()).c_str());
}

// Expects paths without null entries. Each path becomes five straight lines between samples at 0,
// 0.2, 0.4, 0.6, 0.8 and 1, so a strongly curved path is shown only roughly.
std::unique_ptr<twDebugLineBatch> dpWaypointInfo::BuildPathBatch(const std::vector<const aiMovementPath*>& paths)
{
    if (paths.empty())
        return nullptr;
    auto batch = std::make_unique<twDebugLineBatch>();
    for (const aiMovementPath* path : paths)
    {
        maVector3D previous = twuSpline_Sample(path->Spline, 0.0f).point;
        for (int32_t step = 1; step <= 5; ++step)
        {
            const maVector3D next = twuSpline_Sample(path->Spline, 0.2f * float(step)).point;
            batch->Add(previous, next, kWaypointPath, kWaypointPath);
            previous = next;
        }
    }
    return batch;
}

// Takes all its sources as arguments and reads no page state. A null source is skipped just as if
// its switch were off, so callers need not check before the call.
dpWaypointInfo::Frame dpWaypointInfo::Build(const bool on[Switch_Count], const aiWaypointMap* waypoints,
                                            const twDebugLineBatch* paths, const aiRoadAndRailMap* roads)
{
    Frame frame;
    if (on[Switch_Waypoints] && waypoints != nullptr)
    {
        for (uint32_t i = 0; i < waypoints->GetWaypointCount(); ++i)
        {
            const aiWaypoint* waypoint = waypoints->GetWaypointByIndex(i);
            const maVector3D& at = waypoint->Position;
            // A cube with sides of 3 centred on the waypoint: at x = 10 it spans 8.5 to 11.5.
            frame.batch.AddBox(maVector3D(at.x - 1.5f, at.y - 1.5f, at.z - 1.5f), maVector3D(at.x + 1.5f, at.y + 1.5f, at.z + 1.5f),
                               kWaypointBox);
            // Links are drawn from the waypoint that holds them, so two waypoints that link to
            // each other get two arrows, one each way. A link that resolves to no waypoint is
            // skipped.
            for (int32_t link = 0; link < waypoint->LinkCount; ++link)
                if (const aiWaypoint* linked = waypoint->GetLinkedWaypoint(link))
                    frame.batch.AddArrow(at, linked->Position, 2.5f, twDebugColour_White);
            frame.labels.push_back({at, twDebug_Format("(%d)", waypoint->ID)});
        }
    }
    // Copies the prepared lines into this frame's batch; the stored batch stays unchanged for the
    // next frame.
    if (on[Switch_Paths] && paths != nullptr)
        frame.batch.lines.insert(frame.batch.lines.end(), paths->lines.begin(), paths->lines.end());
    if (on[Switch_Roads] && roads != nullptr)
    {
        for (const aiRoadSegment& road : roads->RoadSegments)
        {
            // Each of the two offsets is used with both signs, so a road gives four polylines of
            // 24 pieces, 96 lines in all.
            const twuSpline3D spline = road.GetSpline();
            const float a = road.GetWidth(), b = road.PavementWidth;
            dpWaypoint_AddSpline(frame.batch, spline, 0.5f * a, kWaypointBlue);
            dpWaypoint_AddSpline(frame.batch, spline, -0.5f * a, kWaypointBlue);
            dpWaypoint_AddSpline(frame.batch, spline, a + 0.5f * b, kWaypointGreen);
            dpWaypoint_AddSpline(frame.batch, spline, -(a + 0.5f * b), kWaypointGreen);
        }
        for (const aiRoadJunction& junction : roads->RoadJunctions)
            for (const aiRoadJunctionEntry& entry : junction.Entries)
                frame.batch.AddHorizontalCircle(entry.CentrePoint, 1.0f, 16, twDebugColour_White);
    }
    if (on[Switch_Rails] && roads != nullptr)
    {
        for (size_t k = 0; k < roads->RailSegments.size(); ++k)
        {
            const aiRailSegment& rail = roads->RailSegments[k];
            // The path's own line is drawn without an offset and does not depend on RailCount, so
            // a segment with no tracks still shows.
            dpWaypoint_AddSpline(frame.batch, rail.Path.Spline, 0.0f, kWaypointBlue);
            const uint32_t colour = rail.Path.IsTunnel != 0 ? kWaypointGreen : kWaypointRed;
            for (int32_t track = 0; track < rail.RailCount; ++track)
            {
                // The offset is the middle of the track, and its two rails lie 1.125 to either
                // side, 2.25 apart. A track at offset 2 has its rails at 0.875 and 3.125.
                const float s = rail.GetTrackOffset(track);
                dpWaypoint_AddSpline(frame.batch, rail.Path.Spline, s - 1.125f, colour);
                dpWaypoint_AddSpline(frame.batch, rail.Path.Spline, s + 1.125f, colour);
            }
            // The number is the index into RailSegments, placed at the start of the segment's
            // spline.
            frame.labels.push_back({twuSpline_Sample(rail.Path.Spline, 0.0f).point, twDebug_Format("Spline (%zu)", k)});
        }
    }
    return frame;
}

void dpWaypointInfo::RenderAlways()
{
    bool on[Switch_Count];
    for (int32_t i = 0; i < Switch_Count; ++i)
        on[i] = m_switches[i]->GetState();
    const aiMissionSpec* mission = dpWaypoint_Mission();
    // Waypoints come from the mission, but the network has its own instance, so roads and rails
    // can be drawn with no mission present.
    const Frame frame = Build(on, mission != nullptr ? mission->GetWaypointMap() : nullptr, m_paths.get(),
                              aiRoadAndRailMap::GetInstance());
    frame.batch.Draw();
    for (const Label& label : frame.labels)
        twDebugPage_PrintAtWorld(label.point, maVector2D(-16.0f, 10.0f), twDebugColour_White, "%s", label.text.c_str());
}

void dpWaypointInfo::Render()
{
    twDebugPage::Render();
    const aiMissionSpec* mission = dpWaypoint_Mission();
    const aiWaypointMap* waypoints = mission != nullptr ? mission->GetWaypointMap() : nullptr;
    // Without a mission or a waypoint map the count reads 0 instead of the line being left out.
    twDebug_PrintText(twDebug_Format("Total number of waypoints: %u", waypoints != nullptr ? waypoints->GetWaypointCount() : 0u).c_str(),
                      64.0f, 143.0f, 0.8f, twDebugColour_White);
}
