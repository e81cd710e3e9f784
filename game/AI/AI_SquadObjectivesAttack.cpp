// Squad objectives: intercept, hold, break, defend, engage, dismiss.

#include "AI/AI_SquadObjective.h"

// Begin does not call Initialise, so it sets neither the squad, the objective id nor the
// parameter.
void aiSquadObjective_InterceptTarget::Begin(aiSquad*, int32_t, float) {}
void aiSquadObjective_InterceptTarget::Update(float) {}
void aiSquadObjective_InterceptTarget::Serialise(utlSerializer&, aiSquad*) {}
void aiSquadObjective_InterceptTarget::OnMemberBeginDying(int32_t) {}
void aiSquadObjective_InterceptTarget::ChooseNewLeader() {}
void aiSquadObjective_InterceptTarget::Start() {}
// The member number is not checked or used, and no message is built for it.
void aiSquadObjective_InterceptTarget::SendFormationOrder(int32_t) {}

void aiSquadObjective_HoldingPattern::Begin(aiSquad*, int32_t, float) {}
// The time step is ignored, so the frame rate has no effect on the pattern.
void aiSquadObjective_HoldingPattern::Update(float) {}
void aiSquadObjective_HoldingPattern::Serialise(utlSerializer&, aiSquad*) {}
void aiSquadObjective_HoldingPattern::OnMemberBeginDying(int32_t) {}
void aiSquadObjective_HoldingPattern::ChooseNewLeader() {}
void aiSquadObjective_HoldingPattern::Start() {}
void aiSquadObjective_HoldingPattern::SendFormationOrder(int32_t) {}

void aiSquadObjective_BreakFormation::Begin(aiSquad*, int32_t) {}
void aiSquadObjective_BreakFormation::Update(float) {}
void aiSquadObjective_BreakFormation::Serialise(utlSerializer&, aiSquad*) {}
void aiSquadObjective_BreakFormation::ChooseNewLeader() {}
void aiSquadObjective_BreakFormation::Start() {}
void aiSquadObjective_BreakFormation::SendFormationOrder(int32_t) {}

// Neither reads nor writes the serializer, so saving and loading both move it by nothing and stay
// in step.
void aiSquadObjective_TargetCombat::Serialise(utlSerializer&, aiSquad*) {}
void aiSquadObjective_TargetCombat::ChooseNewLeader() {}
void aiSquadObjective_TargetCombat::SendFormationOrder(int32_t) {}
// The record is passed by reference and not kept, so the caller may reuse it at once.
void aiSquadObjective_TargetCombat::OnMemberFinishedObjective(const aiSquadFinishedRecord&) {}
// Collecting threats and assigning attackers take no arguments and return nothing, so neither can
// hand a result to the other through the call itself.
void aiSquadObjective_TargetCombat::CollectMemberThreats() {}
void aiSquadObjective_TargetCombat::AssignAttackers() {}
void aiSquadObjective_TargetCombat::StartCombat(int32_t, bool) {}

// The squad and target are dropped, so a later Update or Start has nothing from this call to work
// on.
void aiSquadObjective_DefendTarget::Begin(aiSquad*, int32_t, float) {}
void aiSquadObjective_DefendTarget::Update(float) {}
void aiSquadObjective_DefendTarget::Start() {}

void aiSquadObjective_EngageTarget::Begin(aiSquad*, int32_t, float) {}
void aiSquadObjective_EngageTarget::Update(float) {}
void aiSquadObjective_EngageTarget::Start() {}

// Dismissal sends nothing, so the members keep whatever orders they already have.
void aiSquadObjective_Dismissed::Begin(aiSquad*, int32_t, float) {}
void aiSquadObjective_Dismissed::Update(float) {}
void aiSquadObjective_Dismissed::Serialise(utlSerializer&, aiSquad*) {}
// The leader stays as it was; no candidate is compared or picked.
void aiSquadObjective_Dismissed::ChooseNewLeader() {}
void aiSquadObjective_Dismissed::Start() {}
void aiSquadObjective_Dismissed::SendFormationOrder(int32_t) {}
