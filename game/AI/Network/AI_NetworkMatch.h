#pragma once
// The match's round state and rules as the network controller reads them. Least form until the
// match flow is built: the respawn request and round-over flags, the leader search over the
// slots' statistics and the controller's calls into the round flow, which answer "no round is
// over" and "another round can be played".

#include <cstdint>

// The local player asked to respawn; the controller carries it out (aiNetwork_ProcessRespawnRequest).
void aiNetwork_RequestRespawn();
bool aiNetwork_IsRespawnRequested();
void aiNetwork_ClearRespawnRequest();
bool aiNetwork_IsRoundOver();
void aiNetwork_SetRoundOver(bool over);
// Clears the respawn request and the round-over flag (a new match, tests).
void aiNetwork_ResetRoundState();

// The leading slot over the active slots by "Kills" (minus "Suicides" when counting them), the
// excluded slot left out: leader 16 and score -1000 when none; returns how many slots share the
// leading score.
int32_t aiNetwork_FindLeader(uint8_t* leader, float* score, bool countSuicides, uint32_t excluded);

// The round-end check of the match rules; least form: no round ends.
bool aiNetwork_CheckRoundOver();
// Whether another round can be played; least form: yes.
bool aiNetwork_CanPlayAnotherRound();
// The host's step to the next round: the round counter grows, the round's state is cleared and
// "networkstart" goes to the in-game focus object.
void aiNetwork_BeginNextRound();
// The lobby's "GameHasEnded" (the settings' flag).
bool aiNetwork_HasGameEnded();
// The host tells every peer that the round is over (NV_NetworkGameOver with 0).
void aiNetwork_SendGameOver();
// Every latch of the network game variables is cleared; least form: they hold none.
void aiNetwork_InvalidateGameVariables();
// The push-to-talk step of a started match; least form: no voice is carried.
void aiNetwork_UpdatePushToTalk();
