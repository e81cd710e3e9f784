/*
 * Wraps one transport peer pointer, which it neither creates nor frees, and turns away sends,
 * voice records and timeout changes while that pointer is null. Outgoing data goes straight to the
 * transport, whereas timeouts run as a countdown: SetTimeouts switches them off and sets the time,
 * and UpdateTimeouts takes frame times and switches them back on.
 */
#include "Network/Peers/NG_RudpPeer.h"

#include "Network/NG_Trace.h"
#include "RUDP_Host.h"

#include <cstring>

// Only forgets the transport peer; it is neither disconnected nor released here. The constructor
// relies on this for the members' first values.
void ngRudpPeer::Reset()
{
    m_transportPeer = nullptr;
    m_reserved32 = 0;
    m_inUse = 0;
    m_timeoutControl = 0;
    std::memset(m_statistics, 0, sizeof(m_statistics));
    m_statisticsRate = 0.0f;
    std::memset(m_statisticsTail, 0, sizeof(m_statisticsTail));
    m_reenableCountdown = 0.0f;
    m_voiceStaging = rudpVoiceRecord();
}

bool ngRudpPeer::Send(const void* data, uint32_t length, uint8_t channel, uint32_t packetFlags)
{
    RudpPacket* packet = rudp_packet_create(data, length, packetFlags);
    if (!m_transportPeer)
    {
        rudp_packet_destroy(packet);
        return false;
    }
    m_statisticsTail[0] += length;
    // Zero means the transport has taken the packet over, so only the failing paths destroy it.
    if (rudp_peer_send(m_transportPeer, channel, packet) != 0)
    {
        rudp_packet_destroy(packet);
        return false;
    }
    return true;
}

bool ngRudpPeer::QueueVoiceRecord(const rudpVoiceRecord& record)
{
    if (!m_transportPeer)
        return false;
    m_voiceStaging.fragmentWord = record.fragmentWord;
    m_voiceStaging.length = record.length;
    m_voiceStaging.playerIndex = record.playerIndex;
    m_voiceStaging.masks = record.masks;
    const uint32_t length = record.length < uint32_t(RUDP_VOICE_RECORD_PAYLOAD) ? record.length : uint32_t(RUDP_VOICE_RECORD_PAYLOAD);
    std::memcpy(m_voiceStaging.payload, record.payload, length);
    rudp_peer_queue_voice_record(m_transportPeer, m_voiceStaging);
    return true;
}

void ngRudpPeer::Disconnect()
{
    if (m_transportPeer)
        rudp_peer_disconnect(m_transportPeer, RUDP_DISCONNECT_NORMAL);
}

void ngRudpPeer::SetTimeouts(bool enable, float seconds)
{
    if (!m_timeoutControl || !m_transportPeer)
        return;
    if (!enable)
        ngPrintf("Disabling disconnection timeouts for peer %d for %.1f seconds",
                 int(m_transportPeer->incomingPeerID), double(seconds));
    m_transportPeer->timeoutsEnabled = 0;
    // A new call replaces the time left from an earlier one.
    m_reenableCountdown = enable ? EnableGrace : seconds;
}

void ngRudpPeer::UpdateTimeouts(float frameSeconds)
{
    if (!m_timeoutControl || !m_transportPeer || m_transportPeer->timeoutsEnabled)
        return;
    // A long stall does not use up the time: with 10 s left, a 3 s frame leaves 10 and a 0.5 s
    // frame leaves 9.5.
    if (frameSeconds < 2.0f)
        m_reenableCountdown -= frameSeconds;
    if (m_reenableCountdown <= 0.0f)
    {
        ngPrintf("Re-enabling disconnection timeouts for peer %d", int(m_transportPeer->incomingPeerID));
        m_transportPeer->timeoutsEnabled = 1;
        m_reenableCountdown = 0.0f;
    }
}

uint32_t ngRudpPeer::GetSentReliableCount() const
{
    return m_transportPeer ? uint32_t(rudp_list_size(&m_transportPeer->sentReliableCommands)) : 0;
}

uint32_t ngRudpPeer::GetSentUnreliableCount() const
{
    return m_transportPeer ? uint32_t(rudp_list_size(&m_transportPeer->sentUnreliableCommands)) : 0;
}
