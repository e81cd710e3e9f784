/*
 * Models a squad that starts with its member slots empty and answers queries as a group with
 * nobody in it. Ids and indices are -1, pointers are null and the count of gone members is 0,
 * while orders are ignored or refused with false. The script functions at the end give the same
 * refusals without looking up a squad.
 */
#include "AI/AI_Squad.h"

int32_t aiSquadObjectiveCounter_Next() { return -1; }
int32_t aiSquadObjectiveCounter_Get() { return -1; }

aiSquad::aiSquad()
{
    // Entity ids start at 0, so a zeroed slot would name a real entity; -1 marks it empty. The
    // loop variable is a reference because a copy would leave the array untouched.
    for (int32_t& member : m_members)
        member = -1;
}
aiSquad::~aiSquad() {}
int32_t aiSquad::GetMemberId(int32_t) const { return -1; }
aiEntity* aiSquad::GetMember(int32_t) const { return nullptr; }
int32_t aiSquad::IndexOfMember(int32_t) const { return -1; }
int32_t aiSquad::FirstLivingMember() const { return -1; }
int32_t aiSquad::GetLeaderEntityId() const { return -1; }
int32_t aiSquad::GetLeaderIndex() const { return -1; }
bool aiSquad::HasActiveLivingMember() const { return false; }
uint32_t aiSquad::CountGoneMembers() const { return 0; }
// Neither the list nor its count is read, so the slots keep the -1 set by the constructor.
void aiSquad::SetMembers(const int32_t*, uint32_t) {}
void aiSquad::SwapMemberEntries(int32_t, int32_t) {}
void aiSquad::ClearMemberEntry(int32_t) {}
void aiSquad::InitialiseFromPlacement(const aiSquadPlacement&) {}
void aiSquad::Start() {}
void aiSquad::Clear() {}
bool aiSquad::RemoveMember(int32_t) { return false; }
bool aiSquad::Activate(bool) { return false; }
bool aiSquad::Deactivate() { return false; }
void aiSquad::SetLogicEnabled(bool) {}
void aiSquad::SetBreakType(int32_t) {}
void aiSquad::SetMemberMarks(int32_t, bool) {}
int32_t aiSquad::SetObjective(int32_t, int32_t, float, float, bool, float) { return -1; }
void aiSquad::BreakFormation() {}
void aiSquad::Update(float) {}
void aiSquad::UpdateBounds() {}
int32_t aiSquad::FindMemberWithPriority() const { return -1; }
// True holds trivially for a squad without members: no two of them can disagree.
bool aiSquad::MembersShareActivePriority() const { return true; }
void aiSquad::ReleaseToPriorities(int32_t) {}
void aiSquad::OnMemberBeginDying(int32_t) {}
void aiSquad::OnMemberFinishedObjective(const aiObjectiveFinishedRecord&) {}
bool aiSquad::Serialise(utlSerializer&) { return false; }
void aiSquad::ReplaceObjective(int32_t, int32_t, float, float, float) {}
void aiSquad::DestroyObjective() {}
// Null means no objective was built, so a caller must test the result before starting it.
aiSquadObjective* aiSquad::ConstructObjective(int32_t) { return nullptr; }

bool aiSquad_ScriptActivate(int32_t) { return false; }
bool aiSquad_ScriptSpawn(int32_t) { return false; }
bool aiSquad_ScriptDeactivate(int32_t) { return false; }
bool aiSquad_ScriptSetLogicEnabled(int32_t, bool) { return false; }
bool aiSquad_ScriptSetBreakType(int32_t, int32_t) { return false; }
bool aiSquad_ScriptRemoveFromSquad(int32_t, int32_t) { return false; }
// This one returns a number, not a bool: -1 converts to true, so compare the result with -1.
int32_t aiSquad_ScriptForceObjective(int32_t, int32_t, int32_t, float, float, float) { return -1; }
