// A squad's start from its placement in the mission specification.

#include <algorithm>
#include <cstring>

#include "AI/Mission/AI_PlacementRecords.h"
#include "AI/Squads/AI_Squad.h"

// Members and count are filled in before Start, and the placement's own active state is applied
// after it.
void aiSquad::InitialiseFromPlacement(const aiSquadPlacement& placement)
{
    m_squadId = placement.GetPlacementID();
    m_formationType = placement.FormationType;
    // A placement asking for more members than a squad can hold is cut to aiSquad_MaxMembers.
    m_memberCount = std::min(placement.MemberCount, aiSquad_MaxMembers);
    m_breakType = placement.BreakType;
    m_jinkSpaceMultiplier = placement.JinkSpaceMultiplier;
    // The whole array is copied whatever the count, so placement.Members must be at least as large
    // as m_members.
    std::memcpy(m_members, placement.Members, sizeof(m_members));
    Start();
    if (m_logicEnabled && HasActiveLivingMember() && !placement.IsActive())
        SetLogicEnabled(false);
}
