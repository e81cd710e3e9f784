// Script functions that steer groups: squads and vehicle squads, the player's wingmen, the damage
// scale between teams, little-people groups and searchlights. Squads are named by squad id,
// little-people groups by placement id in the little-people manager, everything else by placement
// id; failures are reported on the "script" channel and give the row's default.
#include "AI/Scripting/AI_ScriptFunctions.h"

#include "AI/World/AI_ComponentAccess.h"
#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "AI/World/AI_EntityOperations.h"
#include "AI/Decisions/AI_Knowledge.h"
#include "AI/Scripting/AI_LittlePeopleScript.h"
#include "AI/Mission/AI_MissionSpec.h"
#include "AI/Decisions/AI_Objective.h"
#include "AI/Flight/AI_PhysicsRecord.h"
#include "AI/Decisions/AI_Priorities.h"
#include "AI/SkyDefences/AI_Searchlight.h"
#include "AI/Squads/AI_Squad.h"
#include "AI/Squads/AI_SquadManager.h"
#include "AI/Squads/AI_SquadObjectiveSupport.h"
#include "AI/Squads/AI_VehicleSquad.h"
#include "AI/Combat/AI_WeaponGroup.h"
#include "AI/Mission/AI_Waypoint.h"
#include "AI/Wingmen/AI_Wingmen.h"
#include "Debugging/CR_Debug.h"
#include "DevSupport/Messages/DS_DebugMessage.h"
#include "Metagame/State/ME_GameState.h"
#include "WeaponSystem/WS_WeaponGroup.h"

extern "C" {
#include <lua.h>
}

namespace
{
constexpr const char* kScriptFunctionsSquadChannel = "script";

// A null result covers both a missing squad manager and an unknown squad id, so callers need a
// single check and report both as "squad not found".
aiSquad* FindSquad(int32_t squadId)
{
    const aiSquadManager* squads = aiSquadManager::GetInstance();
    return squads != nullptr ? squads->GetSquadById(squadId) : nullptr;
}

// Null while there is no game state, so code that reads the spec must test the result before using
// it.
aiMissionSpec* MissionSpec()
{
    const meGameState* state = meGameState::GetInstance();
    return state != nullptr ? state->GetMissionSpec() : nullptr;
}

// Takes the manager's entity id, not the placement id that scripts pass around; -1 means no entity
// and is never looked up. SquadGetDetails uses FindEntityByPlacementId for the other kind of id.
aiEntity* EntityById(int32_t entityId)
{
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    return manager != nullptr && entityId != -1 ? manager->GetEntity(entityId) : nullptr;
}

// The squad keeps its leader as an entity id, so the pointer is looked up afresh on each call and
// may be null; every caller tests it.
aiEntity* LeaderOf(const aiSquad& squad) { return EntityById(squad.GetLeaderEntityId()); }

// CopyLeaderControls relies on this test before it casts control data to aiFlightControls, since a
// static_cast checks nothing at run time. Adding a type here claims that its control data has that
// layout.
bool SquadScriptIsAircraft(const aiEntity& entity)
{
    return entity.type == aiEntityType_SimpleAIAircraft || entity.type == aiEntityType_ComplexAIAircraft ||
           entity.type == aiEntityType_PlayerAircraft;
}

// Calls visit(entity) for every member that exists and is neither dying nor dead.
template <class Visit> void ForEachLiveMember(const aiSquad& squad, Visit&& visit)
{
    // The count is read again on each pass, and null slots are skipped rather than ending the
    // walk.
    for (uint32_t i = 0; i < squad.GetMemberCount(); ++i)
    {
        aiEntity* member = squad.GetMember(int32_t(i));
        if (member != nullptr && !member->IsDeadOrDying())
            visit(*member);
    }
}

// ---------------------------------------------------------------------------
// Squads

bool SquadActivate(int32_t squadId) { return aiSquad_ScriptActivate(squadId); }
// Like its neighbours, this hands the squad id straight on and returns the callee's result to the
// script; no squad is looked up here.
bool SquadSpawn(int32_t squadId) { return aiSquad_ScriptSpawn(squadId); }
bool SquadDeactivate(int32_t squadId) { return aiSquad_ScriptDeactivate(squadId); }
bool SquadSetLogicEnabled(int32_t squadId, bool enabled) { return aiSquad_ScriptSetLogicEnabled(squadId, enabled); }

// The objective's target by kind: an entity id, a waypoint's placement id or -1.
int32_t ResolveObjectiveTarget(int32_t kind, int32_t target)
{
    switch (kind)
    {
    // For these kinds the script's number goes through aiScript_FindEntity, and the found entity's
    // own id is returned in its place. Callers must therefore not treat the result as the number
    // the script gave.
    case aiSquadObjectiveType_InterceptTarget:
    case aiSquadObjectiveType_DestroyGroundTarget:
    case aiSquadObjectiveType_DefendTarget:
    case aiSquadObjectiveType_EngageTarget:
    case aiSquadObjectiveType_CarpetBombGroundTarget:
    {
        const aiEntity* entity = aiScript_FindEntity(target);
        if (entity != nullptr)
            return entity->GetId();
        // Only the wording differs by kind. Defend and engage targets share the second message, so
        // a log line naming InterceptTarget can stem from any of the four kinds other than carpet
        // bombing.
        if (kind == aiSquadObjectiveType_CarpetBombGroundTarget)
            dsReportError(kScriptFunctionsSquadChannel, "CarpetBombGroundTarget Objective given, no target found with ID %d!", target);
        else
            dsReportError(kScriptFunctionsSquadChannel, "InterceptTarget/DestroyGroundTarget Objective given, no target found with ID %d!",
                          target);
        return -1;
    }
    // These kinds take no target: whatever the script passed is dropped without a report.
    case aiSquadObjectiveType_BreakFormation:
    case aiSquadObjectiveType_HoldingPattern:
    case aiSquadObjectiveType_Dismissed:
        return -1;
    case aiSquadObjectiveType_FollowWaypoints:
    case aiSquadObjectiveType_FollowPath:
    case aiSquadObjectiveType_FollowWaypointsThenPath:
    case aiSquadObjectiveType_AttackFollowWaypoints:
    {
        // Path kinds are checked against the waypoint map too. A waypoint id is returned unchanged
        // once it is known to exist: 40 stays 40 if the map has waypoint 40 and becomes -1 if not.
        // Unlike a missing entity, a missing waypoint or map is not reported.
        const aiMissionSpec* spec = MissionSpec();
        const aiWaypointMap* waypoints = spec != nullptr ? spec->GetWaypointMap() : nullptr;
        return waypoints != nullptr && waypoints->FindWaypoint(target) != nullptr ? target : -1;
    }
    // A script's bad kind is reported, not fatal: the squad gets no target.
    case aiSquadObjectiveType_None:
        dsReportError(kScriptFunctionsSquadChannel, "Invalid SquadObjectiveType!\n");
        return -1;
    default:
        dsReportError(kScriptFunctionsSquadChannel, "Invalid SquadObjectiveType given %d\n", kind);
        return -1;
    }
}

// The two values handed back to the script; both stay -1 when the squad cannot be used. The leader
// is given as a placement id, the kind of id Squad_GetDetails takes, not as an entity id.
struct ObjectiveResult
{
    int32_t objective = -1;
    int32_t leader = -1;
};

ObjectiveResult SquadForceObjective(int32_t squadId, int32_t kind, int32_t target, float a, float b, float c)
{
    // The target is resolved before the squad is checked, so a call with both a bad entity target
    // and a bad squad produces two reports. An unresolved target does not stop the call: -1 is
    // passed on with the objective.
    const int32_t resolved = ResolveObjectiveTarget(kind, target);
    aiSquad* squad = FindSquad(squadId);
    // A squad that exists but is not alive, or has no members, is refused just like an unknown
    // one, before any member is touched.
    if (squad == nullptr || !squad->IsAlive() || squad->GetMemberCount() == 0)
    {
        dsReportError(kScriptFunctionsSquadChannel, "Squad_ForceObjective(%d, %d, %d, %f, %f, %f) - Squad not found/active.\n", squadId,
                      kind, target, double(a), double(b), double(c));
        return {};
    }
    // Every member present is marked, including dying or dead ones; ForEachLiveMember would leave
    // those out.
    for (uint32_t i = 0; i < squad->GetMemberCount(); ++i)
        if (aiEntity* member = squad->GetMember(int32_t(i)))
            aiSquadObjective_SetSquadDriven(*member);
    ObjectiveResult result;
    result.objective = aiSquad_ScriptForceObjective(squadId, kind, resolved, a, b, c);
    // The leader is read after the objective has been forced, so the script learns who leads the
    // squad at that point. With no leader the objective is still returned and only the second
    // value is -1.
    const aiEntity* leader = LeaderOf(*squad);
    result.leader = leader != nullptr ? leader->m_placementID : -1;
    return result;
}

// Written by hand against the Lua state because it gives the script two results, where the
// functions registered through aiScriptEntry return at most one value.
int SquadForceObjectiveNative(lua_State* state)
{
    // Must agree with the argument count of 6 in this function's row of kSquadFamily; a new
    // argument means changing both, along with the reads below.
    aiScriptArgs_CheckCount(state, 6);
    const int32_t squad = aiScriptArgs_Integer(state, 1);
    const int32_t kind = aiScriptArgs_Integer(state, 2);
    const int32_t target = aiScriptArgs_Integer(state, 3);
    const float a = aiScriptArgs_Number(state, 4);
    const float b = aiScriptArgs_Number(state, 5);
    const float c = aiScriptArgs_Number(state, 6);
    const ObjectiveResult result = SquadForceObjective(squad, kind, target, a, b, c);
    return aiScriptResults_Integer(state, result.objective) + aiScriptResults_Integer(state, result.leader);
}

void VehicleSquadFollowWaypoints(int32_t squadId, int32_t waypoint, float speed)
{
    // Vehicle squads have their own lookup in the manager, so FindSquad cannot be used for them.
    const aiSquadManager* squads = aiSquadManager::GetInstance();
    aiVehicleSquad* squad = squads != nullptr ? squads->FindVehicleSquadById(squadId) : nullptr;
    if (squad == nullptr)
    {
        dsReportError(kScriptFunctionsSquadChannel, "VehicleSquad_FollowWaypoints(%d, %d, %.2f) - Squad not found\n", squadId, waypoint,
                      double(speed));
        return;
    }
    squad->FollowWaypoints(waypoint, false, speed);
}

void SquadSetPriority(int32_t squadId, int32_t level, int32_t priorityId)
{
    const aiSquad* squad = FindSquad(squadId);
    if (squad == nullptr)
    {
        dsReportError(kScriptFunctionsSquadChannel, "Squad_SetPriority(%d, %d, %d) - squad not found\n", squadId, level, priorityId);
        return;
    }
    // The priority id is turned into an index once, and that index is given to every live member
    // at the same level. It is not tested here, whereas SquadEscort stops when it gets -1.
    const int32_t index = aiEntityScript_LookUpPriority("Squad_SetPriority", squadId, level, priorityId);
    ForEachLiveMember(*squad, [&](aiEntity& member) { member.SetPriority(level, index); });
}

void SquadSetPriorityGroup(int32_t squadId, int32_t groupId)
{
    const aiSquad* squad = FindSquad(squadId);
    if (squad == nullptr)
    {
        dsReportError(kScriptFunctionsSquadChannel, "Squad_SetPriorityGroup(%d, %d) - squad not found\n", squadId, groupId);
        return;
    }
    const aiMissionSpec* spec = MissionSpec();
    const aiMissionSpec::PriorityGroup* group = spec != nullptr ? spec->FindPriorityGroup(groupId) : nullptr;
    // A group id of -1 is the quiet way to ask for no group. Any other unknown id is reported, but
    // then carries on exactly as -1 does, so the members lose their group in both cases.
    if (group == nullptr && groupId != -1)
        dsReportError(kScriptFunctionsSquadChannel, "%s(%d, %d, %d) - priority group not found\n", "Squad_SetPriorityGroup", squadId,
                      groupId, -1);
    // The three initialisers match the three priorities of a group. If aiPriority_GroupLevels were
    // raised, the added entries would start at 0 rather than -1, so this list has to grow with it.
    int32_t indices[aiPriority_GroupLevels] = {-1, -1, -1};
    if (group != nullptr)
    {
        // The group stores priority ids while members work with indices into the spec's
        // priorities. The order fixes the level: primary is 0, secondary 1, tertiary 2.
        indices[0] = spec->FindPriorityIndex(group->PrimaryPriority);
        indices[1] = spec->FindPriorityIndex(group->SecondaryPriority);
        indices[2] = spec->FindPriorityIndex(group->TertiaryPriority);
    }
    // Null, not an array of -1, tells a member that there is no group. The array is local, so the
    // pointer is valid only until this function returns.
    ForEachLiveMember(*squad, [&](aiEntity& member) { member.SetPriorityGroup(group != nullptr ? indices : nullptr); });
}

// The member takes the leader's flight controls (yaw, pitch, roll, throttle and the taxi value).
void CopyLeaderControls(const aiEntity& leader, aiEntity& member)
{
    // Both sides must be aircraft before the casts below. If either is not, the member keeps its
    // own controls and nothing is reported.
    if (!SquadScriptIsAircraft(leader) || !SquadScriptIsAircraft(member))
        return;
    const auto* from = static_cast<const aiFlightControls*>(aiEntity_GetControlsData(leader));
    auto* to = static_cast<aiFlightControls*>(aiEntity_GetControlsData(member));
    if (from == nullptr || to == nullptr)
        return;
    to->yaw = from->yaw;
    to->pitch = from->pitch;
    to->roll = from->roll;
    to->throttle = from->throttle;
    // Only the first ground value is taken over; any others in the member's array stay as they
    // were.
    to->m_groundValues[0] = from->m_groundValues[0];
}

// When the priority is in one of the member's three slots, that slot becomes its active one and
// its escort starts at once.
void StartEscortSlot(aiEntity& member, int32_t priorityIndex)
{
    // Slots are searched from level 0 up and the first match ends the search. With priority
    // indices 7, 3, 3 in the slots and 3 wanted, level 1 is forced and level 2 is never looked at.
    // A member without the priority is left alone.
    for (int32_t level = 0; level < aiPriority_GroupLevels; ++level)
    {
        aiPrioritySlotHead slot;
        if (!aiEntity_GetPrioritySlot(member, level, &slot) || slot.priorityIndex != priorityIndex)
            continue;
        // The forced level is set for every kind of member that has the slot; only complex AI
        // aircraft go on to start the objective at once.
        aiEntity_SetForcedState(member, level);
        auto* logic = static_cast<aiLogicComplex*>(member.GetLogicData());
        aiKnowledgeComplex* knowledge = aiKnowledge_GetComplex(member);
        auto* physics = static_cast<aiFlightPhysics*>(aiEntity_GetPhysicsData(member));
        // The casts above only convert pointers. The logic and physics data are not used as
        // complex-aircraft data until the type test has passed and all three pointers are known to
        // be set.
        if (member.type == aiEntityType_ComplexAIAircraft && logic != nullptr && knowledge != nullptr &&
            physics != nullptr)
            aiPriority_StartObjectiveNow(*logic, *knowledge, *physics);
        return;
    }
}

// Moves the squad straight to its escort positions around the leader of the squad named by the
// priority. All checks come before the first change, so a failed call leaves the members
// untouched. The priority is not assigned here: StartEscortSlot only acts on members that already
// hold it in a slot.
void SquadEscort(int32_t squadId, int32_t priorityId)
{
    aiSquad* squad = FindSquad(squadId);
    if (squad == nullptr)
    {
        dsReportError(kScriptFunctionsSquadChannel, "Squad_Escort(%d, %d) - squad not found\n", squadId, priorityId);
        return;
    }
    const aiMissionSpec* spec = MissionSpec();
    const int32_t index = aiEntityScript_LookUpPriority("Squad_Escort", -1, 4, priorityId);
    // The -1 test must come before the cast, because -1 as uint32_t is 4294967295 and would be
    // passed on as a huge index.
    const aiMissionSpec::Priority* priority = spec != nullptr && index != -1 ? spec->GetPriority(uint32_t(index)) : nullptr;
    if (priority == nullptr)
    {
        dsReportError(kScriptFunctionsSquadChannel, "Squad_Escort(%d, %d) - priority not found\n", squadId, priorityId);
        return;
    }
    if (priority->type != aiPriorityType_Escort)
    {
        dsReportError(kScriptFunctionsSquadChannel, "Squad_Escort(%d, %d) - priority not an Escort priority\n", squadId, priorityId);
        return;
    }
    // The priority's target number is a squad id only for this target type, so this check has to
    // precede the FindSquad call on it.
    if (priority->targetType != aiPriorityTarget_Squad)
    {
        dsReportError(kScriptFunctionsSquadChannel, "Can't snap to individual escort positions!\n");
        return;
    }
    // A priority naming no squad, or a squad without a leader, has nothing to place the escort by.
    const aiSquad* escorted = FindSquad(priority->target);
    if (escorted == nullptr)
    {
        dsReportError(kScriptFunctionsSquadChannel, "Squad_Escort(%d, %d) - escorted squad %d not found\n", squadId, priorityId,
                      priority->target);
        return;
    }
    const aiEntity* leader = LeaderOf(*escorted);
    if (leader == nullptr)
    {
        dsReportError(kScriptFunctionsSquadChannel, "Squad_Escort(%d, %d) - escorted squad %d has no leader\n", squadId, priorityId,
                      priority->target);
        return;
    }
    // Read once before the loop, so all members are placed around the same point.
    const maVector3D leaderPosition = leader->GetPosition();
    for (uint32_t i = 0; i < squad->GetMemberCount(); ++i)
    {
        aiEntity* member = squad->GetMember(int32_t(i));
        // The leader can turn up in this list when a squad is told to escort itself; skipping it
        // keeps it from being moved relative to its own position.
        if (member == nullptr || member == leader)
            continue;
        // Stays zero for an escort type other than the two below, which puts the member at the
        // leader's own position.
        maVector3D offset(0.0f, 0.0f, 0.0f);
        // Offset escorts are worked out from the vector stored in the priority, join escorts from
        // its slot index. Both calls also take the member's entity id, so the result can differ
        // from member to member.
        if (priority->escortType == aiEscortType_Offset)
            offset = escorted->GetEscortPosition(
                member->GetId(),
                maVector3D(priority->escortOffset[0], priority->escortOffset[1], priority->escortOffset[2]), true);
        else if (priority->escortType == aiEscortType_Join)
            offset = escorted->GetEscortSlotOffset(member->GetId(), priority->escortIndex);
        maVector3D position;
        // The offset is added component by component: a leader at (100, 50, 200) and an offset of
        // (10, 0, -20) give (110, 50, 180).
        maVector3D::Add(&position, leaderPosition, offset);
        member->SetPosition(position, true);
        // After the move the member would still hold the control inputs from its old place; with
        // the leader's yaw, pitch, roll and throttle it starts from the same inputs as the
        // aircraft it escorts.
        CopyLeaderControls(*leader, *member);
        StartEscortSlot(*member, index);
    }
    // Squad logic goes off only after all members are placed, and nothing in this function turns
    // it on again; scripts have Squad_SetLogicEnabled for that.
    squad->SetLogicEnabled(false);
}

// The range is tested before the number is narrowed to a byte. Without the test, player 257 would
// give 256, which wraps to slot 0 and makes player 1 the owner.
void SquadSetPlayerOwnerId(int32_t squadId, int32_t player)
{
    aiSquad* squad = FindSquad(squadId);
    if (squad == nullptr)
    {
        dsReportError(kScriptFunctionsSquadChannel, "Squad_SetPlayerOwnerID(%d, %d) - squad not found\n", squadId, player);
        return;
    }
    // Players 1 to 16 are slots 0 to 15; anything else is no owner.
    squad->m_ownerPlayerIndex = player >= 1 && player <= 16 ? uint8_t(player - 1) : aiSquad_NoOwner;
}

void SquadSetBreakType(int32_t squadId, int32_t breakType) { aiSquad_ScriptSetBreakType(squadId, breakType); }

void SquadRemoveFromSquad(int32_t squadId, int32_t placementId) { aiSquad_ScriptRemoveFromSquad(squadId, placementId); }

// The defaults, squad -1 with 0 members, are returned both for an unknown entity and for an entity
// that is in no squad. Only the unknown entity is reported.
struct SquadDetails
{
    int32_t squad = -1;
    int32_t members = 0;
};

SquadDetails SquadGetDetails(int32_t placementId)
{
    // The script passes a placement id, but squads are searched by entity id, so the entity has to
    // be found first to translate one into the other.
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    const aiEntity* entity = manager != nullptr && placementId != -1 ? manager->FindEntityByPlacementId(placementId)
                                                                     : nullptr;
    if (entity == nullptr)
    {
        dsReportError(kScriptFunctionsSquadChannel, "Squad_GetDetails(%d) - Entity not found\n", placementId);
        return {};
    }
    const aiSquadManager* squads = aiSquadManager::GetInstance();
    const aiSquad* squad = squads != nullptr && entity->GetId() != -1 ? squads->FindSquadOfEntity(entity->GetId())
                                                                       : nullptr;
    if (squad == nullptr)
        return {};
    // Gone members still take up places in the squad, so they are subtracted: 6 members with 2
    // gone give 4. The cast is required, as braces do not allow an implicit unsigned to signed
    // conversion.
    return {squad->m_squadId, int32_t(squad->GetMemberCount() - squad->CountGoneMembers())};
}

// Hand-written for the same reason as SquadForceObjectiveNative: two results. The count of 1
// checked here is repeated in its table row.
int SquadGetDetailsNative(lua_State* state)
{
    aiScriptArgs_CheckCount(state, 1);
    const int32_t placementId = aiScriptArgs_Integer(state, 1);
    const SquadDetails details = SquadGetDetails(placementId);
    return aiScriptResults_Integer(state, details.squad) + aiScriptResults_Integer(state, details.members);
}

// The squad's leader; reported with the function's name when there is no squad or no leader.
const aiEntity* FindSquadLeader(int32_t squadId, const char* function)
{
    const aiSquad* squad = FindSquad(squadId);
    if (squad == nullptr)
    {
        dsReportError(kScriptFunctionsSquadChannel, "%s(%d) - Squad not found\n", function, squadId);
        return nullptr;
    }
    // Whether the leader is dying or dead is not tested, so callers may get one that is.
    const aiEntity* leader = LeaderOf(*squad);
    if (leader == nullptr)
        dsReportError(kScriptFunctionsSquadChannel, "%s(%d) - Squad has no leader\n", function, squadId);
    return leader;
}

int32_t SquadGetLeaderUnitType(int32_t squadId)
{
    const aiEntity* leader = FindSquadLeader(squadId, "Squad_GetLeaderUnitType");
    // The script sees 0 when there is no squad or no leader, with the reason given only in the
    // report.
    return leader != nullptr ? int32_t(leader->GetUnitType()) : 0;
}

bool SquadLeaderHasSecondaryAmmo(int32_t squadId)
{
    const aiEntity* leader = FindSquadLeader(squadId, "Squad_LeaderHasSecondaryAmmo");
    if (leader == nullptr)
        return false;
    // The answer concerns the group the leader has selected at the moment, not all the weapons it
    // carries.
    const wsWeaponGroup* group = leader->GetSelectedWeaponGroup();
    if (group == nullptr)
    {
        dsReportError(kScriptFunctionsSquadChannel, "Squad_LeaderHasSecondaryAmmo(%d) - Entity has no secondary weapons\n", squadId);
        return false;
    }
    // An empty group gives false without a report, while a missing squad, leader or group gives
    // false with one.
    return group->GetAmmunition() > 0;
}

bool SquadForceReload(int32_t squadId)
{
    const aiSquad* squad = FindSquad(squadId);
    if (squad == nullptr)
    {
        dsReportError(kScriptFunctionsSquadChannel, "Squad_ForceReload(%d) - Squad not found\n", squadId);
        return false;
    }
    for (uint32_t i = 0; i < squad->GetMemberCount(); ++i)
    {
        const aiEntity* member = squad->GetMember(int32_t(i));
        // Two links can be missing after the member itself: the selected group, and the
        // aiWeaponGroup it refers to. A member lacking either is passed over without a report.
        // Dying and dead members are not filtered out.
        const wsWeaponGroup* group = member != nullptr ? member->GetSelectedWeaponGroup() : nullptr;
        if (aiWeaponGroup* built = group != nullptr ? group->GetGroup() : nullptr)
            built->Reload();
    }
    // True means only that the squad was found, even if no member had anything to reload.
    return true;
}

bool SquadHasActiveProjectiles(int32_t squadId, int32_t kind)
{
    const aiSquad* squad = FindSquad(squadId);
    if (squad == nullptr)
    {
        dsReportError(kScriptFunctionsSquadChannel, "Squad_HasActiveProjectiles(%d, %d) - squad not found\n", squadId, kind);
        return false;
    }
    // Stops at the first member with a match. Dying and dead members are asked as well, so a squad
    // that has lost its aircraft can still answer true.
    for (uint32_t i = 0; i < squad->GetMemberCount(); ++i)
    {
        const aiEntity* member = squad->GetMember(int32_t(i));
        if (member != nullptr && member->HasActiveProjectiles(kind))
            return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Wingmen and teams

void WingmenFormUp()
{
    // Without a wingmen manager the call does nothing and, unlike the squad functions, reports
    // nothing.
    if (aiWingmenManager* wingmen = aiWingmenManager::GetInstance())
        wingmen->SetCommand(aiWingmenCommand_FormUp);
}

// The script's "break" is sent as the engage command.
void WingmenBreak()
{
    if (aiWingmenManager* wingmen = aiWingmenManager::GetInstance())
        wingmen->SetCommand(aiWingmenCommand_Engage);
}

// The scale belongs to an ordered pair, attacker first. A script that wants the same scale both
// ways has to make two calls, with the teams swapped.
void TeamSetTeamDamageScale(int32_t attacker, int32_t victim, float scale)
{
    aiMissionSpec* spec = MissionSpec();
    if (spec == nullptr)
    {
        dsReportError(kScriptFunctionsSquadChannel, "Team_SetTeamDamageScale(%d, %d, %f) - MissionSpec not valid.  You in trouble.",
                      attacker, victim, double(scale));
        return;
    }
    // Negative teams are refused too: the table has rows and columns 0 to 3 only.
    for (const int32_t team : {attacker, victim})
        if (team < 0 || team >= aiMissionSpec::kTeamCount)
        {
            // The attacker is tested first and the first bad team ends the call, so with teams 5
            // and 7 only 5 is named. Nothing has been written to the spec by then.
            dsReportError(kScriptFunctionsSquadChannel, "Team_SetTeamDamageScale(%d, %d, %f) - %d is not a valid team!", attacker, victim,
                          double(scale), team);
            return;
        }
    spec->SetDamageScale(attacker, victim, scale);
}

// ---------------------------------------------------------------------------
// Little people

void LittlePeopleFollowWaypoints(int32_t group, int32_t waypoint, int32_t value, bool run, int32_t extra)
{
    // The arguments go on in the same order. The other little-people rows in the table name their
    // LittlePeople_ functions directly instead of going through a wrapper like this one.
    LittlePeople_FollowWaypoints(group, waypoint, value, run, extra);
}

constexpr aiScriptFamily ScriptFunctionsSquadS = aiScriptFamily_Squad;

// Each row ties the name used in scripts to a function. The names need not match:
// LittlePeople_MoveIntoFormation runs LittlePeople_FormUp, and some script names start with an
// underscore. Rows made by aiScriptEntry take the function as a template argument; the two native
// rows state their argument count by hand, and it must equal the one their function checks.
constexpr aiScriptFunctionEntry kSquadFamily[] = {
    aiScriptEntry<&SquadActivate>("Squad_Activate", ScriptFunctionsSquadS),
    aiScriptEntry<&SquadSpawn>("Squad_Spawn", ScriptFunctionsSquadS),
    aiScriptEntry<&SquadDeactivate>("Squad_Deactivate", ScriptFunctionsSquadS),
    aiScriptEntry<&SquadSetLogicEnabled>("Squad_SetLogicEnabled", ScriptFunctionsSquadS),
    {"Squad_ForceObjective", &SquadForceObjectiveNative, 6, ScriptFunctionsSquadS},
    aiScriptEntry<&VehicleSquadFollowWaypoints>("VehicleSquad_FollowWaypoints", ScriptFunctionsSquadS),
    aiScriptEntry<&SquadSetPriority>("Squad_SetPriority", ScriptFunctionsSquadS),
    aiScriptEntry<&SquadSetPriorityGroup>("Squad_SetPriorityGroup", ScriptFunctionsSquadS),
    aiScriptEntry<&SquadEscort>("Squad_Escort", ScriptFunctionsSquadS),
    aiScriptEntry<&SquadSetPlayerOwnerId>("Squad_SetPlayerOwnerID", ScriptFunctionsSquadS),
    aiScriptEntry<&SquadSetBreakType>("Squad_SetBreakType", ScriptFunctionsSquadS),
    aiScriptEntry<&SquadRemoveFromSquad>("Squad_RemoveFromSquad", ScriptFunctionsSquadS),
    {"Squad_GetDetails", &SquadGetDetailsNative, 1, ScriptFunctionsSquadS},
    aiScriptEntry<&SquadGetLeaderUnitType>("Squad_GetLeaderUnitType", ScriptFunctionsSquadS),
    aiScriptEntry<&SquadLeaderHasSecondaryAmmo>("Squad_LeaderHasSecondaryAmmo", ScriptFunctionsSquadS),
    aiScriptEntry<&SquadForceReload>("Squad_ForceReload", ScriptFunctionsSquadS),
    aiScriptEntry<&SquadHasActiveProjectiles>("Squad_HasActiveProjectiles", ScriptFunctionsSquadS),
    aiScriptEntry<&WingmenFormUp>("Wingmen_FormUp", ScriptFunctionsSquadS),
    aiScriptEntry<&WingmenBreak>("Wingmen_Break", ScriptFunctionsSquadS),
    aiScriptEntry<&TeamSetTeamDamageScale>("Team_SetTeamDamageScale", ScriptFunctionsSquadS),
    aiScriptEntry<&LittlePeopleFollowWaypoints>("_LittlePeople_FollowWaypoints", ScriptFunctionsSquadS),
    aiScriptEntry<&LittlePeople_Scatter>("_LittlePeople_Scatter", ScriptFunctionsSquadS),
    aiScriptEntry<&LittlePeople_ParachuteFromAircraft>("LittlePeople_ParachuteFromAircraft", ScriptFunctionsSquadS),
    aiScriptEntry<&LittlePeople_FormUp>("LittlePeople_MoveIntoFormation", ScriptFunctionsSquadS),
    aiScriptEntry<&LittlePeople_FireAtEntity>("LittlePeople_FireAtEntity", ScriptFunctionsSquadS),
    aiScriptEntry<&LittlePeople_DieInBattle>("LittlePeople_DieInBattle", ScriptFunctionsSquadS),
    aiScriptEntry<&LittlePeople_Explode>("LittlePeople_Explode", ScriptFunctionsSquadS),
    aiScriptEntry<&LittlePeople_PilotBailout>("LittlePeople_PilotBailout", ScriptFunctionsSquadS),
    aiScriptEntry<&LittlePeople_SetPilotBailoutMode>("LittlePeople_SetPilotBailoutMode", ScriptFunctionsSquadS),
    aiScriptEntry<&aiSpotlight_TurnOff>("Spotlight_TurnOff", ScriptFunctionsSquadS),
    aiScriptEntry<&aiSpotlight_SetFixedDirection>("Spotlight_SetFixedDirection", ScriptFunctionsSquadS),
    aiScriptEntry<&aiSpotlight_ResumeSearching>("Spotlight_ResumeSearching", ScriptFunctionsSquadS),
    aiScriptEntry<&aiSpotlight_ForceSearching>("Spotlight_ForceSearching", ScriptFunctionsSquadS),
    aiScriptEntry<&aiSpotlight_ForceTarget>("Spotlight_ForceTarget", ScriptFunctionsSquadS),
    aiScriptEntry<&aiSpotlight_GetTargetID>("Spotlight_GetTargetID", ScriptFunctionsSquadS),
    aiScriptEntry<&aiSpotlight_SetLinkedEntityList>("Spotlight_SetLinkedEntityList", ScriptFunctionsSquadS),
    aiScriptEntry<&aiShipSpotlights_ActivateAll>("ShipSpotlights_ActivateAll", ScriptFunctionsSquadS),
};
// Adding or removing a row without changing this number stops the build, so a lost row cannot go
// unnoticed.
static_assert(sizeof(kSquadFamily) / sizeof(kSquadFamily[0]) == 37);
} // namespace

// The span refers to the constant table itself, which lasts as long as the program, so callers may
// keep it and have nothing to free.
std::span<const aiScriptFunctionEntry> aiScriptFunctions_GetSquadFamily() { return kSquadFamily; }
