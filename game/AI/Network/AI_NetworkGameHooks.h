#pragma once
// What networked play needs from the floors above the simulation, read through hooks those
// floors set: the in-game focus object's match clock and signals, and the HUD's network
// message log. An unset hook answers 0 and does nothing.

#include <cstdint>

struct aiNetworkGameHooks
{
    // The match time in seconds (the in-game focus object's clock).
    float (*matchTime)() = nullptr;
    // A signal with an empty argument to the in-game focus object ("onrespawn", "networkstart").
    void (*postInGameSignal)(const char* signal) = nullptr;
    // A "player left" entry for the HUD's "NetworkMessageLog"; false when there is no such element.
    bool (*postPlayerQuit)(int32_t entityId, const char* name) = nullptr;
};

void aiNetwork_SetGameHooks(const aiNetworkGameHooks& hooks);
const aiNetworkGameHooks& aiNetwork_GetGameHooks();

float aiNetwork_GetMatchTime();
void aiNetwork_PostInGameSignal(const char* signal);
bool aiNetwork_PostPlayerQuit(int32_t entityId, const char* name);
