/*
 * Keeps one clock for the session by trading time messages with peers. A received message passes
 * from OnReceive, which refuses bad stamps and unsuitable senders, to OnTimeMessage, which
 * measures an offset in the peer's record. A non-host then chooses its source and adds that offset
 * to its own through UpdateFromPeer; a host, at stratum 0, only answers. Poll starts the exchanges
 * and spaces them by the size of the last offset. Stamps are network time, while poll times are
 * local time, which the offset does not move.
 */
#include "Network/NG_TimeManager.h"

#include "Network/Peers/NG_PeerList.h"
#include "Network/NG_TimeMessage.h"
#include "Network/NG_Trace.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_Time.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// The clock's value while no time manager exists.
float g_networkTime = 0.0f;
double (*g_clockSource)() = nullptr;

double ClockSeconds()
{
    if (g_clockSource)
        return g_clockSource();
    // The origin is fixed at the first call, so seconds count from there and stay small.
    static const uint64_t s_origin = crTime_GetTicks();
    return double(crTime_TicksToSeconds(crTime_TicksBetween(s_origin, crTime_GetTicks())));
}

// Copies the bit pattern, so a stamp crosses the integer-only chunk coding without rounding. The
// duplicate test in OnTimeMessage compares stamps for equality and relies on that.
uint32_t FloatBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

float BitsFloat(uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

// A session's clock stays far below this; larger stamps could overflow the offset's sums.
constexpr float kLargestStamp = 1.0e9f;

bool IsStamp(float value)
{
    // isfinite turns away NaN and infinities, which would otherwise spread through the offset into
    // every later reading of the clock.
    return std::isfinite(value) && value >= 0.0f && value < kLargestStamp;
}
}  // namespace

NG_DEFINE_CHUNK(ngTimeMessage)

// ---------------------------------------------------------------------------------------------
// Message

void ngTimeMessage::Serialise(ngChunkWriter& writer) const
{
    // Deserialise must read the same fields in the same order and with the same limits, as nothing
    // in the data marks where a field begins.
    writer.WriteValue(m_senderIsHost, 2);
    writer.WriteValue(m_stratum, 16);
    writer.WriteValue(FloatBits(m_pollInterval), 0xFFFFFFFFu);
    writer.WriteValue(FloatBits(m_rootDelay), 0xFFFFFFFFu);
    writer.WriteValue(FloatBits(m_rootDispersion), 0xFFFFFFFFu);
    writer.WriteValue(FloatBits(m_referenceTime), 0xFFFFFFFFu);
    writer.WriteValue(FloatBits(m_originate), 0xFFFFFFFFu);
    writer.WriteValue(FloatBits(m_receive), 0xFFFFFFFFu);
    writer.WriteValue(FloatBits(m_transmit), 0xFFFFFFFFu);
}

void ngTimeMessage::Deserialise(ngChunkReader& reader)
{
    m_senderIsHost = reader.ReadValue(2);
    m_stratum = reader.ReadValue(16);
    m_pollInterval = BitsFloat(reader.ReadValue(0xFFFFFFFFu));
    m_rootDelay = BitsFloat(reader.ReadValue(0xFFFFFFFFu));
    m_rootDispersion = BitsFloat(reader.ReadValue(0xFFFFFFFFu));
    m_referenceTime = BitsFloat(reader.ReadValue(0xFFFFFFFFu));
    m_originate = BitsFloat(reader.ReadValue(0xFFFFFFFFu));
    m_receive = BitsFloat(reader.ReadValue(0xFFFFFFFFu));
    m_transmit = BitsFloat(reader.ReadValue(0xFFFFFFFFu));
}

bool ngTimeMessage::IsWellFormed() const
{
    // A NaN fails every comparison, so the two fabs tests refuse it along with infinities. The
    // poll interval is left out: OnTimeMessage does not take it from the message.
    return IsStamp(m_originate) && IsStamp(m_receive) && IsStamp(m_transmit) && IsStamp(m_referenceTime) &&
           std::fabs(m_rootDelay) < kLargestStamp && std::fabs(m_rootDispersion) < kLargestStamp;
}

bool ngTimeMessage::OnReceive(ngPeerConnectionId connection)
{
    ngTimeManager* time = ngTimeManager::GetInstance();
    ngPeerList* peers = ngPeerList::GetInstance();
    ngPeerConnection* from = peers ? peers->GetConnection(connection) : nullptr;
    // A connection whose node is not known yet holds 16, and the node count is at most 16, so it
    // stops here too. Such a message is dropped without being counted as refused.
    if (!time || !from || from->m_peerNodeId >= peers->GetNodeCount())
        return false;
    const ngPeerNodeId node = from->m_peerNodeId;
    const ngSystem* system = ngSystem::GetInstance();
    const bool host = system && system->IsHost();
    if (!IsWellFormed())
    {
        crLog_Warning("ngTimeMessage::OnReceive: refusing a message with a bad timestamp from [peerNodeId %d]", int(node));
        time->CountRefused();
        return false;
    }
    // Clients take the clock from the host only.
    if (!host && node != 0)
    {
        crLog_Warning("ngTimeMessage::OnReceive: refusing a message from client [peerNodeId %d] to a client", int(node));
        time->CountRefused();
        return false;
    }
    // The arrival stamp t4 is taken here, when the message is handled, so time it spent waiting
    // before this counts as travel time.
    time->OnTimeMessage(node, *this, time->GetTime());
    return true;
}

// ---------------------------------------------------------------------------------------------
// Manager

ngTimeManager::ngTimeManager() : ngNamedService("time manager")
{
    if (!GetInstance())
        SetInstance(this);
    // Room for every node up front keeps record pointers from FindPeer and AddPeer valid while
    // other peers are added.
    m_peers.reserve(ngMaxPeers);
    Reset();
}

ngTimeManager::~ngTimeManager()
{
    if (GetInstance() == this)
        SetInstance(nullptr);
}

float ngTimeManager::GetNetworkTime()
{
    const ngTimeManager* time = GetInstance();
    return time ? time->GetTime() : g_networkTime;
}

void ngTimeManager::SetNetworkTime(float seconds)
{
    // The plain value is stored even with a manager, so it is what callers read once the manager
    // is gone.
    g_networkTime = seconds;
    if (ngTimeManager* time = GetInstance())
        time->m_offset = seconds - time->GetLocalTime();
}

void ngTimeManager::SetClockSource(double (*seconds)())
{
    g_clockSource = seconds;
}

float ngTimeManager::GetLocalTime() const
{
    // The subtraction is done in double and only the small difference is narrowed; a large clock
    // value cut to float first would lose its fractions.
    return float(ClockSeconds() - m_clockBase);
}

const ngTimePeer* ngTimeManager::GetSystemPeer() const
{
    // 16 marks both a free record and "no source", so the second test keeps a free record from
    // passing as the source.
    for (const ngTimePeer& peer : m_peers)
        if (peer.m_node == m_systemPeer && m_systemPeer != ngInvalidId)
            return &peer;
    return nullptr;
}

// Forgets every peer and returns to stratum 16, the state of a machine without a time source. The
// refused count and the send hook are kept.
void ngTimeManager::Reset()
{
    m_stratum = ngInvalidId;
    m_rootDelay = 0.0f;
    m_rootDispersion = 0.0f;
    m_referenceTime = 0.0f;
    m_systemPeer = ngInvalidId;
    m_peers.clear();
    m_clockBase = ClockSeconds();
    m_offset = 0.0f;
}

void ngTimeManager::Restart()
{
    m_clockBase = ClockSeconds();
    m_offset = 0.0f;
    // The poll times were measured from the old base. Left at, say, 500, they would hold back
    // polling until the new local time had passed 500 as well.
    for (ngTimePeer& peer : m_peers)
        peer.m_lastPoll = 0.0f;
}

void ngTimeManager::SetHostRole(bool host)
{
    if (!host)
        return;
    // At stratum 0 no peer can rank lower, so Poll sends nothing and OnTimeMessage never shifts
    // this clock.
    m_stratum = 0;
    m_rootDelay = 0.0f;
    m_rootDispersion = 0.0f;
    m_systemPeer = ngInvalidId;
    for (ngTimePeer& peer : m_peers)
        peer.m_hostFlag = 0;
}

ngTimePeer* ngTimeManager::FindPeer(ngPeerNodeId node)
{
    for (ngTimePeer& peer : m_peers)
        if (peer.m_node == node && node != ngInvalidId)
            return &peer;
    return nullptr;
}

ngTimePeer* ngTimeManager::AddPeer(const ngTimePeer& record)
{
    // A known node keeps its record and its measurements; the values passed in are ignored.
    if (ngTimePeer* existing = FindPeer(record.m_node))
        return existing;
    ngTimePeer* added = nullptr;
    for (ngTimePeer& peer : m_peers)
        if (peer.m_node == ngInvalidId)
        {
            peer = record;
            added = &peer;
            break;
        }
    if (!added)
    {
        const PoolScope pool(*this);
        m_peers.push_back(record);
        added = &m_peers.back();
    }
    crLog_Info("Added new TimePeer %d", int(record.m_node));
    crLog_Info("TimePeer List Size Now %d", int(m_peers.size()));
    return added;
}

void ngTimeManager::RemovePeer(ngPeerNodeId node)
{
    for (size_t i = 0; i < m_peers.size(); ++i)
        if (m_peers[i].m_node == node && node != ngInvalidId)
        {
            m_peers[i] = ngTimePeer();
            // Erasing moves the later records down, so pointers to them no longer fit after this
            // call.
            m_peers.erase(m_peers.begin() + std::ptrdiff_t(i));
            break;
        }
    // The offset stays as it was; network time runs on from it.
    if (m_systemPeer == node)
        SelectSystemPeer();
}

void ngTimeManager::Poll()
{
    const float local = GetLocalTime();
    for (ngTimePeer& peer : m_peers)
    {
        // Only peers nearer to the host than this machine are asked for the time.
        if (peer.m_node == ngInvalidId || peer.m_stratum >= m_stratum)
            continue;
        if (local - peer.m_lastPoll >= peer.m_pollInterval)
        {
            SendTimeMessage(peer);
            AdaptPollInterval(peer);
        }
    }
}

void ngTimeManager::SendTimeMessage(ngTimePeer& record)
{
    const ngSystem* system = ngSystem::GetInstance();
    ngTimeMessage message;
    message.m_senderIsHost = (m_stratum == 0 || (system && system->IsHost())) ? 1u : 0u;
    message.m_stratum = m_stratum;
    message.m_pollInterval = record.m_pollInterval;
    message.m_rootDelay = m_rootDelay;
    message.m_rootDispersion = m_rootDispersion;
    message.m_referenceTime = m_referenceTime;
    // These three stamps become t1, t2 and t3 at the receiver: its own last transmit stamp handed
    // back, when that arrived here, and when this answer leaves.
    message.m_originate = record.m_transmitTime;
    message.m_receive = record.m_receiveTime;
    message.m_transmit = GetTime();
    record.m_lastTransmit = message.m_transmit;
    if (m_sendHook)
        m_sendHook(record.m_node, message);
    else if (ngPeerList* peers = ngPeerList::GetInstance())
        if (ngPeerNode* node = peers->GetNode(record.m_node))
            if (node->m_route && record.m_node < ngMaxPeers)
                node->m_route->SendWithMasks(message, {uint16_t(1u << record.m_node), 0});
    // Replies count as polls too, and so does a message that found no route; either way the next
    // poll waits a full interval.
    record.m_lastPoll = GetLocalTime();
}

void ngTimeManager::OnTimeMessage(ngPeerNodeId node, const ngTimeMessage& message, float t4)
{
    ngTimePeer* record = FindPeer(node);
    if (!record)
        record = AddPeer(ngTimePeer::For(node));
    // Must be compared before the stored stamp is overwritten below. A repeated message refreshes
    // the record but gives no new sample and gets no answer.
    const bool duplicate = message.m_transmit == record->m_transmitTime;
    record->m_hostFlag = int32_t(message.m_senderIsHost);
    // Limited before narrowing: a received 256 cut to 8 bits would become 0, the host's stratum,
    // while here it becomes 16.
    record->m_stratum = uint8_t(std::min<uint32_t>(message.m_stratum, ngInvalidId));
    record->m_rootDelay = message.m_rootDelay;
    record->m_rootDispersion = message.m_rootDispersion;
    record->m_referenceTime = message.m_referenceTime;
    record->m_transmitTime = message.m_transmit;
    record->m_receiveTime = t4;
    if (duplicate)
        return;
    const float t1 = message.m_originate;
    const float t2 = message.m_receive;
    const float t3 = message.m_transmit;
    record->m_clockSample = 0.0f;
    record->m_delay = 0.0f;
    // Averaging both directions cancels equal travel times. Sent at 10.00, received at 15.05,
    // answered at 15.06 and back at 10.11 gives (5.05 + 4.95) / 2 = 5.0 seconds to add.
    record->m_offset = ((t2 - t1) + (t3 - t4)) / 2.0f;
    if (m_stratum == 0)
    {
        SendTimeMessage(*record);
        return;
    }
    UpdateFromPeer(*record);
    // Only a peer further from the host gets an answer. A client's exchange therefore ends with
    // the host's reply instead of bouncing on.
    if (record->m_stratum > m_stratum)
        SendTimeMessage(*record);
}

void ngTimeManager::UpdateFromPeer(ngTimePeer& record)
{
    // The message may have changed the sender's rank, so the choice is made anew before its sample
    // is used. Samples from any other peer leave the clock alone.
    SelectSystemPeer();
    if (m_systemPeer != record.m_node)
        return;
    m_stratum = uint8_t(std::min(record.m_stratum + 1, int(ngInvalidId)));
    m_rootDelay = record.m_delay + record.m_rootDelay;
    m_rootDispersion = record.m_dispersion + record.m_rootDispersion;
    m_referenceTime = record.m_receiveTime;
    // Added rather than assigned, because t1 and t4 already contain the current offset and the
    // sample is only the error that remains.
    m_offset += record.m_offset;
}

void ngTimeManager::SelectSystemPeer()
{
    // The lowest stratum, then the smallest dispersion, then the lowest node.
    const ngTimePeer* best = nullptr;
    for (const ngTimePeer& peer : m_peers)
    {
        if (peer.m_node == ngInvalidId)
            continue;
        // Strict comparisons mean that on a full tie the record that comes first in m_peers stays
        // chosen.
        if (!best || peer.m_stratum < best->m_stratum ||
            (peer.m_stratum == best->m_stratum &&
             peer.m_dispersion + peer.m_rootDispersion < best->m_dispersion + best->m_rootDispersion))
            best = &peer;
    }
    if (!best)
    {
        if (m_systemPeer != ngInvalidId)
            crLog_Info("Lost NTP Peer (%d)", int(m_systemPeer));
        m_systemPeer = ngInvalidId;
        return;
    }
    m_systemPeer = best->m_node;
}

void ngTimeManager::AdaptPollInterval(ngTimePeer& record)
{
    // An offset of 0.005 takes the interval from 0.1 to 1, 10 and then 60 seconds, where the clamp
    // stops it; one of 0.5 halves it at each poll. Exactly 0.1 leaves it unchanged.
    const float d = std::fabs(record.m_offset);
    float interval = record.m_pollInterval;
    if (d < 0.01f)
        interval *= 10.0f;
    else if (d < 0.1f)
        interval *= 2.0f;
    else if (d > 0.1f)
        interval *= 0.5f;
    record.m_pollInterval = std::clamp(interval, MinimumPoll, MaximumPoll);
}
