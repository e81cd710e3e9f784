#pragma once
// Support for the lobby tests: values as a chunk writes them (value and maximum, in order), a
// plain input fed with chosen values, and a network stack with a recording lobby on a small peer
// mesh whose transport peers never connected (nothing leaves the process).

#include "Network/NG_Buffer.h"
#include "Network/NG_ChunkStream.h"
#include "Network/NG_DataChunk.h"
#include "Network/NG_ErrorManager.h"
#include "Network/Lobby/NG_Lobby.h"
#include "Network/Lobby/NG_LobbyMessages.h"
#include "Network/NG_MarshallingRegistrar.h"
#include "Network/Peers/NG_PeerList.h"
#include "Network/NG_PlayerManager.h"
#include "Network/NG_Properties.h"
#include "Network/NG_System.h"
#include "Network/Accounts/NG_UserAccounts.h"
#include "RUDP_Host.h"
#include "Utility/EN_Environment.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

struct ngWireValue
{
    uint32_t value;
    uint32_t maximum;
    bool operator==(const ngWireValue& other) const { return value == other.value && maximum == other.maximum; }
};

inline std::ostream& operator<<(std::ostream& out, const ngWireValue& v)
{
    return out << "{" << v.value << " max " << v.maximum << "}";
}

namespace ngtest
{
// Runs with the given command line (after the program name) and puts the test program's own back.
class ScopedCommandLine
{
public:
    explicit ScopedCommandLine(std::vector<std::string> arguments)
    {
        enEnvironment* saved = enEnvironment_GetInstance();
        m_savedArgc = saved ? saved->GetArgumentCount() : 0;
        m_savedArgv = saved ? saved->GetArguments() : nullptr;
        m_arguments = std::move(arguments);
        m_arguments.insert(m_arguments.begin(), "/opt/tw/tarnwing");
        for (std::string& a : m_arguments)
            m_pointers.push_back(a.data());
        m_pointers.push_back(nullptr);
        enEnvironment_Delete();
        enEnvironment_Create(int32_t(m_arguments.size()), m_pointers.data())->SetLoggingForced(true);
    }
    ~ScopedCommandLine()
    {
        enEnvironment_Delete();
        if (m_savedArgv)
            enEnvironment_Create(m_savedArgc, m_savedArgv)->SetLoggingForced(true);
    }
    ScopedCommandLine(const ScopedCommandLine&) = delete;
    ScopedCommandLine& operator=(const ScopedCommandLine&) = delete;

private:
    int32_t m_savedArgc = 0;
    char** m_savedArgv = nullptr;
    std::vector<std::string> m_arguments;
    std::vector<char*> m_pointers;
};

// Signs the local user in with a new stored LAN account of that name, as the login pages do: the
// account added, marked LAN, bound to the user and signed in.
inline void SignInLanUser(int32_t user, const char* name, uint64_t id)
{
    ngUserAccountManager* accounts = ngUserAccountManager::GetInstance();
    ASSERT_NE(accounts, nullptr);
    ASSERT_TRUE(accounts->AddAccount(name, "", id));
    int32_t slot = 0;
    while (accounts->GetAccount(slot)->m_id != id || accounts->GetAccount(slot)->m_userName != name)
        ++slot;
    accounts->GetAccount(slot)->m_kind = ngUserAccount::LAN;
    ASSERT_TRUE(accounts->SetUserAccount(user, slot));
    ASSERT_TRUE(accounts->CompleteSignIn());
    ASSERT_TRUE(accounts->GetUser(user)->IsSignedIn());
}

// Records the ids of the network errors raised, claiming each.
struct ErrorRecorder : ngErrorListener
{
    void OnErrorRaised(ngError& error) override
    {
        m_ids.push_back(error.GetId());
        error.Claim();
    }
    std::vector<ngErrorID> m_ids;
};

// Records every value written with its maximum.
class RecordingOutput : public ngOutputBuffer
{
public:
    void WriteValue(uint32_t value, uint32_t maximum) override { m_values.push_back({value, maximum}); }
    std::vector<ngWireValue> m_values;
};

inline std::vector<ngWireValue> Record(const std::function<void(ngChunkWriter&)>& write)
{
    RecordingOutput output;
    ngChunkWriter writer;
    writer.m_stream = &output;
    write(writer);
    return output.m_values;
}

inline std::vector<ngWireValue> Record(const ngDataChunk& chunk)
{
    return Record([&](ngChunkWriter& writer) { chunk.Serialise(writer); });
}

// A plain input holding the values (four bytes each); the maxima are not used.
class ValueInput
{
public:
    explicit ValueInput(const std::vector<ngWireValue>& values)
    {
        for (const ngWireValue& v : values)
        {
            uint8_t bytes[4];
            std::memcpy(bytes, &v.value, 4);
            m_buffer.Append(bytes, 4);
        }
    }
    ngChunkReader Reader()
    {
        ngChunkReader reader;
        reader.m_stream = &m_buffer;
        return reader;
    }

private:
    ngInputBuffer m_buffer;
};

// Reads the chunk's fields from the values; whether the chunk refused them.
inline bool Refuses(ngDataChunk& chunk, std::vector<ngWireValue> values, size_t padding = 0)
{
    values.resize(values.size() + padding, {0, 0});
    ValueInput input(values);
    ngChunkReader reader = input.Reader();
    chunk.Deserialise(reader);
    return reader.m_refused;
}

// A lobby that records what reaches its message slots.
class RecordingLobby : public ngLobbyStandIn
{
public:
    RecordingLobby() : ngLobbyStandIn("recording lobby") {}

    void OnReceiveJoinRequest(ngPeerNodeId node, const ngJoinEntry* entries) override
    {
        Note("join request", node);
        for (int i = 0; i < 4; ++i)
            m_entries[i] = entries[i];
    }
    void OnReceiveJoinResponse(ngPeerNodeId node, const ngMessage_NetPlayerJoinResponse& response) override
    {
        Note("join response", node);
        m_status = response.m_status;
    }
    void OnReceiveJoinAnnouncement(ngPeerNodeId node, const ngPlayer& record) override
    {
        Note("join announcement", node);
        m_record = record;
        ngLobbyStandIn::OnReceiveJoinAnnouncement(node, record);
    }
    void OnReceivePlayerLeaving(ngPeerNodeId node, ngPlayerIndex player) override
    {
        Note("leaving", node);
        m_player = player;
    }
    void OnReceivePlayerLeftAnnouncement(ngPeerNodeId node, ngPlayerIndex player) override
    {
        Note("left", node);
        m_player = player;
        ngLobbyStandIn::OnReceivePlayerLeftAnnouncement(node, player);
    }
    void OnReceiveReadyStateChange(ngPeerNodeId node, ngPlayerIndex player, bool ready) override
    {
        Note("ready", node);
        m_player = player;
        m_ready = ready;
    }
    void OnReceivePlayerUpdate(const ngPlayer& record) override
    {
        Note("player update", record.m_peerNodeId);
        m_record = record;
        ngLobbyStandIn::OnReceivePlayerUpdate(record);
    }
    void OnReceiveGameDetails(ngLobby_GameDetails& details) override
    {
        Note("game details", ngInvalidId);
        ngLobbyStandIn::OnReceiveGameDetails(details);
    }
    void OnReceiveLobbyEnded(ngPeerNodeId node, int32_t reason) override
    {
        Note("ended", node);
        m_reason = reason;
    }
    void OnReceiveTransitionToStarting(ngPeerNodeId node) override { Note("starting", node); }

    void Note(const char* what, ngPeerNodeId node)
    {
        m_calls.push_back(std::string(what) + " " + std::to_string(int(node)));
    }

    std::vector<std::string> m_calls;
    ngJoinEntry m_entries[4];
    int32_t m_status = -1;
    ngPlayer m_record;
    ngPlayerIndex m_player = ngInvalidId;
    bool m_ready = false;
    int32_t m_reason = -1;
};

// What a connection sent: each chunk's class, masks and field values.
struct SentChunk
{
    std::string type;
    ngRouteMasks masks;
    std::vector<ngWireValue> values;
};

// A network stack with registered properties and a recording lobby as the active one.
class LobbyFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ngMarshallingRegistrar::Initialise();
        m_transportPeers = std::make_unique<RudpPeer[]>(16);
        m_system = std::make_unique<ngSystem>();
        RegisterProperties(*m_system->GetPropertyManager());
        m_system->Start(16, 15);
        m_system->PollStartup();
        m_peers = m_system->GetPeerList();
        m_lobby = std::make_unique<RecordingLobby>();
        m_system->SetActiveLobby(m_lobby.get());
    }
    void TearDown() override
    {
        m_system->SetActiveLobby(nullptr);
        m_lobby.reset();
        m_system.reset();
    }
    // Game details: map (enumeration 0..3, default 1), time (float), title (text).
    // Players: team (0..1), colour (integer), callsign (text).
    static void RegisterProperties(ngPropertyManager& manager)
    {
        const ngPropertyConstraint_Enumeration maps({"A", "B", "C", "D"});
        const ngPropertyIntValue one(1);
        manager.AddGameDetailsProperty(ngPropertyDefinition("map", ngPropertyKind_Integer, &one, &maps));
        const ngPropertyFloatValue time(600.0f);
        manager.AddGameDetailsProperty(ngPropertyDefinition("time", ngPropertyKind_Float, &time));
        manager.AddGameDetailsProperty(ngPropertyDefinition("title", ngPropertyKind_String));
        const ngPropertyConstraint_MinMax teams(0, 1);
        manager.AddPlayerProperty(ngPropertyDefinition("team", ngPropertyKind_Integer, nullptr, &teams));
        manager.AddPlayerProperty(ngPropertyDefinition("colour", ngPropertyKind_Integer));
        manager.AddPlayerProperty(ngPropertyDefinition("callsign", ngPropertyKind_String));
    }
    ngPeerConnection& Bind(ngPeerConnectionId c, uint16_t port)
    {
        RudpPeer& peer = m_transportPeers[c];
        peer.address.host = htonl(INADDR_LOOPBACK);
        peer.address.port = port;
        peer.data = c;
        ngPeerConnection& connection = *m_peers->GetConnection(c);
        connection.m_peerConnectionId = c;
        connection.GetLink().SetTransportPeer(&peer);
        connection.SetInUse(true);
        return connection;
    }
    ngPeerNode& Node(ngPeerNodeId n, ngPeerConnection* route)
    {
        ngPeerNode& node = *m_peers->GetNode(n);
        node.m_id = n;
        node.m_inUse = true;
        node.m_route = route;
        node.m_joinOrder = n;
        if (route)
        {
            node.m_address = route->GetAddress();
            if (route->m_peerNodeId == ngInvalidId)
                route->m_peerNodeId = n;
        }
        return node;
    }
    // This machine is client node 2: the host on connection 0, client 1 on connection 1, client 3
    // behind the host.
    void ClientMesh()
    {
        Node(0, &Bind(0, 1301));
        Node(1, &Bind(1, 1302));
        Node(2, nullptr);
        Node(3, m_peers->GetConnection(0));
        m_peers->SetLocalNodeId(2);
    }
    // This machine hosts: clients 1 and 2 on connections 0 and 1.
    void HostMesh()
    {
        m_system->SetHost(true);
        Node(1, &Bind(0, 2001));
        Node(2, &Bind(1, 2002));
    }
    // Player `slot` (the table grown to hold it) on peer node `node`, in the game or not.
    static void PlacePlayer(uint32_t slot, ngPeerNodeId node, bool active)
    {
        ngPlayerManager* players = ngPlayerManager::GetInstance();
        while (players->GetPlayerCount() <= slot)
            players->AddPlayer(0, 100 + players->GetPlayerCount(), ngInvalidId, "Joiner");
        ngPlayer* player = players->GetPlayer(slot);
        player->m_peerNodeId = node;
        player->m_active = active;
    }
    // How many "the game is starting" messages connection c has queued (its stream emptied).
    int StartingMessagesSent(ngPeerConnectionId c)
    {
        int count = 0;
        for (const SentChunk& chunk : Sent(c))
            count += chunk.type == "ngMessage_LobbyTransitionToStarting" ? 1 : 0;
        return count;
    }
    // What connection c has queued on its reliable stream (which is emptied).
    std::vector<SentChunk> Sent(ngPeerConnectionId c)
    {
        std::vector<SentChunk> chunks;
        ngRangeCoderOutput& out = m_peers->GetConnection(c)->GetOutput(0);
        if (!ngChunkStream_Finish(out))
            return chunks;
        std::vector<uint8_t> bytes(out.GetData(), out.GetData() + out.GetSize());
        out.Reset();
        ngChunkReceiver receiver;
        receiver.m_localNode = 15;  // nothing is handled here, everything is seen
        receiver.m_isHost = true;
        receiver.m_forward = [](void* user, const ngRouteMasks& masks, ngDataChunk& chunk) {
            static_cast<std::vector<SentChunk>*>(user)->push_back({chunk.GetType()->GetName(), masks, Record(chunk)});
        };
        receiver.m_user = &chunks;
        ngRangeCoderInput input;
        ngChunkStream_Receive(input, bytes.data(), uint32_t(bytes.size()), receiver);
        return chunks;
    }
    // Sends the chunk on connection `from` and receives the packet on connection `to` of this
    // stack, as the transport would hand it over.
    ngReceiveReport Loop(const ngDataChunk& chunk, ngPeerConnectionId to)
    {
        ngRangeCoderOutput out;
        ngRouteMasks masks;
        masks.m_destination = uint16_t(1u << m_peers->GetLocalNodeId());
        ngChunkStream_Write(out, 0, chunk, masks);
        ngChunkStream_Finish(out);
        std::vector<uint8_t> bytes(out.GetData(), out.GetData() + out.GetSize());
        return m_peers->GetConnection(to)->Receive(bytes.data(), uint32_t(bytes.size()));
    }

    std::unique_ptr<ngSystem> m_system;
    ngPeerList* m_peers = nullptr;
    std::unique_ptr<RudpPeer[]> m_transportPeers;
    std::unique_ptr<RecordingLobby> m_lobby;
};
}  // namespace ngtest
