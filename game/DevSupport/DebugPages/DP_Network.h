#pragma once
// "Network Debugger": buttons that switch the network heads-up text, start a 30-second network
// profile and reset the message statistics, and sliders for the object manager's three send
// limits; drawn whether or not the overlay is open (never in retail runs): per-peer lines, the
// compact three-line view that an alert keeps up for 10 seconds, and the profile's progress.

#include <cstdint>
#include <string>
#include <vector>

#include "DevSupport/TW_DebugPageManager.h"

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
    };

    struct Line
    {
        std::string text;
        uint32_t colour;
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

    // Where RenderAlways reads the peers from in place of the network system (tests, benches).
    void SetSources(ngPeerList* peers, const RudpHost* host)
    {
        m_peers = peers;
        m_host = host;
    }

    bool IsHudOn() const { return m_hud; }
    bool IsPhysicsDebugOn() const { return m_physicsDebug; }
    // Networked play's trajectory-only switch and the network globals' "AutomatedTesting", which
    // the two buttons toggle.
    bool IsForceCollisionOn() const;
    bool IsGlobalsSwitchOn() const;
    int32_t GetDisplayMode() const { return m_displayMode; }
    double GetLastAlertTime() const { return m_lastAlert; }
    static dpNetwork* GetCurrent();

private:
    static void OnButton(void* action);
    static void OnSendLimit(twDebugControlFloat* control, void* which);
    void Sample(const RudpHost* host);

    bool m_hud = false;
    [[maybe_unused]] bool m_playerTimeGraph = false;
    bool m_physicsDebug = false;
    bool m_networkGame = false;
    int32_t m_displayMode = 0;
    double m_lastAlert = 0.0;  // the page's start counts as one
    double m_clock = 0.0;  // seconds of UpdateAlways
    // The transport's running counters at the last sample, and this frame's growth.
    std::vector<uint32_t> m_lastSent, m_lastPackets, m_lastReceived;
    uint32_t m_frameBytes = 0, m_framePackets = 0, m_frameReceived = 0;
    ngPeerList* m_peers = nullptr;
    const RudpHost* m_host = nullptr;
};

// The text of a disconnect reason ("" for 0).
const char* dpNetwork_DisconnectReason(uint32_t reason);
// The player's lobby state word.
const char* dpNetwork_PlayerStateWord(int32_t state);
