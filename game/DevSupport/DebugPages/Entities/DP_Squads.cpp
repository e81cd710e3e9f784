/*
 * Shows where the members of each living squad belong in their formation. Build walks the squad
 * manager once and collects lines, text and labels into a Frame without drawing anything; Render
 * then draws that frame, and it is built anew each time, so no state is kept between frames.
 */
#include "DevSupport/DebugPages/Entities/DP_Squads.h"

#include "AI/Squads/AI_Squad.h"
#include "AI/Squads/AI_SquadManager.h"
#include "AI/World/AI_Entity.h"

namespace
{
constexpr uint32_t kSquadRed = 0xFF0000FFu;

maVector3D dpSquads_Above(const maVector3D& point, float height) { return maVector3D(point.x, point.y + height, point.z); }
}  // namespace

dpSquads::dpSquads() : twDebugPage("Squads", "Tarnwing", twDebugPage::kInputFlag) {}

dpSquads::Frame dpSquads::Build()
{
    Frame frame;
    const aiSquadManager* squads = aiSquadManager::GetInstance();
    if (squads == nullptr)
        return frame;
    float y = 148.0f;
    for (uint32_t index = 0; index < squads->GetSquadCount(); ++index)
    {
        const aiSquad* squad = squads->GetSquadByIndex(index);
        if (squad == nullptr || !squad->IsAlive())
            continue;
        // Counts the active members only, which can be fewer than GetMemberCount.
        int32_t drawn = 0;
        for (uint32_t m = 0; m < squad->GetMemberCount(); ++m)
        {
            const aiEntity* member = squad->GetMember(int32_t(m));
            if (member == nullptr || !member->IsActive())
                continue;
            const maVector3D place = squad->GetFormationPositionWorldSpace(member->GetId());
            // The marker stands on the formation place, not on the member's own position: an arrow
            // from 15 down to 10 above it, then a plain line for the last 10.
            frame.batch.AddArrow(dpSquads_Above(place, 15.0f), dpSquads_Above(place, 10.0f), 2.5f, kSquadRed);
            frame.batch.Add(dpSquads_Above(place, 10.0f), place, kSquadRed, kSquadRed);
            ++drawn;
        }
        // A squad with no active member gets neither line nor label and leaves y alone. If squads
        // 0 and 2 are shown and 1 is not, their lines sit at 148 and 168 but still carry the
        // indices 0 and 2.
        if (drawn == 0)
            continue;
        frame.lines.push_back({64.0f, y, twDebugColour_Orange,
                               twDebug_Format("Squad [%u] has [%d] active members. DoingSamePriorities[%d]", index, drawn,
                                              squad->MembersShareActivePriority() ? 1 : 0)});
        y += 20.0f;
        // The text line is already stored at this point, so a squad without a leader loses only
        // its label.
        if (const aiEntity* leader = squad->GetMember(squad->GetLeaderIndex()))
            frame.labels.push_back({dpSquads_Above(leader->GetPosition(), 10.0f), twDebug_Format("[Squad %u]", index)});
    }
    return frame;
}

void dpSquads::Render()
{
    twDebugPage::Render();
    const Frame frame = Build();
    frame.batch.Draw();
    twDebug_PrintLines(frame.lines, 0.6f);
    for (const Label& label : frame.labels)
        twDebugPage_PrintAtWorld(label.point, maVector2D(0.0f, 0.0f), twDebugColour_White, "%s", label.text.c_str());
}
