#pragma once
// The link between a peer connection and its peer record in the transport: sends the connection's
// streams and voice records, disconnects the transport peer, suspends its disconnection timeouts for
// a while, and holds the connection's traffic statistics.

#include "RUDP_Protocol.h"

#include <cstdint>

struct RudpPeer;

class ngRudpPeer
{
public:
    // Counters of the statistics block.
    enum
    {
        StatisticsCounters = 9,
        StatisticsTailCounters = 4,
    };
    // Seconds before an "enable" request switches the timeouts back on.
    static constexpr float EnableGrace = 10.0f;

    ngRudpPeer() { Reset(); }

    // Every field zero, no transport peer.
    void Reset();

    // Builds a transport packet of the bytes; true when the transport peer took it.
    bool Send(const void* data, uint32_t length, uint8_t channel, uint32_t packetFlags);
    // Copies the record into the staging record and queues it on the transport peer's voice ring.
    // False without a transport peer; data beyond 80 bytes is not taken.
    bool QueueVoiceRecord(const rudpVoiceRecord& record);
    // Asks the transport to disconnect the peer (reason 100).
    void Disconnect();
    // Switches the transport peer's timeouts off now; they return after the given seconds, or after
    // the grace period when enable is true. Only with timeout control and a transport peer.
    void SetTimeouts(bool enable, float seconds);
    // Counts the re-enable time down by the frame time (frames of 2 s or more are not counted).
    void UpdateTimeouts(float frameSeconds);
    // Sent reliable commands awaiting acknowledgement and sent unreliable commands.
    uint32_t GetSentReliableCount() const;
    uint32_t GetSentUnreliableCount() const;

    RudpPeer* GetTransportPeer() const { return m_transportPeer; }
    void SetTransportPeer(RudpPeer* peer) { m_transportPeer = peer; }
    bool IsInUse() const { return m_inUse != 0; }
    void SetInUse(bool inUse) { m_inUse = inUse ? 1 : 0; }
    bool HasTimeoutControl() const { return m_timeoutControl != 0; }
    void SetTimeoutControl(bool control) { m_timeoutControl = control ? 1 : 0; }
    float GetReenableCountdown() const { return m_reenableCountdown; }
    uint32_t GetSentBytes() const { return m_statisticsTail[0]; }
    uint32_t* GetStatistics() { return m_statistics; }
    float& GetStatisticsRate() { return m_statisticsRate; }
    uint32_t* GetStatisticsTail() { return m_statisticsTail; }

private:
    RudpPeer* m_transportPeer;
    uint32_t m_reserved32;
    uint8_t m_inUse;  // the connection record is connected
    uint8_t m_timeoutControl;
    uint32_t m_statistics[StatisticsCounters];
    float m_statisticsRate;
    // The first holds the bytes handed to Send.
    uint32_t m_statisticsTail[StatisticsTailCounters];
    float m_reenableCountdown;
    rudpVoiceRecord m_voiceStaging;
};
