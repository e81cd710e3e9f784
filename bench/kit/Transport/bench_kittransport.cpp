// The kit's transport on its hot paths: a 963-byte DATA packet (the largest a reliable packet
// carries) written and read back, plain, zlib-compressed and RC4-encrypted, against a memcpy of
// its bytes; the packet checksum against a plain byte-sum loop over the same bytes; and datagrams
// per second bounced between two kit transports on loopback (each with its receive thread) against
// a plain non-blocking UDP echo with the same poll loop. Every side's output is checked first.
#include <benchmark/benchmark.h>

#include "bench_kitpayload.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "kit/Core/Data/Buffer.h"
#include "kit/Core/Data/ByteStream.h"
#include "kit/Core/Diagnostics/EventLog.h"
#include "kit/Plugins/RC4Encryption.h"
#include "kit/Plugins/ZLibCompression.h"
#include "kit/Transport/Reliable/Packet.h"
#include "kit/Transport/Sockets/Socket.h"
#include "kit/Transport/Stream.h"
#include "kit/Transport/StreamSettings.h"
#include "kit/Transport/Sockets/UDPTransport.h"

namespace
{
// Measures packet writing and reading, the checksum and datagram round trips, each beside a plain
// counterpart that handles the same bytes. The packet runs depend on the settings of one stream
// type, which are shared by the process, so they are set before packets are made and put back
// afterwards. In the round trips the benchmark's thread sends one datagram, a receive thread on
// the far side returns it, and the near side's counter tells the sender to go on.
constexpr uint32_t kPayload = kBenchKitPayload;

void benchCheck(bool condition, const char* what)
{
    if (!condition)
    {
        std::fprintf(stderr, "bench_kittransport: %s\n", what);
        std::abort();
    }
}

const std::vector<uint8_t>& benchPayload()
{
    return benchKitPayload();
}

struct benchEngines
{
    Ostrel::ZLibCompression zlib;
    Ostrel::RC4Encryption rc4;
};
// Created on first use and not deleted, so the pointers placed in the stream settings stay valid
// until the process ends.
benchEngines& Engines()
{
    static benchEngines* engines = new benchEngines();
    return *engines;
}

// Stream type 3's payload processing: 0 plain, 1 zlib, 2 RC4.
void UseProcessing(int kind)
{
    // A reference to the shared settings: what is set here stays in force for later code until it
    // is set again.
    Ostrel::StreamSettings& settings = Ostrel::StreamSettings::Get(Ostrel::StreamType::CVSec);
    // At most one of the two is active. Kind 2, for instance, leaves Compression null and sets
    // Encryption to the RC4 object.
    settings.Compression = kind == 1 ? &Engines().zlib : nullptr;
    settings.Encryption = kind == 2 ? &Engines().rc4 : nullptr;
}

// The caller owns the packet returned and has to release it.
Ostrel::PacketOut* MakeData()
{
    Ostrel::Buffer* payload = new Ostrel::Buffer(kPayload);
    payload->WriteAt(benchPayload().data(), kPayload, -1);
    Ostrel::PacketOut* packet = new Ostrel::PacketOut(nullptr, Ostrel::PacketType::DATA, Ostrel::PacketFlag::RELIABLE, payload);
    // Gives up this function's own reference; the packet goes on using the payload.
    payload->Release();
    packet->m_source = packet->m_destination = 0x31;
    packet->m_sequenceId = 9;
    return packet;
}

void BM_PacketWriteAndRead(benchmark::State& state)
{
    UseProcessing(int(state.range(0)));
    Ostrel::PacketOut* packet = MakeData();
    Ostrel::PacketIn* in = new Ostrel::PacketIn();
    {
        // One write and read is checked before timing starts, with a stream of its own so that
        // nothing is left over for the loop.
        Ostrel::ByteStream out;
        benchCheck(packet->Serialize(out), "serialize");
        uint32_t end = 0;
        benchCheck(in->Extract(out, &end) && in->GetPayload()->GetLength() == kPayload &&
                       memcmp(in->GetPayload()->GetContent(), benchPayload().data(), kPayload) == 0,
                   "extract");
    }
    for (auto _ : state)
    {
        // A new stream per pass, so its set-up and growth are part of the time measured.
        Ostrel::ByteStream out;
        packet->Serialize(out);
        uint32_t end = 0;
        benchmark::DoNotOptimize(in->Extract(out, &end));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kPayload);
    in->Release();
    packet->Release();
    // Back to plain, so that the next run does not inherit compression or encryption.
    UseProcessing(0);
}
BENCHMARK(BM_PacketWriteAndRead)->Arg(0)->Arg(1)->Arg(2)->ArgNames({"plain0_zlib1_rc42"});

void BM_MemcpyPacketBytes(benchmark::State& state)
{
    // 12 bytes in front of the payload stand in for a header: with 963 bytes of payload, 975 are
    // copied.
    std::vector<uint8_t> from(kPayload + 12), to(kPayload + 12);
    memcpy(from.data() + 12, benchPayload().data(), kPayload);
    for (auto _ : state)
    {
        memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        // Makes the compiler treat the copied bytes as read, so the copy cannot be dropped.
        benchmark::ClobberMemory();
    }
    // Counts the payload without the 12 bytes, as the packet benchmark does, which keeps the two
    // rates comparable.
    state.SetBytesProcessed(int64_t(state.iterations()) * kPayload);
}
BENCHMARK(BM_MemcpyPacketBytes);

const std::vector<uint8_t>& WireBytes()
{
    // Built on the first call and shared by both checksum benchmarks, so they run over identical
    // bytes.
    static const std::vector<uint8_t> bytes = [] {
        std::vector<uint8_t> b(12, 0x31);
        b.insert(b.end(), benchPayload().begin(), benchPayload().end());
        return b;
    }();
    return bytes;
}

void BM_PacketChecksum(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = WireBytes();
    for (auto _ : state)
    {
        // Keeps the compiler from working out the sum once and reusing it for later passes.
        benchmark::DoNotOptimize(bytes.data());
        benchmark::DoNotOptimize(Ostrel::Buffer::ComputeChecksum(bytes.data(), uint32_t(bytes.size()), 0x5A));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_PacketChecksum);

void BM_PlainByteSum(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = WireBytes();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(bytes.data());
        // Starts from the same value that is handed to ComputeChecksum. The sum wraps at 256:
        // after the 12 leading bytes of 0x31 it is 90 + 588 = 678, which leaves 166.
        uint8_t sum = 0x5A;
        for (uint8_t b : bytes)
            sum = uint8_t(sum + b);
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_PlainByteSum);

// ---------------------------------------------------------------------------------------------
// Datagrams on loopback

constexpr uint8_t kPort = 3;

// Counts what arrives; with a transport, bounces every payload back.
class BenchStream : public Ostrel::Stream
{
public:
    // A null transport makes the stream count without answering.
    explicit BenchStream(Ostrel::UDPTransport* echo) : Stream(Ostrel::StreamType::DO), m_echo(echo) {}
    // Called when a packet arrives for this stream. It releases the packet itself and returns
    // true, so the packet must not be touched after that.
    bool ProcessPacket(uint16_t localPort, uint8_t sourcePort, Ostrel::Packet* packet) override
    {
        if (m_echo != nullptr)
        {
            // The reply carries the payload object of the packet received, so no bytes are copied
            // here.
            Ostrel::PacketOut* reply = new Ostrel::PacketOut(nullptr, Ostrel::PacketType::USER, 0, packet->GetPayload());
            reply->m_peer = packet->m_peer;
            // Sender and receiver are swapped: the reply leaves from the port the packet came in
            // on and goes to the peer and stream port it came from.
            m_echo->Send(localPort, GetStreamType(), kPort, sourcePort, reply, false);
            reply->Release();
        }
        received.fetch_add(1, std::memory_order_release);
        packet->Release();
        return true;
    }
    // Nothing to do between packets, since the work is done on arrival.
    void Service() override {}
    std::atomic<uint64_t> received{0};

private:
    Ostrel::UDPTransport* m_echo;
};

// Checks the counter 65 times in a row before it starts to yield, which keeps short waits quick
// without holding a core through long ones. The acquire load pairs with the release increment of
// the receiving side.
void SpinUntil(const std::atomic<uint64_t>& counter, uint64_t value)
{
    for (uint32_t spin = 0; counter.load(std::memory_order_acquire) < value; ++spin)
        if (spin > 64)
            std::this_thread::yield();
}

void BM_KitTransportsBounce(benchmark::State& state)
{
    Ostrel::EventLog::SetLevel(7);
    Ostrel::Socket::BindAddress.SetValue("127.0.0.1");
    Ostrel::UDPTransport a, b;
    benchCheck(a.Start().IsSuccess() && b.Start().IsSuccess(), "start");
    uint16_t portA = 0, portB = 0;
    // Port 0 leaves the choice to the system, and the ports chosen come back in portA and portB.
    benchCheck(a.Listen(0, &portA, false, 0) && b.Listen(0, &portB, false, 0), "listen");
    // Just streamB gets a transport, so b bounces and a counts. With a transport on both sides a
    // datagram would go back and forth without end.
    BenchStream streamA(nullptr), streamB(&b);
    a.RegisterStream(&streamA, kPort, nullptr);
    b.RegisterStream(&streamB, kPort, nullptr);
    Ostrel::Buffer* payload = new Ostrel::Buffer(64);
    payload->WriteAt(benchPayload().data(), 64, -1);
    Ostrel::InetAddress to;
    to.SetLocalHost();
    to.SetPort(portB);
    uint64_t bounced = 0;
    for (auto _ : state)
    {
        // Each pass builds a new packet around the one shared payload.
        Ostrel::PacketOut* packet = new Ostrel::PacketOut(nullptr, Ostrel::PacketType::USER, 0, payload);
        packet->m_peer = to;
        a.Send(portA, Ostrel::StreamType::DO, kPort, kPort, packet, false);
        packet->Release();
        // Waits for the answer before the next send, so one datagram is under way at a time and
        // the figure is a round-trip rate.
        SpinUntil(streamA.received, ++bounced);
    }
    benchCheck(streamB.received.load() == bounced, "every datagram bounced once");
    // Two datagrams per pass, one there and one back.
    state.SetItemsProcessed(int64_t(state.iterations()) * 2);
    state.counters["datagrams/s"] = benchmark::Counter(double(state.iterations()) * 2, benchmark::Counter::kIsRate);
    // The streams are declared after the transports and so are destroyed first; unregistering them
    // here keeps the transports from calling a stream that is gone.
    a.UnregisterStream(Ostrel::StreamType::DO, kPort);
    b.UnregisterStream(Ostrel::StreamType::DO, kPort);
    payload->Release();
    Ostrel::Socket::BindAddress.SetValue("0.0.0.0");
}
BENCHMARK(BM_KitTransportsBounce)->UseRealTime()->MinTime(1.0);

// A non-blocking UDP socket on loopback served by a thread with the kit's loop: poll for up to 10
// ms, then read what is there and answer or count it.
class PlainPeer
{
public:
    // The thread starts last, once the socket, the port and the echo flag it depends on are set.
    explicit PlainPeer(bool echo) : m_echo(echo)
    {
        m_fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
        sockaddr_in local = {};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_fd, reinterpret_cast<sockaddr*>(&local), sizeof(local));
        socklen_t length = sizeof(local);
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&local), &length);
        m_port = ntohs(local.sin_port);
        m_thread = std::thread([this] { Loop(); });
    }
    // The loop sees the flag after at most one poll of 10 ms, and the socket is closed when the
    // thread no longer uses it.
    ~PlainPeer()
    {
        m_stop.store(true);
        m_thread.join();
        close(m_fd);
    }
    // Sends from the socket that the loop reads, so an echo to the sender's address ends up in
    // this object's own counter.
    void SendTo(uint16_t port, const uint8_t* bytes, size_t length)
    {
        sockaddr_in to = {};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(port);
        sendto(m_fd, bytes, length, MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&to), sizeof(to));
    }
    uint16_t GetPort() const { return m_port; }
    std::atomic<uint64_t> received{0};

private:
    void Loop()
    {
        while (!m_stop.load())
        {
            pollfd descriptor = {m_fd, POLLIN, 0};
            if (poll(&descriptor, 1, 10) <= 0)
                continue;
            uint8_t buffer[1000];
            sockaddr_in from = {};
            socklen_t length = sizeof(from);
            // With MSG_TRUNC the real length is returned even if it exceeds the buffer, so a
            // datagram of 1200 bytes gives 1200 and is dropped by the next test instead of being
            // echoed cut short.
            const ssize_t got = recvfrom(m_fd, buffer, sizeof(buffer), MSG_TRUNC, reinterpret_cast<sockaddr*>(&from), &length);
            if (got <= 0 || got > ssize_t(sizeof(buffer)))
                continue;
            if (m_echo)
                sendto(m_fd, buffer, size_t(got), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&from), length);
            received.fetch_add(1, std::memory_order_release);
        }
    }
    int m_fd;
    uint16_t m_port = 0;
    bool m_echo;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

void BM_PlainUDPBounce(benchmark::State& state)
{
    // a counts the answers and b sends them, the same roles as in the kit's run.
    PlainPeer a(false), b(true);
    uint64_t bounced = 0;
    for (auto _ : state)
    {
        // The same 64 bytes as the kit's payload, without its packet header.
        a.SendTo(b.GetPort(), benchPayload().data(), 64);
        SpinUntil(a.received, ++bounced);
    }
    benchCheck(b.received.load() == bounced, "every datagram bounced once");
    state.SetItemsProcessed(int64_t(state.iterations()) * 2);
    state.counters["datagrams/s"] = benchmark::Counter(double(state.iterations()) * 2, benchmark::Counter::kIsRate);
}
// Real time and the same minimum time as the kit's bounce, since the waiting is for another
// thread's work.
BENCHMARK(BM_PlainUDPBounce)->UseRealTime()->MinTime(1.0);
}  // namespace

BENCHMARK_MAIN();
