// Feeds each input to the readers of who controls what, as they arrive on a client's or the
// host's network stack, over a match of six plain entities: entities 0..2 the aircraft of the
// players of nodes 0..2, 3 and 4 spare aircraft, 5 a complex AI aircraft of the host. The first
// byte picks the role, the connection and (on a client) whether the host's table has arrived; the
// second the reader: the initial control data, the authority transfer or the request for the
// data, whose fields are read from the rest; past them, a whole packet received on the
// connection. Whatever arrives, every slot and list names only entities of the table (or none),
// each entity keeps one owner at most once the table is the match's, and nothing leaves the
// process.

#include "AI/Events/EV_EventQueue.h"
#include "AI/Mission/AI_NetworkGame.h"
#include "AI/Network/AI_NetworkController.h"
#include "AI/Network/AI_NetworkInitialControlData.h"
#include "AI/Network/AI_NetworkMatch.h"
#include "AI/Network/AI_NetworkMessages.h"
#include "FZ_NetworkMatch.h"
#include "FZ_NetworkGame.h"
#include "FZ_PeerMesh.h"
#include "Metagame/State/ME_GameState.h"
#include "Network/NG_Buffer.h"
#include "Network/NG_ChunkStream.h"
#include "Tracing/CR_Log.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace
{
constexpr int32_t kEntityCount = 6;

void CheckIds(const std::vector<int32_t>& ids, std::vector<int>& owners)
{
    for (int32_t id : ids)
    {
        if (id < 0 || id >= kEntityCount)
            std::abort();
        ++owners[size_t(id)];
    }
}

// With the match's own table (the host's, or a client's that has it) every entity keeps one
// owner at most: only whole transfers change it.
void Check(bool ownTable)
{
    const aiNetworkController& controller = *aiNetworkController::GetInstance();
    std::vector<int> owners(kEntityCount, 0);
    for (uint32_t slot = 0; slot < uint32_t(aiNetwork_SlotCount); ++slot)
    {
        const aiNetworkPlayerSlot& record = *controller.GetSlot(slot);
        if (record.playerEntity < -1 || record.playerEntity >= kEntityCount)
            std::abort();
        CheckIds(record.ownedEntities, owners);
    }
    CheckIds(controller.GetInactiveEntities(), owners);
    if (controller.GetPendingControlRequests().size() > size_t(aiNetwork_SlotCount))
        std::abort();
    if (ownTable)
        for (int count : owners)
            if (count > 1)
                std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > 4096)
        return 0;
    static fzPeerMesh& mesh = fzNetworkGame_Mesh();
    static fzNetworkEntities& match = *new fzNetworkEntities;
    const bool host = (data[0] & 0x80) != 0;
    const bool tableArrived = (data[0] & 0x40) != 0;
    aiNetworkController::DestroyInstance();
    mesh.Build(host);
    aiNetwork_SetHost(host);
    aiNetwork_ResetRoundState();
    aiNetworkMessages_GetCounts() = aiNetworkMessageCounts();
    match.Build({aiEntityType_PlayerAircraft, aiEntityType_PlayerAircraft, aiEntityType_PlayerAircraft,
                 aiEntityType_PlayerAircraft, aiEntityType_PlayerAircraft, aiEntityType_ComplexAIAircraft},
                {aiTeam_Allies, aiTeam_Axis, aiTeam_Allies, aiTeam_Axis, aiTeam_Allies, aiTeam_Allies}, 100.0f);
    mesh.AddPlayers(host);
    aiNetworkController& controller = *aiNetworkController::CreateInstance();
    if (host || tableArrived)
    {
        fzNetworkMatch_FillSlots(controller, 3);
        controller.GetSlot(0)->ownedEntities.push_back(5);
        controller.GetInactiveEntities() = {3, 4};
        controller.CompleteInitialSetup();
    }
    meGameState::GetInstance()->SetPlayerEntityId(host ? 0 : 2);

    const ngPeerConnectionId connection = ngPeerConnectionId(data[0] % 3);
    const std::vector<uint8_t> body(data + 2, data + size);
    std::unique_ptr<ngDataChunk> chunk;
    switch (data[1])
    {
    case 0:
        chunk = std::make_unique<aiNetworkInitialControlData>();
        break;
    case 1:
        chunk = std::make_unique<NV_NetworkAuthorityTransfer>();
        break;
    case 2:
        chunk = std::make_unique<aiNetworkInitialControlDataRequest>();
        break;
    default:
        break;
    }
    if (chunk)
    {
        ngRangeCoderInput input;
        if (!body.empty())
            input.Append(body.data(), uint32_t(body.size()));
        ngChunkReader reader;
        reader.m_stream = &input;
        chunk->Deserialise(reader);
        if (!reader.m_refused)
            chunk->OnReceive(connection);
    }
    else
        mesh.system->GetPeerList()->GetConnection(connection)->Receive(body.data(), uint32_t(body.size()));
    evEventManager::GetInstance()->DispatchEvents();
    controller.Update();
    mesh.Check();
    Check(host || tableArrived);
    return 0;
}
