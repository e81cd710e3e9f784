#pragma once
// "Network Debugger": buttons that switch the network heads-up text, start a 30-second network
// profile and reset the message statistics, and sliders for the object manager's three send
// limits; drawn whether or not the overlay is open (never in retail runs): per-peer lines, the
// compact three-line view that an alert keeps up for 10 seconds, the watched memory pools, the
// bandwidth graph (one line per message type and the two totals) and the profile's progress.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DevSupport/TW_DebugPageManager.h"
#include "Maths/MA_Quaternion.h"
#include "Maths/MA_Vector.h"
#include "StandardGame/UI/SG_Graph.h"

struct aiNetworkPhysics;
struct coTemporalEvent;
class ngPeerList;
struct RudpHost;
class twDebugControlFloat;

class dpNetwork : public twDebugPage
{
public:
    enum Action : int32_t
    {
        Action_Hud = 0,
        Action_PhysicsDebug = 1,
        Action_Profile = 2,
        Action_ResetMetrics = 3,
        Action_Display = 4,
        Action_ForceCollision = 5,
        Action_GlobalsSwitch = 6,
        Action_PlayerTimeGraph = 7,
    };

    struct Line
    {
        std::string text;
        uint32_t colour;
    };

    // A memory pool whose committed bytes the page follows (free kilobytes are size minus them).
    struct WatchedPool
    {
        uint32_t pool = 0;
        uint32_t initial = 0;
        uint32_t minimum = 0xFFFFFFFFu;
        uint32_t maximum = 0;
        uint32_t current = 0;
        uint32_t size = 0;
        std::string name;
    };

    static constexpr int32_t kSamplesPerLine = 150;

    // "<id> health: <health>" at an entity's position.
    struct EntityLabel
    {
        maVector3D at;
        std::string text;
    };

    // A pose of the physics debug: axes of the size under the orientation, in the colour, and
    // the label at the position.
    struct PoseMarker
    {
        maVector3D position;
        maQuaternion orientation;
        float size;
        uint32_t colour;
        std::string label;
    };

    // hudFromGameState: the game state's "DrawNetworkStatsOnHUD".
    explicit dpNetwork(bool hudFromGameState);
    ~dpNetwork() override;

    void RenderAlways() override;
    void Update(float dt) override { (void)dt; }
    void UpdateAlways(float dt) override;
    void OnActivate() override { ConnectInput(); }
    void OnDeactivate() override { DisconnectInput(); }

    void DoAction(Action action);
    // The heads-up text of this frame at the time (seconds), from the peer list and transport
    // host given (the network system's when null); alerts raised by the frame's figures start
    // the compact view's 10 seconds.
    std::vector<Line> BuildLines(double now, ngPeerList* peers = nullptr, const RudpHost* host = nullptr);

    // The labels of the heads-up text: every active entity, neither dying nor dead, that has a
    // physics network object and is dead-reckoned here (another machine drives it) or is the
    // player's.
    std::vector<EntityLabel> BuildEntityLabels() const;
    // The physics debug's poses of a dead-reckoned aircraft's record at the network time: the
    // owner's newest state ("Authority"), the prediction ("Reckoned") and the shown state ("Prior
    // Local"), size 8, white; then per interpolation in use (start above 0) its start, end and
    // present poses ("int%d.start", "int%d.end", "int%d.NOW"; size 4, 4 and 8), white while its
    // time lasts, after it red (start and end) and orange (present). Poses that do not evaluate
    // are left out.
    static std::vector<PoseMarker> BuildPoseMarkers(const aiNetworkPhysics& record, float now);

    // A sphere of the player-time graph's temporal-event shapes.
    struct EventSphere
    {
        maVector3D centre;
        float radius;
    };
    static constexpr float kEntityEventRadius = 10.0f;
    // The shapes of the active temporal events (the rows in front of the first whose scale is 1
    // or more): a zone event's inner and outer spheres about its centre, an entity event's sphere
    // at each of its two entities that is in the entity table. Rows of other types draw nothing.
    static std::vector<EventSphere> BuildEventSpheres(const coTemporalEvent* rows, uint32_t count);
    // The same over the time manager's active list (none without one).
    static std::vector<EventSphere> BuildActiveEventSpheres();

    // Where RenderAlways reads the peers from in place of the network system (tests, benches).
    void SetSources(ngPeerList* peers, const RudpHost* host)
    {
        m_peers = peers;
        m_host = host;
    }

    const std::vector<WatchedPool>& GetWatchedPools() const { return m_pools; }
    const sgGraph& GetBandwidthGraph() const { return m_bandwidth; }
    const sgGraph& GetPlayerTimeGraph() const { return m_playerTime; }
    // The samples of a bandwidth-graph line (in line order), newest first.
    const sgSampleRing& GetLineBuffer(size_t line) const { return *m_lineBuffers[line]; }
    int32_t GetOutgoingLine() const { return m_outgoingLine; }
    int32_t GetIncomingLine() const { return m_incomingLine; }
    uint32_t GetTypeColour(uint32_t type) const { return type < m_typeColours.size() ? m_typeColours[type] : 0u; }

    // The font colour entries the compact view's escapes "\c1" to "\c5" select in this frame.
    static constexpr uint32_t kCompactColours = 6;
    uint32_t GetCompactColour(uint32_t entry) const { return entry < kCompactColours ? m_compactColours[entry] : 0u; }

    bool IsHudOn() const { return m_hud; }
    bool IsPhysicsDebugOn() const { return m_physicsDebug; }
    bool IsPlayerTimeGraphOn() const { return m_playerTimeGraph; }
    // The player-time graph's samples, newest first.
    const sgSampleRing& GetPlayerTimeBuffer() const { return m_playerTimeRing; }
    // Networked play's trajectory-only switch and the network globals' "AutomatedTesting", which
    // the two buttons toggle.
    bool IsForceCollisionOn() const;
    bool IsGlobalsSwitchOn() const;
    int32_t GetDisplayMode() const { return m_displayMode; }
    double GetLastAlertTime() const { return m_lastAlert; }
    static dpNetwork* GetCurrent();

private:
    // The poses of every aircraft another machine drives, as axes and labels.
    void DrawPoseMarkers() const;
    static void OnButton(void* action);
    static void OnSendLimit(twDebugControlFloat* control, void* which);
    void Sample(const RudpHost* host);
    void SampleGraphs(const RudpHost* host);
    void AppendTypeLines(std::vector<Line>& lines) const;
    void WatchPool(int32_t pool);
    void RefreshPools();

    bool m_hud = false;
    bool m_playerTimeGraph = false;
    bool m_physicsDebug = false;
    sgGraph m_bandwidth;
    std::vector<std::unique_ptr<sgSampleRing>> m_lineBuffers;
    std::vector<uint32_t> m_typeColours;
    int32_t m_outgoingLine = -1;
    int32_t m_incomingLine = -1;
    uint32_t m_lastOutgoing = 0;
    uint32_t m_lastIncoming = 0;
    std::vector<WatchedPool> m_pools;
    bool m_poolsPending = true;
    sgGraph m_playerTime;
    sgSampleRing m_playerTimeRing;
    // Each message type's running bytes, packets and records at the last sample, and this
    // frame's growth.
    std::vector<int64_t> m_typeBytes, m_typePackets, m_typeRecords;
    std::vector<uint32_t> m_frameTypeBytes, m_frameTypePackets, m_frameTypeRecords;
    bool m_networkGame = false;
    int32_t m_displayMode = 0;
    uint32_t m_compactColours[kCompactColours] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu,
                                                  0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    double m_lastAlert = 0.0;  // the page's start counts as one
    double m_clock = 0.0;  // seconds of UpdateAlways
    float m_frameTime = 0.0f;  // the last UpdateAlways step, for the graphs' per-second figures
    // The transport's running counters at the last sample, and this frame's growth.
    std::vector<uint32_t> m_lastSent, m_lastPackets, m_lastReceived, m_lastVoice;
    uint32_t m_frameBytes = 0, m_framePackets = 0, m_frameReceived = 0, m_frameVoice = 0;
    ngPeerList* m_peers = nullptr;
    const RudpHost* m_host = nullptr;
};

// The text of a disconnect reason ("" for 0).
const char* dpNetwork_DisconnectReason(uint32_t reason);
// The player's lobby state word.
const char* dpNetwork_PlayerStateWord(int32_t state);
// The bandwidth line colour of message type i of n (0xRRGGBBAA): the hue sweeps the wheel nine
// times, each sweep with its own saturation and value.
uint32_t dpNetwork_TypeColour(uint32_t type, uint32_t typeCount);
