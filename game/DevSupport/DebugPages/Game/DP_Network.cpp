/*
 * Turns running network counters into per-frame growth and shows it as text, graphs and markers in
 * the world. UpdateAlways advances the page clock and, in a network game, feeds the per-type
 * figures and the graph rings; RenderAlways then builds the text through BuildLines, which takes
 * its own sample of the transport. The two samplers keep separate previous totals, so neither
 * disturbs the other's growth. Buttons and sliders enter through static callbacks that find their
 * target again at the time of the call, the page through s_dpNetworkCurrent and the send limits
 * through the object manager.
 */
#include "DevSupport/DebugPages/Game/DP_Network.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "AI/Mission/AI_NetworkGame.h"
#include "AI/Network/AI_NetworkController.h"
#include "AI/Network/AI_NetworkGlobals.h"
#include "AI/Network/AI_NetworkObjects.h"
#include "AI/Network/AI_NetworkPhysics.h"
#include "AI/Flight/AI_PhysicsRecord.h"
#include "AI/World/AI_ComponentAccess.h"
#include "AI/World/AI_EntityManager.h"
#include "AI/World/AI_TimeManager.h"
#include "Core/CO_TimeManager.h"
#include "Core/CO_GameMemoryPools.h"
#include "Graphics/Simulation/Cameras/GFX_CameraSupport.h"
#include "Memory/MEM_PoolTable.h"
#include "Network/NG_PlayerManager.h"
#include "Network/NG_TimeManager.h"
#include "Network/NG_TrafficStatistics.h"
#include "PM_Font.h"
#include "PM_FontLayout.h"
#include "Utility/CR_Time.h"
#include "DevSupport/DS_NetworkProfiler.h"
#include "DevSupport/TW_DebugControls.h"
#include "DevSupport/TW_DebugDrawing.h"
#include "Graphics/Scene/HUD/GFX_HUDDraw.h"
#include "Network/NG_MarshallingRegistrar.h"
#include "Network/NG_ObjectManager.h"
#include "Network/Peers/NG_PeerList.h"
#include "Network/Peers/NG_RudpInterface.h"
#include "Network/NG_System.h"
#include "PM_RenderControl.h"
#include "RUDP_Host.h"
#include "Utility/EN_Environment.h"

namespace
{
constexpr uint32_t kOrange = 0xFF8000FFu;
constexpr uint32_t kRed = 0xFF0000FFu;
constexpr uint32_t kYellow = 0xFFFF00FFu;
constexpr uint32_t kCyan = 0x00FFFFFFu;
// These limits are held against the growth between two BuildLines calls, not against a rate per
// second. The socket limit already alerts when it is reached, the others only when exceeded: 81920
// socket bytes raise an alert, 40960 voice bytes do not.
constexpr uint32_t kSocketLimit = 81920;
constexpr uint32_t kVoiceLimit = 40960;
constexpr uint32_t kPacketLimit = 300;
// Measured on m_clock, the sum of the dt values given to UpdateAlways.
constexpr double kAlertSeconds = 10.0;

// The page constructed last. The static callbacks have no page pointer of their own and go through
// this one.
dpNetwork* s_dpNetworkCurrent = nullptr;

// The slider rows' targets on the object manager.
enum : intptr_t
{
    // These values travel as the user pointer of the slider callbacks. OnSendLimit treats whatever
    // is not one of the first two as the byte maximum, so a new entry needs its own case there.
    kLimit_MinPriority = 0,
    kLimit_MinBytes = 1,
    kLimit_MaxBytes = 2,
};

// Declared apart from its definition to carry the format attribute, which lets the compiler check
// the arguments against the format string.
std::string dpNet_Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string dpNet_Format(const char* format, ...)
{
    // Longer text is cut to 511 characters; vsnprintf still terminates it, so the conversion to a
    // string stays within the buffer.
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
    const ngSystem* system = ngSystem::GetInstance();
    const ngRudpInterface* transport = system != nullptr ? system->GetTransport() : nullptr;
    return transport != nullptr ? transport->GetHost() : nullptr;
}

ngObjectManager* dpNet_ObjectManager()
{
    const ngSystem* system = ngSystem::GetInstance();
    return system != nullptr ? system->GetObjectManager() : nullptr;
}

// A true result also means that the connection and its transport peer are not null. BuildLines
// relies on that when it reads both without a check of its own.
bool dpNet_Connected(const ngPeerConnection* connection)
{
    if (connection == nullptr || !connection->IsInUse())
        return false;
    const RudpPeer* peer = connection->GetLink().GetTransportPeer();
    return peer != nullptr && peer->state == RUDP_PEER_STATE_CONNECTED;
}

// The name (at most 64 characters) and lobby state word of the peer node's network player; an
// empty name and "!default!" when the node has none.
struct dpNetPlayer
{
    std::string name;
    // Points to a string literal, so it is neither owned nor freed.
    const char* state;
};

dpNetPlayer dpNet_PlayerOf(ngPeerNodeId node)
{
    const ngPlayerManager* players = ngPlayerManager::GetInstance();
    const ngPlayer* player = players != nullptr ? players->FindPlayerByNode(node) : nullptr;
    // -1 lies outside the known states and therefore selects the default word.
    if (player == nullptr)
        return {"", dpNetwork_PlayerStateWord(-1)};
    // A player without the property counts as state 0 and shows as "Lobby", which differs from a
    // node without a player.
    const ngPropertyValue* state = player->m_properties.FindValue("InGameState");
    return {player->m_name.substr(0, 64), dpNetwork_PlayerStateWord(state != nullptr ? state->GetAsInt() : 0)};
}

// The network physics record of the peer node's player aircraft; null without one.
const aiNetworkPhysics* dpNet_PlayerRecordOf(ngPeerNodeId node)
{
    // Goes from node to slot, from slot to entity and from entity to record. Each step may come up
    // empty, and the checks carry that through to a null result.
    const aiNetworkController* controller = aiNetworkController::GetInstance();
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    const aiNetworkPlayerSlot* slot =
        controller != nullptr ? controller->GetSlot(aiNetworkController::SlotOfPeerNode(node)) : nullptr;
    const aiEntity* entity = slot != nullptr && entities != nullptr ? entities->GetEntity(slot->playerEntity) : nullptr;
    return entity != nullptr ? static_cast<const aiNetworkPhysics*>(aiEntity_GetNetworkPhysicsData(*entity)) : nullptr;
}

// A total can fall, for example when the statistics are reset or a connected peer drops out of a
// sum. The growth is then 0 instead of a wrapped, huge unsigned number: 400 before and 100 now
// gives 0.
uint32_t dpNet_Growth(int64_t now, int64_t before) { return now > before ? uint32_t(now - before) : 0u; }

// Whole kilobytes, rounded down: a size of 4096 with 1500 used leaves 2596 bytes and gives 2. A
// use above the size gives 0 instead of wrapping.
uint32_t dpNet_Kilobytes(uint32_t size, uint32_t used) { return size > used ? (size - used) / 1024u : 0u; }
} // namespace

// Spreads the types over nine turns of the colour wheel, each turn with its own pair of saturation
// and brightness, so that many types stay distinguishable. Type 10 of 90 gives a sweep of 1.0,
// hence band 1 and hue 0, with saturation 0.4 and value 0.8. Chroma is then 0.32 and m 0.48, which
// makes red 204 and green and blue 122. The result is packed as red, green, blue and an opaque
// alpha in the lowest byte.
uint32_t dpNetwork_TypeColour(uint32_t type, uint32_t typeCount)
{
    static const float kLevels[3] = {0.4f, 0.8f, 1.0f};
    const float sweep = typeCount > 0 ? 9.0f * float(type) / float(typeCount) : 0.0f;
    // A type equal to typeCount would give a sweep of 9 and an index past the end of kLevels; the
    // clamp keeps it in the last band.
    const uint32_t band = std::min(uint32_t(sweep), 8u);
    const float hue = 6.0f * (sweep - std::floor(sweep));  // sixths of the wheel
    const float saturation = kLevels[band / 3];
    const float value = kLevels[band % 3];
    const float chroma = value * saturation;
    // The second strongest channel: it rises from 0 to chroma over one sixth of the wheel and
    // falls back over the next.
    const float x = chroma * (1.0f - std::fabs(std::fmod(hue, 2.0f) - 1.0f));
    float r = 0.0f, g = 0.0f, b = 0.0f;
    switch (std::min(int32_t(hue), 5))
    {
    case 0: r = chroma, g = x; break;
    case 1: r = x, g = chroma; break;
    case 2: g = chroma, b = x; break;
    case 3: g = x, b = chroma; break;
    case 4: r = x, b = chroma; break;
    default: r = chroma, b = x; break;
    }
    // Added to all three channels, so the strongest one ends up at exactly value and the weakest
    // at the grey share.
    const float m = value - chroma;
    const auto channel = [m](float c) { return uint32_t(std::lround((c + m) * 255.0f)) & 0xFFu; };
    return channel(r) << 24 | channel(g) << 16 | channel(b) << 8 | 0xFFu;
}

// Codes without an entry, such as 2, fall to the default text. BuildLines does not ask for code 0,
// because it takes that as no recorded disconnect.
const char* dpNetwork_DisconnectReason(uint32_t reason)
{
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

// Null before a page has been constructed and after the current one is destroyed.
dpNetwork* dpNetwork::GetCurrent() { return s_dpNetworkCurrent; }

// Reads the shared trajectory-only switch that Action_ForceCollision flips. The page keeps no
// copy, so changes made elsewhere show up as well.
bool dpNetwork::IsForceCollisionOn() const { return aiNetworkPhysics_IsTrajectoryOnly(); }

bool dpNetwork::IsGlobalsSwitchOn() const
{
    const aiNetworkGlobals* globals = aiNetworkGlobals::GetInstance();
    return globals != nullptr && globals->AutomatedTesting;
}

dpNetwork::dpNetwork(bool hudFromGameState) : twDebugPage("Network Debugger", "Network", 0)
{
    const ngMarshallingRegistrar* registrar = ngMarshallingRegistrar::Get();
    // Read once for the graph's size. Types registered later get no line of their own, and
    // SampleGraphs bounds its loop by the number of rings for that reason.
    const uint32_t typeCount = registrar != nullptr ? registrar->GetTypeCount() : 0u;
    pmFont* font = pmFont_FindManagedFont("TNR22");
    m_bandwidth.Init(font, 0.1f, 0.65f, 0.4f, 0.2f, typeCount + 2);
    m_playerTime.Init(font, 0.7f, 0.5f, 0.25f, 0.25f, 8);
    m_playerTimeRing.Init(kSamplesPerLine);
    s_dpNetworkCurrent = this;
    m_hud = hudFromGameState || enEnvironment_HasOption("networkHUD");
    m_networkGame = aiNetwork_IsNetworkGame();
    // Outside a network game the page stays without controls and graph lines. The destructor tests
    // the same stored flag instead of asking again, since the game may no longer be a network game
    // by then.
    if (!m_networkGame)
        return;
    if (dsNetworkProfiler::GetInstance() == nullptr)
        dsNetworkProfiler::CreateInstance();
    dsNetworkDBListener::CreateInRoot();
    // The indices go in unchecked because WatchPool ignores negative ones.
    WatchPool(0);
    WatchPool(coMemoryPools::GetPoolIndex(29));
    WatchPool(coMemoryPools::GetPoolIndex(11));
    // The bandwidth graph: the two totals, then one line per message type.
    m_bandwidth.SetRange(1400.0f, kSamplesPerLine);
    m_bandwidth.SetValueFormat("%1.fb");
    // Creates a ring, binds it to a new graph line and returns its index in m_lineBuffers. The
    // rings live on the heap behind unique_ptr, so they keep their addresses when the vector
    // grows; rings stored by value would move away from what the graph was given.
    const auto addLine = [this](const char* name, uint32_t colour) {
        auto ring = std::make_unique<sgSampleRing>();
        ring->Init(kSamplesPerLine);
        m_bandwidth.AddLine(name, colour, ring->Bind());
        m_lineBuffers.push_back(std::move(ring));
        return int32_t(m_lineBuffers.size()) - 1;
    };
    // The order matters: the totals take the indices 0 and 1, so message type n is at n + 2.
    // SampleGraphs depends on that offset.
    m_outgoingLine = addLine("Total Outgoing", 0xFFFFFFFFu);
    m_incomingLine = addLine("Total Incoming", 0xFFFFFF80u);
    for (uint32_t type = 0; type < typeCount; ++type)
    {
        m_typeColours.push_back(dpNetwork_TypeColour(type, typeCount));
        addLine(dsNetworkProfiler_TypeName(type), m_typeColours.back());
    }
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
    // Counts on through the buttons, the sliders and the last button, so they form one column with
    // 55 units between rows. The seven buttons stand at 55 to 385, the sliders at 440 to 550 and
    // the graph button at 605.
    int32_t row = 0;
    for (const auto& button : kButtons)
    {
        twDebugControlButton* control = new twDebugControlButton(button.label);
        control->SetPosition({55.0f, 55.0f * float(row + 1)});
        // The action itself is stored in the pointer value and OnButton casts it back, so there is
        // nothing to allocate or keep alive.
        control->SetCallback(&dpNetwork::OnButton, reinterpret_cast<void*>(intptr_t(button.action)));
        AddControl(control);
        ++row;
    }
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
        // The slider starts from the limit now in force. It is set before the callback is
        // attached, so this first value cannot come back through OnSendLimit. Without an object
        // manager the control keeps its own starting value.
        if (objects != nullptr)
            control->SetValue(slider.which == kLimit_MinPriority ? objects->GetThreshold()
                              : slider.which == kLimit_MinBytes  ? float(objects->GetMinimumBytes())
                                                                 : float(objects->GetBudget()));
        control->SetPosition({55.0f, 55.0f * float(row + 1)});
        control->SetCallback(&dpNetwork::OnSendLimit, reinterpret_cast<void*>(slider.which));
        AddControl(control);
        ++row;
    }
    // The player-time graph and the temporal events' shapes, off until asked for.
    {
        twDebugControlButton* control = new twDebugControlButton("Toggle player time graph");
        control->SetPosition({55.0f, 55.0f * float(row + 1)});
        control->SetCallback(&dpNetwork::OnButton, reinterpret_cast<void*>(intptr_t(Action_PlayerTimeGraph)));
        AddControl(control);
        ++row;
    }
    // The player-time graph, labelled without averages.
    m_playerTime.SetRange(1.0f, kSamplesPerLine);
    m_playerTime.legend = 1;
    m_playerTime.AddLine("Player Time", 0xFF00FFFFu, m_playerTimeRing.Bind());
}

dpNetwork::~dpNetwork()
{
    if (m_networkGame)
    {
        dsNetworkDBListener::DestroyInRoot();
        dsNetworkProfiler::DestroyInstance();
    }
    // A page constructed later may have taken over the pointer; destroying the older one must not
    // clear it.
    if (s_dpNetworkCurrent == this)
        s_dpNetworkCurrent = nullptr;
    // Each graph is released before the rings its lines were bound to are freed.
    m_bandwidth.Release();
    for (std::unique_ptr<sgSampleRing>& ring : m_lineBuffers)
        ring->Free();
    m_playerTime.Release();
    m_playerTimeRing.Free();
}

void dpNetwork::WatchPool(int32_t pool)
{
    if (pool < 0)
        return;
    // Only the index is known here. Name, size and the starting figures are filled in by the first
    // UpdateAlways in a network game.
    WatchedPool watched;
    watched.pool = uint32_t(pool);
    m_pools.push_back(watched);
}

// The pools' committed bytes now, into their current, least and most figures.
void dpNetwork::RefreshPools()
{
    // BuildLines calls this in display mode 2, so the least and most figures cover the starting
    // reading and the moments when that mode was built. A peak that passes while another mode is
    // showing is not recorded.
    for (WatchedPool& pool : m_pools)
    {
        pool.current = uint32_t(mem_GetTotalCommit(int32_t(pool.pool)));
        pool.minimum = std::min(pool.minimum, pool.current);
        pool.maximum = std::max(pool.maximum, pool.current);
    }
}

void dpNetwork::OnButton(void* action)
{
    // A callback that arrives when no page is current does nothing.
    if (s_dpNetworkCurrent != nullptr)
        s_dpNetworkCurrent->DoAction(Action(reinterpret_cast<intptr_t>(action)));
}

void dpNetwork::OnSendLimit(twDebugControlFloat* control, void* which)
{
    ngObjectManager* objects = dpNet_ObjectManager();
    if (objects == nullptr)
        return;
    // The two byte limits take whole numbers and are rounded, not cut: 999.6 becomes 1000. The
    // priority threshold keeps its fraction.
    const float value = control->GetValue();
    switch (reinterpret_cast<intptr_t>(which))
    {
    case kLimit_MinPriority: objects->SetThreshold(value); break;
    case kLimit_MinBytes: objects->SetMinimumBytes(uint32_t(std::lround(value))); break;
    default: objects->SetBudget(uint32_t(std::lround(value))); break;
    }
}

void dpNetwork::DoAction(Action action)
{
    switch (action)
    {
    // Switching the text off does not silence display mode 0, which still appears for a while
    // after an alert.
    case Action_Hud: m_hud = !m_hud; break;
    case Action_PhysicsDebug: m_physicsDebug = !m_physicsDebug; break;
    case Action_Profile: dsNetworkProfiler_Trigger(); break;
    case Action_ResetMetrics:
        // The running figures can now lie below the totals SampleGraphs remembered. dpNet_Growth
        // gives 0 for that frame, and counting goes on from the new totals.
        if (ngMarshallingRegistrar* registrar = ngMarshallingRegistrar::Get())
            for (uint32_t id = 0; id < registrar->GetTypeCount(); ++id)
                registrar->GetPrototype(id)->GetStatistics()->Reset();
        break;
    // Cycles 0, 1, 2, 3 and back to 0. Mode 0 is the compact block, mode 1 the full list, mode 2
    // adds the memory pools, and mode 3 adds the remaining connected peers and graceful
    // disconnects.
    case Action_Display: m_displayMode = (m_displayMode + 1) % 4; break;
    case Action_PlayerTimeGraph: m_playerTimeGraph = !m_playerTimeGraph; break;
    case Action_ForceCollision: aiNetworkPhysics_SetTrajectoryOnly(!aiNetworkPhysics_IsTrajectoryOnly()); break;
    case Action_GlobalsSwitch:
        if (aiNetworkGlobals* globals = aiNetworkGlobals::GetInstance())
            globals->AutomatedTesting = !globals->AutomatedTesting;
        break;
    }
}

void dpNetwork::UpdateAlways(float dt)
{
    // The time base for alerts: RenderAlways hands it to BuildLines as now. It is a double so that
    // small steps still add up after a long run.
    m_clock += double(dt);
    m_frameTime = dt;
    // Samples the time step at the player's own position, which can differ from dt where a
    // temporal event acts. Without a player or its physics data the plain dt is recorded. This
    // comes before the network check, so it does not depend on a network game.
    if (m_playerTimeGraph)
    {
        const aiEntityManager* entities = aiEntityManager::GetInstance();
        const aiEntity* player = entities != nullptr ? entities->GetPlayerEntity() : nullptr;
        const void* physics = player != nullptr ? aiEntity_GetPhysicsData(*player) : nullptr;
        m_playerTimeRing.Push(physics != nullptr ? gfxCamera_LocalTimeStepAt(
                                                       static_cast<const aiPhysics*>(physics)->m_trajectory.m_position, dt)
                                                 : dt);
    }
    if (!m_networkGame)
        return;
    // A host set on the page takes precedence over the live one.
    SampleGraphs(m_host != nullptr ? m_host : dpNet_Host());
    if (m_poolsPending)
    {
        for (WatchedPool& pool : m_pools)
        {
            // All four figures start from one real reading, so the least and most values begin at
            // a true commit size. This happens once, on the first update.
            pool.initial = pool.minimum = pool.maximum = pool.current =
                uint32_t(mem_GetTotalCommit(int32_t(pool.pool)));
            pool.size = uint32_t(mem_GetPoolSize(int32_t(pool.pool)));
            const char* name = mem_GetPoolName(int32_t(pool.pool));
            // Building a std::string from a null pointer is undefined, hence the empty text.
            pool.name = name != nullptr ? name : "";
        }
        m_poolsPending = false;
    }
}

// Each message type's growth this frame; with the heads-up text on, the bandwidth lines: bytes
// per type and the growth of the connected transport peers' outgoing and incoming totals.
void dpNetwork::SampleGraphs(const RudpHost* host)
{
    const ngMarshallingRegistrar* registrar = ngMarshallingRegistrar::Get();
    const uint32_t typeCount = registrar != nullptr ? registrar->GetTypeCount() : 0u;
    // The running totals must survive from frame to frame, so they are only resized; types that
    // are new start at 0 and their first growth is all they have counted so far. The per-frame
    // arrays below are cleared instead.
    m_typeBytes.resize(typeCount, 0);
    m_typePackets.resize(typeCount, 0);
    m_typeRecords.resize(typeCount, 0);
    m_frameTypeBytes.assign(typeCount, 0);
    m_frameTypePackets.assign(typeCount, 0);
    m_frameTypeRecords.assign(typeCount, 0);
    for (uint32_t type = 0; type < typeCount; ++type)
    {
        const ngTrafficStatistics& statistics = *registrar->GetPrototype(type)->GetStatistics();
        const int64_t bytes = dsNetworkProfiler_TypeRunning(statistics, ngTraffic_Bytes);
        const int64_t packets = dsNetworkProfiler_TypeRunning(statistics, ngTraffic_Packets);
        const int64_t records = dsNetworkProfiler_TypeRunning(statistics, ngTraffic_Count);
        m_frameTypeBytes[type] = dpNet_Growth(bytes, m_typeBytes[type]);
        m_frameTypePackets[type] = dpNet_Growth(packets, m_typePackets[type]);
        m_frameTypeRecords[type] = dpNet_Growth(records, m_typeRecords[type]);
        // The totals move on even while the heads-up text is off. When it is switched on, the type
        // lines therefore start with one frame's growth and not with everything since it was last
        // shown.
        m_typeBytes[type] = bytes;
        m_typePackets[type] = packets;
        m_typeRecords[type] = records;
    }
    if (!m_hud)
        return;
    // The offset skips the two total lines. The second condition stops at the last ring, in case
    // more types are registered now than when the page was constructed.
    for (uint32_t type = 0; type < typeCount && size_t(type) + 2 < m_lineBuffers.size(); ++type)
        m_lineBuffers[type + 2]->Push(float(m_frameTypeBytes[type]));
    // Summed over the peers connected now, so the sum drops when one leaves. From 500 to 300
    // dpNet_Growth records 0, and the next frame grows from 300.
    uint32_t outgoing = 0, incoming = 0;
    if (host != nullptr)
        for (size_t i = 0; i < host->peerCount; ++i)
            if (host->peers[i].state == RUDP_PEER_STATE_CONNECTED)
            {
                outgoing += host->peers[i].outgoingDataTotal;
                incoming += host->peers[i].incomingDataTotal;
            }
    if (m_outgoingLine >= 0)
        m_lineBuffers[size_t(m_outgoingLine)]->Push(float(dpNet_Growth(outgoing, m_lastOutgoing)));
    if (m_incomingLine >= 0)
        m_lineBuffers[size_t(m_incomingLine)]->Push(float(dpNet_Growth(incoming, m_lastIncoming)));
    m_lastOutgoing = outgoing;
    m_lastIncoming = incoming;
}

// This frame's growth of the transport's counters over the connected peers.
void dpNetwork::Sample(const RudpHost* host)
{
    // Without a host the figures of this frame are 0 and the remembered totals stay as they are.
    m_frameBytes = m_framePackets = m_frameReceived = m_frameVoice = 0;
    if (host == nullptr)
        return;
    // The previous totals are kept per peer index. A peer new to the arrays starts from 0.
    m_lastSent.resize(host->peerCount, 0);
    m_lastPackets.resize(host->peerCount, 0);
    m_lastReceived.resize(host->peerCount, 0);
    m_lastVoice.resize(host->peerCount, 0);
    for (size_t i = 0; i < host->peerCount; ++i)
    {
        const RudpPeer& peer = host->peers[i];
        if (peer.state == RUDP_PEER_STATE_CONNECTED)
        {
            // A peer with 1000 bytes at the last sample and 1450 now adds 450.
            m_frameBytes += peer.outgoingDataTotal - m_lastSent[i];
            m_framePackets += peer.packetsSent - m_lastPackets[i];
            m_frameReceived += peer.incomingDataTotal - m_lastReceived[i];
            m_frameVoice += peer.traffic.voiceBytesSent - m_lastVoice[i];
        }
        // Moves on for unconnected peers too. Once such a peer connects, it adds only what came
        // after the previous sample, not its whole earlier total.
        m_lastVoice[i] = peer.traffic.voiceBytesSent;
        m_lastSent[i] = peer.outgoingDataTotal;
        m_lastPackets[i] = peer.packetsSent;
        m_lastReceived[i] = peer.incomingDataTotal;
    }
}

// Meant to run once per frame: it advances the transport totals and the time of the last alert, so
// a second call in the same frame would find hardly any growth. now is in seconds of the page
// clock; null peers or a null host stand for the live ones.
std::vector<dpNetwork::Line> dpNetwork::BuildLines(double now, ngPeerList* peers, const RudpHost* host)
{
    std::vector<Line> lines;
    if (!m_networkGame)
        return lines;
    if (peers == nullptr)
        peers = dpNet_Peers();
    if (host == nullptr)
        host = dpNet_Host();
    // Comes before the early returns, so growth stays per frame and alerts are noticed even while
    // the page shows nothing.
    Sample(host);
    if (const dsNetworkProfiler* profiler = dsNetworkProfiler::GetInstance())
        if (profiler->GetState() == dsNetworkProfilerState_Starting ||
            profiler->GetState() == dsNetworkProfilerState_Recording)
        {
            // A frame count of 0 becomes 1 to keep the division valid. Frame 450 of 900 reads as
            // 50. The line is added ahead of the visibility tests and so appears with the heads-up
            // text off.
            const uint32_t frames = profiler->GetFrameCount() > 0 ? profiler->GetFrameCount() : 1u;
            lines.push_back({dpNet_Format("Recording network statistics (%d)...",
                                          int32_t(profiler->GetFrameIndex() * 100u / frames)),
                             kOrange});
        }
    // Transport figures of this frame over the connected peers.
    uint32_t connected = 0;
    uint32_t roundTrip = 0;
    // Sent and lost packets are running totals, unlike the figures from Sample. The loss derived
    // from them covers the connections so far: 50 lost of 2000 sent gives 2 percent.
    uint32_t sentTotal = 0;
    uint32_t lostTotal = 0;
    uint32_t smoothedLoss = 0;  // the links' resent share of reliable sends, percent
    if (host != nullptr)
        for (size_t i = 0; i < host->peerCount; ++i)
            if (host->peers[i].state == RUDP_PEER_STATE_CONNECTED)
            {
                ++connected;
                roundTrip += host->peers[i].roundTripTime;
                sentTotal += host->peers[i].packetsSent;
                lostTotal += host->peers[i].packetsLost;
                smoothedLoss += host->peers[i].link.smoothedLoss;
            }
    const uint32_t socketBytes = m_frameBytes;
    const uint32_t socketPackets = m_framePackets;
    // The voice records ride in the same datagrams: what is not voice counts as the user's.
    const uint32_t voiceBytes = std::min(m_frameVoice, socketBytes);
    const uint32_t userBytes = socketBytes - voiceBytes;
    const bool socketAlert = socketBytes >= kSocketLimit;
    const bool voiceAlert = voiceBytes > kVoiceLimit;
    const bool dataAlert = socketBytes - voiceBytes > kVoiceLimit;
    const bool packetAlert = socketPackets > kPacketLimit;
    if (socketAlert || voiceAlert || dataAlert || packetAlert)
        m_lastAlert = now;
    // Modes 1 to 3 need the heads-up text. Mode 0 goes on, because a recent alert can show it on
    // its own.
    if (!m_hud && m_displayMode != 0)
        return lines;
    // Widened to 64 bits before the multiplication, which could overflow 32 bits. 4096 bytes give
    // 5 percent, and values above 100 are possible.
    const int32_t percent = int32_t(uint64_t(socketBytes) * 100u / kSocketLimit);
    if (m_displayMode == 0)
    {
        // Keeps the block up after the last alert: with an alert at 20.0 seconds it still shows at
        // 29.9 and is gone at 30.0.
        if (!m_hud && now - m_lastAlert >= kAlertSeconds)
            return lines;
        const ngPeerNodeId local = peers != nullptr ? peers->GetLocalNodeId() : ngPeerNodeId(0);
        // Leaves the local node out of the count.
        const int32_t others = peers != nullptr ? peers->CountNodesInUse() - 1 : 0;
        const int32_t transportLoss = sentTotal > 0 ? int32_t(uint64_t(lostTotal) * 100u / sentTotal) : 0;
        // The font's colour entries 1-5 mark this frame's alerts (white otherwise): 1 oversized
        // packets, 2 socket bytes, 3 voice bytes, 4 socket packets, 5 bytes other than voice.
        m_compactColours[1] = twDebugColour_White;  // the transport sends no oversized packets
        m_compactColours[2] = socketAlert ? kRed : twDebugColour_White;
        m_compactColours[3] = voiceAlert ? kYellow : twDebugColour_White;
        m_compactColours[4] = packetAlert ? kCyan : twDebugColour_White;
        m_compactColours[5] = dataAlert ? kYellow : twDebugColour_White;
        // The \cN codes choose the colour entries set above; RenderAlways loads them into the font
        // before printing. Byte and packet counts are printed divided by ten, while the alerts and
        // the percentage use the full counts, so 81920 bytes show as 8192 and 100%.
        lines.push_back({dpNet_Format("\\c0P%d/%d skt:\\c5%db\\c0/\\c4%dp\\c0 vox:\\c3%db\\c0 usr:%db big:\\c1%db/%dp\\c0 "
                                      "ovr:%db \\c2(%d%%)\\c0 loss:%d%%/%d%%",
                                      int32_t(local), others, int32_t(socketBytes / 10), int32_t(socketPackets / 10),
                                      int32_t(voiceBytes / 10), int32_t(userBytes / 10), 0, 0,
                                      int32_t((socketBytes - voiceBytes - userBytes) / 10), percent,
                                      connected > 0 ? int32_t(smoothedLoss / connected) : 0, transportLoss),
                         twDebugColour_White});
        lines.push_back({dpNet_Format("\\c0(%d) %dms in:%db/%dp vox:%db pay:%db", int32_t(connected),
                                      connected > 0 ? int32_t(roundTrip / connected) : 0, int32_t(m_frameReceived / 10),
                                      0, 0, int32_t(m_frameReceived / 10)),
                         twDebugColour_White});
        // The message type with the most bytes this frame (the first of equals).
        size_t top = m_frameTypeBytes.size();
        for (size_t type = 0; type < m_frameTypeBytes.size(); ++type)
            if (m_frameTypeBytes[type] > 0 && (top == m_frameTypeBytes.size() || m_frameTypeBytes[type] > m_frameTypeBytes[top]))
                top = type;
        // The blank line keeps the compact block at three rows, the height RenderAlways reserves
        // for it.
        if (top == m_frameTypeBytes.size())
            lines.push_back({"", twDebugColour_White});
        else
        {
            const uint32_t bytes = m_frameTypeBytes[top];
            // At least 1, as these are divisors: bytes may have grown without a counted packet or
            // record. The line still prints the real counts.
            const uint32_t packets = std::max(m_frameTypePackets[top], 1u);
            const uint32_t records = std::max(m_frameTypeRecords[top], 1u);
            lines.push_back({dpNet_Format("%s: %db %dp %dc %db/c %db/p", dsNetworkProfiler_TypeName(uint32_t(top)),
                                          int32_t(bytes), int32_t(m_frameTypePackets[top]),
                                          int32_t(m_frameTypeRecords[top]), int32_t(bytes / records),
                                          int32_t(bytes / packets)),
                             GetTypeColour(uint32_t(top))});
        }
        return lines;
    }
    // The pair in brackets is the nodes in use and the controller's active slots, each 0 when its
    // source is missing.
    lines.push_back({dpNet_Format("net:%.2f boot:%.2f game:%.2f started:%d (%d/%d)",
                                  double(ngTimeManager::GetNetworkTime()), double(crTime_GetSeconds()),
                                  double(aiNetwork_GetGameTime()), aiNetwork_HasGameStarted() ? 1 : 0,
                                  peers != nullptr ? peers->CountNodesInUse() : 0,
                                  aiNetworkController::GetInstance() != nullptr
                                      ? aiNetworkController::GetInstance()->CountActiveSlots()
                                      : 0),
                     kOrange});
    if (m_displayMode == 2)
    {
        RefreshPools();
        // The pools track committed bytes but the line shows free ones, so least and most change
        // places. A pool of 1024k whose commit ranged from 200k to 700k reads min 324k and max
        // 824k.
        for (const WatchedPool& pool : m_pools)
            lines.push_back({dpNet_Format("%s %dk free -- min %dk max %dk init %dk", pool.name.c_str(),
                                          int32_t(dpNet_Kilobytes(pool.size, pool.current)),
                                          int32_t(dpNet_Kilobytes(pool.size, pool.maximum)),
                                          int32_t(dpNet_Kilobytes(pool.size, pool.minimum)),
                                          int32_t(dpNet_Kilobytes(pool.size, pool.initial))),
                             kOrange});
    }
    // The message types do not depend on the peer list and are still listed.
    if (peers == nullptr)
    {
        AppendTypeLines(lines);
        return lines;
    }
    for (int32_t i = 0; i < peers->GetNodeCount(); ++i)
    {
        const ngPeerNode* node = peers->GetNode(uint32_t(i));
        if (node->m_inUse && node->m_id == peers->GetLocalNodeId())
        {
            // The most serious alert decides the colour: socket bytes first, then voice or other
            // data, then packets. The line carries the figures of the whole socket, not those of a
            // single peer.
            const uint32_t colour = socketAlert                ? kRed
                                    : (voiceAlert || dataAlert) ? kYellow
                                    : packetAlert               ? kCyan
                                                                : twDebugColour_White;
            const dpNetPlayer player = dpNet_PlayerOf(node->m_id);
            lines.push_back({dpNet_Format("P%d---- (%s) Live:%dp HiW:%dp skt:%db/%dp VoIP:%db usr:%db ovr:%db (%d%%) %s",
                                          i, player.name.c_str(), int32_t(rudp_packet_live_count()),
                                          int32_t(rudp_packet_high_water()), int32_t(socketBytes / 10),
                                          int32_t(socketPackets / 10), int32_t(voiceBytes / 10),
                                          int32_t(userBytes / 10), int32_t((socketBytes - voiceBytes - userBytes) / 10),
                                          percent, player.state),
                             colour});
            continue;
        }
        // Modes 1 and 2 show only the node with id 0 among the connected remote ones; mode 3 shows
        // them all. A node in use whose connection is not established gets no line.
        if (node->m_inUse && dpNet_Connected(node->m_route) && (node->m_id == 0 || m_displayMode == 3))
        {
            const RudpPeer* peer = node->m_route->GetLink().GetTransportPeer();
            const dpNetPlayer player = dpNet_PlayerOf(node->m_id);
            if (m_physicsDebug)
            {
                // The peer's player aircraft's record: base, authority, reckoned and prior times
                // against the network clock now (0 without a record).
                double times[4] = {};
                if (const aiNetworkPhysics* record = dpNet_PlayerRecordOf(node->m_id))
                {
                    // Hides the parameter of the same name, which is on the page clock and cannot
                    // be compared with the record's times. A positive result lies ahead of the
                    // clock: 12.5 at a network time of 12.0 prints 0.50.
                    const float now = ngTimeManager::GetNetworkTime();
                    times[0] = double(record->m_authoritative.m_baseTime - now);
                    times[1] = double(record->m_authoritative.m_time - now);
                    times[2] = double(record->m_target.m_time - now);
                    times[3] = double(record->m_current.m_time - now);
                }
                // Latency is taken as half the round trip, so 90 ms shows as 45. This line
                // replaces the transport line below.
                lines.push_back({dpNet_Format("P%d via P%d LAT:%dms b %3.2f a %3.2f r %3.2f p %3.2f %s", i,
                                              int32_t(node->m_route->m_peerNodeId), int32_t(peer->roundTripTime / 2),
                                              times[0], times[1], times[2], times[3], player.name.c_str()),
                                 kOrange});
                continue;
            }
            // L is the loss entry at the link's current index, LA the smoothed figure.
            lines.push_back({dpNet_Format("P%d via P%d %sRTT:%dms ~%dms i:%db o:%db Q:%dp/%dp L:%d%% LA:%d%% %s %s", i,
                                          int32_t(node->m_route->m_peerNodeId), "", int32_t(peer->roundTripTime),
                                          int32_t(peer->roundTripTimeVariance), int32_t(peer->incomingDataTotal),
                                          int32_t(peer->outgoingDataTotal),
                                          int32_t(node->m_route->GetLink().GetSentReliableCount()),
                                          int32_t(node->m_route->GetLink().GetSentUnreliableCount()),
                                          int32_t(peer->link.loss[peer->link.index]), int32_t(peer->link.smoothedLoss),
                                          player.name.c_str(), player.state),
                             kOrange});
            continue;
        }
        // Reason 0 gives no line, and the graceful disconnect, 100, is listed only in mode 3.
        if (!node->m_inUse && node->m_disconnectReason != 0 && (node->m_disconnectReason != 100 || m_displayMode == 3))
            lines.push_back({dpNet_Format("P%d ** DISCONNECTED: %s (%d) **", i,
                                          dpNetwork_DisconnectReason(node->m_disconnectReason),
                                          int32_t(node->m_disconnectReason)),
                             kOrange});
    }
    AppendTypeLines(lines);
    return lines;
}

// One line per message type with traffic in the last whole second, in the type's colour: bytes
// per message received and sent, bytes and messages per packet, the least and most message.
void dpNetwork::AppendTypeLines(std::vector<Line>& lines) const
{
    const ngMarshallingRegistrar* registrar = ngMarshallingRegistrar::Get();
    const uint32_t typeCount = registrar != nullptr ? registrar->GetTypeCount() : 0u;
    for (uint32_t type = 0; type < typeCount; ++type)
    {
        const ngTrafficRow& second = registrar->GetPrototype(type)->GetStatistics()->Last(ngTrafficStatistics::SecondWindow);
        // Counters below 0 are read as 0, which keeps them out of the divisions and the output.
        const auto value = [&second](int32_t counter) { return std::max(second.m_counters[counter], 0); };
        // The two Free counters carry the receiving side: ngTraffic_Free0 is used as the number of
        // messages received and ngTraffic_Free1 as their bytes.
        const int32_t sent = value(ngTraffic_Count), received = value(ngTraffic_Free0);
        if (sent == 0 && received == 0)
            continue;
        const int32_t packets = std::max(value(ngTraffic_Packets), 1);
        // 600 bytes sent in 30 messages and 10 packets give 20 bytes per message, 60 bytes per
        // packet and 3.0 messages per packet. The divisors are at least 1, so a type that was only
        // sent or only received prints 0 for the other direction.
        lines.push_back({dpNet_Format("%s: dn %db/c up %db/c %db/p %.1fc/p %db-%db", dsNetworkProfiler_TypeName(type),
                                      value(ngTraffic_Free1) / std::max(received, 1),
                                      value(ngTraffic_Bytes) / std::max(sent, 1), value(ngTraffic_Bytes) / packets,
                                      double(sent) / double(packets), value(ngTraffic_MinValue),
                                      value(ngTraffic_MaxValue)),
                         GetTypeColour(type)});
    }
}

std::vector<dpNetwork::EntityLabel> dpNetwork::BuildEntityLabels() const
{
    std::vector<EntityLabel> labels;
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    const aiNetworkObjectManager* objects = aiNetworkObjectManager::GetInstance();
    if (entities == nullptr || objects == nullptr)
        return labels;
    const aiEntity* player = entities->GetPlayerEntity();
    for (int32_t id = 0; id < entities->GetEntityCount(); ++id)
    {
        const aiEntity* entity = entities->GetEntity(id);
        // Only living, active entities that have a network physics object are labelled.
        if (entity == nullptr || !entity->IsActive() || entity->IsDeadOrDying() || objects->GetPhysicsObject(id) == nullptr)
            continue;
        // The local player is let through explicitly; other entities must be simulated remotely.
        if (entity != player && !aiNetwork_IsRemotelySimulated(entity))
            continue;
        labels.push_back({entity->GetPosition(), dpNet_Format("%i health: %.2f", id, double(entity->currentHealth))});
    }
    return labels;
}

// Gives the three states of the record first and then up to three points for each trajectory in
// the ring. now must be network time, as it is compared with the trajectories' start and end.
std::vector<dpNetwork::PoseMarker> dpNetwork::BuildPoseMarkers(const aiNetworkPhysics& record, float now)
{
    constexpr uint32_t kRed = 0xFF0000FFu;
    std::vector<PoseMarker> markers;
    const auto pose = [&markers](const aiNetworkFlightState& state, float size, uint32_t colour, std::string label) {
        markers.push_back({state.m_position, state.m_orientation, size, colour, std::move(label)});
    };
    pose(record.m_authoritative.m_flightPhysics, 8.0f, twDebugColour_White, "Authority");
    pose(record.m_target.m_flightPhysics, 8.0f, twDebugColour_White, "Reckoned");
    pose(record.m_current.m_flightPhysics, 8.0f, twDebugColour_White, "Prior Local");
    for (uint32_t i = 0; i < aiNetworkTrajectory_RingSize; ++i)
    {
        const aiNetworkTrajectory& trajectory = record.m_trajectories[i];
        // Skips entries without a positive start time. Written as a negation, the test also
        // rejects a NaN, which a plain comparison with <= would let through.
        if (!(trajectory.m_startTime > 0.0f))
            continue;
        const float end = trajectory.m_startTime + trajectory.m_duration;
        // A trajectory from 10 lasting 2 is all white at 11. At 12.5 it has run out: its start and
        // end turn red and the NOW point orange.
        const bool over = now > end;
        const struct
        {
            float time;
            float size;
            uint32_t colour;
            const char* name;
        } points[] = {{trajectory.m_startTime, 4.0f, over ? kRed : twDebugColour_White, "start"},
                      {end, 4.0f, over ? kRed : twDebugColour_White, "end"},
                      {now, 8.0f, over ? kOrange : twDebugColour_White, "NOW"}};
        for (const auto& point : points)
        {
            aiNetworkTrajectoryState state{};
            // A time the trajectory cannot be evaluated at simply gets no marker.
            if (aiNetworkTrajectory_Evaluate(trajectory, point.time, &state))
                markers.push_back({state.m_position, state.m_orientation, point.size, point.colour,
                                   dpNet_Format("int%u.%s", i, point.name)});
        }
    }
    return markers;
}

std::vector<dpNetwork::EventSphere> dpNetwork::BuildEventSpheres(const coTemporalEvent* rows, uint32_t count)
{
    std::vector<EventSphere> spheres;
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    // Stops at the first row with a scale of 1 or more instead of skipping it, so rows behind it
    // are not seen. The events must therefore stand together at the front of the table, and count
    // is only an upper bound.
    for (uint32_t i = 0; rows != nullptr && i < count && rows[i].scale < 1.0f; ++i)
    {
        const coTemporalEvent& row = rows[i];
        if (row.type == coTemporalEventType_Sphere)
        {
            // The radii and the centre are float words.
            float inner = 0.0f, outer = 0.0f, centre[3] = {};
            // The integer fields hold the bits of floats. Copying the bytes recovers the value,
            // where a cast would convert the integer, and it respects the aliasing rules.
            std::memcpy(&inner, &row.ids[0], sizeof(float));
            std::memcpy(&outer, &row.ids[1], sizeof(float));
            std::memcpy(centre, row.values, sizeof(centre));
            const maVector3D at(centre[0], centre[1], centre[2]);
            // Radii of 0 draw nothing and equal radii only one sphere: 50 and 80 give two spheres,
            // 50 and 50 give one.
            if (inner > 0.0f)
                spheres.push_back({at, inner});
            if (outer > 0.0f && outer != inner)
                spheres.push_back({at, outer});
        }
        else if (row.type == coTemporalEventType_Entity && entities != nullptr)
            for (const int32_t id : row.ids)
            {
                // Ids outside the entity range, negative ones included, are passed over before the
                // lookup.
                const aiEntity* entity = id >= 0 && id < entities->GetEntityCount() ? entities->GetEntity(id) : nullptr;
                if (entity == nullptr)
                    continue;
                const void* physics = aiEntity_GetPhysicsData(*entity);
                // The physics position is preferred; the entity's own position serves when there
                // is no physics data.
                spheres.push_back({physics != nullptr ? static_cast<const aiPhysics*>(physics)->m_trajectory.m_position
                                                      : entity->position,
                                   kEntityEventRadius});
            }
    }
    return spheres;
}

std::vector<dpNetwork::EventSphere> dpNetwork::BuildActiveEventSpheres()
{
    const coTimeManager* time = coTimeManager::GetInstance();
    // The capacity is passed as the count; BuildEventSpheres finds the end of the active rows
    // itself.
    return time != nullptr ? BuildEventSpheres(time->GetActiveEvents(), time->GetMaxActiveEvents())
                           : std::vector<EventSphere>();
}

// Draws each marker as three axes in one batch and prints the labels afterwards. Unlike
// BuildEntityLabels it gives the local player no exception, so only remotely simulated entities
// appear.
void dpNetwork::DrawPoseMarkers() const
{
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    const aiNetworkObjectManager* objects = aiNetworkObjectManager::GetInstance();
    if (entities == nullptr || objects == nullptr)
        return;
    const float now = ngTimeManager::GetNetworkTime();
    twDebugLineBatch batch;
    std::vector<PoseMarker> markers;
    for (int32_t id = 0; id < entities->GetEntityCount(); ++id)
    {
        const aiEntity* entity = entities->GetEntity(id);
        if (entity == nullptr || !entity->IsActive() || entity->IsDeadOrDying() || objects->GetPhysicsObject(id) == nullptr ||
            !aiNetwork_IsRemotelySimulated(entity))
            continue;
        const auto* record = static_cast<const aiNetworkPhysics*>(aiEntity_GetNetworkPhysicsData(*entity));
        if (record == nullptr)
            continue;
        for (PoseMarker& marker : BuildPoseMarkers(*record, now))
        {
            for (const maVector3D& unit : {maVector3D(1.0f, 0.0f, 0.0f), maVector3D(0.0f, 1.0f, 0.0f), maVector3D(0.0f, 0.0f, 1.0f)})
            {
                maVector3D axis;
                // Turns a unit axis into the marker's orientation and scales it by the marker's
                // size. With no rotation, size 8 and x at 100, the first line runs from 100 to
                // 108.
                maQuaternion_RotateVector(&axis, marker.orientation, unit);
                batch.Add(marker.position,
                          maVector3D(marker.position.x + axis.x * marker.size, marker.position.y + axis.y * marker.size,
                                     marker.position.z + axis.z * marker.size),
                          marker.colour, marker.colour);
            }
            // Moved only after its axes are in the batch, as the marker must not be read after
            // this.
            markers.push_back(std::move(marker));
        }
    }
    batch.Draw();
    // The label is passed as an argument and not as the format, so a percent sign in it could do
    // no harm.
    for (const PoseMarker& marker : markers)
        twDebugPage_PrintAtWorld(marker.position, maVector2D(0.0f, 0.0f), marker.colour, "%s", marker.label.c_str());
}

void dpNetwork::RenderAlways()
{
    // Retail builds draw nothing here, and BuildLines does not run either.
    if (enEnvironment_IsRetail())
        return;
    if (m_hud)
        for (const EntityLabel& label : BuildEntityLabels())
            twDebugPage_PrintAtWorld(label.at, maVector2D(0.0f, 0.0f), twDebugColour_White, "%s", label.text.c_str());
    // Needs both switches, whereas the event spheres and the player-time graph below depend on
    // their own switch alone.
    if (m_hud && m_physicsDebug)
        DrawPoseMarkers();
    if (m_playerTimeGraph)
    {
        twDebugLineBatch shapes;
        for (const EventSphere& sphere : BuildActiveEventSpheres())
            shapes.AddSphere(sphere.centre, sphere.radius, 16, 0xFF00FFFFu);
        shapes.Draw();
        m_playerTime.Draw(m_frameTime);
    }
    // Called whether or not text is visible, because this call also takes the transport sample and
    // notes alerts.
    const std::vector<Line> lines = BuildLines(m_clock, m_peers, m_host);
    if (lines.empty())
        return;
    // Set only after the world-space drawing above and before the first text.
    gfxHUD_Apply2DState();
    const float height = float(pmRenderControl_GetViewportHeight());
    const bool compact = m_displayMode == 0;
    const float scale = compact ? 0.65f : 0.38f;
    // The compact block starts three rows of 20 above the lower edge, at 660 for a height of 720.
    // The other modes start at 40 from the top, in smaller text.
    twDebugTextCursor cursor(2.0f, compact ? height - 3.0f * 20.0f : 40.0f, scale, kOrange);
    const twDebugPageManager* manager = twDebugPageManager::GetInstance();
    // Colour codes occur only in the compact lines, so the font stays null in the other modes and
    // both loops over its table are skipped.
    pmFont* font = compact && manager != nullptr ? manager->GetFont() : nullptr;
    if (font != nullptr)
        for (uint32_t entry = 1; entry < kCompactColours; ++entry)
            pmFont_SetColorTableEntry(font, entry, m_compactColours[entry]);
    for (const Line& line : lines)
    {
        cursor.SetColour(line.colour);
        // The text goes in as an argument, since player names and the percentages in the lines may
        // contain percent signs.
        cursor.Print("%s", line.text.c_str());
    }
    // The font comes from the page manager and not from this page. Left in place, the alert
    // colours would tint later text that uses the same entries.
    if (font != nullptr)
        for (uint32_t entry = 1; entry < kCompactColours; ++entry)
            pmFont_SetColorTableEntry(font, entry, twDebugColour_White);
    // Modes 1-3 end with the bandwidth graph (its lines without labels).
    if (!compact && m_hud)
        m_bandwidth.Draw(m_frameTime);
}
