// Reliable messages between two kit instances' stream managers on loopback (their own transports
// and receive threads), clean and at 5 % seeded loss both ways, against the engine's reliable
// transport carrying the same messages (the set-up of bench_rudp, both sides reliable) and a bare
// UDP echo of them as the ceiling. Each round queues 24 messages and waits until all arrived.
#include "bench_rudppair.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>
#include <vector>

#include "kit/Core/Data/Buffer.h"
#include "kit/Core/Core.h"
#include "kit/Core/Diagnostics/EventLog.h"
#include "kit/Transport/Reliable/EndPoint.h"
#include "kit/Transport/Reliable/PRUDPStream.h"
#include "kit/Transport/ProtocolRequestBroker.h"
#include "kit/Transport/Sockets/Socket.h"
#include "kit/Transport/Addresses/StationURL.h"
#include "kit/Transport/StreamManager.h"
#include "kit/Transport/StreamSettings.h"
#include "kit/Transport/Sockets/UDPTransport.h"

namespace
{
// Measures how fast three transports carry the same message sizes, with this constant as the
// shared limit on messages under way. In the kit's runs KitTransfer sends on the client's end
// point, the server's message handler raises an atomic counter on arrival, and the gap between
// sent and received decides when to send more. The engine's transport is asked for its own
// in-flight count and is serviced by the benchmark's thread. The plain echo has no such window and
// sends whole bursts.
constexpr int kRound = 24;

// Two stream managers in one process: the server accepts, the client holds the one connection, and
// received counts what reaches the server.
struct benchKitPair
{
    // Bind address first, then the transports, then the managers on top of them. The server is
    // started before the URL is built, because its port and stream port are read from the running
    // server.
    explicit benchKitPair(float loss)
    {
        Ostrel::EventLog::SetLevel(5);
        Ostrel::Socket::BindAddress.SetValue("127.0.0.1");
        core = Ostrel::Core::AcquireInstance();
        serverTransport.Start();
        clientTransport.Start();
        server = new Ostrel::ClientStreamManager(Ostrel::StreamType::CVSec, &serverTransport);
        client = new Ostrel::ClientStreamManager(Ostrel::StreamType::CVSec, &clientTransport);
        server->Start(0, 0, Ostrel::StreamManager::AcceptIncoming);
        client->Start(0, 0, 0);
        // Installed before the connection is made, so that no message can arrive uncounted.
        server->GetBroker()->SetMessageHandler([this](Ostrel::ProtocolRequestBroker&, Ostrel::EndPoint*, Ostrel::Buffer*) { received.fetch_add(1); });
        Ostrel::StationURL url("prudp:/");
        url.SetAddress("127.0.0.1");
        url.SetPort(server->GetLocalPort());
        url.SetStreamID(server->GetStream()->GetStreamPort());
        endPoint = client->GetConnectionManager()->CreateEndPoint(url);
        connected = endPoint->Connect(nullptr, nullptr, nullptr, nullptr, 5000).IsSuccess();
        // Loss is switched on after the connect, so the handshake runs clean. It applies to both
        // transports' output and so hits messages as well as acknowledgements. The fixed seeds
        // differ, which gives repeatable runs without the same pattern in both directions.
        if (loss > 0.0f)
            for (Ostrel::UDPTransport* t : {&serverTransport, &clientTransport})
            {
                t->GetOutputEmulation().Seed(t == &serverTransport ? 21 : 22);
                t->GetOutputEmulation().SetLoss(loss);
                t->GetOutputEmulation().Enable();
            }
    }
    // The end point is released before the manager it came from, and both managers are deleted
    // before the core is released. The transports are members and go after this body, when no
    // manager points to them any more.
    ~benchKitPair()
    {
        endPoint->Release();
        delete client;
        delete server;
        Ostrel::Core::ReleaseInstance();
    }
    Ostrel::Core* core;
    Ostrel::UDPTransport serverTransport;
    Ostrel::UDPTransport clientTransport;
    Ostrel::ClientStreamManager* server;
    Ostrel::ClientStreamManager* client;
    Ostrel::EndPoint* endPoint;
    // Atomic because the handler raises it during message delivery while KitTransfer reads it from
    // the benchmark's thread.
    std::atomic<int64_t> received{0};
    bool connected = false;
};

// One buffer is filled once and sent again and again, so the cost of filling messages stays out of
// the measurement.
void KitTransfer(benchmark::State& state, float loss)
{
    const size_t size = size_t(state.range(0));
    benchKitPair pair(loss);
    Ostrel::Buffer* message = new Ostrel::Buffer(uint32_t(size));
    const std::vector<uint8_t> bytes(size, 0x42);
    message->WriteAt(bytes.data(), uint32_t(size), -1);
    // The window is sent minus received: with 30 sent and 10 received, 20 are under way and 4 more
    // are sent before the thread yields.
    int64_t sent = 0;
    for (auto _ : state)
    {
        // Topped up to the messages in flight, as the engine's transport is driven.
        while (sent - pair.received.load() < kRound)
        {
            pair.endPoint->Send(message, Ostrel::EndPoint::SendReliable);
            ++sent;
        }
        std::this_thread::yield();
    }
    // Waits for the messages still under way when the timed loop ends. After it the items, counted
    // on arrival, and the bytes, counted on sending, speak of the same messages.
    while (pair.received.load() < sent)
        std::this_thread::yield();
    message->Release();
    state.SetItemsProcessed(pair.received.load());
    state.SetBytesProcessed(sent * int64_t(size));
    // Shows 1 in the results if the connect succeeded and 0 if not.
    state.counters["connected"] = pair.connected;
}

void BM_KitReliable(benchmark::State& state)
{
    KitTransfer(state, 0.0f);
}

void BM_KitReliableLoss5(benchmark::State& state)
{
    KitTransfer(state, 0.05f);
}

// The engine's reliable transport as bench_rudp drives it: each pass tops the sender up to the
// messages in flight, services both hosts and has the receiver answer reliably.
void BM_RudpReliable(benchmark::State& state)
{
    const size_t size = size_t(state.range(0));
    benchPair pair;
    const std::vector<uint8_t> message(size, 0x42);
    const uint8_t tick = 1;
    int64_t delivered = 0;
    for (auto _ : state)
    {
        // Two limits: the in-flight count keeps the window, and queued keeps one pass from adding
        // more than 24 packets whatever that count does.
        for (int queued = 0; queued < kRound && rudp_peer_reliable_in_flight(pair.ab) < size_t(kRound); ++queued)
            rudp_peer_send(pair.ab, 0, rudp_packet_create(message.data(), message.size(), RUDP_PACKET_FLAG_RELIABLE));
        Drain(pair.a);
        // Counts what the receiving side took in; the small answers drained on the sending side
        // are left out.
        delivered += Drain(pair.b);
        // The answers keep to the same window, so they cannot pile up either.
        if (rudp_peer_reliable_in_flight(pair.ba) < size_t(kRound))
            rudp_peer_send(pair.ba, 1, rudp_packet_create(&tick, 1, RUDP_PACKET_FLAG_RELIABLE));
    }
    state.SetItemsProcessed(delivered);
    state.SetBytesProcessed(delivered * int64_t(size));
}

// The ceiling: each message a bare datagram echoed back by a second socket.
void BM_PlainUdpEcho(benchmark::State& state)
{
    const size_t size = size_t(state.range(0));
    RudpAddress any = Loopback(0);
    rudpSocket a = rudp_socket_create(RUDP_SOCKET_DATAGRAM, &any);
    rudpSocket b = rudp_socket_create(RUDP_SOCKET_DATAGRAM, &any);
    RudpAddress toB = {}, toA = {};
    rudp_socket_get_local_address(b, &toB);
    rudp_socket_get_local_address(a, &toA);
    // Replaces the host after both addresses were read, since reading them fills the whole
    // structure. The ports found there are kept.
    toB.host = toA.host = htonl(INADDR_LOOPBACK);
    std::vector<uint8_t> message(size, 0x42);
    std::vector<uint8_t> in(4096);
    int64_t delivered = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kRound; ++i)
        {
            rudpBuffer buffer = {message.data(), message.size()};
            rudp_socket_send_direct(a, &toB, &buffer, 1);
        }
        int echoed = 0, back = 0;
        // The number of turns is bounded, so a datagram lost on the way cannot hold the pass for
        // ever. Such a pass adds fewer than 24 to delivered.
        for (int spin = 0; spin < 100000 && back < kRound; ++spin)
        {
            rudpBuffer buffer = {in.data(), in.size()};
            RudpAddress sender;
            if (echoed < kRound && rudp_socket_receive(b, &sender, &buffer, 1) > 0)
            {
                // The reply is sent straight from the receive buffer with the message's size,
                // before the next receive below reuses that buffer.
                rudpBuffer reply = {in.data(), size};
                rudp_socket_send_direct(b, &toA, &reply, 1);
                ++echoed;
            }
            rudpBuffer incoming = {in.data(), in.size()};
            if (rudp_socket_receive(a, &sender, &incoming, 1) > 0)
                ++back;
        }
        delivered += back;
    }
    state.SetItemsProcessed(delivered);
    state.SetBytesProcessed(delivered * int64_t(size));
    rudp_socket_destroy(a);
    rudp_socket_destroy(b);
}
}  // namespace

// Real time, because the kit's messages are partly handled on its receive threads, which this
// thread's CPU time would leave out.
BENCHMARK(BM_KitReliable)->Arg(64)->Arg(900)->UseRealTime();
BENCHMARK(BM_KitReliableLoss5)->Arg(64)->Arg(900)->UseRealTime();
BENCHMARK(BM_RudpReliable)->Arg(64)->Arg(900)->UseRealTime();
BENCHMARK(BM_PlainUdpEcho)->Arg(64)->Arg(900)->UseRealTime();
BENCHMARK_MAIN();
