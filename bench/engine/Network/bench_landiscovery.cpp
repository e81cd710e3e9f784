// Local-network discovery and joining on 127.0.0.1 (nothing is broadcast: answers are aimed at a
// local port).
// - Answers a host sends under a request flood: each iteration 64 requests of distinct nonces reach
//   the host's discovery socket and one read cycle answers them (capped at 8), against a plain loop
//   that reads every request and sends a 708-byte answer to each. Items are answers sent.
// - A join round trip: a join request range-coded, sent over a loopback socket, decoded by the
//   host's stack, admitted by the lobby's player management, the announcements and response
//   range-coded, sent back and decoded; against the same two datagrams as plain structs with a
//   plain slot search.

#include "Network/NG_ChunkStream.h"
#include "Network/Lobby/NG_LanLobby.h"
#include "Network/Lobby/NG_LobbyMessages.h"
#include "Network/NG_MarshallingRegistrar.h"
#include "Network/Peers/NG_PeerList.h"
#include "Network/NG_PlayerManager.h"
#include "Network/NG_System.h"
#include "RUDP_Host.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Times two networking paths over loopback sockets, each beside a plain counterpart. The discovery
// pair queues a flood of requests with the clock paused, times only the answering, then empties
// the receiving socket with the clock paused again. The join pair carries one request and one
// answer between two sockets and frees the taken slot after every trip. The lobby benchmarks share
// one network stack that is made on first use, so whatever they change in it lasts until it is put
// back, while sockets belong to the benchmark that opens them.
uint32_t Loopback()
{
    return htonl(INADDR_LOOPBACK);
}

// Two datagram sockets on free loopback ports, owned by this struct. It must not be copied, since
// each copy would destroy the same two sockets.
struct Sockets
{
    rudpSocket a = RUDP_SOCKET_NULL;
    rudpSocket b = RUDP_SOCKET_NULL;
    uint16_t portA = 0;
    uint16_t portB = 0;
    Sockets()
    {
        // Port 0 lets the system pick a free port, so several pairs can be open at once without
        // clashing. The real ports are known only after creation, which is why they are read back
        // below.
        rudpAddress any = {Loopback(), 0, 0};
        a = rudp_socket_create(RUDP_SOCKET_DATAGRAM, &any);
        b = rudp_socket_create(RUDP_SOCKET_DATAGRAM, &any);
        rudpAddress bound = {};
        rudp_socket_get_local_address(a, &bound);
        portA = bound.port;
        rudp_socket_get_local_address(b, &bound);
        portB = bound.port;
    }
    ~Sockets()
    {
        rudp_socket_destroy(a);
        rudp_socket_destroy(b);
    }
};

int Send(rudpSocket socket, uint16_t port, const void* data, size_t length)
{
    rudpAddress to = {Loopback(), port, 0};
    // The buffer struct holds a non-const pointer because it serves sending and receiving alike,
    // so the const has to be cast away.
    rudpBuffer buffer = {const_cast<void*>(data), length};
    return rudp_socket_send(socket, &to, &buffer, 1);
}

int Receive(rudpSocket socket, void* data, size_t length)
{
    rudpBuffer buffer = {data, length};
    // The null argument means the sender's address is not asked for; callers get only the result,
    // which they compare with a byte count.
    return rudp_socket_receive(socket, nullptr, &buffer, 1);
}

// Stops at the first result of zero or less, so it counts on a receive that returns when the queue
// is empty instead of waiting.
void Drain(rudpSocket socket)
{
    uint8_t bytes[2048];
    while (Receive(socket, bytes, sizeof(bytes)) > 0)
    {
    }
}

// The network stack a benchmark needs (made once: the network singletons exist once).
struct Stack
{
    std::unique_ptr<ngSystem> system;
    std::unique_ptr<RudpPeer[]> peers;
    // Borrowed from the system, which hands it out; not to be deleted here.
    ngLanLobby* lobby = nullptr;

    Stack()
    {
        ngMarshallingRegistrar::Initialise();
        system = std::make_unique<ngSystem>();
        system->Start(16, 15);
        system->PollStartup();
        system->SetHost(true);
        peers = std::make_unique<RudpPeer[]>(2);
        ngPeerList& list = *system->GetPeerList();
        peers[0].address = {Loopback(), 2001, 0};
        // Wires connection 0 and node 1 to each other: the connection names its node, the node
        // names the connection as its route, and the link gets a transport peer. The peers array
        // is a member because the link is given a pointer into it.
        ngPeerConnection& connection = *list.GetConnection(0);
        connection.m_peerConnectionId = 0;
        connection.m_peerNodeId = 1;
        connection.GetLink().SetTransportPeer(&peers[0]);
        connection.SetInUse(true);
        ngPeerNode& node = *list.GetNode(1);
        node.m_id = 1;
        node.m_inUse = true;
        node.m_route = &connection;
        node.m_address = peers[0].address;
        lobby = static_cast<ngLanLobby*>(system->GetLanLobby());
        system->SetActiveLobby(lobby);
        // Set before the lobby is sent into its state and updated, so any discovery started there
        // already uses loopback and system-chosen ports.
        lobby->GetDiscovery().SetBindPorts(0, 0);
        lobby->GetDiscovery().SetDestination(Loopback(), 9, 9);
        lobby->QueueState(ngLobbyState_InLobby);
        lobby->Update();
        // Sixteen public slots, the same number as the slot table in the plain join benchmark.
        lobby->GetGameDetails().m_publicSlots = 16;
        lobby->GetGameDetails().SetName("Bench");
        lobby->GetGameDetails().m_hostPort = 1301;
    }
};

Stack& TheStack()
{
    // Allocated once and never deleted, so no teardown of the network singletons runs while the
    // program exits.
    static Stack* stack = new Stack;
    return *stack;
}

// ---------------------------------------------------------------------------------------------
// Discovery under a flood

constexpr int kFlood = 64;

// The nonce is passed by reference and carries on between floods: the first sends 0 to 63, the
// next 64 to 127, so no request repeats an earlier one until the counter wraps.
void SendFlood(rudpSocket from, uint16_t port, uint32_t& nonce)
{
    for (int i = 0; i < kFlood; ++i)
    {
        uint8_t bytes[8];
        ngLanDiscoveryRequest{ngLanDiscovery_GetMagic(), nonce++}.Write(bytes);
        Send(from, port, bytes, sizeof(bytes));
    }
}

void BM_DiscoveryAnswersCappedCycle(benchmark::State& state)
{
    Stack& stack = TheStack();
    Sockets sockets;  // a: requester, b: where answers go
    ngLanLobbyGameDiscovery host;
    host.SetBindPorts(0, 0);
    host.OpenSocket(true);
    // Answers are aimed at socket b and not at the requester, which keeps them apart from the
    // requests and lets Drain() remove them.
    host.SetDestination(Loopback(), 0, sockets.portB);
    uint32_t nonce = 0;
    int64_t answers = 0;
    for (auto _ : state)
    {
        // Sending the 64 requests is preparation and must stay out of the measured time.
        state.PauseTiming();
        SendFlood(sockets.a, host.GetLocalPort(), nonce);
        state.ResumeTiming();
        answers += host.AnswerRequests(stack.lobby->GetGameDetails());
        state.PauseTiming();
        // Emptied in every iteration so that unread answers don't fill the socket's receive
        // buffer.
        Drain(sockets.b);
        state.ResumeTiming();
    }
    // Items are the answers the host reports, not iterations or requests, so the rate compares per
    // answer with the plain loop.
    state.SetItemsProcessed(answers);
}
BENCHMARK(BM_DiscoveryAnswersCappedCycle);

void BM_DiscoveryAnswersPlainLoop(benchmark::State& state)
{
    Sockets sockets;
    // Stands in for the host; only its socket a is used, to receive requests and to send answers.
    Sockets host;
    uint32_t nonce = 0;
    int64_t answers = 0;
    uint8_t answer[ngLanDiscoveryResponse::Size] = {};
    for (auto _ : state)
    {
        state.PauseTiming();
        SendFlood(sockets.a, host.portA, nonce);
        state.ResumeTiming();
        uint8_t request[8];
        // A request is exactly 8 bytes, so any other result, such as an empty queue, ends the
        // cycle.
        while (Receive(host.a, request, sizeof(request)) == 8)
        {
            // Echoes the request into the first 8 bytes; the rest of the answer stays zero.
            std::memcpy(answer, request, 8);
            Send(host.a, sockets.portB, answer, sizeof(answer));
            ++answers;
        }
        state.PauseTiming();
        Drain(sockets.b);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(answers);
}
BENCHMARK(BM_DiscoveryAnswersPlainLoop);

// ---------------------------------------------------------------------------------------------
// Join round trip

std::vector<uint8_t> Finish(ngRangeCoderOutput& out)
{
    // The stream is closed before its bytes are copied and reset afterwards, so the same output
    // can start the next datagram. That matters for the connection's own output, which is used
    // again in every iteration.
    ngChunkStream_Finish(out);
    std::vector<uint8_t> bytes(out.GetData(), out.GetData() + out.GetSize());
    out.Reset();
    return bytes;
}

void BM_JoinRoundTripLobby(benchmark::State& state)
{
    Stack& stack = TheStack();
    Sockets sockets;  // a: the client, b: the host
    ngMessage_NetPlayerJoinRequest request;
    request.m_entries[0].m_localIndex = 0;
    request.m_entries[0].m_name = "Pilot";
    request.m_entries[0].m_uniqueId = 77;
    ngChunkReceiver clientSide;
    clientSide.m_localNode = 15;  // sees every chunk without handling it
    clientSide.m_isHost = true;
    int64_t chunks = 0;
    // The lambda captures nothing and reaches the counter through the user pointer set on the next
    // line.
    clientSide.m_forward = [](void* user, const ngRouteMasks&, ngDataChunk&) { ++*static_cast<int64_t*>(user); };
    clientSide.m_user = &chunks;
    ngRangeCoderInput input;
    // The connection that Stack tied to node 1, so the request arrives as if from that node.
    ngPeerConnection& connection = *stack.system->GetPeerList()->GetConnection(0);
    std::vector<uint8_t> buffer(4096);
    for (auto _ : state)
    {
        ngRangeCoderOutput out;
        // The destination mask has only bit 0 set, which addresses node 0.
        ngChunkStream_Write(out, 0, request, {1u << 0, 0});
        const std::vector<uint8_t> sent = Finish(out);
        Send(sockets.a, sockets.portB, sent.data(), sent.size());
        const int got = Receive(sockets.b, buffer.data(), buffer.size());
        connection.Receive(buffer.data(), uint32_t(got));
        // Receiving the request leaves the announcements and the response in output 0 of the same
        // connection; taking them also empties it for the next trip.
        const std::vector<uint8_t> answer = Finish(connection.GetOutput(0));
        Send(sockets.b, sockets.portA, answer.data(), answer.size());
        const int back = Receive(sockets.a, buffer.data(), buffer.size());
        ngChunkStream_Receive(input, buffer.data(), uint32_t(back), clientSide);
        state.PauseTiming();
        // Puts the shared lobby back to empty. Otherwise the players would add up and the 16
        // public slots would run out within a few iterations.
        stack.system->GetPlayerManager()->Clear();
        stack.lobby->GetGameDetails().m_publicSlotsFilled = 0;
        state.ResumeTiming();
    }
    // Average number of chunks the client sees per round trip.
    state.counters["chunks back"] = benchmark::Counter(double(chunks) / double(state.iterations()));
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_JoinRoundTripLobby);

struct PlainRequest
{
    // An index of 4, one past the valid 0 to 3, marks an entry without a player.
    int32_t localIndex[4];
    char names[4][32];
    uint64_t ids[4];
};
struct PlainResponse
{
    int32_t status;
    int32_t indices[4];
    char names[4][32];
};

void BM_JoinRoundTripPlain(benchmark::State& state)
{
    Sockets sockets;
    PlainRequest request = {};
    request.localIndex[0] = 0;
    std::strcpy(request.names[0], "Pilot");
    // Left at zero, these three entries would pass for players with local index 0 and take slots
    // too.
    request.localIndex[1] = request.localIndex[2] = request.localIndex[3] = 4;
    struct Slot
    {
        bool active;
        char name[32];
    } slots[16] = {};
    for (auto _ : state)
    {
        Send(sockets.a, sockets.portB, &request, sizeof(request));
        PlainRequest in;
        Receive(sockets.b, &in, sizeof(in));
        PlainResponse response = {};
        response.status = 4;
        for (int e = 0; e < 4; ++e)
        {
            // 16 is one past the last slot and means none was given. It stays for unused entries
            // and when the table is full.
            response.indices[e] = 16;
            if (in.localIndex[e] == 4)
                continue;
            // Takes the first free slot: with the table cleared, entry 0 gets slot 0 and the other
            // three keep 16.
            for (int s = 0; s < 16; ++s)
                if (!slots[s].active)
                {
                    slots[s].active = true;
                    std::memcpy(slots[s].name, in.names[e], 32);
                    std::memcpy(response.names[e], in.names[e], 32);
                    response.indices[e] = s;
                    break;
                }
        }
        Send(sockets.b, sockets.portA, &response, sizeof(response));
        PlainResponse back;
        Receive(sockets.a, &back, sizeof(back));
        benchmark::DoNotOptimize(back);
        state.PauseTiming();
        // Frees the slots outside the timing, matching the clearing in the lobby benchmark.
        std::memset(slots, 0, sizeof(slots));
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_JoinRoundTripPlain);
}  // namespace

BENCHMARK_MAIN();
