/*
 * Answers token queries as if no token exists and none can be granted: lookups give false or -1,
 * and requests give 0. The one call that leaves a trace is ReleaseAllTokens, which the free
 * function at the end reaches through the singleton.
 */
#include "AI/AI_TokenSystem.h"

#include "AI/AI_RemoteCalls.h"

bool aiTokenSystem::HasFreeToken(int32_t, int32_t, int32_t) const { return false; }
bool aiTokenSystem::HoldsTokenOn(int32_t, int32_t, int32_t) const { return false; }
bool aiTokenSystem::HoldsAnyToken(int32_t, int32_t) const { return false; }
int32_t aiTokenSystem::RequestToken(int32_t, int32_t, int32_t) { return 0; }
void aiTokenSystem::ReleaseToken(int32_t, int32_t, int32_t) {}
// Appends without looking for duplicates, so releasing entity 7 twice leaves 7 in the list twice,
// in call order.
void aiTokenSystem::ReleaseAllTokens(int32_t entity) { released.push_back(entity); }
int32_t aiTokenSystem::GetFirstTokenHolder(int32_t, int32_t) const { return -1; }
void aiTokenSystem::ReserveAttackToken(ivResult, int32_t, int32_t) {}
// The pipe is not read, so whatever it holds stays in it, and the counts come back
// value-initialised.
aiReplayCounts aiTokenSystem::ReadInvokePipe(vnPipe*) { return {}; }
void aiTokenSystem::Update(float) {}
void aiTokenSystem::GrantReservations() {}
void aiTokenSystem::PrepareForMission(uint32_t) {}
void aiTokenSystem::ReleaseMissionStorage() {}
float aiTokenSystem::Score(const aiTokenScoreInput&) const { return 0.0f; }
crString aiTokenSystem::DescribeTokensOnEntity(int32_t) const { return crString(); }
crString aiTokenSystem::DescribeTokensHeld(int32_t) const { return crString(); }
bool aiTokenSystem::Queue(ivResult, int32_t, int32_t) { return false; }
void aiTokenReservations_Sort(aiTokenReservation*, uint32_t) {}
void aiTokenSystem_SetAttackTokens(int32_t, int32_t) {}

namespace aiTokenInvoke
{
void ReserveAttackToken(int32_t, int32_t, ivResult) {}
void ReleaseAttackToken(int32_t, int32_t) {}
void RequestDefendToken(int32_t, int32_t, ivResult) {}
void ReleaseDefendToken(int32_t, int32_t) {}
void GetFirstTokenHolder(int32_t, int32_t, ivResult) {}
} // namespace aiTokenInvoke

// For callers that hold no pointer to the system; without an instance the call does nothing.
void aiTokenSystem_ReleaseAllTokens(int32_t entityId)
{
    if (aiTokenSystem* tokens = aiTokenSystem::GetInstance())
        tokens->ReleaseAllTokens(entityId);
}
