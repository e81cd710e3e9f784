// Feeds each input to the game's network messages as they arrive on a client's or the host's
// network stack, over a match of four plain entities: entity n is the aircraft of the player of
// node n (0 the host), entity 3 is a spare; the mission has one respawner. The first byte picks
// the role and the connection, the second the message class (the game's classes in their
// registration order) whose fields are read from the rest, or, past the classes, a whole packet
// received on the connection. A message that refuses its fields is dropped. Whatever arrives,
// the entities' health stays a number, the controller's slots and lists stay in range and
// nothing leaves the process.

#include "AI/Combat/AI_TokenSystem.h"
#include "AI/Events/EV_EventQueue.h"
#include "AI/Mission/AI_Mission.h"
#include "AI/Mission/AI_NetworkGame.h"
#include "AI/Mission/AI_PlacementRecords.h"
#include "AI/Network/AI_NetworkController.h"
#include "AI/Network/AI_NetworkMatch.h"
#include "AI/Network/AI_NetworkMessages.h"
#include "AI/Scripting/AI_ScriptManager.h"
#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "FZ_NetworkMatch.h"
#include "FZ_NetworkGame.h"
#include "FZ_PeerMesh.h"
#include "Metagame/State/ME_GameState.h"
#include "Network/NG_Buffer.h"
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
struct Match
{
    std::vector<std::unique_ptr<aiEntity>> entities;
    std::unique_ptr<aiEntityManager> manager;

    void Build(fzPeerMesh& mesh, bool host)
    {
        aiNetworkController::DestroyInstance();
        manager.reset();
        entities.clear();
        mesh.Build(host);
        aiNetwork_SetHost(host);
        aiNetwork_ResetRoundState();
        aiNetwork_GetSettings() = aiNetworkGameSettings();
        aiNetworkMessages_GetCounts() = aiNetworkMessageCounts();

        aiEntityManagerMission mission;
        const aiEntityType types[] = {aiEntityType_PlayerAircraft, aiEntityType_PlayerAircraft,
                                      aiEntityType_PlayerAircraft, aiEntityType_Building};
        for (int32_t i = 0; i < 4; ++i)
        {
            auto entity = std::make_unique<aiEntity>();
            entity->type = types[i];
            entity->entityID = uint32_t(i);
            entity->m_placementID = i;
            entity->SetName(("entity" + std::to_string(i)).c_str());
            entity->currentHealth = 100.0f;
            entity->team = i == 1 ? aiTeam_Axis : aiTeam_Allies;
            entity->SetStatus(aiPlacementStatus_Active);
            entity->position = maVector3D(float(i) * 1500.0f, 500.0f, 0.0f);
            mission.entities.push_back(entity.get());
            ++mission.typeCounts[entity->type];
            entities.push_back(std::move(entity));
        }
        manager = std::make_unique<aiEntityManager>(mission);
        manager->ActivateInitialEntities();

        aiSpawnerPlacement respawner;
        respawner.m_placementID = 400;
        respawner.SetStatus(aiPlacementStatus_Active);
        respawner.IsPlayerSpawner = true;
        respawner.SpawnType = aiSpawnType_NonTeam;
        respawner.ValidForTeams = crString("Allies,Axis");
        aiMission::GetInstance()->GetScriptManager().AddSpawner(respawner);

        mesh.AddPlayers(host);
        aiNetworkController& controller = *aiNetworkController::CreateInstance();
        fzNetworkMatch_FillSlots(controller, 3);
        controller.GetInactiveEntities() = {3};
        controller.CompleteInitialSetup();
        meGameState::GetInstance()->SetPlayerEntityId(host ? 0 : 2);
    }

    void Check() const
    {
        for (const auto& entity : entities)
            if (std::isnan(entity->currentHealth))
                std::abort();
        const aiNetworkController& controller = *aiNetworkController::GetInstance();
        if (controller.GetQueuedLeaves().size() > size_t(aiNetwork_SlotCount) ||
            controller.GetPendingControlRequests().size() > size_t(aiNetwork_SlotCount) ||
            controller.GetSlot(aiNetwork_SlotCount) != nullptr)
            std::abort();
        for (uint32_t slot = 0; slot < uint32_t(aiNetwork_SlotCount); ++slot)
        {
            const aiNetworkPlayerSlot& record = *controller.GetSlot(slot);
            if (record.playerEntity < -1 || record.playerEntity >= int32_t(entities.size()))
                std::abort();
        }
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > 4096)
        return 0;
    static fzPeerMesh& mesh = fzNetworkGame_Mesh([] {
        aiTokenSystem::CreateInstance();
    });
    static Match& match = *new Match;
    match.Build(mesh, (data[0] & 0x80) != 0);

    uint32_t classCount = 0;
    const ngDataChunk* const* classes = aiNetworkMessages_GetClasses(&classCount);
    const ngPeerConnectionId connection = ngPeerConnectionId(data[0] % 3);
    const uint8_t selector = data[1];
    std::vector<uint8_t> body(data + 2, data + size);
    if (selector < classCount)
    {
        ngRangeCoderInput input;
        if (!body.empty())
            input.Append(body.data(), uint32_t(body.size()));
        ngChunkReader reader;
        reader.m_stream = &input;
        std::unique_ptr<ngDataChunk> chunk(classes[selector]->CreateNew());
        chunk->Deserialise(reader);
        if (!reader.m_refused)
            chunk->OnReceive(connection);
    }
    else
        mesh.system->GetPeerList()->GetConnection(connection)->Receive(body.data(), uint32_t(body.size()));
    evEventManager::GetInstance()->DispatchEvents();
    aiNetworkController::GetInstance()->Update();
    aiNetwork_ProcessRespawnRequest();
    mesh.Check();
    match.Check();
    return 0;
}
