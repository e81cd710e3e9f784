// Feeds each input to the three replication chunk readers (physics, health, effects) as they
// arrive on a client's or the host's network stack, over a match of plain entities with their
// network objects: entities 0..2 the aircraft of the players of nodes 0..2, 3 a complex AI
// aircraft and 4 a building of the host, 5 a ship. The first byte picks the role and the
// connection, the second the chunk class, whose fields are read from the rest; past them, a
// whole packet received on the connection. Each entity's objects then run their frame. Whatever
// arrives, every health stays a number within the entity's maximum, every stored state a number
// sent near the network clock, every stored sample a control value, the history's indices
// inside it, and nothing leaves the process.

#include "AI/Events/EV_EventQueue.h"
#include "AI/Mission/AI_NetworkGame.h"
#include "AI/Network/AI_NetworkController.h"
#include "AI/Network/AI_NetworkMatch.h"
#include "AI/Network/AI_NetworkObjects.h"
#include "AI/Network/AI_NetworkPhysicsInput.h"
#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "FZ_NetworkMatch.h"
#include "FZ_NetworkGame.h"
#include "FZ_PeerMesh.h"
#include "Metagame/State/ME_GameState.h"
#include "Network/NG_Buffer.h"
#include "Network/NG_ChunkStream.h"
#include "Network/NG_TimeManager.h"
#include "Tracing/CR_Log.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace
{
bool ControlValue(float value)
{
    return std::isfinite(value) && value >= -1.0f && value <= 1.0f;
}

void Check(const fzNetworkEntities& match)
{
    const aiNetworkObjectManager& objects = *aiNetworkObjectManager::GetInstance();
    for (const auto& entity : match.entities)
    {
        if (!std::isfinite(entity->currentHealth) || entity->currentHealth > 100.0f)
            std::abort();
        const aiPhysicsNetworkObject* physics = objects.GetPhysicsObject(entity->GetId());
        if (physics == nullptr)
            continue;
        if (physics->m_lastSample >= aiNetworkPhysics_SampleCount ||
            physics->m_firstSample >= aiNetworkPhysics_SampleCount)
            std::abort();
        // What was stored passed the receipt checks: numbers, a send time near the clock.
        if (physics->m_hasState)
        {
            const aiNetworkFlightState& state = physics->m_state;
            const float values[] = {state.m_position.x,    state.m_position.y,    state.m_position.z,
                                    state.m_speed,         state.m_orientation.w, state.m_orientation.x,
                                    state.m_orientation.y, state.m_orientation.z, state.m_rates[0],
                                    state.m_rates[1],      state.m_rates[2]};
            for (float value : values)
                if (!std::isfinite(value))
                    std::abort();
            if (!(std::fabs(physics->m_sendTime - ngTimeManager::GetNetworkTime()) <= aiNetworkPhysics_MaxSendTimeOffset))
                std::abort();
        }
        for (const aiNetworkControlSample& sample : physics->m_samples)
            if (!ControlValue(sample.m_aileron) || !ControlValue(sample.m_elevator) ||
                !ControlValue(sample.m_rudder) || !ControlValue(sample.m_throttle))
                std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > 4096)
        return 0;
    static fzPeerMesh& mesh = fzNetworkGame_Mesh();
    static fzNetworkEntities& match = *new fzNetworkEntities;
    const bool host = (data[0] & 0x80) != 0;
    aiNetworkObjectManager::DestroyInstance();
    aiNetworkController::DestroyInstance();
    mesh.Build(host);
    aiNetwork_SetHost(host);
    aiNetwork_ResetRoundState();
    aiNetworkObjects_GetCounts() = aiNetworkObjectCounts();
    match.Build({aiEntityType_PlayerAircraft, aiEntityType_PlayerAircraft, aiEntityType_PlayerAircraft,
                 aiEntityType_ComplexAIAircraft, aiEntityType_Building, aiEntityType_Ship},
                {}, 100.0f);
    for (const auto& entity : match.entities)
        entity->maxHealth = 100.0f;
    mesh.AddPlayers(host);
    aiNetworkController& controller = *aiNetworkController::CreateInstance();
    fzNetworkMatch_FillSlots(controller, 3);
    controller.GetSlot(0)->ownedEntities.insert(controller.GetSlot(0)->ownedEntities.end(), {3, 4});
    controller.CompleteInitialSetup();
    meGameState::GetInstance()->SetPlayerEntityId(host ? 0 : 2);
    aiNetworkObjectManager& objects = *aiNetworkObjectManager::CreateInstance(uint32_t(match.entities.size()));
    for (const auto& entity : match.entities)
    {
        aiNetwork_RefreshOwnership(*entity);
        objects.CreateNetworkObjects(aiNetwork_IsEntityControlledHere(*entity), entity->GetId(), *entity);
    }

    uint32_t classCount = 0;
    const ngDataChunk* const* classes = aiNetworkObjects_GetChunkClasses(&classCount);
    const ngPeerConnectionId connection = ngPeerConnectionId(data[0] % 3);
    const std::vector<uint8_t> body(data + 2, data + size);
    if (data[1] < classCount)
    {
        ngRangeCoderInput input;
        if (!body.empty())
            input.Append(body.data(), uint32_t(body.size()));
        ngChunkReader reader;
        reader.m_stream = &input;
        std::unique_ptr<ngDataChunk> chunk(classes[data[1]]->CreateNew());
        chunk->Deserialise(reader);
        if (!reader.m_refused)
            chunk->OnReceive(connection);
    }
    else
        mesh.system->GetPeerList()->GetConnection(connection)->Receive(body.data(), uint32_t(body.size()));
    for (const auto& entity : match.entities)
        objects.UpdateEntity(*entity, 0.016f);
    mesh.Check();
    Check(match);
    return 0;
}
