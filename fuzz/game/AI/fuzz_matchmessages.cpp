// Feeds each input to the match-control messages as they arrive on a client's or the host's
// network stack, over a match of three player aircraft (entity n of the player of node n, 0 the
// host) and a spare, with their statistics records, the events listener and a clock that moves
// two seconds an input. The first byte picks the role and the connection, the second the message
// class (statistic and team statistic changes, the statistics catch-up, entering and leaving the
// game, the start signal, game over, the respawner, replicated values, authority and the
// control-data request) whose fields are read from the rest. Whatever arrives, every statistic
// stays a number, the round and winner fields stay in range and nothing leaves the process.

#include "AI/Events/EV_EventQueue.h"
#include "AI/Mission/AI_NetworkGame.h"
#include "AI/Network/AI_NetworkController.h"
#include "AI/Network/AI_NetworkEventsListener.h"
#include "AI/Network/AI_NetworkGameHooks.h"
#include "AI/Network/AI_NetworkGameVariables.h"
#include "AI/Network/AI_NetworkMatch.h"
#include "AI/Network/AI_NetworkMessages.h"
#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "FZ_NetworkMatch.h"
#include "FZ_NetworkGame.h"
#include "FZ_PeerMesh.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/State/ME_StatisticsCollector.h"
#include "Network/NG_ChunkStream.h"
#include "Tracing/CR_Log.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{
double s_clock = 0.0;

const ngDataChunk* const kClasses[] = {
    &NV_StatisticChangeBroadcast::s_prototype, &NV_TeamStatisticChangeBroadcast::s_prototype,
    &NV_StatisticsUpdate::s_prototype,         &NV_NetworkPlayerEnteredGame::s_prototype,
    &NV_NetworkPlayerLeftGame::s_prototype,    &NV_HostSignalStartGame::s_prototype,
    &NV_NetworkGameOver::s_prototype,          &NV_NetworkSetRespawner::s_prototype,
    &NV_VariableReplicationUpdate::s_prototype, &NV_NetworkAuthorityTransfer::s_prototype,
    &aiNetworkInitialControlDataRequest::s_prototype,
};
constexpr uint32_t kClassCount = sizeof(kClasses) / sizeof(kClasses[0]);

struct Match
{
    fzNetworkEntities world;

    void Build(fzPeerMesh& mesh, bool host)
    {
        aiNetworkEventsListener::DestroyInstance();
        aiNetworkController::DestroyInstance();
        world.manager.reset();
        mesh.Build(host);
        aiNetwork_SetHost(host);
        aiNetwork_ResetMatchState();
        aiNetwork_GetSettings() = aiNetworkGameSettings();
        aiNetwork_GetSettings().gameMode = host ? 0 : 2;
        aiNetwork_GetSettings().roundCount = 3;
        aiNetworkMessages_GetCounts() = aiNetworkMessageCounts();
        aiNetwork_ResetGameVariables();

        world.Build(std::vector<aiEntityType>(4, aiEntityType_PlayerAircraft), std::vector<aiTeam>(4, aiTeam_Hostile),
                    100.0f);

        meStatisticsCollector& statistics = *meGameState::GetStatistics();
        statistics.ResetAll();
        statistics.BeginMissionRecords(nullptr);
        for (int32_t i = 0; i < 4; ++i)
            statistics.CreateEntityRecord(i);
        for (int32_t slot = 0; slot < 3; ++slot)
            statistics.RegisterPlayer(slot, slot, aiTeam_Hostile);

        mesh.AddPlayers(host);
        aiNetworkController& controller = *aiNetworkController::CreateInstance();
        fzNetworkMatch_FillSlots(controller, 3);
        controller.GetInactiveEntities() = {3};
        controller.CompleteInitialSetup();
        aiNetworkEventsListener::CreateInstance();
        meGameState::GetInstance()->SetPlayerEntityId(host ? 0 : 2);
        s_clock = 0.0;
        aiNetwork::BeginGame();
    }

    void Check() const
    {
        const meStatisticsCollector& statistics = *meGameState::GetStatistics();
        for (int32_t entity = 0; entity < 4; ++entity)
            for (int32_t id = 0; id < meStatistic_StoredCount; ++id)
                if (!std::isfinite(statistics.GetStatistic(entity, id)))
                    std::abort();
        for (int32_t team = 0; team < 4; ++team)
            for (int32_t id = 0; id < meTeamStatistic_Count; ++id)
                if (!std::isfinite(statistics.GetTeamStatistic(team, id)))
                    std::abort();
        const aiNetworkWinners& winners = aiNetwork_GetWinners();
        if (winners.roundWinnerSlot > 16 || winners.matchWinnerSlot > 16)
            std::abort();
        const int32_t front = aiNetwork_GetConquestWarFront();
        if (front < -1 || front > 4 || aiNetwork_GetRoundNumber() < 1 || aiNetwork_GetRoundNumber() > 64)
            std::abort();
        if (aiNetworkController::GetInstance()->GetSlot(aiNetwork_SlotCount) != nullptr)
            std::abort();
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > 4096)
        return 0;
    static fzPeerMesh& mesh = fzNetworkGame_Mesh([] {
        aiNetworkGameVariables::CreateInstance();
        aiNetworkGameHooks hooks;
        hooks.clock = [] { return s_clock; };
        hooks.matchTime = [] { return float(s_clock); };
        hooks.setAuthoritativeTime = [](float) { return true; };
        aiNetwork_SetGameHooks(hooks);
    });
    static Match& match = *new Match;
    match.Build(mesh, (data[0] & 0x80) != 0);

    const ngPeerConnectionId connection = ngPeerConnectionId(data[0] % 3);
    const uint32_t selector = data[1] % kClassCount;
    ngRangeCoderInput input;
    if (size > 2)
        input.Append(data + 2, uint32_t(size - 2));
    ngChunkReader reader;
    reader.m_stream = &input;
    // Several messages of the class in a row, as a packet would carry them.
    for (int32_t message = 0; message < 4 && !reader.m_refused; ++message)
    {
        std::unique_ptr<ngDataChunk> chunk(kClasses[selector]->CreateNew());
        chunk->Deserialise(reader);
        if (reader.m_refused)
            break;
        chunk->OnReceive(connection);
        evEventManager::GetInstance()->DispatchEvents();
        s_clock += 2.0;
        aiNetwork_CheckRoundEnd();
        aiNetworkController::GetInstance()->Update();
    }
    mesh.Check();
    match.Check();
    return 0;
}
