// The squad objective base, break behaviour and the waypoint objectives.

#include "AI/AI_SquadObjective.h"

#include <new>

#include "AI/AI_EntityMessages.h"

// The base bodies are empty, so an objective that relies on them does nothing on an update, a
// waypoint change or a death.
void aiSquadObjective::Update(float) {}
void aiSquadObjective::OnLeaderNextWaypoint(int32_t) {}
void aiSquadObjective::Serialise(utlSerializer&, aiSquad*) {}
void aiSquadObjective::OnMemberBeginDying(int32_t) {}
int32_t aiSquadObjective::GetLeaderIndex() { return -1; }
void aiSquadObjective::OnMemberFinishedObjective(const aiSquadFinishedRecord&) {}
// Only stores the three values: it starts nothing and sends no order. The squad is kept without a
// null check, so the caller must pass one that stays alive while the objective uses it.
void aiSquadObjective::Initialise(aiSquad* squad, int32_t objectiveId, float parameter)
{
    m_squad = squad;
    m_objectiveId = objectiveId;
    m_parameter = parameter;
}
void aiSquadObjective::Tick(float) {}
void aiSquadObjective::SwapMembers(int32_t, int32_t) {}
int32_t aiSquadObjective::ChooseLeaderCandidate() const { return -1; }
void aiSquadObjective::UpdateBreaks(float) {}
// False for each member, whatever the flag and the time step, and no timer advances.
bool aiSquadObjective::UpdateMemberBreak(bool, int32_t, float) { return false; }
void aiSquadObjective::ResetBreakState() {}
bool aiSquadObjective::BreaksToFirstSide(int32_t, int32_t) const { return false; }
void aiSquadObjective::SendToMember(int32_t, const aiEntityMessage&) const {}
// Builds the order and returns it by value; sending is a separate step, with SendToMember taking
// the message and a member number. MakeOrder(3, 12) gives type 3 and senderId 12.
aiEntityMessage aiSquadObjective::MakeOrder(int32_t kind, int32_t eId) const
{
    // The empty braces initialise the fields that are not set below, so no leftover stack data
    // travels with the message.
    aiEntityMessage message = {};
    message.type = kind;
    message.senderId = eId;
    return message;
}
void aiSquadObjective::SendSlotOrder(int32_t) const {}
void aiSquadObjective::ReplaceLeaderAndRestart() {}
// The break queries return zeros without indexing any array, so a member index of -1 is harmless
// here.
uint8_t aiSquadObjective::GetBreakState(int32_t) const { return 0; }
float aiSquadObjective::GetBreakTimer(int32_t) const { return 0.0f; }
maVector3D aiSquadObjective::GetJinkOffset(int32_t) const { return maVector3D(0.0f, 0.0f, 0.0f); }
void aiSquadObjective::SerialiseBase(utlSerializer&, aiSquad*) {}
void aiSquadObjective::SerialiseBaseAndPhase(utlSerializer&, aiSquad*) {}
bool aiSquadObjective::IsMemberThreatened(const aiEntity&) const { return false; }

void aiSquadObjective_FollowWaypoints::Begin(aiSquad*, int32_t, int32_t, float, bool, bool) {}
void aiSquadObjective_FollowWaypoints::Update(float) {}
void aiSquadObjective_FollowWaypoints::OnLeaderNextWaypoint(int32_t) {}
void aiSquadObjective_FollowWaypoints::Serialise(utlSerializer&, aiSquad*) {}
void aiSquadObjective_FollowWaypoints::OnMemberBeginDying(int32_t) {}
// Returns the stored index, where the base class always returns -1. Begin, Start and
// ChooseNewLeader do not write it, so calling them leaves the answer as it was.
int32_t aiSquadObjective_FollowWaypoints::GetLeaderIndex() { return m_leaderIndex; }
void aiSquadObjective_FollowWaypoints::ChooseNewLeader() {}
void aiSquadObjective_FollowWaypoints::Start() {}
void aiSquadObjective_FollowWaypoints::SendFormationOrder(int32_t) {}
void aiSquadObjective_FollowWaypoints::UpdateMembers(float) {}

// The arguments are not kept, so the squad pointer may be null and need not outlive the call.
void aiSquadObjective_AttackFollowWaypoints::Begin(aiSquad*, int32_t, int32_t, float) {}
void aiSquadObjective_AttackFollowWaypoints::UpdateMembers(float) {}

// Null for each kind, and the memory passed in is left untouched, so there is no object to destroy
// afterwards.
aiSquadObjective* aiSquadObjective_Construct(void*, int32_t) { return nullptr; }
