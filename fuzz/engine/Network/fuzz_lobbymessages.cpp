// Feeds each input to the lobby's messages on a client's or the host's network stack with a small
// set of session properties: the first byte picks the role and the connection, the second the
// message class (the game-details update, each player message, each data chunk, the matchmaking
// lobby's ready message and team-swap request) whose fields are
// read from the rest, or, past the classes, a whole packet received on the connection. A message
// that refuses its fields is dropped; whatever arrives, the lists stay in range, every player keeps
// one value per registered property and nothing leaves the process.

#include "FZ_PeerMesh.h"
#include "MatchMaking/MM_LobbyMessages.h"
#include "Network/NG_Buffer.h"
#include "Network/Lobby/NG_LanLobby.h"
#include "Network/Lobby/NG_Lobby.h"
#include "Network/Lobby/NG_LobbyDataChunks.h"
#include "Network/Lobby/NG_LobbyMessages.h"
#include "Network/NG_PlayerManager.h"
#include "Network/NG_Properties.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
void RegisterProperties(ngPropertyManager& manager)
{
    const ngPropertyConstraint_Enumeration maps({"A", "B", "C"});
    const ngPropertyIntValue one(1);
    manager.AddGameDetailsProperty(ngPropertyDefinition("map", ngPropertyKind_Integer, &one, &maps));
    manager.AddGameDetailsProperty(ngPropertyDefinition("time", ngPropertyKind_Float));
    manager.AddGameDetailsProperty(ngPropertyDefinition("title", ngPropertyKind_String));
    manager.AddPlayerProperty(ngPropertyDefinition("team", ngPropertyKind_Integer));
    manager.AddPlayerProperty(ngPropertyDefinition("callsign", ngPropertyKind_String));
}

const ngDataChunk* const kClasses[] = {
    &ngMessage_GameDetailsUpdate::s_prototype,       &ngMessage_NetPlayerJoinRequest::s_prototype,
    &ngMessage_NetPlayerJoinResponse::s_prototype,   &ngMessage_NetPlayerJoinAnnouncement::s_prototype,
    &ngMessage_PlayerUpdate::s_prototype,            &ngMessage_NetPlayerReadyStateChange::s_prototype,
    &ngMessage_NetPlayerLeaving::s_prototype,        &ngMessage_NetPlayerLeftAnnouncement::s_prototype,
    &ngMessage_LobbyEnded::s_prototype,              &ngMessage_LobbyTransitionToStarting::s_prototype,
    &ngMessage_LobbyEnableTimeouts::s_prototype,     &ngMessage_TalkerList::s_prototype,
    &ngMessage_MuteListChange::s_prototype,          &ngMessage_MicrophoneChangeList::s_prototype,
    &mmLobbyReadyPacket::s_prototype,                &mmLobbyRequestTeamSwapPacket::s_prototype,
};
constexpr size_t kClassCount = sizeof(kClasses) / sizeof(kClasses[0]);

void CheckPlayers(const ngSystem& system)
{
    const ngPlayerManager* players = system.GetPlayerManager();
    const int32_t values = system.GetPropertyManager()->GetPlayerPropertyCount();
    if (players->GetPlayerCount() > size_t(ngPlayerManager::MaxPlayers))
        abort();
    for (uint32_t i = 0; i < players->GetPlayerCount(); ++i)
    {
        const ngPlayer* player = players->GetPlayer(i);
        if (player && (player->m_properties.GetValueCount() != uint32_t(values) ||
                       player->m_name.size() > ngPropertyValue::MaxTextLength))
            abort();
    }
    const ngLobby* lobby = system.GetActiveLobby();
    if (lobby)
    {
        const ngLobby_GameDetails& details = const_cast<ngLobby*>(lobby)->GetGameDetails();
        if (std::memchr(details.m_name, 0, sizeof(details.m_name)) == nullptr)
            abort();
        if (details.m_values.GetValueCount() != uint32_t(system.GetPropertyManager()->GetGameDetailsPropertyCount()))
            abort();
        if (lobby->GetCurrentState() < 0 || lobby->GetCurrentState() >= ngLobbyState_Count)
            abort();
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > 4096)
        return 0;
    static fzPeerMesh& mesh = *[] {
        auto* made = new fzPeerMesh;
        made->registerProperties = &RegisterProperties;
        return made;
    }();
    mesh.Build((data[0] & 0x80) != 0);
    ngSystem& system = *mesh.system;
    ngLobby* lobby = system.GetActiveLobby();
    if (ngLanLobby* lan = dynamic_cast<ngLanLobby*>(lobby))
    {
        // A hosting LAN lobby opens its discovery socket: bound to a free port, aimed at 127.0.0.1.
        lan->GetDiscovery().SetBindPorts(0, 0);
        lan->GetDiscovery().SetDestination(htonl(INADDR_LOOPBACK), 9, 9);
    }
    lobby->Reset();
    lobby->QueueState(ngLobbyState_InLobby);
    lobby->Update();
    const ngPeerConnectionId connection = ngPeerConnectionId(data[0] % 3);
    const uint8_t selector = data[1];
    std::vector<uint8_t> body(data + 2, data + size);
    if (selector < kClassCount)
    {
        ngRangeCoderInput input;
        if (!body.empty())
            input.Append(body.data(), uint32_t(body.size()));
        ngChunkReader reader;
        reader.m_stream = &input;
        std::unique_ptr<ngDataChunk> chunk(kClasses[selector]->CreateNew());
        chunk->Deserialise(reader);
        if (!reader.m_refused)
            chunk->OnReceive(connection);
    }
    else
        system.GetPeerList()->GetConnection(connection)->Receive(body.data(), uint32_t(body.size()));
    lobby->Update();
    mesh.Check();
    CheckPlayers(system);
    return 0;
}
