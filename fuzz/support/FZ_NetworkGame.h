#pragma once
// The quiet network game the match fuzz targets run in, made once: the log forwarded nowhere,
// the game state marked a network game and the event manager; `more` makes the target's own
// singletons and hooks. Gives the peer mesh the targets build their matches on.

#include "AI/Events/EV_EventQueue.h"
#include "FZ_PeerMesh.h"
#include "Metagame/State/ME_GameState.h"
#include "Tracing/CR_Log.h"

inline fzPeerMesh& fzNetworkGame_Mesh(void (*more)() = nullptr)
{
    static fzPeerMesh& mesh = *[more] {
        crLog_SetForwardHook([](int32_t, const char*, const char*, int32_t) {});
        meGameState::CreateInstance();
        meGameState::GetInstance()->SetNetworkGame(true);
        evEventManager::CreateInstance();
        if (more != nullptr)
            more();
        return new fzPeerMesh;
    }();
    return mesh;
}
