// kitserver: the kit's own local online back end. It listens on 127.0.0.1 (or the address named
// with --listen) with a stream manager of stream type 3 whose PRUDP stream accepts incoming
// connections, answers every reliable message with the same bytes, and relays routed traffic
// (stream type 8) between the clients connected to it. It also serves protocol 100, the test
// protocol, answering as the setting "answer" says: "values" (the default), "failure" (with the
// code of "answer-code", default 0x80030065), "silence", or "drop" (the caller's connection).
// With --accounts FILE (or accounts in the data folder's store, see KV_AccountStore.h) it also
// serves protocol 10, the ticket-granting service (login and tickets),
// and runs the secure server on a second port, which accepts a connect only with a ticket for
// principal 2 and its authenticator; the ready line then ends " secure PORT". Both of its streams
// then take only sealed connections ("prudps"), made against the key pair of the 32-byte seed of
// --stream-key (64 hexadecimal digits; by default the test server's, whose public key is the kit's
// default pinned key). "--login-answer silence" leaves logins unanswered; "--secure-url empty"
// answers logins with an empty secure URL (the client then builds it from its host and port + 1),
// "--secure-url-text TEXT" with that text. "--special-protocols 20,21" also runs a special server
// (on P + 2 when --listen names a port) that serves those protocols, like the secure server
// accepting only connects with a ticket for principal 2; the ready line then ends " special PORT".
// "--secure-login NAME": that account's login answers principal 2 (the secure server itself).
// The secure server's protocol 11 registers a client's URLs (a connection id of its own from
// 1001, the public URL as the datagrams' source shows it) and answers its registered URLs.
// With accounts it serves protocol 25, the account service, on the secure server too (see
// KV_AccountManagement.h): "--guest-password TEXT" is the guest account's password (by default the
// value the game's connection settings carry), "--answers-per-minute N" the secret answers one
// account takes in a minute.
// "--rows-file PATH": the leaderboard rows of the ranked games' ends, as they arrived, are
// appended to that file (emptied at the start; the format is in KV_RowRecord.h).
// Ready: one line "kitserver listening ADDRESS PORT" on standard output. SIGTERM closes its
// connections and exits 0; a bad option or a port that cannot be had exits 2 with a message. Keys
// are never written anywhere.

#include <signal.h>
#include <sodium.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "KV_AccountManagement.h"
#include "KV_Authentication.h"
#include "kit/Calls/EchoProtocol.h"
#include "kit/Core/Core.h"
#include "kit/Core/Diagnostics/EventLog.h"
#include "kit/Core/Threads/MutexPrimitive.h"
#include "kit/Services/Base/AnyGatheringAdapter.h"
#include "kit/Services/Base/SecureConnectionProtocol.h"
#include "KV_Friends.h"
#include "KV_MatchMaking.h"
#include "KV_RowRecord.h"
#include "kit/Plugins/RC4Encryption.h"
#include "kit/Calls/Core/DynamicData.h"
#include "kit/Core/Data/AnyDataAdapter.h"
#include "kit/Records/AccountRecords.h"
#include "kit/Transport/Addresses/InetAddress.h"
#include "kit/Transport/Reliable/EndPoint.h"
#include "kit/Transport/NAT/NATEchoStream.h"
#include "kit/Transport/NAT/NATTraversalProtocol.h"
#include "kit/Transport/Network.h"
#include "kit/Transport/Reliable/PRUDPStream.h"
#include "kit/Transport/ProtocolRequestBroker.h"
#include "kit/Transport/Routing/RoutingComponent.h"
#include "kit/Transport/Sockets/Socket.h"
#include "kit/Transport/StreamManager.h"
#include "kit/Transport/Security/StreamSeal.h"
#include "kit/Transport/StreamSettings.h"
#include "kit/Transport/Sockets/UDPTransport.h"

namespace
{
volatile sig_atomic_t s_stop = 0;

void kvOnSignal(int)
{
    s_stop = 1;
}

struct kvOptions
{
    std::string address = "127.0.0.1";
    unsigned port = 0;
    std::string accessKey;
    bool hasAccessKey = false;
    long keyNumber = 0;
    std::string payloadKey;
    bool hasPayloadKey = false;
    long bandwidth = 0;
    unsigned latency = 0;
    unsigned jitter = 0;
    float loss = 0.0f;
    unsigned seed = 1;
    int logLevel = 4;
    std::string data;
    Ostrel::EchoProtocolServer::Answer answer = Ostrel::EchoProtocolServer::Answer::Values;
    uint32_t answerCode = 0x80030065;
    std::string accounts;
    unsigned ticketLifetime = 3600;
    unsigned loginsPerMinute = 60;
    unsigned loginsPerAddressPerMinute = 600;
    std::string streamKey;
    bool silentLogins = false;
    bool emptySecureUrl = false;
    std::string secureUrlText;
    std::vector<uint8_t> specialProtocols;
    std::string secureLogin;
    std::string rowsFile;
    kitServer::KvAccountManagement::Settings accountService;
};

// Protocol 11 on the secure server: the connection data of the secure server itself (principal
// 2: its URL and connection id 1); other principals have none here. Registration gives each
// caller a connection id and answers the URL its datagrams come from; its URLs are kept by
// principal for RequestURLs.
class kvConnectionData : public Ostrel::SecureConnectionProtocolServer
{
public:
    std::string secureUrl;

protected:
    bool AnswerRegister(const Ostrel::StationURLList& localUrls, Ostrel::Result& result, uint32_t& connectionId,
                        Ostrel::StationURL& publicUrl) override
    {
        Ostrel::EndPoint* caller = GetCurrentCaller();
        if (caller == nullptr)
        {
            result = Ostrel::Result(0x8001000A);
            return true;
        }
        connectionId = m_nextConnection++;
        publicUrl = Ostrel::StationURL("prudp:/");
        publicUrl.SetAddress(caller->GetURL().GetAddress().CStr());
        publicUrl.SetPort(caller->GetURL().GetPort());
        publicUrl.SetParamInt("type", 2);
        Ostrel::StationURLList& kept = m_urls[GetCallerPrincipalId()];
        kept = localUrls;
        kept.push_back(publicUrl);
        result = Ostrel::Result(Ostrel::Result::Success);
        return true;
    }
    bool AnswerURLs(uint32_t, uint32_t principalId, Ostrel::StationURLList& out) override
    {
        const auto found = m_urls.find(principalId);
        if (found != m_urls.end())
            out = found->second;
        return true;
    }

    void AnswerConnectionData(uint32_t, uint32_t principalId, Ostrel::ConnectionDataList& out) override
    {
        if (principalId != Ostrel::TicketGrantingProtocol::SecureServerPrincipal)
            return;
        Ostrel::ConnectionData record;
        record.stationUrl = secureUrl.c_str();
        record.connectionId = 1;
        out.push_back(record);
    }

private:
    uint32_t m_nextConnection = 1001;
    std::map<uint32_t, Ostrel::StationURLList> m_urls;
};

// The NAT traversal service: a station names peers it wants probing it back; each of them that
// has called the service over a connection here (at the address and port named) is asked to
// probe the station's URL: the one given (method 3) or the station's as seen here, with its
// connection id as "CVCID" (method 1). Peers go when their connection does.
class kvNATService : public Ostrel::NATTraversalProtocolServer
{
public:
    Ostrel::NATTraversalProtocolClient probes;
    uint32_t asked = 0;

    void OnEndPointDisconnected(Ostrel::EndPoint* endPoint) override
    {
        m_peers.erase(std::remove(m_peers.begin(), m_peers.end(), endPoint), m_peers.end());
    }

protected:
    void OnRequestPeerProbes(const Ostrel::StationURLList& peers, const Ostrel::StationURL* from) override
    {
        Ostrel::EndPoint* caller = GetCurrentCaller();
        if (caller == nullptr)
            return;
        if (std::find(m_peers.begin(), m_peers.end(), caller) == m_peers.end())
            m_peers.push_back(caller);
        Ostrel::StationURL target;
        if (from != nullptr)
            target = *from;
        else
        {
            target = Ostrel::StationURL("prudp:/");
            target.SetAddress(caller->GetURL().GetAddress().CStr());
            target.SetPort(caller->GetURL().GetPort());
            target.SetCVConnectionID(int32_t(caller->GetConnectionID()));
        }
        for (const Ostrel::StationURL& named : peers)
            for (Ostrel::EndPoint* peer : m_peers)
            {
                if (peer == caller || peer->GetURL().GetPort() != named.GetPort() ||
                    peer->GetURL().GetAddress() != named.GetAddress())
                    continue;
                probes.SetEndPoint(peer);
                Ostrel::ProtocolCallContext call;
                if (probes.CallInitiateURLProbe(&call, target))
                    ++asked;
            }
    }
    void OnInitiateURLProbe(const Ostrel::StationURL&) override {}

private:
    std::vector<Ostrel::EndPoint*> m_peers;
};

// The seed of the test server's stream key pair.
bool kvStreamKeys(const std::string& hex, Ostrel::StreamKeyPair& keys)
{
    unsigned char seed[32];
    bool ok = true;
    if (hex.empty())
    {
        const char* text = "twkitserver test stream key";
        ok = sodium_init() >= 0 &&
             crypto_generichash(seed, sizeof(seed), reinterpret_cast<const unsigned char*>(text), strlen(text), nullptr, 0) == 0;
    }
    else
    {
        size_t read = 0;
        ok = hex.size() == 64 && sodium_hex2bin(seed, sizeof(seed), hex.c_str(), hex.size(), nullptr, &read, nullptr) == 0 &&
             read == sizeof(seed);
    }
    ok = ok && keys.FromSeed(seed);
    sodium_memzero(seed, sizeof(seed));
    return ok;
}

int kvFail(const std::string& message)
{
    fprintf(stderr, "kitserver: %s\n", message.c_str());
    return 2;
}

bool kvNumber(const std::string& text, long low, long high, long* out)
{
    char* end = nullptr;
    const long value = strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value < low || value > high)
        return false;
    *out = value;
    return true;
}

// One setting by name; false with a message for an unknown name or a bad value.
bool kvSet(kvOptions& o, const std::string& key, const std::string& value, std::string* why)
{
    long n = 0;
    if (key == "listen")
    {
        const size_t colon = value.rfind(':');
        Ostrel::InetAddress check;
        if (colon == std::string::npos || !check.SetAddress(value.substr(0, colon).c_str()) ||
            !kvNumber(value.substr(colon + 1), 0, 65535, &n))
            return *why = "--listen wants ADDRESS:PORT", false;
        o.address = value.substr(0, colon);
        o.port = unsigned(n);
    }
    else if (key == "access-key")
        o.accessKey = value, o.hasAccessKey = true;
    else if (key == "key-number" && kvNumber(value, -2147483647L, 2147483647L, &n))
        o.keyNumber = n;
    else if (key == "payload-key")
        o.payloadKey = value, o.hasPayloadKey = true;
    else if (key == "bandwidth" && kvNumber(value, 0, 2147483647L, &n))
        o.bandwidth = n;
    else if (key == "latency" && kvNumber(value, 0, 60000, &n))
        o.latency = unsigned(n);
    else if (key == "jitter" && kvNumber(value, 0, 60000, &n))
        o.jitter = unsigned(n);
    else if (key == "loss" && kvNumber(value, 0, 100, &n))
        o.loss = float(n) / 100.0f;
    else if (key == "seed" && kvNumber(value, 0, 4294967295L, &n))
        o.seed = unsigned(n);
    else if (key == "log-level" && kvNumber(value, 1, 7, &n))
        o.logLevel = int(n);
    else if (key == "accounts")
        o.accounts = value;
    else if (key == "ticket-lifetime" && kvNumber(value, 1, 86400, &n))
        o.ticketLifetime = unsigned(n);
    else if (key == "logins-per-minute" && kvNumber(value, 1, 100000, &n))
        o.loginsPerMinute = unsigned(n);
    else if (key == "logins-per-address-per-minute" && kvNumber(value, 1, 100000, &n))
        o.loginsPerAddressPerMinute = unsigned(n);
    else if (key == "login-answer" && (value == "answer" || value == "silence"))
        o.silentLogins = value == "silence";
    else if (key == "secure-url" && (value == "sent" || value == "empty"))
        o.emptySecureUrl = value == "empty";
    else if (key == "special-protocols")
    {
        o.specialProtocols.clear();
        size_t from = 0;
        while (from <= value.size())
        {
            const size_t comma = std::min(value.find(',', from), value.size());
            if (!kvNumber(value.substr(from, comma - from), 1, 255, &n))
                return *why = "--special-protocols wants protocol ids 1 to 255 separated by commas", false;
            o.specialProtocols.push_back(uint8_t(n));
            from = comma + 1;
        }
    }
    else if (key == "secure-login" && !value.empty())
        o.secureLogin = value;
    else if (key == "guest-password" && !value.empty())
        o.accountService.guestPassword = value;
    else if (key == "answers-per-minute" && kvNumber(value, 1, 100000, &n))
        o.accountService.answersPerMinute = unsigned(n);
    else if (key == "secure-url-text" && !value.empty())
        o.secureUrlText = value;
    else if (key == "stream-key")
        o.streamKey = value;
    else if (key == "rows-file" && !value.empty())
        o.rowsFile = value;
    else if (key == "data")
        o.data = value;
    else if (key == "answer" && (value == "values" || value == "failure" || value == "silence" || value == "drop"))
        o.answer = value == "values"    ? Ostrel::EchoProtocolServer::Answer::Values
                   : value == "failure" ? Ostrel::EchoProtocolServer::Answer::Failure
                   : value == "silence" ? Ostrel::EchoProtocolServer::Answer::Silence
                                        : Ostrel::EchoProtocolServer::Answer::Drop;
    else if (key == "answer-code")
    {
        char* end = nullptr;
        const unsigned long code = strtoul(value.c_str(), &end, 0);
        if (value.empty() || *end != '\0' || code > 0xFFFFFFFFul)
            return *why = "--answer-code wants a 32-bit number", false;
        o.answerCode = uint32_t(code);
    }
    else
        return *why = "bad option --" + key, false;
    return true;
}

// "key=value" lines; "#" starts a comment line.
bool kvReadSettings(kvOptions& o, const std::string& path, std::string* why)
{
    std::ifstream in(path);
    if (!in)
        return *why = "cannot read the settings file", false;
    std::string line;
    while (std::getline(in, line))
    {
        if (line.empty() || line[0] == '#')
            continue;
        const size_t equals = line.find('=');
        if (equals == std::string::npos || !kvSet(o, line.substr(0, equals), line.substr(equals + 1), why))
            return *why = *why + " in the settings file", false;
    }
    return true;
}
}  // namespace

int main(int argc, char** argv)
{
    kvOptions options;
    std::string why;
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        if (argument.rfind("--", 0) != 0 || i + 1 >= argc)
            return kvFail("bad option " + argument);
        const std::string key = argument.substr(2);
        const std::string value = argv[++i];
        if (key == "settings" ? !kvReadSettings(options, value, &why) : !kvSet(options, key, value, &why))
            return kvFail(why);
    }
    Ostrel::EventLog::SetLevel(options.logLevel);
    if (options.hasAccessKey && !Ostrel::AccessKey::Set(options.accessKey.c_str()))
        return kvFail("the access key is longer than 127 characters");
    Ostrel::AccessKey::SetNumber(int32_t(options.keyNumber));
    if (options.hasPayloadKey && !Ostrel::RC4Encryption::PayloadKey.SetValue(options.payloadKey.c_str()))
        return kvFail("the payload key must hold 5 to 64 bytes");
    if (!Ostrel::Socket::BindAddress.SetValue(options.address.c_str()))
        return kvFail("the listen address must be a dotted IPv4 address");

    struct sigaction action = {};
    action.sa_handler = kvOnSignal;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);

    Ostrel::Core::AcquireInstance();
    // An extended login's extra data is read as a dynamic record of whatever type it names (the
    // server uses none of it).
    Ostrel::AnyDataAdapter::GetInstance()->RegisterPrototype(new Ostrel::DynamicData());
    Ostrel::Network* network = Ostrel::Network::Acquire();
    Ostrel::UDPTransport* transport = network->GetTransport();
    int status = 0;
    if (!transport->Start().IsSuccess())
        status = kvFail("the transport does not start");
    Ostrel::ClientStreamManager* manager = nullptr;
    Ostrel::ClientStreamManager* secure = nullptr;
    // The secure server has a socket and transport of its own.
    Ostrel::UDPTransport* secureTransport = nullptr;
    // The special server, with its own socket and transport too.
    Ostrel::ClientStreamManager* special = nullptr;
    Ostrel::UDPTransport* specialTransport = nullptr;
    kitServer::KvAuthentication authentication;
    // With a data folder the accounts live in its store: those of --accounts are added to it,
    // and a later start without the option serves the stored ones.
    kitServer::KvAccountStore store;
    {
        kitServer::KvAuthentication::Settings early;
        early.secureLogin = options.secureLogin;
        authentication.Configure(early);
    }
    if (!options.data.empty() && !store.Open(options.data, &why))
        status = kvFail(why);
    else if ((!options.accounts.empty() || !options.data.empty()) &&
             !authentication.LoadAccounts(options.accounts, &why, options.data.empty() ? nullptr : &store))
        status = kvFail(why);
    // The account service (and its guest account) wherever accounts are served.
    kitServer::KvAccountManagement accountService(authentication, options.data.empty() ? nullptr : &store);
    Ostrel::AnyDataAdapter::GetInstance()->RegisterPrototype(new Ostrel::AccountInfoPublicData());
    Ostrel::AnyDataAdapter::GetInstance()->RegisterPrototype(new Ostrel::AccountInfoPrivateData());
    if (status == 0 && authentication.HasAccounts() && !accountService.Start(options.accountService, &why))
        status = kvFail(why);
    const bool accounts = authentication.HasAccounts();
    Ostrel::EchoProtocolServer echo;
    // Matchmaking: gatherings of any kind, the unknown ones carried as dynamic gatherings.
    Ostrel::AnyGatheringAdapter& gatherings = Ostrel::AnyGatheringAdapter::GetStatic();
    gatherings.AcquireAdapter();
    gatherings.RegisterPrototype(new Ostrel::Gathering());
    gatherings.RegisterPrototype(new Ostrel::DynamicGathering());
    gatherings.RegisterPrototype(new Ostrel::GameSession());
    gatherings.RegisterPrototype(new Ostrel::EmbrinGame());
    kitServer::KvMatchMaking matchMaking(21);
    kitServer::KvMatchMaking matchMakingExt(50);
    matchMakingExt.ShareStoreOf(&matchMaking);
    // The same gatherings for logged-in players, who call on the secure server (known there by
    // the principal of their ticket).
    kitServer::KvMatchMaking secureMatchMaking(21);
    kitServer::KvMatchMaking secureMatchMakingExt(50);
    secureMatchMaking.ShareStoreOf(&matchMaking);
    secureMatchMakingExt.ShareStoreOf(&matchMaking);
    // Friends, competitions and the game protocol, for logged-in players (on the secure server).
    kitServer::KvFriendships friendships;
    friendships.principalOf = [&authentication](const Ostrel::String& name) { return authentication.FindPrincipal(name.CStr()); };
    friendships.nameOf = [&authentication](uint32_t principal) { return Ostrel::String(authentication.NameOf(principal).c_str()); };
    friendships.askQuestion = [&accountService](const std::string& name, const std::string& email, std::string& question) {
        return accountService.AskSecretQuestion(name, email, question);
    };
    friendships.answerQuestion = [&accountService](uint32_t caller, const void* session, const std::string& name,
                                                   const std::string& email, const std::string& answer) {
        return accountService.AnswerSecretQuestion(caller, session, name, email, answer);
    };
    if (status == 0 && !friendships.Open(options.data, &why))
        status = kvFail(why);
    kitServer::KvFriends friendsService(20, friendships);
    kitServer::KvFriends competitionService(26, friendships);
    kitServer::KvFriends gameService(60, friendships);
    // The game protocol's games live in the secure matchmaking's store.
    secureMatchMaking.SetFriendships(&friendships);
    kitServer::KvRowRecord rows;
    if (status == 0 && !options.rowsFile.empty() && !rows.OpenFile(options.rowsFile, &why))
        status = kvFail(why);
    secureMatchMaking.SetRowRecord(&rows);
    gameService.games = [&secureMatchMaking](Ostrel::EndPoint* caller, uint32_t method, Ostrel::Message& request,
                                             Ostrel::Message& body) {
        return secureMatchMaking.ServeGame(caller, method, request, body);
    };
    gameService.participantsOf = [&secureMatchMaking](uint32_t gathering) {
        return secureMatchMaking.ParticipantsOf(gathering);
    };
    gameService.gameStatusOf = [&secureMatchMaking](uint32_t caller, uint32_t player, Ostrel::PlayerStatus& status) {
        secureMatchMaking.GameStatusOf(caller, player, status);
    };
    kvConnectionData connectionData;
    kvNATService natService;
    echo.SetAnswer(options.answer, options.answerCode);
    if (status == 0)
    {
        manager = new Ostrel::ClientStreamManager(Ostrel::StreamType::CVSec, transport);
        manager->GetBroker()->RegisterProtocol(&echo);
        manager->GetBroker()->RegisterProtocol(&natService);
        manager->GetBroker()->RegisterProtocol(&natService.probes);
        manager->GetBroker()->RegisterProtocol(&matchMaking);
        manager->GetBroker()->RegisterProtocol(&matchMakingExt);
        manager->GetBroker()->RegisterProtocol(matchMaking.GetNotifier());
        manager->GetBroker()->SetMessageHandler(
            [](Ostrel::ProtocolRequestBroker& broker, Ostrel::EndPoint* endPoint, Ostrel::Buffer* message) {
                broker.SendResponse(endPoint, message);
            });
        if (!manager->Start(uint16_t(options.port), 1,
                            Ostrel::StreamManager::AcceptIncoming | Ostrel::StreamManager::ExactPorts))
            status = kvFail("cannot listen on " + options.address + ":" + std::to_string(options.port));
    }
    Ostrel::StreamKeyPair streamKeys;
    if (status == 0 && accounts && !kvStreamKeys(options.streamKey, streamKeys))
        status = kvFail("--stream-key wants 64 hexadecimal digits");
    if (status == 0 && accounts)
    {
        manager->GetStream()->SetSealKeys(streamKeys);
        manager->GetBroker()->RegisterProtocol(&authentication);
        // The secure server: every connect shows a ticket for principal 2 and its authenticator.
        secureTransport = new Ostrel::UDPTransport();
        if (!secureTransport->Start().IsSuccess())
            status = kvFail("the secure server's transport does not start");
        secure = new Ostrel::ClientStreamManager(Ostrel::StreamType::CVSec, secureTransport);
        secure->GetBroker()->SetMessageHandler(
            [](Ostrel::ProtocolRequestBroker& broker, Ostrel::EndPoint* endPoint, Ostrel::Buffer* message) {
                broker.SendResponse(endPoint, message);
            });
        secure->GetConnectionManager()->SetPrincipalConnectionCheck(&kitServer::KvAuthentication::ValidateConnectFor,
                                                                    &authentication);
        secure->GetStream()->SetSealKeys(streamKeys);
        const uint16_t securePort = options.port == 0 ? 0 : uint16_t(options.port + 1);
        const uint32_t flags = Ostrel::StreamManager::AcceptIncoming | Ostrel::StreamManager::ExactPorts;
        if (status == 0 && !secure->Start(securePort, 1, flags))
            status = kvFail("cannot listen for the secure server on " + options.address + ":" + std::to_string(securePort));
        if (status == 0)
        {
            kitServer::KvAuthentication::Settings settings;
            settings.secureUrl = "prudps:/address=" + options.address + ";port=" +
                                 std::to_string(secure->GetLocalPort()) + ";CID=1;PID=2;sid=1;stream=3;type=2";
            connectionData.secureUrl = settings.secureUrl;
            secure->GetBroker()->RegisterProtocol(&connectionData);
            for (Ostrel::ServerProtocol* service : {static_cast<Ostrel::ServerProtocol*>(&friendsService),
                                                     static_cast<Ostrel::ServerProtocol*>(&competitionService),
                                                     static_cast<Ostrel::ServerProtocol*>(&gameService)})
                secure->GetBroker()->RegisterProtocol(service);
            secure->GetBroker()->RegisterProtocol(friendships.GetNotifier());
            secure->GetBroker()->RegisterProtocol(&accountService);
            // The notification protocol's key there is the friends' notifier's: matchmaking's pushes
            // go out on the same broker without a registration of their own.
            for (kitServer::KvMatchMaking* service : {&secureMatchMaking, &secureMatchMakingExt})
            {
                secure->GetBroker()->RegisterProtocol(service);
                service->GetNotifier()->SetBroker(secure->GetBroker());
            }
            settings.ticketLifetime = options.ticketLifetime;
            settings.loginsPerMinute = options.loginsPerMinute;
            settings.loginsPerAddressPerMinute = options.loginsPerAddressPerMinute;
            settings.silentLogins = options.silentLogins;
            settings.emptySecureUrl = options.emptySecureUrl;
            settings.secureUrlText = options.secureUrlText;
            settings.secureLogin = options.secureLogin;
            if (!options.specialProtocols.empty())
            {
                specialTransport = new Ostrel::UDPTransport();
                special = new Ostrel::ClientStreamManager(Ostrel::StreamType::CVSec, specialTransport);
                special->GetBroker()->SetMessageHandler(
                    [](Ostrel::ProtocolRequestBroker& broker, Ostrel::EndPoint* endPoint, Ostrel::Buffer* message) {
                        broker.SendResponse(endPoint, message);
                    });
                special->GetConnectionManager()->SetPrincipalConnectionCheck(
                    &kitServer::KvAuthentication::ValidateConnectFor, &authentication);
                special->GetStream()->SetSealKeys(streamKeys);
                const uint16_t specialPort = options.port == 0 ? 0 : uint16_t(options.port + 2);
                if (!specialTransport->Start().IsSuccess() || !special->Start(specialPort, 1, flags))
                    status = kvFail("cannot listen for the special server on " + options.address + ":" +
                                    std::to_string(specialPort));
                else
                {
                    settings.specialUrl = "prudps:/address=" + options.address + ";port=" +
                                          std::to_string(special->GetLocalPort()) + ";CID=1;PID=2;sid=1;stream=3;type=2";
                    settings.specialProtocols = options.specialProtocols;
                }
            }
            authentication.Configure(settings);
        }
    }
    // The NAT echo server: a station learns its public URL from the answer. A logged-in station
    // asks the server of its NAT traversal calls (the secure or the special one), so each server
    // answers on its own port.
    std::vector<Ostrel::NATEchoStream*> natEchoes;
    if (status == 0)
        for (Ostrel::UDPTransport* echoing : {transport, secureTransport, specialTransport})
            if (echoing != nullptr)
                natEchoes.push_back(new Ostrel::NATEchoStream(echoing));
    if (status == 0)
    {
        {
            // The relay: its manager's stream vouches for the peers it forwards between.
            Ostrel::ScopedCS hold(Ostrel::Core::GetCoreLock());
            transport->GetRouting()->Enable(true);
            if (secure != nullptr)
            {
                // A client may reach the secure server through the relay: the relay vouches for
                // the server's own secure port too, and the secure server takes routed traffic.
                secureTransport->GetRouting()->Enable(true);
                const uint16_t securePort = secure->GetLocalPort();
                const Ostrel::InetAddress secureAddress =
                    Ostrel::InetAddress::InetAddress_FromText(options.address.c_str(), securePort);
                Ostrel::PRUDPStream* stream = manager->GetStream();
                transport->GetRouting()->SetPeerCheck(
                    [stream, securePort, secureAddress](const Ostrel::InetAddress& peer, uint32_t silence) {
                        if (peer.GetPort() == securePort && (peer.IsLocalHost() || peer == secureAddress))
                            return true;
                        return stream->HasLivePeer(peer, silence);
                    },
                    manager);
            }
        }
        if (options.latency != 0 || options.jitter != 0 || options.loss > 0.0f || options.bandwidth != 0)
        {
            for (Ostrel::UDPTransport* emulated : {transport, secureTransport, specialTransport})
            {
                if (emulated == nullptr)
                    continue;
                Ostrel::OutputEmulationDevice& output = emulated->GetOutputEmulation();
                output.Seed(options.seed);
                output.SetLatency(options.latency);
                output.SetJitter(options.jitter);
                output.SetLoss(options.loss);
                output.SetBandwidth(int32_t(options.bandwidth));
                output.Enable();
            }
        }
        if (secure != nullptr && special != nullptr)
            printf("kitserver listening %s %u secure %u special %u\n", options.address.c_str(),
                   unsigned(manager->GetLocalPort()), unsigned(secure->GetLocalPort()), unsigned(special->GetLocalPort()));
        else if (secure != nullptr)
            printf("kitserver listening %s %u secure %u\n", options.address.c_str(), unsigned(manager->GetLocalPort()),
                   unsigned(secure->GetLocalPort()));
        else
            printf("kitserver listening %s %u\n", options.address.c_str(), unsigned(manager->GetLocalPort()));
        fflush(stdout);
        while (s_stop == 0)
            usleep(20000);
    }
    {
        // The UDP thread services the stream ports under the core lock: the stream goes under it
        // too, or its destructor's writes race a service call still on it.
        Ostrel::ScopedCS hold(Ostrel::Core::GetCoreLock());
        for (Ostrel::NATEchoStream* natEcho : natEchoes)
            delete natEcho;
    }
    for (kitServer::KvMatchMaking* service : {&matchMaking, &matchMakingExt, &secureMatchMaking, &secureMatchMakingExt})
        service->Clear();
    for (kitServer::KvMatchMaking* service : {&secureMatchMaking, &secureMatchMakingExt})
        service->GetNotifier()->SetBroker(nullptr);
    friendships.Clear();
    if (special != nullptr)
        special->Stop();
    delete special;
    delete specialTransport;
    if (secure != nullptr)
        secure->Stop();
    delete secure;
    delete secureTransport;
    if (manager != nullptr)
        manager->Stop();
    // The broker lets go of the test protocol as it goes.
    delete manager;
    Ostrel::Network::ReleaseInstance();
    gatherings.ReleaseAdapter();
    Ostrel::AnyDataAdapter::GetInstance()->UnregisterPrototype(Ostrel::DynamicData::TypeName);
    Ostrel::AnyDataAdapter::GetInstance()->UnregisterPrototype(Ostrel::AccountInfoPublicData::TypeName);
    Ostrel::AnyDataAdapter::GetInstance()->UnregisterPrototype(Ostrel::AccountInfoPrivateData::TypeName);
    Ostrel::Core::ReleaseInstance();
    return status;
}
