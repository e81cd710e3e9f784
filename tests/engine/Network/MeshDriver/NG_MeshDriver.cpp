// One machine of a test session: a network stack on 127.0.0.1 that hosts or joins, sends a probe
// chunk to every other node once a second, and writes what it saw to a report file when it ends.
//
//   ng_mesh_driver --port P [--join HOSTPORT] [--join-at S] [--seconds S] [--leave-at S]
//                  [--drop PORT]... [--drop-at S] [--route-via-host] [--report-at S] --report FILE
//                  [--voice-wav FILE] [--voice-at S] [--voice-dump FILE] [--impair TEXT]
//                  [--controller 1] [--refuse-talker P]
//
// With a voice option the machine runs a voice manager: player n is node n's, every other node's
// player is a remote talker; --voice-wav captures the WAV file from --voice-at on (this machine
// talks), --voice-dump writes every mixed frame of the playback ring (240 samples, 16-bit) to the
// file; the report then holds the voice lines. --impair impairs this machine's sends (the
// "-netImpair" text). --controller runs the voice through the network system's voice controller
// instead: attached to the online lobby, whose player-joined notifications this machine raises for
// the session's players; --refuse-talker P refuses player P's talk permission here.
//
// The report is written at --report-at (6 s before the end unless given), while the machines
// that end at about the same time are all still there (their clocks start a little apart).
//
// The transport clock is held and moved on by the real time that passes, times four, so that
// the transport's timeouts run four times faster than on a real network.

#include "Network/NG_ChunkStream.h"
#include "Network/Voice/NG_IVoiceManager.h"
#include "Network/Voice/NG_LinuxVoiceController.h"
#include "Network/Voice/NG_LinuxVoiceManager.h"
#include "Network/NG_PlayerManager.h"
#include "Network/Lobby/NG_Lobby.h"
#include "Network/NG_MarshallingRegistrar.h"
#include "Network/Peers/NG_PeerList.h"
#include "Network/Peers/NG_RudpInterface.h"
#include "Network/NG_System.h"
#include "Network/NG_TimeManager.h"
#include "RUDP_Host.h"
#include "RUDP_Impair.h"
#include "SY_Thread.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_CStr.h"
#include "Utility/CR_Time.h"
#include "Utility/EN_Environment.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
constexpr uint32_t kSpeed = 4;

// Probes received from each node.
uint32_t s_probes[ngMaxPeers] = {};

class ngMeshProbe : public ngDataChunk
{
    NG_DECLARE_CHUNK(ngMeshProbe)
    bool OnReceive(ngPeerConnectionId) override
    {
        if (m_source < ngMaxPeers)
            ++s_probes[m_source];
        return true;
    }
    void Serialise(ngChunkWriter& writer) const override { writer.WriteValue(m_source, 16); }
    void Deserialise(ngChunkReader& reader) override { m_source = reader.ReadValue(16); }
    uint32_t m_source = 16;
};

struct Options
{
    uint16_t port = 0;
    uint16_t join = 0;
    double joinAt = 0.0;
    double seconds = 20.0;
    double leaveAt = -1.0;
    std::vector<uint16_t> drops;
    double dropAt = 0.0;
    double reportAt = -1.0;
    bool routeViaHost = false;
    std::string report;
    std::string voiceWav;
    double voiceAt = 0.0;
    std::string voiceDump;
    std::string impair;
    bool controller = false;
    int32_t refuseTalker = -1;
    bool Voice() const { return !voiceWav.empty() || !voiceDump.empty(); }
};

// Hands the checked records to the manager and notes their sequences in arrival order.
struct NotingReceiver : ngVoiceManagerReceiver
{
    using ngVoiceManagerReceiver::ngVoiceManagerReceiver;
    void ReceiveVoice(ngPeerConnectionId connection, const rudpVoiceRecord& record) override
    {
        received.push_back(record.fragmentWord);
        ngVoiceManagerReceiver::ReceiveVoice(connection, record);
    }
    std::vector<uint32_t> received;
};

// The same through the voice controller.
struct NotingControllerReceiver : ngRudpVoiceReceiver
{
    explicit NotingControllerReceiver(ngVoiceController* voice) : controller(voice) {}
    void BeginReceiveVoice() override { controller->BeginReceiveVoice(); }
    void ReceiveVoice(ngPeerConnectionId connection, const rudpVoiceRecord& record) override
    {
        received->push_back(record.fragmentWord);
        controller->ReceiveVoice(connection, record);
    }
    void EndReceiveVoice() override { controller->EndReceiveVoice(); }
    ngVoiceController* controller;
    std::vector<uint32_t>* received = nullptr;
};

// The voice side of the machine.
struct Voice
{
    std::unique_ptr<ngVoiceWavCapture> capture;
    std::unique_ptr<ngLinuxVoiceManager> ownedManager;
    ngLinuxVoiceManager* manager = nullptr;
    ngLinuxVoiceController* controller = nullptr;
    std::unique_ptr<NotingReceiver> receiver;
    std::unique_ptr<NotingControllerReceiver> controllerReceiver;
    ngVoiceWavCapture* deviceCapture = nullptr;
    std::vector<int16_t> samples;
    FILE* dump = nullptr;
    uint32_t frames = 0;
    uint64_t captured = 0;
    bool registered[ngMaxPeers] = {};
    std::vector<uint32_t> order;
};
Voice s_voice;

std::vector<ngPeerNodeId> s_connected;
std::vector<ngPeerNodeId> s_disconnected;
Options s_options;
int s_argc = 0;
char** s_argv = nullptr;

double TransportSeconds()
{
    return double(rudp_time_get()) / 1000.0;
}

bool Parse(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string key = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (key == "--route-via-host")
        {
            options.routeViaHost = true;
            continue;
        }
        if (!value)
            return false;
        ++i;
        if (key == "--port")
            options.port = uint16_t(std::atoi(value));
        else if (key == "--join")
            options.join = uint16_t(std::atoi(value));
        else if (key == "--join-at")
            options.joinAt = std::atof(value);
        else if (key == "--seconds")
            options.seconds = std::atof(value);
        else if (key == "--leave-at")
            options.leaveAt = std::atof(value);
        else if (key == "--drop")
            options.drops.push_back(uint16_t(std::atoi(value)));
        else if (key == "--drop-at")
            options.dropAt = std::atof(value);
        else if (key == "--report")
            options.report = value;
        else if (key == "--report-at")
            options.reportAt = std::atof(value);
        else if (key == "--voice-wav")
            options.voiceWav = value;
        else if (key == "--voice-at")
            options.voiceAt = std::atof(value);
        else if (key == "--voice-dump")
            options.voiceDump = value;
        else if (key == "--impair")
            options.impair = value;
        else if (key == "--controller")
            options.controller = std::atoi(value) != 0;
        else if (key == "--refuse-talker")
            options.refuseTalker = std::atoi(value);
        else
            return false;
    }
    if (options.reportAt < 0.0)
        options.reportAt = options.seconds - 6.0;
    return options.port != 0 && !options.report.empty();
}

void WriteReport(ngSystem& system)
{
    FILE* file = std::fopen(s_options.report.c_str(), "w");
    if (!file)
        return;
    ngPeerList* peers = system.GetPeerList();
    const ngPeerNodeId local = peers->GetLocalNodeId();
    const ngPeerNode* self = peers->GetLocalNode();
    std::fprintf(file, "node %d\njoin %u\n", int(local), self ? self->m_joinOrder : 0u);
    for (int32_t i = 0; i < peers->GetNodeCount(); ++i)
    {
        const ngPeerNode& node = *peers->GetNode(uint32_t(i));
        if (!node.m_inUse || i == local)
            continue;
        const bool direct = node.m_route && node.m_route->m_peerNodeId == node.m_id;
        std::fprintf(file, "peer %d %s join %u reason %u probes %u\n", i,
                     node.m_route ? (direct ? "direct" : "via-host") : "none", node.m_joinOrder,
                     node.m_disconnectReason, s_probes[i]);
    }
    for (int32_t i = 0; i < ngMaxPeers; ++i)
        if (s_probes[i] && !(peers->GetNode(uint32_t(i)) && peers->GetNode(uint32_t(i))->m_inUse))
            std::fprintf(file, "gone %d probes %u reason %u\n", i, s_probes[i],
                         peers->GetNode(uint32_t(i)) ? peers->GetNode(uint32_t(i))->m_disconnectReason : 0u);
    std::fprintf(file, "connected");
    for (ngPeerNodeId n : s_connected)
        std::fprintf(file, " %d", int(n));
    std::fprintf(file, "\ndisconnected");
    for (ngPeerNodeId n : s_disconnected)
        std::fprintf(file, " %d", int(n));
    if (s_voice.manager)
    {
        const ngVoiceMixBin& bin = s_voice.manager->GetMixBin();
        uint32_t oos = 0;
        uint32_t overruns = 0;
        for (int32_t c = 0; c < ngVoiceChannelCount; ++c)
        {
            oos += bin.GetChannel(c).outOfSequence;
            overruns += bin.GetChannel(c).overruns;
        }
        std::fprintf(file, "\nvoice sent %u frames %u decoded %u oos %u overruns %u drops %u\nvoice order",
                     s_voice.manager->GetFragmentsSent(), s_voice.frames, bin.GetDecodedFrames(), oos, overruns,
                     ngVoiceFragment_GetDrops().Total());
        for (uint32_t q : s_voice.order)
            std::fprintf(file, " %u", q);
        std::fprintf(file, "\nvoice received");
        for (uint32_t q : s_voice.receiver->received)
            std::fprintf(file, " %u", q);
        std::fprintf(file, "\nvoice talkers %d local %d", s_voice.manager->GetRemoteTalkerCount(),
                     s_voice.manager->GetLocalTalker().registered ? 1 : 0);
    }
    std::fprintf(file, "\nend\n");
    std::fclose(file);
}

int LoadVoiceWav()
{
    if (s_options.voiceWav.empty())
        return 0;
    std::string error;
    if (!ngVoiceWav_Load(s_options.voiceWav, s_voice.samples, error))
    {
        std::fprintf(stderr, "ng_mesh_driver: %s\n", error.c_str());
        return 5;
    }
    return 0;
}

uint64_t HeldTicks()
{
    return uint64_t(rudp_time_get()) * crTime_GetFrequency() / 1000u;
}

int StartVoice(ngRudpInterface& transport, ngSystem& system)
{
    if (s_options.controller)
    {
        s_voice.controller = static_cast<ngLinuxVoiceController*>(system.GetVoice());
        if (!s_voice.controller || !s_voice.deviceCapture)
            return 6;
        s_voice.manager = &s_voice.controller->GetManager();
    }
    else
    {
        s_voice.capture = std::make_unique<ngVoiceWavCapture>(s_voice.samples);
        s_voice.ownedManager = std::make_unique<ngLinuxVoiceManager>(s_voice.capture.get());
        s_voice.manager = s_voice.ownedManager.get();
        s_voice.manager->Initialise(0);
        const uint32_t user = 0;
        s_voice.manager->RegisterLocalTalker(&user);
        s_voice.manager->SetLocalTalkerMicrophone(&user, !s_options.voiceWav.empty());
    }
    s_voice.receiver = std::make_unique<NotingReceiver>(s_voice.manager);
    if (!s_options.voiceDump.empty())
        s_voice.dump = std::fopen(s_options.voiceDump.c_str(), "wb");
    s_voice.manager->SetRingListener([](void*, const int16_t* samples, int32_t count) {
        ++s_voice.frames;
        if (s_voice.dump)
            std::fwrite(samples, sizeof(int16_t), size_t(count), s_voice.dump);
    }, nullptr);
    s_voice.manager->GetMixBin().SetDecodeListener([](void*, int32_t, const ngVoiceFragment& fragment) {
        s_voice.order.push_back(fragment.sequence);
    }, nullptr);
    if (s_voice.controller)
    {
        s_voice.controllerReceiver = std::make_unique<NotingControllerReceiver>(s_voice.controller);
        s_voice.controllerReceiver->received = &s_voice.receiver->received;
        transport.SetVoiceReceiver(s_voice.controllerReceiver.get());
        s_voice.controller->AttachToLobby();
        return 0;
    }
    transport.SetVoiceReceiver(s_voice.receiver.get());
    return 0;
}

// Players and talkers for the nodes in use, the capture paced by the held clock, the update.
void UpdateVoice(ngSystem& system, double t)
{
    static double last = t;
    ngPeerList* peers = system.GetPeerList();
    ngPlayerManager* players = system.GetPlayerManager();
    const ngPeerNodeId local = peers->GetLocalNodeId();
    if (local == ngInvalidId)
        return;
    for (int32_t n = 0; n < peers->GetNodeCount(); ++n)
    {
        const ngPeerNode& node = *peers->GetNode(uint32_t(n));
        if (!node.m_inUse || s_voice.registered[n])
            continue;
        ngPlayer player;
        player.m_playerIndex = ngPlayerIndex(n);
        player.m_peerNodeId = ngPeerNodeId(n);
        player.m_active = true;
        if (s_voice.controller)
        {
            // The online lobby tells its listeners, the controller among them.
            player.m_localIndex = n == local ? 0 : ngPlayer::NoLocalIndex;
            system.GetOnlineLobby()->GetPlayerManagement().OnJoinAnnouncement(player);
            if (n == local)
                players->SetLocalPlayer(ngPlayerIndex(n), 0);
            s_voice.registered[n] = true;
            continue;
        }
        players->SetPlayer(player);
        if (n == local)
            players->SetLocalPlayer(ngPlayerIndex(n), 0);
        else
        {
            const ngPlayerIndex index = ngPlayerIndex(n);
            s_voice.manager->RegisterRemoteTalker(&index);
        }
        s_voice.registered[n] = true;
    }
    if (!s_options.voiceWav.empty() && t >= s_options.voiceAt)
    {
        const uint64_t due = uint64_t((t - s_options.voiceAt) * 8000.0);
        if (due > s_voice.captured)
        {
            (s_voice.controller ? s_voice.deviceCapture : s_voice.capture.get())
                ->Capture(uint32_t(due - s_voice.captured));
            s_voice.captured = due;
        }
    }
    // The controller's update runs in the network system's.
    if (!s_voice.controller)
        s_voice.manager->Update(float(t - last));
    else if (s_options.refuseTalker >= 0)
        s_voice.controller->SetTalkPermission(uint32_t(s_options.refuseTalker), false);
    last = t;
    // The dump has every frame the ring took; emptied here, the ring never fills however the
    // updates fall.
    s_voice.manager->GetPlaybackRing().Clear();
}

uint64_t Run(uint64_t)
{
    syThread_MainThread = syThread_GetCurrentInfo()->thread;
    rudp_time_hold(1);
    rudp_time_set(1000);
    ngTimeManager::SetClockSource(&TransportSeconds);
    ngMarshallingRegistrar::Initialise();
    ngSystem system;
    if (s_options.Voice() && LoadVoiceWav() != 0)
        return 5;
    if (s_options.Voice() && s_options.controller)
    {
        // The controller's manager captures from the WAV file on the held clock.
        ngVoiceController_SetClock(&HeldTicks);
        ngVoiceInput_SetDeviceMaker([]() -> std::unique_ptr<ngVoiceCaptureDevice> {
            auto device = std::make_unique<ngVoiceWavCapture>(s_voice.samples);
            s_voice.deviceCapture = device.get();
            return device;
        });
        ngSystemStartParams params;
        params.voiceEnabled = true;
        system.Start(params);
    }
    else
        system.Start(16, 15);
    if (system.PollStartup() != 0)
        return 2;
    system.SetPeerNodeDelegates([](ngPeerNodeId n) { s_connected.push_back(n); },
                                [](ngPeerNodeId n) { s_disconnected.push_back(n); });
    ngRudpInterface* transport = system.GetTransport();
    if (transport->StartHost(s_options.port, ngRudp_GetGameVersion()) != ngRudpStatus_Done)
        return 3;
    system.SetHost(s_options.join == 0);
    // Every node is in a lobby with no state work of its own, so that it takes the connections of
    // later joiners (the LAN lobby would end a client's lobby that has no host yet).
    ngLobbyStandIn lobby("mesh lobby");
    system.SetActiveLobby(&lobby);
    lobby.QueueState(ngLobbyState_InLobby);
    lobby.Update();
    if (!s_options.impair.empty())
    {
        rudpImpairSettings settings;
        if (rudp_impair_parse(s_options.impair.c_str(), &settings) != 0)
            return 4;
        rudp_impair_enable(settings);
    }
    if (s_options.Voice() && StartVoice(*transport, system) != 0)
        return 6;
    bool joined = s_options.join == 0;
    bool left = false;
    bool reported = false;
    bool dropping = false;
    double nextProbe = 1.0;
    auto last = std::chrono::steady_clock::now();
    const auto deadline = last + std::chrono::seconds(int(s_options.seconds / kSpeed) + 30);
    for (;;)
    {
        // Wait for a datagram (at most 2 ms), then move the held clock on by the time that passed.
        uint32_t condition = RUDP_SOCKET_WAIT_RECEIVE;
        rudp_socket_wait(transport->GetHost()->socket, &condition, 2);
        const auto now = std::chrono::steady_clock::now();
        const uint32_t passed = uint32_t(std::chrono::duration_cast<std::chrono::microseconds>(now - last).count() *
                                         kSpeed / 1000);
        if (passed > 0)
        {
            last = now;
            rudp_time_set(rudp_time_get() + passed);
        }
        if (now > deadline)
            break;
        const double t = TransportSeconds() - 1.0;
        if (t >= s_options.seconds)
            break;
        if (!dropping && !s_options.drops.empty() && t >= s_options.dropAt)
        {
            rudpImpairSettings settings;
            for (uint16_t port : s_options.drops)
                if (settings.dropPortCount < 4)
                    settings.dropPorts[settings.dropPortCount++] = port;
            rudp_impair_enable(settings);
            dropping = true;
        }
        if (!joined && t >= s_options.joinAt)
        {
            transport->ConnectToPeer("127.0.0.1", s_options.join);
            joined = true;
        }
        if (!reported && t >= s_options.reportAt)
        {
            WriteReport(system);
            reported = true;
        }
        if (!left && s_options.leaveAt >= 0.0 && t >= s_options.leaveAt)
        {
            transport->Disconnect();
            left = true;
        }
        if (!left && t >= nextProbe && system.GetPeerList()->GetLocalNodeId() != ngInvalidId)
        {
            ngMeshProbe probe;
            probe.m_source = system.GetPeerList()->GetLocalNodeId();
            system.GetPeerList()->SendToAll(probe);
            nextProbe += 1.0;
        }
        system.Update();
        if (s_voice.manager)
            UpdateVoice(system, t);
    }
    if (!reported)
        WriteReport(system);
    if (s_voice.manager)
    {
        transport->SetVoiceReceiver(nullptr);
        if (s_voice.controller)
            s_voice.controller->DetachFromLobby();
        s_voice.ownedManager.reset();
        if (s_voice.dump)
            std::fclose(s_voice.dump);
    }
    system.SetActiveLobby(nullptr);
    system.ClearPeerNodeDelegates();
    system.Shutdown();
    if (s_voice.controller)
    {
        // Detached and deleted: no talker is left.
        s_voice.controller = nullptr;
        s_voice.manager = nullptr;
        s_voice.deviceCapture = nullptr;
        ngVoiceController_SetClock(nullptr);
        ngVoiceInput_SetDeviceMaker(nullptr);
    }
    rudp_impair_disable();
    ngTimeManager::SetClockSource(nullptr);
    return 0;
}
}  // namespace

NG_DEFINE_CHUNK(ngMeshProbe)

int main(int argc, char** argv)
{
    if (!Parse(argc, argv, s_options))
    {
        std::fprintf(stderr, "usage: ng_mesh_driver --port P [--join HOSTPORT] [--join-at S] [--seconds S] "
                             "[--leave-at S] [--drop PORT]... [--drop-at S] [--route-via-host] [--report-at S] "
                             "--report FILE [--voice-wav FILE] [--voice-at S] [--voice-dump FILE] [--impair TEXT] "
                             "[--controller 1] [--refuse-talker P]\n");
        return 2;
    }
    crLog_Startup();
    syThread_AllocTlsIndex();
    // A development run on 127.0.0.1 that logs.
    std::vector<std::string> arguments = {argv[0], "-serve", "-hostip", "127.0.0.1"};
    if (s_options.routeViaHost)
        arguments.push_back("-alwaysRouteViaHost");
    std::vector<char*> pointers;
    for (std::string& argument : arguments)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    s_argc = int(arguments.size());
    s_argv = pointers.data();
    if (enEnvironment* environment = enEnvironment_Create(s_argc, s_argv))
        environment->SetLoggingForced(true);
    syThread mainThread;
    std::memset(&mainThread, 0, sizeof(mainThread));
    crCStr_Copy(mainThread.name, "Main Thread", sizeof(mainThread.name));
    mainThread.entry = Run;
    mainThread.stackSize = -1;
    const int result = int(syThread_RunEntry(&mainThread));
    syThread_MainThread = nullptr;
    enEnvironment_Delete();
    syThread_FreeTlsIndex();
    crLog_Shutdown();
    return result;
}
