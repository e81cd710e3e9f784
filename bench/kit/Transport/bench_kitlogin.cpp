// From nothing to a checked secure connection against twkitserver on 127.0.0.1, in milliseconds:
// a sealed connection to the authentication port, the login (the key derived from the password,
// the login's ticket opened), then the secure connect job to the secure port with the ticket,
// directly (/0) or only through the server's relay (/1); both connections closed again. The
// reference is a bare libsodium handshake over UDP on loopback (a fresh X25519 pair, the key
// exchange against the pinned server key, one sealed answer opened), directly or through a
// forwarding thread. The ratio table gives sodium / kit: how much of the kit's time the bare
// handshake would take.
#include <benchmark/benchmark.h>
#include <sodium.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "TW_KitServer.h"
#include "bench_ratios.h"
#include "kit/Calls/Core/CallContext.h"
#include "kit/Core/Core.h"
#include "kit/Services/Base/AuthenticationClient.h"
#include "kit/Services/Base/TicketGrantingProtocol.h"
#include "kit/Transport/Reliable/ConnectionManager.h"
#include "kit/Transport/Security/Credentials.h"
#include "kit/Transport/Reliable/EndPoint.h"
#include "kit/Transport/Addresses/InetAddress.h"
#include "kit/Transport/Security/JobConnectSecureEndPoint.h"
#include "kit/Transport/ProtocolRequestBroker.h"
#include "kit/Transport/Sockets/Socket.h"
#include "kit/Transport/Addresses/StationURL.h"
#include "kit/Transport/StreamManager.h"
#include "kit/Transport/StreamSettings.h"
#include "kit/Transport/Security/TicketManager.h"
#include "kit/Transport/Sockets/UDPTransport.h"

namespace
{
// Times a full login and secure connect of the kit's client against a bare libsodium key exchange,
// so that the two can be set against each other. On the kit's side a new client is built per pass
// outside the timing, and benchLoginToSecureConnect runs on it against one server shared by the
// direct and the relayed run. On the libsodium side benchSodiumPeers holds the answering thread
// and, if relayed, a forwarding one, while the benchmark itself plays the client. Failed checks
// end the process, so a broken step cannot pass as a fast one.
const char* const kBenchPassword = "Spitfire-Mk1a";

// Aborts rather than asserts, so the checks also hold in builds with NDEBUG, where assert does
// nothing.
void benchLoginCheck(bool condition, const char* what)
{
    if (!condition)
    {
        std::fprintf(stderr, "bench_kitlogin: %s\n", what);
        std::abort();
    }
}

// The environment variable wins over the path compiled in: with TW_SOURCE_DIR=/src the result is
// /src/tests/kit/fixtures/accounts.txt. The null test has to come before the std::string is built,
// which may not be made from a null pointer.
std::string benchLoginFixture()
{
    const char* source = std::getenv("TW_SOURCE_DIR");
    return std::string(source != nullptr ? source : TW_BENCH_SOURCE_DIR) + "/tests/kit/fixtures/accounts.txt";
}

// One server for the whole run, without login limits (the run logs in hundreds of times).
twKitServer::KitServer& benchLoginServer()
{
    // Built on the first call and kept until the process ends; later calls just repeat the check
    // and return the same server.
    static twKitServer::KitServer server({"--accounts", benchLoginFixture(), "--logins-per-minute", "100000",
                                          "--logins-per-address-per-minute", "100000"});
    benchLoginCheck(server.IsReady(), "twkitserver did not start (TW_BINARY_DIR names the build tree)");
    return server;
}

// One client: its own transport and stream manager.
struct benchLoginClient
{
    // The order matters: the manager is given a started transport, and its broker has to exist
    // before the ticket protocol can be registered with it. The user then makes its calls through
    // that same protocol object.
    benchLoginClient()
    {
        benchLoginCheck(transport.Start().IsSuccess(), "client transport");
        manager = new Ostrel::ClientStreamManager(Ostrel::StreamType::CVSec, &transport);
        benchLoginCheck(manager->Start(0, 0, 0), "client stream manager");
        benchLoginCheck(manager->GetBroker()->RegisterProtocol(&tickets), "protocol 10");
        user.SetProtocol(&tickets);
    }
    // Undoes the set-up backwards. The user lets go of the credentials before they are released,
    // and the protocol leaves the broker while the manager still lives. The manager is deleted
    // here in the body because the transport it points to is a member, destroyed after the body
    // ends.
    ~benchLoginClient()
    {
        user.SetCredentials(nullptr);
        // Null as long as no login has run on this client.
        if (credentials != nullptr)
            credentials->Release();
        manager->GetBroker()->UnregisterProtocol(&tickets);
        delete manager;
    }
    Ostrel::UDPTransport transport;
    Ostrel::ClientStreamManager* manager = nullptr;
    Ostrel::TicketGrantingProtocolClient tickets;
    Ostrel::AuthenticationClient user;
    Ostrel::Credentials* credentials = nullptr;
};

// Connect, login, secure connect, both disconnected: the work timed.
void benchLoginToSecureConnect(benchLoginClient& client, const twKitServer::KitServer& server, bool relayed)
{
    Ostrel::StationURL url("prudps:/");
    url.SetAddress("127.0.0.1");
    url.SetPort(server.GetPort());
    url.SetStreamID(1);
    url.SetStreamType(int32_t(Ostrel::StreamType::CVSec));
    Ostrel::ConnectionManager* connections = client.manager->GetConnectionManager();
    Ostrel::EndPoint* authentication = connections->CreateEndPoint(url);
    benchLoginCheck(authentication != nullptr, "authentication end point");
    // Success is read from the end point's state on the next line, so the result of Connect itself
    // is not used.
    authentication->Connect(nullptr, nullptr, nullptr, nullptr, 10000);
    benchLoginCheck(authentication->IsConnected(), "sealed connection to the authentication port");
    // Has to be set before the login starts, because the login's calls go out through this
    // protocol object.
    client.tickets.SetEndPoint(authentication);

    // The login writes its outcome into these locals while it runs. They outlive it because the
    // function waits for the call below, and a wait that fails ends the process instead of leaving
    // the scope.
    Ostrel::CallContext login;
    Ostrel::Result loginResult;
    uint32_t principal = 0;
    Ostrel::LoginConnectionData connection;
    Ostrel::String message;
    benchLoginCheck(client.user.GetTicketManager().Login(&login, &loginResult, "wingleader", kBenchPassword, &principal,
                                                         &connection, &message),
                    "login start");
    // The wait comes first, since state and result mean nothing before the call has ended. The
    // call's own state and the login's result are separate answers, and both must be good.
    benchLoginCheck(login.Wait(20000) && login.GetState() == Ostrel::CallContext::CallSuccess && loginResult.IsSuccess(),
                    "login");
    client.user.SetPrincipalId(principal);
    // The principal comes from the login's answer, so the credentials cannot be made earlier. The
    // connect job below gets them through the user.
    client.credentials = new Ostrel::Credentials(principal, client.manager);
    client.credentials->SetAuthenticationEndPoint(authentication);
    client.user.SetCredentials(client.credentials);
    // Switched after the authentication connection stands, so that one is direct in both runs and
    // the relay affects the secure connect alone. The setting belongs to this client's connection
    // manager and is gone with it after the pass.
    if (relayed)
    {
        connections->SetTechniques(false, true);
        // The relay is reached at the same address and port as the authentication connection
        // above.
        connections->SetRouterAddress(Ostrel::InetAddress::InetAddress_FromText("127.0.0.1", server.GetPort()));
    }

    Ostrel::CallContext* connect = new Ostrel::CallContext();
    Ostrel::EndPoint* secure = nullptr;
    benchLoginCheck(Ostrel::JobConnectSecureEndPoint::Start(connect, client.user, nullptr,
                                                            Ostrel::StationURL(connection.secureUrl), &secure, 20000),
                    "secure connect start");
    // The wait of 40000 is longer than the 20000 given to the job, so a connect that takes too
    // long is ended by the job's own limit first. The end point is looked at after the wait, once
    // the job has filled it in.
    benchLoginCheck(connect->Wait(40000) && connect->GetState() == Ostrel::CallContext::CallSuccess && secure != nullptr &&
                        secure->IsConnected(),
                    "secure connect");
    connect->Release();
    // Both disconnects are waited for and are part of the time measured.
    benchLoginCheck(connections->DisconnectAndWait(secure), "secure disconnect");
    benchLoginCheck(connections->DisconnectAndWait(authentication), "authentication disconnect");
}

// The core is acquired before the first transport exists and released after the last client is
// deleted.
void BM_KitLoginToSecureConnect(benchmark::State& state)
{
    const bool relayed = state.range(0) != 0;
    Ostrel::Core::AcquireInstance();
    // Set before the clients' transports start, so that their sockets are bound to loopback.
    benchLoginCheck(Ostrel::Socket::BindAddress.SetValue("127.0.0.1"), "bind address");
    // Fetched ahead of the loop, which keeps the server's start out of the timing.
    twKitServer::KitServer& server = benchLoginServer();
    for (auto _ : state)
    {
        // The timer runs when a pass begins, so it is stopped for building the client, started for
        // the work, stopped again for the deletion and running once more when the pass ends.
        state.PauseTiming();
        {
            benchLoginClient* client = new benchLoginClient();
            state.ResumeTiming();
            benchLoginToSecureConnect(*client, server, relayed);
            state.PauseTiming();
            delete client;
        }
        state.ResumeTiming();
    }
    state.SetLabel(relayed ? "relayed" : "direct");
    Ostrel::Core::ReleaseInstance();
}

// A UDP socket on 127.0.0.1 and its port.
int benchLoginSocket(uint16_t* port)
{
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in local = {};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    benchLoginCheck(bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof(local)) == 0, "bind");
    socklen_t length = sizeof(local);
    // Reads back the port the system chose; before this call the structure still holds 0.
    getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length);
    *port = ntohs(local.sin_port);
    return fd;
}

// Address and port are stored in network byte order: port 5000 is 0x1388 and lies in memory as 13
// 88.
sockaddr_in benchLoginAddress(uint16_t port)
{
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(port);
    return to;
}

// The bare handshake's server: answers each client public key with one sealed message under the
// agreed key; and a relay that forwards both ways between one client and the server.
struct benchSodiumPeers
{
    // Keys and sockets are made before the thread that uses them starts, because the threads read
    // these members without a lock.
    explicit benchSodiumPeers(bool relayed)
    {
        benchLoginCheck(sodium_init() >= 0, "libsodium");
        crypto_kx_keypair(serverPublic, serverSecret);
        serverFd = benchLoginSocket(&serverPort);
        threads.emplace_back([this] { Serve(); });
        // Clients send to targetPort. It is the server's own port at first, and in a relayed run
        // the relay's front socket overwrites it below, so the client's code is the same in both
        // cases.
        targetPort = serverPort;
        if (relayed)
        {
            relayFrontFd = benchLoginSocket(&targetPort);
            relayBackFd = benchLoginSocket(&relayBackPort);
            threads.emplace_back([this] { Relay(); });
        }
    }
    // The threads see the flag after at most one poll of 20 ms. They are joined before the sockets
    // are closed, as a closed descriptor number could be handed out again while a thread still
    // polls it. Relay sockets that were not opened are still -1 and are skipped.
    ~benchSodiumPeers()
    {
        stop = true;
        for (std::thread& t : threads)
            t.join();
        for (int fd : {serverFd, relayFrontFd, relayBackFd})
            if (fd >= 0)
                close(fd);
    }
    void Serve()
    {
        while (!stop)
        {
            pollfd wait = {serverFd, POLLIN, 0};
            if (poll(&wait, 1, 20) <= 0)
                continue;
            uint8_t clientPublic[crypto_kx_PUBLICKEYBYTES];
            sockaddr_in from = {};
            socklen_t length = sizeof(from);
            // A datagram shorter than a public key, or a failed read, is dropped without an
            // answer.
            if (recvfrom(serverFd, clientPublic, sizeof(clientPublic), 0, reinterpret_cast<sockaddr*>(&from), &length) !=
                ssize_t(sizeof(clientPublic)))
                continue;
            uint8_t rx[crypto_kx_SESSIONKEYBYTES];
            uint8_t tx[crypto_kx_SESSIONKEYBYTES];
            // The server's tx key equals the client's rx key, which is why the answer is sealed
            // with tx here and opened with rx there. The call fails for a public key that cannot
            // be used.
            if (crypto_kx_server_session_keys(rx, tx, serverPublic, serverSecret, clientPublic) != 0)
                continue;
            // 8 bytes of text and a 16-byte tag make 24 bytes on the wire.
            uint8_t answer[8 + crypto_aead_chacha20poly1305_IETF_ABYTES];
            const uint8_t plain[8] = {'w', 'e', 'l', 'c', 'o', 'm', 'e', 0};
            // The client opens with the same fixed nonce. The key differs from pass to pass, since
            // the client makes a new key pair for each handshake.
            const uint8_t nonce[crypto_aead_chacha20poly1305_IETF_NPUBBYTES] = {};
            crypto_aead_chacha20poly1305_ietf_encrypt(answer, nullptr, plain, sizeof(plain), nullptr, 0, nullptr, nonce, tx);
            // Goes to whoever sent the key, which in a relayed run is the relay's back socket.
            sendto(serverFd, answer, sizeof(answer), 0, reinterpret_cast<const sockaddr*>(&from), length);
        }
    }
    void Relay()
    {
        const sockaddr_in server = benchLoginAddress(serverPort);
        sockaddr_in client = {};
        // Zero means that no client has been heard yet, so an answer from the back has nowhere to
        // go.
        socklen_t clientLength = 0;
        while (!stop)
        {
            pollfd fds[2] = {{relayFrontFd, POLLIN, 0}, {relayBackFd, POLLIN, 0}};
            if (poll(fds, 2, 20) <= 0)
                continue;
            uint8_t buffer[256];
            if ((fds[0].revents & POLLIN) != 0)
            {
                // recvfrom overwrites the length with the size of the address, so it is set to the
                // full size before each read.
                clientLength = sizeof(client);
                const ssize_t n =
                    recvfrom(relayFrontFd, buffer, sizeof(buffer), 0, reinterpret_cast<sockaddr*>(&client), &clientLength);
                if (n > 0)
                    sendto(relayBackFd, buffer, size_t(n), 0, reinterpret_cast<const sockaddr*>(&server), sizeof(server));
            }
            if ((fds[1].revents & POLLIN) != 0)
            {
                const ssize_t n = recv(relayBackFd, buffer, sizeof(buffer), 0);
                if (n > 0 && clientLength != 0)
                    sendto(relayFrontFd, buffer, size_t(n), 0, reinterpret_cast<const sockaddr*>(&client), clientLength);
            }
        }
    }

    uint8_t serverPublic[crypto_kx_PUBLICKEYBYTES];
    uint8_t serverSecret[crypto_kx_SECRETKEYBYTES];
    int serverFd = -1;
    int relayFrontFd = -1;
    int relayBackFd = -1;
    uint16_t serverPort = 0;
    uint16_t relayBackPort = 0;
    // The port a client sends to, either the server's or the relay's front.
    uint16_t targetPort = 0;
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
};

void BM_SodiumLoginToSecureConnect(benchmark::State& state)
{
    const bool relayed = state.range(0) != 0;
    // Made before the client's first key pair, because its constructor is where libsodium is
    // initialised.
    benchSodiumPeers peers(relayed);
    uint16_t clientPort = 0;
    const int fd = benchLoginSocket(&clientPort);
    const sockaddr_in target = benchLoginAddress(peers.targetPort);
    for (auto _ : state)
    {
        uint8_t clientPublic[crypto_kx_PUBLICKEYBYTES];
        uint8_t clientSecret[crypto_kx_SECRETKEYBYTES];
        crypto_kx_keypair(clientPublic, clientSecret);
        // The key is sent before the client derives its own session keys, so the server can work
        // on its half at the same time.
        sendto(fd, clientPublic, sizeof(clientPublic), 0, reinterpret_cast<const sockaddr*>(&target), sizeof(target));
        uint8_t rx[crypto_kx_SESSIONKEYBYTES];
        uint8_t tx[crypto_kx_SESSIONKEYBYTES];
        benchLoginCheck(crypto_kx_client_session_keys(rx, tx, clientPublic, clientSecret, peers.serverPublic) == 0, "kx");
        uint8_t answer[64];
        pollfd wait = {fd, POLLIN, 0};
        // A lost datagram ends the run after 5 seconds instead of blocking it in recv.
        benchLoginCheck(poll(&wait, 1, 5000) == 1, "no answer from the bare handshake's server");
        const ssize_t n = recv(fd, answer, sizeof(answer), 0);
        uint8_t opened[8];
        unsigned long long openedLength = 0;
        const uint8_t nonce[crypto_aead_chacha20poly1305_IETF_NPUBBYTES] = {};
        // The test for n > 0 comes first: a failed recv gives -1, which would turn into a huge
        // length in the cast. The 24 bytes received open to the 8 that the array holds.
        benchLoginCheck(n > 0 && crypto_aead_chacha20poly1305_ietf_decrypt(opened, &openedLength, nullptr, answer,
                                                                           (unsigned long long)n, nullptr, 0, nonce, rx) == 0,
                        "the bare handshake's answer does not open");
        benchmark::DoNotOptimize(opened);
    }
    close(fd);
    state.SetLabel(relayed ? "relayed" : "direct");
}
}  // namespace

// Real time is measured because much of the work happens outside the benchmark's own thread, where
// its CPU time would miss it.
BENCHMARK(BM_KitLoginToSecureConnect)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
// Same arguments and the same name apart from Kit and Sodium, the two words main hands to the
// ratio table.
BENCHMARK(BM_SodiumLoginToSecureConnect)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

int main(int argc, char** argv)
{
    return benchRatios_Run(argc, argv, "Kit", "Sodium") ? 0 : 1;
}
