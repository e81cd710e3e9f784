/*
 * Overlays network traffic, peer states and limit alerts as coloured text, and offers controls for
 * the display and the object manager's send limits. RenderAlways asks BuildLines for the text;
 * BuildLines first samples how far the transport's counters have grown, checks that against fixed
 * limits, then lets the HUD flag and display mode decide what is returned. The control callbacks
 * are static and reach the page through one file-level pointer, set by the constructor and cleared
 * by the destructor. UpdateAlways advances the clock that alerts are timed with. Outside a network
 * game the page has no controls and builds no lines.
 */
#include "DevSupport/DebugPages/DP_Network.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "AI/Mission/AI_NetworkGame.h"
#include "DevSupport/DS_NetworkProfiler.h"
#include "DevSupport/TW_DebugControls.h"
#include "DevSupport/TW_DebugDrawing.h"
#include "Graphics/Scene/HUD/GFX_HUDDraw.h"
#include "Network/NG_MarshallingRegistrar.h"
#include "Network/NG_ObjectManager.h"
#include "Network/NG_PeerList.h"
#include "Network/NG_RudpInterface.h"
#include "Network/NG_System.h"
#include "PM_RenderControl.h"
#include "RUDP_Host.h"
#include "Utility/EN_Environment.h"

namespace
{
// Colours are packed as red, green, blue, alpha, with alpha in the lowest byte.
constexpr uint32_t kOrange = 0xFF8000FFu;
constexpr uint32_t kRed = 0xFF0000FFu;
constexpr uint32_t kYellow = 0xFFFF00FFu;
constexpr uint32_t kCyan = 0x00FFFFFFu;
// The limits are compared with the growth between two samples, not with running totals.
constexpr uint32_t kSocketLimit = 81920;
constexpr uint32_t kVoiceLimit = 40960;
constexpr uint32_t kPacketLimit = 300;
constexpr double kAlertSeconds = 10.0;

// The page built last; callbacks do nothing while it is null.
dpNetwork* s_dpNetworkCurrent = nullptr;

// The slider rows' targets on the object manager.
enum : intptr_t
{
    // The intptr_t base lets these values travel through the callback's void pointer and back
    // without loss.
    kLimit_MinPriority = 0,
    kLimit_MinBytes = 1,
    kLimit_MaxBytes = 2,
};

std::string dpNet_Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string dpNet_Format(const char* format, ...)
{
    // Longer text is cut at 511 characters; vsnprintf still ends it with a terminator.
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    return text;
}

ngPeerList* dpNet_Peers()
{
    const ngSystem* system = ngSystem::GetInstance();
    return system != nullptr ? system->GetPeerList() : nullptr;
}

const RudpHost* dpNet_Host()
{
    // Each step of the chain may be missing, and a null at one of them becomes a null result that
    // callers test for.
    const ngSystem* system = ngSystem::GetInstance();
    const ngRudpInterface* transport = system != nullptr ? system->GetTransport() : nullptr;
    return transport != nullptr ? transport->GetHost() : nullptr;
}

ngObjectManager* dpNet_ObjectManager()
{
    const ngSystem* system = ngSystem::GetInstance();
    return system != nullptr ? system->GetObjectManager() : nullptr;
}

// True only for a slot in use whose transport peer exists and has finished connecting. Code that
// has passed this test may therefore use the link's transport peer without another null check.
bool dpNet_Connected(const ngPeerConnection* connection)
{
    if (connection == nullptr || !connection->IsInUse())
        return false;
    const RudpPeer* peer = connection->GetLink().GetTransportPeer();
    return peer != nullptr && peer->state == RUDP_PEER_STATE_CONNECTED;
}
} // namespace

const char* dpNetwork_DisconnectReason(uint32_t reason)
{
    // Zero means no reason was recorded and gives an empty text. Codes without a case, 2 for
    // instance, get the fallback text, so the result is never null.
    switch (reason)
    {
    case 0: return "";
    case 1: return "host requested disconnect";
    case 3: return "unusual time out";
    case 99: return "unknown cause";
    case 100: return "graceful disconnect";
    case 101: return "excessive packet corruption";
    case 102: return "excessive packet loss";
    case 103: return "time out exceeded";
    case 104: return "time out round trip exceeded";
    case 105: return "too many queued unsent commands";
    case 106: return "version mismatch";
    case 10777: return "not in a joinable state";
    case 10888: return "not in peer list";
    default: return "hmm... not sure why";
    }
}

const char* dpNetwork_PlayerStateWord(int32_t state)
{
    switch (state)
    {
    case 0: return "Lobby";
    case 1: return "Loading";
    case 2: return "In-Game";
    case 3: return "Pants-On-Head";
    default: return "!default!";
    }
}

dpNetwork* dpNetwork::GetCurrent() { return s_dpNetworkCurrent; }

dpNetwork::dpNetwork(bool hudFromGameState) : twDebugPage("Network Debugger", "Network", 0)
{
    s_dpNetworkCurrent = this;
    // Either source can turn the overlay on at the start; the HUD button flips it afterwards.
    m_hud = hudFromGameState || enEnvironment_HasOption("networkHUD");
    m_networkGame = aiNetwork_IsNetworkGame();
    // Leaves before the profiler, the listener and the controls are created. The destructor tests
    // the same flag, so it takes down just what this path went on to set up.
    if (!m_networkGame)
        return;
    if (dsNetworkProfiler::GetInstance() == nullptr)
        dsNetworkProfiler::CreateInstance();
    dsNetworkDBListener::CreateInRoot();
    static const struct
    {
        const char* label;
        Action action;
    } kButtons[] = {
        {"Toggle Network HUD", Action_Hud},
        {"Change display", Action_Display},
        {"Toggle physics debug", Action_PhysicsDebug},
        {"Trigger 30 second profile", Action_Profile},
        {"Reset data chunk metrics", Action_ResetMetrics},
        {"Force collision physics", Action_ForceCollision},
        {"Toggle Awesomeness", Action_GlobalsSwitch},
    };
    int32_t row = 0;
    for (const auto& button : kButtons)
    {
        twDebugControlButton* control = new twDebugControlButton(button.label);
        control->SetPosition({55.0f, 55.0f * float(row + 1)});
        // The user pointer carries the action's number, not an address and not the page.
        control->SetCallback(&dpNetwork::OnButton, reinterpret_cast<void*>(intptr_t(button.action)));
        AddControl(control);
        ++row;
    }
    // The sliders continue the row count of the buttons: seven buttons fill heights 55 to 385, so
    // the sliders land at 440, 495 and 550.
    const ngObjectManager* objects = dpNet_ObjectManager();
    static const struct
    {
        const char* name;
        float maximum;
        intptr_t which;
    } kSliders[] = {
        {"Min Priority Send", 100.0f, kLimit_MinPriority},
        {"Min Bytes Send", 1000.0f, kLimit_MinBytes},
        {"Max Bytes Send", 4000.0f, kLimit_MaxBytes},
    };
    for (const auto& slider : kSliders)
    {
        twDebugControlFloat* control = new twDebugControlFloat(slider.name);
        control->SetRange(0.0f, slider.maximum, 1.0f);
        // Shows the limits now in force. The callback is attached further down, so filling in the
        // value cannot send it back to the object manager. Without an object manager the slider
        // keeps its own initial value.
        if (objects != nullptr)
            control->SetValue(slider.which == kLimit_MinPriority ? objects->GetThreshold()
                              : slider.which == kLimit_MinBytes  ? float(objects->GetMinimumBytes())
                                                                 : float(objects->GetBudget()));
        control->SetPosition({55.0f, 55.0f * float(row + 1)});
        control->SetCallback(&dpNetwork::OnSendLimit, reinterpret_cast<void*>(slider.which));
        AddControl(control);
        ++row;
    }
}

dpNetwork::~dpNetwork()
{
    if (m_networkGame)
    {
        // Taken down in the reverse of the order in which the constructor set them up.
        dsNetworkDBListener::DestroyInRoot();
        dsNetworkProfiler::DestroyInstance();
    }
    // A page built later may have taken over the pointer; the test keeps this destructor from
    // disconnecting that page's controls.
    if (s_dpNetworkCurrent == this)
        s_dpNetworkCurrent = nullptr;
}

void dpNetwork::OnButton(void* action)
{
    if (s_dpNetworkCurrent != nullptr)
        s_dpNetworkCurrent->DoAction(Action(reinterpret_cast<intptr_t>(action)));
}

void dpNetwork::OnSendLimit(twDebugControlFloat* control, void* which)
{
    // Fetched at each change, since the object manager may have gone or been replaced since the
    // slider was made.
    ngObjectManager* objects = dpNet_ObjectManager();
    if (objects == nullptr)
        return;
    const float value = control->GetValue();
    switch (reinterpret_cast<intptr_t>(which))
    {
    case kLimit_MinPriority: objects->SetThreshold(value); break;
    // Byte limits are whole numbers, so the slider's float is rounded to the nearest: 499.6
    // becomes 500. The priority threshold stays a float.
    case kLimit_MinBytes: objects->SetMinimumBytes(uint32_t(std::lround(value))); break;
    default: objects->SetBudget(uint32_t(std::lround(value))); break;
    }
}

void dpNetwork::DoAction(Action action)
{
    switch (action)
    {
    case Action_Hud: m_hud = !m_hud; break;
    case Action_PhysicsDebug: m_physicsDebug = !m_physicsDebug; break;
    case Action_Profile: dsNetworkProfiler_Trigger(); break;
    case Action_ResetMetrics:
        // Walks the type ids from 0 and relies on a prototype being there for each id below the
        // count. Without a registrar the button does nothing.
        if (ngMarshallingRegistrar* registrar = ngMarshallingRegistrar::Get())
            for (uint32_t id = 0; id < registrar->GetTypeCount(); ++id)
                registrar->GetPrototype(id)->GetStatistics()->Reset();
        break;
    // Steps through modes 0 to 3 and wraps from 3 back to 0. Mode 0 is the compact display, 3 the
    // one that lists the most peers.
    case Action_Display: m_displayMode = (m_displayMode + 1) % 4; break;
    case Action_ForceCollision: m_forceCollision = !m_forceCollision; break;
    case Action_GlobalsSwitch: m_globalsSwitch = !m_globalsSwitch; break;
    }
}

void dpNetwork::UpdateAlways(float dt) { m_clock += double(dt); }

// This frame's growth of the transport's counters over the connected peers.
void dpNetwork::Sample(const RudpHost* host)
{
    // Cleared before the host test, so a missing host reads as no traffic instead of repeating the
    // last figures.
    m_frameBytes = m_framePackets = m_frameReceived = 0;
    if (host == nullptr)
        return;
    // Keeps the stored totals of existing peers and starts new entries at zero. A peer that is
    // already connected when first seen therefore counts its whole total as growth in that sample.
    m_lastSent.resize(host->peerCount, 0);
    m_lastPackets.resize(host->peerCount, 0);
    m_lastReceived.resize(host->peerCount, 0);
    for (size_t i = 0; i < host->peerCount; ++i)
    {
        const RudpPeer& peer = host->peers[i];
        // Growth is the total now less the total at the last sample: 12000 bytes sent after 11500
        // adds 500.
        if (peer.state == RUDP_PEER_STATE_CONNECTED)
        {
            m_frameBytes += peer.outgoingDataTotal - m_lastSent[i];
            m_framePackets += peer.packetsSent - m_lastPackets[i];
            m_frameReceived += peer.incomingDataTotal - m_lastReceived[i];
        }
        // Stored for unconnected peers too, so traffic from before a peer reaches the connected
        // state is not counted as a burst in the first sample after it.
        m_lastSent[i] = peer.outgoingDataTotal;
        m_lastPackets[i] = peer.packetsSent;
        m_lastReceived[i] = peer.incomingDataTotal;
    }
}

std::vector<dpNetwork::Line> dpNetwork::BuildLines(double now, ngPeerList* peers, const RudpHost* host)
{
    std::vector<Line> lines;
    if (!m_networkGame)
        return lines;
    // Arguments left null fall back to the live system, so a caller can supply its own peer list
    // or host.
    if (peers == nullptr)
        peers = dpNet_Peers();
    if (host == nullptr)
        host = dpNet_Host();
    // Runs ahead of the returns that hide the text, which keeps the stored totals current while
    // the HUD is off. It also means that a second call in the same frame would measure almost no
    // growth, so call BuildLines once a frame.
    Sample(host);
    if (const dsNetworkProfiler* profiler = dsNetworkProfiler::GetInstance())
        if (profiler->GetState() == dsNetworkProfilerState_Starting ||
            profiler->GetState() == dsNetworkProfilerState_Recording)
        {
            // Avoids a division by zero before the profiler has a length. At frame 450 of 900 the
            // line shows 50.
            const uint32_t frames = profiler->GetFrameCount() > 0 ? profiler->GetFrameCount() : 1u;
            lines.push_back({dpNet_Format("Recording network statistics (%d)...",
                                          int32_t(profiler->GetFrameIndex() * 100u / frames)),
                             kOrange});
        }
    // Transport figures of this frame over the connected peers.
    uint32_t connected = 0;
    uint32_t roundTrip = 0;
    uint32_t sentTotal = 0;
    uint32_t lostTotal = 0;
    if (host != nullptr)
        for (size_t i = 0; i < host->peerCount; ++i)
            if (host->peers[i].state == RUDP_PEER_STATE_CONNECTED)
            {
                ++connected;
                roundTrip += host->peers[i].roundTripTime;
                sentTotal += host->peers[i].packetsSent;
                lostTotal += host->peers[i].packetsLost;
            }
    const uint32_t socketBytes = m_frameBytes;
    const uint32_t socketPackets = m_framePackets;
    const uint32_t voiceBytes = 0;  // the transport counts no voice bytes
    const uint32_t userBytes = socketBytes;
    // With the voice count at zero, 50000 bytes in a sample passes the data limit of 40960 and
    // shows yellow, while 90000 reaches the socket limit and shows red. Cyan is left for more than
    // 300 packets without a byte alert.
    const bool socketAlert = socketBytes >= kSocketLimit;
    const bool voiceAlert = voiceBytes > kVoiceLimit;
    const bool dataAlert = socketBytes - voiceBytes > kVoiceLimit;
    const bool packetAlert = socketPackets > kPacketLimit;
    if (socketAlert || voiceAlert || dataAlert || packetAlert)
        m_lastAlert = now;
    // With the HUD off, the detailed modes add nothing, though a profiler line added above is
    // still returned. Mode 0 goes on to its own alert test.
    if (!m_hud && m_displayMode != 0)
        return lines;
    // Widened to 64 bits before multiplying, because a 32-bit product would overflow above about
    // 42.9 million bytes. 40960 bytes gives 50 percent.
    const int32_t percent = int32_t(uint64_t(socketBytes) * 100u / kSocketLimit);
    if (m_displayMode == 0)
    {
        // An alert brings up the compact lines even with the HUD off, and they stay until ten
        // seconds have passed without another: a last alert at 42 seconds keeps them up until 52.
        if (!m_hud && now - m_lastAlert >= kAlertSeconds)
            return lines;
        const ngPeerNodeId local = peers != nullptr ? peers->GetLocalNodeId() : ngPeerNodeId(0);
        // One is taken off for the local node.
        const int32_t others = peers != nullptr ? peers->CountNodesInUse() - 1 : 0;
        // Uses the connected peers' running totals, not this sample, so it moves slowly. 50 lost
        // out of 2000 sent shows 2, as the fraction is dropped.
        const int32_t transportLoss = sentTotal > 0 ? int32_t(uint64_t(lostTotal) * 100u / sentTotal) : 0;
        lines.push_back({dpNet_Format("P%d/%d skt:%db/%dp vox:%db usr:%db big:%db/%dp "
                                      "ovr:%db (%d%%) loss:%d%%/%d%%",
                                      int32_t(local), others, int32_t(socketBytes / 10), int32_t(socketPackets / 10),
                                      int32_t(voiceBytes / 10), int32_t(userBytes / 10), 0, 0,
                                      int32_t((socketBytes - voiceBytes - userBytes) / 10), percent, 0, transportLoss),
                         socketAlert ? kRed : (voiceAlert || dataAlert) ? kYellow : packetAlert ? kCyan : twDebugColour_White});
        // The round trip is the mean over connected peers, or 0 when there are none, which also
        // avoids dividing by zero.
        lines.push_back({dpNet_Format("(%d) %dms in:%db/%dp vox:%db pay:%db", int32_t(connected),
                                      connected > 0 ? int32_t(roundTrip / connected) : 0, int32_t(m_frameReceived / 10),
                                      0, 0, int32_t(m_frameReceived / 10)),
                         twDebugColour_White});
        lines.push_back({"", twDebugColour_White});
        return lines;
    }
    lines.push_back({dpNet_Format("net:%.2f boot:%.2f game:%.2f started:%d (%d/%d)", m_clock, m_clock, m_clock, 1,
                                  peers != nullptr ? peers->CountNodesInUse() : 0,
                                  peers != nullptr ? peers->CountNodesInUse() : 0),
                     kOrange});
    // The rows below need the peer list; without one the detailed display ends after its heading.
    if (peers == nullptr)
        return lines;
    for (int32_t i = 0; i < peers->GetNodeCount(); ++i)
    {
        const ngPeerNode* node = peers->GetNode(uint32_t(i));
        // The local node's row shows the socket totals over the connected peers and takes the
        // colour of the current alert.
        if (node->m_inUse && node->m_id == peers->GetLocalNodeId())
        {
            const uint32_t colour = socketAlert                ? kRed
                                    : (voiceAlert || dataAlert) ? kYellow
                                    : packetAlert               ? kCyan
                                                                : twDebugColour_White;
            lines.push_back({dpNet_Format("P%d---- (%s) Live:%dp HiW:%dp skt:%db/%dp VoIP:%db usr:%db ovr:%db (%d%%) %s",
                                          i, "", 0, 0, int32_t(socketBytes / 10), int32_t(socketPackets / 10),
                                          int32_t(voiceBytes / 10), int32_t(userBytes / 10),
                                          int32_t((socketBytes - voiceBytes - userBytes) / 10), percent,
                                          dpNetwork_PlayerStateWord(2)),
                             colour});
            continue;
        }
        // The connection test must come before the body, which follows the route and its transport
        // peer without checking them. Node 0 is listed in each detailed mode, other peers in mode
        // 3 alone.
        if (node->m_inUse && dpNet_Connected(node->m_route) && (node->m_id == 0 || m_displayMode == 3))
        {
            const RudpPeer* peer = node->m_route->GetLink().GetTransportPeer();
            lines.push_back({dpNet_Format("P%d via P%d %sRTT:%dms ~%dms i:%db o:%db Q:%dp/%dp L:%d%% LA:%d%% %s %s", i,
                                          int32_t(node->m_route->m_peerNodeId), "", int32_t(peer->roundTripTime),
                                          int32_t(peer->roundTripTimeVariance), int32_t(peer->incomingDataTotal),
                                          int32_t(peer->outgoingDataTotal),
                                          int32_t(node->m_route->GetLink().GetSentReliableCount()),
                                          int32_t(node->m_route->GetLink().GetSentUnreliableCount()), 0, 0, "",
                                          dpNetwork_PlayerStateWord(2)),
                             kOrange});
            continue;
        }
        // A free slot can still hold the reason its last peer left. Reason 100, a graceful
        // disconnect, is shown in mode 3 alone; other non-zero reasons appear in modes 1 to 3.
        if (!node->m_inUse && node->m_disconnectReason != 0 && (node->m_disconnectReason != 100 || m_displayMode == 3))
            lines.push_back({dpNet_Format("P%d ** DISCONNECTED: %s (%d) **", i,
                                          dpNetwork_DisconnectReason(node->m_disconnectReason),
                                          int32_t(node->m_disconnectReason)),
                             kOrange});
    }
    return lines;
}

void dpNetwork::RenderAlways()
{
    // Returns before BuildLines, so a retail build neither samples the counters nor draws the
    // overlay.
    if (enEnvironment_IsRetail())
        return;
    const std::vector<Line> lines = BuildLines(m_clock, m_peers, m_host);
    if (lines.empty())
        return;
    gfxHUD_Apply2DState();
    const float height = float(pmRenderControl_GetViewportHeight());
    const bool compact = m_displayMode == 0;
    const float scale = compact ? 0.65f : 0.38f;
    // The compact text starts 60 units above the bottom edge, at 660 in a viewport 720 high; the
    // detailed list starts near the top in smaller type to fit more rows.
    twDebugTextCursor cursor(2.0f, compact ? height - 3.0f * 20.0f : 40.0f, scale, kOrange);
    for (const Line& line : lines)
    {
        cursor.SetColour(line.colour);
        // Printed through "%s" because the finished text contains percent signs that would
        // otherwise be read as format codes.
        cursor.Print("%s", line.text.c_str());
    }
}
