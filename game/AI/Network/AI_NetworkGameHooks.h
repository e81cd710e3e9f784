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
    // The same for a "player joined" entry.
    bool (*postPlayerJoin)(int32_t entityId, const char* name) = nullptr;
    // The match clock restarts at the host's time; the host entry time is marked. False when
    // there is no clock (no in-game focus object).
    bool (*setAuthoritativeTime)(float seconds) = nullptr;
    void (*markHostEntryTime)() = nullptr;
    // The pacing clock rounds are timed on (seconds).
    double (*clock)() = nullptr;
};

void aiNetwork_SetGameHooks(const aiNetworkGameHooks& hooks);
const aiNetworkGameHooks& aiNetwork_GetGameHooks();

float aiNetwork_GetMatchTime();
void aiNetwork_PostInGameSignal(const char* signal);
bool aiNetwork_PostPlayerQuit(int32_t entityId, const char* name);
bool aiNetwork_PostPlayerJoin(int32_t entityId, const char* name);
// False (nothing done) without a clock.
bool aiNetwork_SetAuthoritativeTime(float seconds);
void aiNetwork_MarkHostEntryTime();
// The HUD's "ObjectiveMessage" element shows the text with the timings 0.5, 0.2, 0.8 as a
// two-part text; the last text shown stays readable.
void aiNetwork_ShowObjectiveMessage(const char* text);
const char* aiNetwork_GetLastObjectiveMessage();
// The pacing clock's seconds (0 without the hook).
double aiNetwork_GetMatchClock();
