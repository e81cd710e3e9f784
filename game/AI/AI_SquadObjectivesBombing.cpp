// Squad objectives against ground targets: carpet bombing and the two-element ground attack.

#include "AI/AI_SquadObjective.h"

// None of the values are stored, so beginning twice with different ones has the same effect as
// beginning once.
void aiSquadObjective_CarpetBombGroundTarget::Begin(aiSquad*, int32_t, int32_t, float, float, float) {}
void aiSquadObjective_CarpetBombGroundTarget::Update(float) {}
void aiSquadObjective_CarpetBombGroundTarget::Serialise(utlSerializer&, aiSquad*) {}
void aiSquadObjective_CarpetBombGroundTarget::OnMemberBeginDying(int32_t) {}
void aiSquadObjective_CarpetBombGroundTarget::ChooseNewLeader() {}
void aiSquadObjective_CarpetBombGroundTarget::Start() {}
void aiSquadObjective_CarpetBombGroundTarget::SendFormationOrder(int32_t) {}
// Being const, it could not record on the objective that an order went out; it also sends none.
void aiSquadObjective_CarpetBombGroundTarget::SendBombingOrder(int32_t, int32_t, int32_t) const {}

// The three queries agree on an empty element: each member is gone, the element is wiped out, and
// no member acts. A search that skips gone members therefore finds nobody, matching the -1 from
// GetActingMember.
bool aiSquadAttackElement::IsMemberGone(int32_t) const { return true; }
bool aiSquadAttackElement::IsWipedOut() const { return true; }
int32_t aiSquadAttackElement::GetActingMember() const { return -1; }
void aiSquadAttackElement::Run(const maVector3D&) {}
void aiSquadAttackElement::Update(float) {}
void aiSquadAttackElement::Serialise(utlSerializer&) {}

void aiSquadObjective_DestroyGroundTarget::Begin(aiSquad*, int32_t, int32_t, float) {}
void aiSquadObjective_DestroyGroundTarget::Update(float) {}
void aiSquadObjective_DestroyGroundTarget::Serialise(utlSerializer&, aiSquad*) {}
void aiSquadObjective_DestroyGroundTarget::OnMemberBeginDying(int32_t) {}
// Always -1, unlike the waypoint objective's stored index, so it must be tested before it is used
// as an array index.
int32_t aiSquadObjective_DestroyGroundTarget::GetLeaderIndex() { return -1; }
void aiSquadObjective_DestroyGroundTarget::ChooseNewLeader() {}
void aiSquadObjective_DestroyGroundTarget::Start() {}
void aiSquadObjective_DestroyGroundTarget::SendFormationOrder(int32_t) {}
// Approaching, splitting and refreshing the target position change no state, so their order has no
// effect.
void aiSquadObjective_DestroyGroundTarget::ApproachStep() {}
void aiSquadObjective_DestroyGroundTarget::Split() {}
void aiSquadObjective_DestroyGroundTarget::RefreshTargetPosition() {}
