#pragma once
// The game singletons a furball benchmark runs on (game state without a player, constants,
// tokens, events, time), made in the game's order and destroyed in reverse.

#include "AI/Combat/AI_TokenSystem.h"
#include "AI/Events/EV_EventQueue.h"
#include "Core/CO_TimeManager.h"
#include "Metagame/State/ME_GameState.h"
#include "Sound/SO_SoundHooks.h"
#include "bench_pilot.h"
#include "systemsproxy/DataFlow/DF_Constants.h"

inline void benchFurballGame_Create()
{
    benchPilotIndex();
    // The game's sound is plugged in, as the game does at start-up.
    soSound_RegisterHooks();
    meGameState::CreateInstance();
    meGameState::GetInstance()->SetPlayerEntityId(-1);
    meGameState::GetInstance()->SetNetworkGame(false);
    if (!dfConstants_IsInitialised())
        dfConstants_Initialise(dfConstants_GameMaxID, dfConstants_GameSmallLimit);
    aiTokenSystem::CreateInstance();
    evEventManager::CreateInstance();
    coTimeManager::CreateInstance();
}

inline void benchFurballGame_Destroy()
{
    coTimeManager::DestroyInstance();
    evEventManager::DestroyInstance();
    aiTokenSystem::DestroyInstance();
    meGameState::DestroyInstance();
}
