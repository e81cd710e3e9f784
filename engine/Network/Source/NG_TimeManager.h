#pragma once
// The session-wide network clock: the host's clock on every machine. Local time runs from a base
// point on the monotonic clock; a client adds the offsets it measures against the host in
// NTP-style exchanges of time messages and polls less often as they shrink.
//
// Without a time manager the clock is a plain value that its owner sets (single-player runs and
// tests of the game code).

#include "Network/NG_System.h"
#include "Network/NG_Types.h"
#include "Utility/CR_Singleton.h"

#include <cstdint>
#include <functional>
#include <vector>

// One peer taking part in the exchange.
struct ngTimePeer
{
    ngPeerNodeId m_node = ngInvalidId;
    uint8_t m_stratum = ngInvalidId;
    float m_offset = 0.0f;
    float m_rootDelay = 0.0f;
    float m_rootDispersion = 640.0f;
    float m_referenceTime = 0.0f;
    float m_transmitTime = 0.0f;  // the peer's transmit stamp of its last message
    float m_receiveTime = 0.0f;   // our network time when that message arrived
    float m_lastTransmit = 0.0f;  // our network time when we last sent to the peer
    float m_clockSample = 0.0f;
    float m_delay = 0.0f;
    float m_dispersion = 0.0f;
    int32_t m_hostFlag = 0;
    float m_pollInterval = 0.1f;
    float m_lastPoll = 0.0f;  // local time of the last poll

    static ngTimePeer For(ngPeerNodeId node, uint8_t stratum = ngInvalidId)
    {
        ngTimePeer peer;
        peer.m_node = node;
        peer.m_stratum = stratum;
        return peer;
    }
};

class ngTimeMessage;

// The first one made is the instance.
class ngTimeManager : public ngNamedService, public crSingleton<ngTimeManager>
{
public:
    static constexpr float MinimumPoll = 0.1f;
    static constexpr float MaximumPoll = 60.0f;

    ngTimeManager();
    ~ngTimeManager() override;

    // The instance's network time, or the value last set while there is none.
    static float GetNetworkTime();
    // With a time manager: shifts its offset so that network time reads the value now.
    static void SetNetworkTime(float seconds);
    // The monotonic clock in seconds (null: CLOCK_MONOTONIC); tests hold it still.
    static void SetClockSource(double (*seconds)());

    float GetTime() const { return GetLocalTime() + m_offset; }
    float GetLocalTime() const;

    void Poll();
    ngTimePeer* AddPeer(const ngTimePeer& record);
    ngTimePeer* FindPeer(ngPeerNodeId node);
    void RemovePeer(ngPeerNodeId node);
    void SetHostRole(bool host);
    void Reset();
    void Restart();
    void AddOffset(float seconds) { m_offset += seconds; }
    // A time message from a peer node that arrived at our network time t4.
    void OnTimeMessage(ngPeerNodeId node, const ngTimeMessage& message, float t4);
    void SendTimeMessage(ngTimePeer& record);
    void UpdateFromPeer(ngTimePeer& record);
    void SelectSystemPeer();
    static void AdaptPollInterval(ngTimePeer& record);

    // Where time messages go (null: to the node's route in the peer list).
    using SendHook = std::function<void(ngPeerNodeId node, const ngTimeMessage& message)>;
    void SetSendHook(SendHook hook) { m_sendHook = std::move(hook); }

    uint8_t GetStratum() const { return m_stratum; }
    float GetOffset() const { return m_offset; }
    float GetRootDelay() const { return m_rootDelay; }
    float GetReferenceTime() const { return m_referenceTime; }
    const ngTimePeer* GetSystemPeer() const;
    const std::vector<ngTimePeer>& GetPeers() const { return m_peers; }
    uint32_t GetRefusedCount() const { return m_refused; }
    void CountRefused() { ++m_refused; }

private:
    std::vector<ngTimePeer> m_peers;
    ngPeerNodeId m_systemPeer = ngInvalidId;  // node of the record chosen as time source
    uint8_t m_stratum = ngInvalidId;
    float m_rootDelay = 0.0f;
    float m_rootDispersion = 0.0f;
    float m_referenceTime = 0.0f;
    double m_clockBase = 0.0;
    float m_offset = 0.0f;
    uint32_t m_refused = 0;
    SendHook m_sendHook;
};
