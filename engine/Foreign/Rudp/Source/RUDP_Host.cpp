#include "RUDP_Host.h"

#include "RUDP_Log.h"
#include "RUDP_SecureSession.h"
#include "Tracing/CR_Log.h"

#include <atomic>
#include <cerrno>
#include <cstring>

namespace
{
bool IsPayloadState(const RudpPeer* peer)
{
    return peer->state == RUDP_PEER_STATE_CONNECTED || peer->state == RUDP_PEER_STATE_DISCONNECT_LATER;
}

uint32_t ClampWindow(uint32_t window)
{
    if (window < RUDP_PROTOCOL_MINIMUM_WINDOW_SIZE)
        return RUDP_PROTOCOL_MINIMUM_WINDOW_SIZE;
    if (window > RUDP_PROTOCOL_MAXIMUM_WINDOW_SIZE)
        return RUDP_PROTOCOL_MAXIMUM_WINDOW_SIZE;
    return window;
}

uint32_t WindowForBandwidth(uint32_t bandwidth)
{
    return ClampWindow(bandwidth == 0 ? uint32_t(RUDP_PROTOCOL_MAXIMUM_WINDOW_SIZE) : (bandwidth / 65536u) * 4096u);
}

uint16_t ClampMtu(uint32_t mtu)
{
    if (mtu < RUDP_PROTOCOL_MINIMUM_MTU)
        return RUDP_PROTOCOL_MINIMUM_MTU;
    if (mtu > RUDP_PROTOCOL_MAXIMUM_MTU)
        return RUDP_PROTOCOL_MAXIMUM_MTU;
    return uint16_t(mtu);
}

void FreeVoiceRing(RudpVoiceRing& ring)
{
    rudp_engine_free(ring.records);
    ring = RudpVoiceRing();
}

void AllocateChannels(RudpPeer* peer, size_t channelCount)
{
    peer->channels = static_cast<RudpChannel*>(rudp_engine_malloc(sizeof(RudpChannel) * channelCount));
    for (size_t i = 0; i < channelCount; ++i)
        new (&peer->channels[i]) RudpChannel();
    peer->channelCount = channelCount;
}

void ReleasePacket(RudpPacket* packet)
{
    if (packet && --packet->referenceCount == 0)
        rudp_packet_destroy(packet);
}

void FreeIncomingCommands(RudpPeer* peer, rudpList* list)
{
    while (!list->empty())
    {
        RudpIncomingCommand* command = reinterpret_cast<RudpIncomingCommand*>(rudp_list_remove(list->begin()));
        if (command->fragments)
        {
            peer->incomingFragmentBytes -= command->packet ? command->packet->dataLength : 0;
            rudp_engine_free(command->fragments);
        }
        ReleasePacket(command->packet);
        rudp_delete(command);
    }
}

void FreeOutgoingCommands(rudpList* list)
{
    while (!list->empty())
    {
        RudpOutgoingCommand* command = reinterpret_cast<RudpOutgoingCommand*>(rudp_list_remove(list->begin()));
        ReleasePacket(command->packet);
        rudp_delete(command);
    }
}

// Host order of a sequence number seen from the last delivered one: numbers just past a wrap count
// one block higher.
uint32_t Unwrapped(uint16_t last, uint16_t number)
{
    return (last >= 0xF000 && number < 0x1000) ? uint32_t(number) + 0x10000u : uint32_t(number);
}

// The wrap rule: false for a number that lies behind the last delivered one.
bool IsCurrent(uint16_t last, uint16_t number)
{
    if (Unwrapped(last, number) < last)
        return false;
    return !(last < 0x1000 && number >= 0xF000);
}

RudpIncomingCommand* QueueIncomingCommand(RudpPeer* peer, const rudpProtocolCommand& command, RudpPacket* packet,
                                          uint32_t fragmentCount)
{
    auto discard = [&]() -> RudpIncomingCommand* {
        if (packet && packet->referenceCount == 0)
            rudp_packet_destroy(packet);
        return nullptr;
    };
    if (peer->state == RUDP_PEER_STATE_DISCONNECT_LATER)
        return discard();
    RudpChannel* channel = &peer->channels[command.channelID];
    const uint8_t number = command.Number();
    const uint16_t reliable = number == RUDP_PROTOCOL_COMMAND_SEND_FRAGMENT ? command.startSequenceNumber
                                                                            : command.reliableSequenceNumber;
    const uint16_t last = channel->incomingReliableSequenceNumber;
    if (number != RUDP_PROTOCOL_COMMAND_SEND_UNSEQUENCED)
    {
        if (!IsCurrent(last, reliable))
            return discard();
        // A number far beyond what the sender can have in flight is noise.
        if (Unwrapped(last, reliable) - last > 0x1000u)
            return discard();
    }
    const uint32_t wrapped = Unwrapped(last, reliable);
    rudpListNode* position = nullptr;
    switch (number)
    {
    case RUDP_PROTOCOL_COMMAND_SEND_FRAGMENT:
    case RUDP_PROTOCOL_COMMAND_SEND_RELIABLE:
    {
        if (reliable == last)
            return discard();
        rudpList& list = channel->incomingReliableCommands;
        position = list.back();
        for (; position != list.end(); position = position->previous)
        {
            const RudpIncomingCommand* other = reinterpret_cast<const RudpIncomingCommand*>(position);
            const uint32_t otherNumber = Unwrapped(last, other->reliableSequenceNumber);
            if (otherNumber <= wrapped)
            {
                if (otherNumber == wrapped)
                    return discard();
                break;
            }
        }
        position = position->next;  // insert after it
        break;
    }
    case RUDP_PROTOCOL_COMMAND_SEND_UNRELIABLE:
    {
        const uint16_t lastUnreliable = channel->incomingUnreliableSequenceNumber;
        const uint16_t unreliable = command.unreliableSequenceNumber;
        if (!IsCurrent(lastUnreliable, unreliable) || Unwrapped(lastUnreliable, unreliable) <= lastUnreliable)
            return discard();
        const uint32_t u = Unwrapped(lastUnreliable, unreliable);
        rudpList& list = channel->incomingUnreliableCommands;
        position = list.back();
        for (; position != list.end(); position = position->previous)
        {
            const RudpIncomingCommand* other = reinterpret_cast<const RudpIncomingCommand*>(position);
            if (other->command.Number() != RUDP_PROTOCOL_COMMAND_SEND_UNRELIABLE)
                continue;
            const uint32_t otherNumber = Unwrapped(lastUnreliable, other->unreliableSequenceNumber);
            if (otherNumber <= u)
            {
                if (otherNumber == u)
                    return discard();
                break;
            }
        }
        position = position->next;
        break;
    }
    case RUDP_PROTOCOL_COMMAND_SEND_UNSEQUENCED:
        position = channel->incomingUnreliableCommands.begin();
        break;
    default:
        return discard();
    }

    RudpIncomingCommand* incoming = rudp_new<RudpIncomingCommand>();
    incoming->reliableSequenceNumber = reliable;
    incoming->unreliableSequenceNumber = command.unreliableSequenceNumber;
    incoming->command = command;
    incoming->fragmentCount = fragmentCount;
    incoming->fragmentsRemaining = fragmentCount;
    incoming->packet = packet;
    if (fragmentCount > 0)
    {
        const size_t words = (size_t(fragmentCount) + 31) / 32;
        incoming->fragments = static_cast<uint32_t*>(rudp_engine_malloc(words * sizeof(uint32_t)));
        std::memset(incoming->fragments, 0, words * sizeof(uint32_t));
    }
    if (packet)
        ++packet->referenceCount;
    rudp_list_insert(position, &incoming->link);
    return incoming;
}

// Payload handlers: 0 handled (or ignored), -1 ends the walk.
int HandleSendReliable(RudpPeer* peer, const rudpProtocolCommand& command, const uint8_t* payload)
{
    if (command.channelID >= peer->channelCount || !IsPayloadState(peer))
        return -1;
    RudpPacket* packet = rudp_packet_create(payload, command.dataLength, RUDP_PACKET_FLAG_RELIABLE);
    QueueIncomingCommand(peer, command, packet, 0);
    return 0;
}

int HandleSendUnreliable(RudpPeer* peer, const rudpProtocolCommand& command, const uint8_t* payload)
{
    if (command.channelID >= peer->channelCount || !IsPayloadState(peer))
        return -1;
    RudpPacket* packet = rudp_packet_create(payload, command.dataLength, 0);
    QueueIncomingCommand(peer, command, packet, 0);
    return 0;
}

int HandleSendUnsequenced(RudpPeer* peer, const rudpProtocolCommand& command, const uint8_t* payload)
{
    if (command.channelID >= peer->channelCount || !IsPayloadState(peer))
        return -1;
    const uint16_t group = command.unsequencedGroup;
    const uint32_t base = peer->incomingUnsequencedGroup;
    if (uint32_t(group) >= base + RUDP_PEER_UNSEQUENCED_WINDOW_SIZE || (base > 0xEFFF && group < 0x1000))
    {
        peer->incomingUnsequencedGroup = uint16_t(group - (group % RUDP_PEER_UNSEQUENCED_WINDOW_SIZE));
        std::memset(peer->unsequencedWindow, 0, sizeof(peer->unsequencedWindow));
    }
    else if (group < base)
        return 0;
    const uint32_t index = uint32_t(group - peer->incomingUnsequencedGroup);
    if (index >= RUDP_PEER_UNSEQUENCED_WINDOW_SIZE)
        return 0;
    if (peer->unsequencedWindow[index / 32] & (1u << (index % 32)))
        return 0;
    peer->unsequencedWindow[index / 32] |= 1u << (index % 32);
    RudpPacket* packet = rudp_packet_create(payload, command.dataLength, RUDP_PACKET_FLAG_UNSEQUENCED);
    QueueIncomingCommand(peer, command, packet, 0);
    return 0;
}

int HandleSendFragment(RudpPeer* peer, const rudpProtocolCommand& command, const uint8_t* payload)
{
    if (command.channelID >= peer->channelCount || !IsPayloadState(peer))
        return -1;
    RudpChannel* channel = &peer->channels[command.channelID];
    const uint16_t start = command.startSequenceNumber;
    const uint16_t last = channel->incomingReliableSequenceNumber;
    if (!IsCurrent(last, start) || start == last)
        return 0;
    const uint32_t total = command.totalLength;
    const uint32_t count = command.fragmentCount;
    const uint32_t offset = command.fragmentOffset;
    const uint32_t length = command.dataLength;
    // Refused: pieces that do not fit the whole, wholes above the bound, counts that the total and
    // the fragment size cannot give.
    if (offset >= total || length > total - offset || command.fragmentNumber >= count)
        return -1;
    // Every fragment but the last is one fragment size long, at its number's place.
    const uint32_t fragmentSize = rudp_peer_fragment_size(peer);
    if (total > peer->host->maximumMessageSize || count != (total + fragmentSize - 1) / fragmentSize ||
        uint64_t(command.fragmentNumber) * fragmentSize != offset ||
        length != (total - offset < fragmentSize ? total - offset : fragmentSize))
        return -1;

    RudpIncomingCommand* whole = nullptr;
    rudpList& list = channel->incomingReliableCommands;
    for (rudpListNode* node = list.back(); node != list.end(); node = node->previous)
    {
        RudpIncomingCommand* other = reinterpret_cast<RudpIncomingCommand*>(node);
        if (other->command.Number() == RUDP_PROTOCOL_COMMAND_SEND_FRAGMENT && other->reliableSequenceNumber == start)
        {
            if (other->packet->dataLength != total || other->fragmentCount != count)
                return -1;
            whole = other;
            break;
        }
    }
    if (!whole)
    {
        if (peer->incomingFragmentBytes + total > size_t(peer->host->maximumMessageSize) * 4)
            return 0;  // too much held in parts: the sender resends later
        RudpPacket* packet = rudp_packet_create(nullptr, total, RUDP_PACKET_FLAG_RELIABLE);
        whole = QueueIncomingCommand(peer, command, packet, count);
        if (!whole)
            return 0;
        peer->incomingFragmentBytes += total;
    }
    const uint32_t bit = command.fragmentNumber;
    if (whole->fragments[bit / 32] & (1u << (bit % 32)))
        return 0;
    whole->fragments[bit / 32] |= 1u << (bit % 32);
    --whole->fragmentsRemaining;
    std::memcpy(whole->packet->data + offset, payload, length);
    if (whole->fragmentsRemaining == 0)
    {
        peer->incomingFragmentBytes -= total;
        rudp_engine_free(whole->fragments);
        whole->fragments = nullptr;
    }
    return 0;
}

RudpPeer* HandleConnect(RudpHost* host, const RudpAddress* from, const rudpProtocolCommand& command)
{
    if (command.channelCount < RUDP_PROTOCOL_MINIMUM_CHANNEL_COUNT ||
        command.channelCount > RUDP_PROTOCOL_MAXIMUM_CHANNEL_COUNT)
        return nullptr;
    // A secure host answers only a key it accepts (a plain host's zeros are refused too).
    const bool agree = host->secure && command.version == host->version;
    if (agree && !RudpSecureSession_AcceptsKey(command.publicKey))
        return nullptr;
    RudpPeer* free = nullptr;
    for (size_t i = 0; i < host->peerCount; ++i)
    {
        RudpPeer* peer = &host->peers[i];
        if (peer->state == RUDP_PEER_STATE_DISCONNECTED)
        {
            if (!free)
                free = peer;
        }
        else if (peer->address.host == from->host && peer->address.port == from->port &&
                 peer->sessionID == command.sessionID)
            return nullptr;  // a repeat of a CONNECT being answered
    }
    if (!free)
        return nullptr;
    RudpPeer* peer = free;
    peer->state = RUDP_PEER_STATE_ACKNOWLEDGING_CONNECT;
    peer->sessionID = command.sessionID;
    peer->address = *from;
    peer->address.reserved = 0;
    peer->outgoingPeerID = command.outgoingPeerID & RUDP_PROTOCOL_PEER_ID_MASK;
    peer->incomingBandwidth = command.incomingBandwidth;
    peer->outgoingBandwidth = command.outgoingBandwidth;
    peer->packetThrottleInterval = command.packetThrottleInterval;
    peer->packetThrottleAcceleration = command.packetThrottleAcceleration;
    peer->packetThrottleDeceleration = command.packetThrottleDeceleration;
    AllocateChannels(peer, command.channelCount);
    peer->mtu = ClampMtu(command.mtu);

    if (host->outgoingBandwidth == 0 && peer->incomingBandwidth == 0)
        peer->windowSize = RUDP_PROTOCOL_MAXIMUM_WINDOW_SIZE;
    else
    {
        const uint32_t smaller = host->outgoingBandwidth == 0 ? peer->incomingBandwidth
                                 : peer->incomingBandwidth == 0
                                     ? host->outgoingBandwidth
                                     : (host->outgoingBandwidth < peer->incomingBandwidth ? host->outgoingBandwidth
                                                                                           : peer->incomingBandwidth);
        peer->windowSize = ClampWindow((smaller / 65536u) * 4096u);
    }
    uint32_t offered = host->incomingBandwidth == 0 ? uint32_t(RUDP_PROTOCOL_MAXIMUM_WINDOW_SIZE)
                                                    : (host->incomingBandwidth / 65536u) * 4096u;
    if (offered > command.windowSize)
        offered = command.windowSize;
    offered = ClampWindow(offered);

    rudpProtocolCommand verify;
    verify.command = RUDP_PROTOCOL_COMMAND_VERIFY_CONNECT | RUDP_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE;
    verify.channelID = RUDP_PROTOCOL_PEER_CHANNEL;
    verify.version = host->version;
    verify.outgoingPeerID = peer->incomingPeerID;
    verify.mtu = peer->mtu;
    verify.windowSize = offered;
    verify.channelCount = uint32_t(peer->channelCount);
    verify.incomingBandwidth = host->incomingBandwidth;
    verify.outgoingBandwidth = host->outgoingBandwidth;
    verify.packetThrottleInterval = peer->packetThrottleInterval;
    verify.packetThrottleAcceleration = peer->packetThrottleAcceleration;
    verify.packetThrottleDeceleration = peer->packetThrottleDeceleration;
    if (command.version != host->version)
    {
        rudp_net_log("Incoming peer %d has version %08x, which does not match our version %08x. Sending and "
                     "disconnecting.\n",
                     int(peer->incomingPeerID), command.version, host->version);
        peer->state = RUDP_PEER_STATE_DISCONNECT_LATER;
    }
    if (agree)
    {
        // The VERIFY_CONNECT leaves once the worker has added our key.
        if (!RudpSecureSessionWorker_Respond(peer, command, verify))
        {
            rudp_peer_reset(peer);
            return nullptr;
        }
        return peer;
    }
    rudp_peer_queue_outgoing_command(peer, verify, nullptr, 0, 0);
    return peer;
}

int HandleVerifyConnect(RudpHost* host, RudpPeer* peer, const rudpProtocolCommand& command, RudpEvent* event)
{
    if (peer->state != RUDP_PEER_STATE_CONNECTING)
        return -1;
    if (command.channelCount != peer->channelCount ||
        command.packetThrottleInterval != peer->packetThrottleInterval ||
        command.packetThrottleAcceleration != peer->packetThrottleAcceleration ||
        command.packetThrottleDeceleration != peer->packetThrottleDeceleration)
    {
        rudp_net_log("rudp_protocol_handle_verify_connect: made peer a zombie! [inPeerId %d outPeerId %d]\n",
                     int(peer->incomingPeerID), int(peer->outgoingPeerID));
        peer->state = RUDP_PEER_STATE_ZOMBIE;
        return -1;
    }
    const bool agree = host->secure && command.version == host->version;
    if (agree && !RudpSecureSession_AcceptsKey(command.publicKey))
        return -1;  // the CONNECT stays in flight and the connection times out
    // In secure mode the CONNECT stays in flight until the keys exist.
    if (!agree)
        rudp_protocol_remove_sent_reliable_command(peer, 1, RUDP_PROTOCOL_PEER_CHANNEL);
    peer->outgoingPeerID = command.outgoingPeerID & RUDP_PROTOCOL_PEER_ID_MASK;
    const uint16_t mtu = ClampMtu(command.mtu);
    if (mtu < peer->mtu)
        peer->mtu = mtu;
    const uint32_t window = ClampWindow(command.windowSize);
    if (window < peer->windowSize)
        peer->windowSize = window;
    peer->incomingBandwidth = command.incomingBandwidth;
    peer->outgoingBandwidth = command.outgoingBandwidth;
    if (command.version != host->version)
    {
        rudp_net_log("Tried to connect to peer %d who has version %08x, which does not match our version %08x. "
                     "Disconnecting.\n",
                     int(peer->outgoingPeerID), command.version, host->version);
        peer->state = RUDP_PEER_STATE_DISCONNECT_LATER;
        peer->disconnectData = RUDP_DISCONNECT_VERSION;
        return 0;
    }
    if (agree)
    {
        // A repeat while the keys are being made posts nothing; its acknowledgement replaces the
        // held one.
        RudpSecureSessionWorker_Complete(host, peer, command);
        return 0;
    }
    rudp_protocol_notify_connect(host, peer, event);
    return 0;
}

int HandleDisconnect(RudpHost* host, RudpPeer* peer, const rudpProtocolCommand& command)
{
    rudp_net_log("RUDP received disconnect message [inPeerId %d outPeerId %d] reason=%d, state=%d\n",
                 int(peer->incomingPeerID), int(peer->outgoingPeerID), int(command.data), int(peer->state));
    rudp_peer_reset_queues(peer);
    switch (peer->state)
    {
    case RUDP_PEER_STATE_CONNECTION_SUCCEEDED:
        rudp_net_log("rudp_protocol_handle_disconnect: made peer a zombie via RUDP_PEER_STATE_CONNECTION_SUCCEEDED "
                     "[inPeerId %d outPeerId %d]\n",
                     int(peer->incomingPeerID), int(peer->outgoingPeerID));
        peer->state = RUDP_PEER_STATE_ZOMBIE;
        break;
    case RUDP_PEER_STATE_CONNECTED:
    case RUDP_PEER_STATE_DISCONNECT_LATER:
    case RUDP_PEER_STATE_ACKNOWLEDGING_DISCONNECT:
        if (command.command & RUDP_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE)
            peer->state = RUDP_PEER_STATE_ACKNOWLEDGING_DISCONNECT;
        else
        {
            rudp_net_log("rudp_protocol_handle_disconnect: made peer a zombie via default case [inPeerId %d "
                         "outPeerId %d]\n",
                         int(peer->incomingPeerID), int(peer->outgoingPeerID));
            peer->state = RUDP_PEER_STATE_ZOMBIE;
        }
        break;
    default:
        if (peer->state == RUDP_PEER_STATE_CONNECTION_PENDING)
            host->recalculateBandwidthLimits = 1;
        rudp_peer_reset(peer);
        break;
    }
    peer->disconnectData = command.data;
    return 0;
}

int HandleAcknowledge(RudpHost* host, RudpPeer* peer, const rudpProtocolCommand& command, RudpEvent* event)
{
    const uint32_t now = rudp_time_get();
    uint32_t sent = command.receivedSentTime | (now & 0xFFFF0000u);
    if ((sent & 0x8000u) > (now & 0x8000u))
        sent -= 0x10000u;
    if (rudp_time_less(now, sent))
        return 0;
    peer->lastReceiveTime = now;
    peer->earliestTimeout = 0;
    const uint32_t sample = rudp_time_difference(now, sent);
    peer->lastRoundTripSample = sample;
    rudp_peer_throttle(peer, sample);

    peer->roundTripTimeVariance -= peer->roundTripTimeVariance / 4;
    if (sample >= peer->roundTripTime)
    {
        peer->roundTripTime += (sample - peer->roundTripTime) / 8;
        peer->roundTripTimeVariance += (sample - peer->roundTripTime) / 4;
    }
    else
    {
        peer->roundTripTime -= (peer->roundTripTime - sample) / 8;
        peer->roundTripTimeVariance += (peer->roundTripTime - sample) / 4;
    }
    if (peer->roundTripTime < peer->lowestRoundTripTime)
        peer->lowestRoundTripTime = peer->roundTripTime;
    if (peer->roundTripTimeVariance > peer->highestRoundTripTimeVariance)
        peer->highestRoundTripTimeVariance = peer->roundTripTimeVariance;
    if (peer->packetThrottleEpoch == 0 ||
        rudp_time_difference(now, peer->packetThrottleEpoch) >= peer->packetThrottleInterval)
    {
        peer->lastRoundTripTime = peer->lowestRoundTripTime;
        peer->lastRoundTripTimeVariance = peer->highestRoundTripTimeVariance;
        peer->lowestRoundTripTime = peer->roundTripTime;
        peer->highestRoundTripTimeVariance = peer->roundTripTimeVariance;
        peer->packetThrottleEpoch = now;
    }

    const uint8_t number =
        rudp_protocol_remove_sent_reliable_command(peer, command.receivedReliableSequenceNumber, command.channelID);
    switch (peer->state)
    {
    case RUDP_PEER_STATE_ACKNOWLEDGING_CONNECT:
        if (number != RUDP_PROTOCOL_COMMAND_VERIFY_CONNECT)
            return -1;
        if (host->secure)
            RudpSecureSession_Secure(peer->session);
        rudp_protocol_notify_connect(host, peer, event);
        break;
    case RUDP_PEER_STATE_DISCONNECTING:
        if (number != RUDP_PROTOCOL_COMMAND_DISCONNECT)
            return -1;
        rudp_net_log("RUDP acknowledge peer disconnect [inPeerId %d outPeerId %d], reason=%d\n",
                     int(peer->incomingPeerID), int(peer->outgoingPeerID), int(peer->disconnectData));
        rudp_protocol_notify_disconnect(host, peer, event,
                                        peer->disconnectData ? peer->disconnectData : uint32_t(RUDP_DISCONNECT_NORMAL));
        break;
    case RUDP_PEER_STATE_DISCONNECT_LATER:
        if (peer->outgoingReliableCommands.empty() && peer->outgoingUnreliableCommands.empty() &&
            peer->sentReliableCommands.empty())
            rudp_peer_disconnect(peer, peer->disconnectData);
        break;
    default:
        break;
    }
    return 0;
}

int HandleBandwidthLimit(RudpHost* host, RudpPeer* peer, const rudpProtocolCommand& command)
{
    peer->incomingBandwidth = command.incomingBandwidth;
    peer->outgoingBandwidth = command.outgoingBandwidth;
    if (peer->incomingBandwidth == 0 && host->outgoingBandwidth == 0)
        peer->windowSize = RUDP_PROTOCOL_MAXIMUM_WINDOW_SIZE;
    else
    {
        uint32_t smaller = peer->incomingBandwidth;
        if (smaller == 0 || (host->outgoingBandwidth != 0 && host->outgoingBandwidth < smaller))
            smaller = host->outgoingBandwidth;
        peer->windowSize = ClampWindow((smaller / 65536u) * 4096u);
    }
    return 0;
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Packets

namespace
{
std::atomic<uint32_t> s_rudpPacketsLive{0};
std::atomic<uint32_t> s_rudpPacketsHighWater{0};
} // namespace

uint32_t rudp_packet_live_count() { return s_rudpPacketsLive.load(std::memory_order_relaxed); }

uint32_t rudp_packet_high_water() { return s_rudpPacketsHighWater.load(std::memory_order_relaxed); }

RudpPacket* rudp_packet_create(const void* data, size_t length, uint32_t flags)
{
    RudpPacket* packet = rudp_new<RudpPacket>();
    const uint32_t live = s_rudpPacketsLive.fetch_add(1, std::memory_order_relaxed) + 1;
    for (uint32_t high = s_rudpPacketsHighWater.load(std::memory_order_relaxed);
         live > high && !s_rudpPacketsHighWater.compare_exchange_weak(high, live, std::memory_order_relaxed);)
    {
    }
    if (flags & RUDP_PACKET_FLAG_NO_ALLOCATE)
        packet->data = static_cast<uint8_t*>(const_cast<void*>(data));
    else
    {
        packet->data = static_cast<uint8_t*>(rudp_engine_malloc(length));
        if (data && length)
            std::memcpy(packet->data, data, length);
    }
    packet->flags = flags;
    packet->dataLength = length;
    return packet;
}

void rudp_packet_destroy(RudpPacket* packet)
{
    if (!packet)
        return;
    if (packet->freeCallback)
        packet->freeCallback(packet);
    if (!(packet->flags & RUDP_PACKET_FLAG_NO_ALLOCATE))
        rudp_engine_free(packet->data);
    rudp_delete(packet);
    s_rudpPacketsLive.fetch_sub(1, std::memory_order_relaxed);
}

int rudp_packet_resize(RudpPacket* packet, size_t length)
{
    if (length > packet->dataLength)
    {
        if (packet->flags & RUDP_PACKET_FLAG_NO_ALLOCATE)
            return -1;
        uint8_t* data = static_cast<uint8_t*>(rudp_engine_malloc(length));
        std::memcpy(data, packet->data, packet->dataLength);
        rudp_engine_free(packet->data);
        packet->data = data;
    }
    packet->dataLength = length;
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Host

void rudp_host_count_traffic(RudpHost* host, size_t bytes, bool sent)
{
    if (!host->trafficSeen)
    {
        host->trafficSeen = 1;
        host->firstTrafficTime = rudp_time_get();
    }
    if (sent)
    {
        host->totalBytesSent += bytes;
        ++host->totalDatagramsSent;
    }
    else
    {
        host->totalBytesReceived += bytes;
        ++host->totalDatagramsReceived;
    }
}

RudpHost* rudp_host_create(const RudpAddress* address, size_t peerCount, uint32_t incomingBandwidth,
                           uint32_t outgoingBandwidth, uint32_t version, uint8_t secure)
{
    if (peerCount == 0 || peerCount > RUDP_PROTOCOL_MAXIMUM_PEER_ID)
        return nullptr;
    RudpHost* host = rudp_new<RudpHost>();
    host->peers = static_cast<RudpPeer*>(rudp_engine_malloc(sizeof(RudpPeer) * peerCount));
    for (size_t i = 0; i < peerCount; ++i)
        new (&host->peers[i]) RudpPeer();
    host->socket = rudp_socket_create(RUDP_SOCKET_DATAGRAM, address);
    if (host->socket == RUDP_SOCKET_NULL)
    {
        for (size_t i = 0; i < peerCount; ++i)
            host->peers[i].~RudpPeer();
        rudp_engine_free(host->peers);
        rudp_delete(host);
        return nullptr;
    }
    if (address)
        host->address = *address;
    host->incomingBandwidth = incomingBandwidth;
    host->outgoingBandwidth = outgoingBandwidth;
    host->mtu = RUDP_HOST_DEFAULT_MTU;
    host->peerCount = peerCount;
    host->version = version;
    host->secure = secure;
    host->maximumMessageSize = RUDP_DEFAULT_MAXIMUM_MESSAGE;
    host->randomState = rudp_time_get() ^ uint32_t(reinterpret_cast<uintptr_t>(host)) ^ 0x9E3779B9u;
    if (host->randomState == 0)
        host->randomState = 1;
    host->lastServicedPeer = host->peers;
    for (size_t i = 0; i < peerCount; ++i)
    {
        RudpPeer* peer = &host->peers[i];
        peer->host = host;
        peer->incomingPeerID = uint16_t(i);
        peer->data = 0;
        peer->session = RudpSecureSession_Create(peer);
        rudp_peer_reset(peer);
    }
    return host;
}

RudpHost* rudp_host_create_plain(const RudpAddress* address, size_t peerCount, uint32_t incomingBandwidth,
                                 uint32_t outgoingBandwidth, uint32_t version)
{
    return rudp_host_create(address, peerCount, incomingBandwidth, outgoingBandwidth, version, 0);
}

RudpHost* rudp_host_create_secure(const RudpAddress* address, size_t peerCount, uint32_t incomingBandwidth,
                                  uint32_t outgoingBandwidth, uint32_t version)
{
    return rudp_host_create(address, peerCount, incomingBandwidth, outgoingBandwidth, version, 1);
}

void rudp_host_destroy(RudpHost* host)
{
    if (!host)
        return;
    rudp_socket_destroy(host->socket);
    rudp_host_set_intercept(host, nullptr, 0, nullptr, nullptr);
    for (size_t i = 0; i < host->peerCount; ++i)
    {
        rudp_peer_reset(&host->peers[i]);
        RudpSecureSession_Delete(host->peers[i].session);
        host->peers[i].~RudpPeer();
    }
    rudp_engine_free(host->peers);
    rudp_delete(host);
}

void rudp_host_set_intercept(RudpHost* host, const uint8_t* prefix, size_t prefixLength,
                             RudpInterceptCallback callback, void* context)
{
    host->interceptCallback = callback;
    host->interceptPrefix = callback ? prefix : nullptr;
    host->interceptPrefixLength = callback ? prefixLength : 0;
    host->interceptContext = callback ? context : nullptr;
}

void rudp_host_reset(RudpHost* host)
{
    for (size_t i = 0; i < host->peerCount; ++i)
        rudp_peer_reset(&host->peers[i]);
    host->continueSending = 0;
    host->packetSize = 0;
    host->headerFlags = 0;
    host->commandCount = 0;
    host->bufferCount = 0;
    host->commandBytesUsed = 0;
    host->recalculateBandwidthLimits = 0;
    host->lastServicedPeer = host->peers;
}

uint16_t rudp_host_port(const RudpHost* host)
{
    rudpAddress local = {};
    if (rudp_socket_get_local_address(host->socket, &local) != 0)
        return 0;
    return local.port;
}

uint32_t rudp_host_random(RudpHost* host, uint32_t limit)
{
    uint32_t x = host->randomState;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    host->randomState = x;
    return x % (limit + 1);
}

RudpPeer* rudp_host_connect(RudpHost* host, const RudpAddress* address, size_t channelCount)
{
    if (channelCount < RUDP_PROTOCOL_MINIMUM_CHANNEL_COUNT)
        channelCount = RUDP_PROTOCOL_MINIMUM_CHANNEL_COUNT;
    else if (channelCount > RUDP_PROTOCOL_MAXIMUM_CHANNEL_COUNT)
        channelCount = RUDP_PROTOCOL_MAXIMUM_CHANNEL_COUNT;
    RudpPeer* peer = nullptr;
    for (size_t i = 0; i < host->peerCount && !peer; ++i)
        if (host->peers[i].state == RUDP_PEER_STATE_DISCONNECTED)
            peer = &host->peers[i];
    if (!peer)
        return nullptr;
    peer->state = RUDP_PEER_STATE_CONNECTING;
    peer->address = *address;
    peer->address.reserved = 0;
    AllocateChannels(peer, channelCount);
    peer->sessionID = rudp_host_random(host, 32767);
    peer->windowSize = WindowForBandwidth(host->outgoingBandwidth);

    rudpProtocolCommand connect;
    connect.command = RUDP_PROTOCOL_COMMAND_CONNECT | RUDP_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE;
    connect.channelID = RUDP_PROTOCOL_PEER_CHANNEL;
    connect.version = host->version;
    connect.outgoingPeerID = peer->incomingPeerID;
    connect.mtu = peer->mtu;
    connect.windowSize = peer->windowSize;
    connect.channelCount = uint32_t(channelCount);
    connect.incomingBandwidth = host->incomingBandwidth;
    connect.outgoingBandwidth = host->outgoingBandwidth;
    connect.packetThrottleInterval = peer->packetThrottleInterval;
    connect.packetThrottleAcceleration = peer->packetThrottleAcceleration;
    connect.packetThrottleDeceleration = peer->packetThrottleDeceleration;
    connect.sessionID = peer->sessionID;
    if (host->secure)
    {
        // The CONNECT leaves once the worker has made our key pair.
        if (!RudpSecureSessionWorker_Initiate(peer, connect))
        {
            rudp_peer_reset(peer);
            return nullptr;
        }
        return peer;
    }
    rudp_peer_queue_outgoing_command(peer, connect, nullptr, 0, 0);
    return peer;
}

void rudp_host_broadcast(RudpHost* host, uint8_t channelID, RudpPacket* packet)
{
    for (size_t i = 0; i < host->peerCount; ++i)
        if (host->peers[i].state == RUDP_PEER_STATE_CONNECTED)
            rudp_peer_send(&host->peers[i], channelID, packet);
    if (packet->referenceCount == 0)
        rudp_packet_destroy(packet);
}

void rudp_host_bandwidth_limit(RudpHost* host, uint32_t incomingBandwidth, uint32_t outgoingBandwidth)
{
    host->incomingBandwidth = incomingBandwidth;
    host->outgoingBandwidth = outgoingBandwidth;
    host->recalculateBandwidthLimits = 1;
}

void rudp_host_bandwidth_throttle(RudpHost* host)
{
    const uint32_t now = rudp_time_get();
    const uint32_t elapsed = now - host->bandwidthThrottleEpoch;
    if (elapsed < RUDP_HOST_BANDWIDTH_THROTTLE_INTERVAL)
        return;
    size_t peersRemaining = 0;
    uint64_t dataTotal = 0;
    for (size_t i = 0; i < host->peerCount; ++i)
    {
        RudpPeer* peer = &host->peers[i];
        if (!IsPayloadState(peer))
            continue;
        ++peersRemaining;
        dataTotal += peer->outgoingDataTotal;
    }
    if (peersRemaining == 0)
        return;
    // Peers handled this round carry the epoch mark.
    const uint32_t mark = now | 1u;
    uint64_t bandwidth = host->outgoingBandwidth == 0 ? ~uint64_t(0) : uint64_t(host->outgoingBandwidth) * elapsed / 1000u;
    uint64_t throttle = 0;
    bool needsAdjustment = true;
    while (peersRemaining > 0 && needsAdjustment)
    {
        needsAdjustment = false;
        throttle = dataTotal <= bandwidth ? uint64_t(RUDP_PEER_PACKET_THROTTLE_SCALE)
                                          : bandwidth * RUDP_PEER_PACKET_THROTTLE_SCALE / dataTotal;
        for (size_t i = 0; i < host->peerCount; ++i)
        {
            RudpPeer* peer = &host->peers[i];
            if (!IsPayloadState(peer) || peer->incomingBandwidth == 0 || peer->outgoingBandwidthThrottleEpoch == mark)
                continue;
            const uint64_t share = uint64_t(peer->incomingBandwidth) * elapsed / 1000u;
            if (throttle * peer->outgoingDataTotal / RUDP_PEER_PACKET_THROTTLE_SCALE <= share)
                continue;
            uint64_t limit = peer->outgoingDataTotal ? share * RUDP_PEER_PACKET_THROTTLE_SCALE / peer->outgoingDataTotal : 1;
            if (limit == 0)
                limit = 1;
            peer->packetThrottleLimit = uint32_t(limit);
            if (peer->packetThrottle > peer->packetThrottleLimit)
                peer->packetThrottle = peer->packetThrottleLimit;
            peer->outgoingBandwidthThrottleEpoch = mark;
            needsAdjustment = true;
            --peersRemaining;
            bandwidth = bandwidth > share ? bandwidth - share : 0;
            dataTotal = dataTotal > share ? dataTotal - share : 0;
        }
    }
    if (peersRemaining > 0)
        for (size_t i = 0; i < host->peerCount; ++i)
        {
            RudpPeer* peer = &host->peers[i];
            if (!IsPayloadState(peer) || peer->outgoingBandwidthThrottleEpoch == mark)
                continue;
            peer->packetThrottleLimit = uint32_t(throttle);
            if (peer->packetThrottle > peer->packetThrottleLimit)
                peer->packetThrottle = peer->packetThrottleLimit;
        }

    if (host->recalculateBandwidthLimits)
    {
        host->recalculateBandwidthLimits = 0;
        size_t remaining = 0;
        for (size_t i = 0; i < host->peerCount; ++i)
            if (IsPayloadState(&host->peers[i]))
                ++remaining;
        uint32_t limit = 0;
        uint64_t left = host->incomingBandwidth;
        const uint32_t limitMark = mark ^ 2u;
        if (host->incomingBandwidth != 0)
        {
            bool changed = true;
            while (remaining > 0 && changed)
            {
                changed = false;
                limit = uint32_t(left / remaining);
                for (size_t i = 0; i < host->peerCount; ++i)
                {
                    RudpPeer* peer = &host->peers[i];
                    if (!IsPayloadState(peer) || peer->incomingBandwidthThrottleEpoch == limitMark)
                        continue;
                    if (peer->outgoingBandwidth > 0 && peer->outgoingBandwidth < limit)
                    {
                        peer->incomingBandwidthThrottleEpoch = limitMark;
                        left -= peer->outgoingBandwidth;
                        --remaining;
                        changed = true;
                    }
                }
            }
        }
        for (size_t i = 0; i < host->peerCount; ++i)
        {
            RudpPeer* peer = &host->peers[i];
            if (!IsPayloadState(peer))
                continue;
            rudpProtocolCommand command;
            command.command = RUDP_PROTOCOL_COMMAND_BANDWIDTH_LIMIT | RUDP_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE;
            command.channelID = RUDP_PROTOCOL_PEER_CHANNEL;
            command.incomingBandwidth =
                peer->incomingBandwidthThrottleEpoch == limitMark ? peer->outgoingBandwidth : limit;
            command.outgoingBandwidth = host->outgoingBandwidth;
            rudp_peer_queue_outgoing_command(peer, command, nullptr, 0, 0);
        }
    }
    host->bandwidthThrottleEpoch = now;
    for (size_t i = 0; i < host->peerCount; ++i)
    {
        host->peers[i].incomingDataTotal = 0;
        host->peers[i].outgoingDataTotal = 0;
    }
}

// ---------------------------------------------------------------------------------------------
// Peers

void rudp_peer_reset_queues(RudpPeer* peer)
{
    while (!peer->acknowledgements.empty())
        rudp_delete(reinterpret_cast<RudpAcknowledgement*>(rudp_list_remove(peer->acknowledgements.begin())));
    FreeOutgoingCommands(&peer->sentReliableCommands);
    FreeOutgoingCommands(&peer->sentUnreliableCommands);
    FreeOutgoingCommands(&peer->outgoingReliableCommands);
    FreeOutgoingCommands(&peer->outgoingUnreliableCommands);
    if (peer->channels)
    {
        for (size_t i = 0; i < peer->channelCount; ++i)
        {
            FreeIncomingCommands(peer, &peer->channels[i].incomingReliableCommands);
            FreeIncomingCommands(peer, &peer->channels[i].incomingUnreliableCommands);
            peer->channels[i].~RudpChannel();
        }
        rudp_engine_free(peer->channels);
    }
    peer->channels = nullptr;
    peer->channelCount = 0;
    peer->incomingFragmentBytes = 0;
}

void rudp_peer_reset(RudpPeer* peer)
{
    RudpSecureSession_Reset(peer->session);
    rudp_peer_reset_queues(peer);
    FreeVoiceRing(peer->outgoingVoice);
    FreeVoiceRing(peer->incomingVoice);
    RudpHost* host = peer->host;
    const uint16_t incoming = peer->incomingPeerID;
    const uint32_t data = peer->data;
    RudpSecureSession* session = peer->session;
    peer->~RudpPeer();
    new (peer) RudpPeer();
    peer->session = session;
    peer->host = host;
    peer->incomingPeerID = incoming;
    peer->data = data;
    if (host)
        peer->mtu = uint16_t(host->mtu);
}

uint32_t rudp_peer_fragment_size(const RudpPeer* peer)
{
    return uint32_t(peer->mtu) - RUDP_PROTOCOL_FRAGMENT_OVERHEAD - uint32_t(rudp_host_seal_margin(peer->host));
}

size_t rudp_host_seal_margin(const RudpHost* host)
{
    return host && host->secure ? RUDP_SECURE_OVERHEAD : 0;
}

void rudp_peer_ping(RudpPeer* peer)
{
    if (peer->state != RUDP_PEER_STATE_CONNECTED)
        return;
    rudpProtocolCommand command;
    command.command = RUDP_PROTOCOL_COMMAND_PING | RUDP_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE;
    command.channelID = RUDP_PROTOCOL_PEER_CHANNEL;
    rudp_peer_queue_outgoing_command(peer, command, nullptr, 0, 0);
}

void rudp_peer_throttle_configure(RudpPeer* peer, uint32_t interval, uint32_t acceleration, uint32_t deceleration)
{
    peer->packetThrottleInterval = interval;
    peer->packetThrottleAcceleration = acceleration;
    peer->packetThrottleDeceleration = deceleration;
    rudpProtocolCommand command;
    command.command = RUDP_PROTOCOL_COMMAND_THROTTLE_CONFIGURE | RUDP_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE;
    command.channelID = RUDP_PROTOCOL_PEER_CHANNEL;
    command.packetThrottleInterval = interval;
    command.packetThrottleAcceleration = acceleration;
    command.packetThrottleDeceleration = deceleration;
    rudp_peer_queue_outgoing_command(peer, command, nullptr, 0, 0);
}

int rudp_peer_throttle(RudpPeer* peer, uint32_t roundTripSample)
{
    if (peer->lastRoundTripTime <= peer->lastRoundTripTimeVariance)
    {
        peer->packetThrottle = peer->packetThrottleLimit;
        return 0;
    }
    if (roundTripSample < peer->lastRoundTripTime)
    {
        peer->packetThrottle += peer->packetThrottleAcceleration;
        if (peer->packetThrottle > peer->packetThrottleLimit)
            peer->packetThrottle = peer->packetThrottleLimit;
        return 1;
    }
    if (roundTripSample > peer->lastRoundTripTime + 2 * peer->lastRoundTripTimeVariance)
    {
        peer->packetThrottle = peer->packetThrottle > peer->packetThrottleDeceleration
                                   ? peer->packetThrottle - peer->packetThrottleDeceleration
                                   : 0;
        return -1;
    }
    return 0;
}

static void rudp_queue_disconnect(RudpPeer* peer, uint32_t data, bool acknowledged)
{
    rudpProtocolCommand command;
    command.command = acknowledged ? uint8_t(RUDP_PROTOCOL_COMMAND_DISCONNECT | RUDP_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE)
                                   : uint8_t(RUDP_PROTOCOL_COMMAND_DISCONNECT | RUDP_PROTOCOL_COMMAND_FLAG_UNSEQUENCED);
    command.channelID = RUDP_PROTOCOL_PEER_CHANNEL;
    command.data = data;
    rudp_peer_queue_outgoing_command(peer, command, nullptr, 0, 0);
}

void rudp_peer_disconnect(RudpPeer* peer, uint32_t data)
{
    if (peer->state == RUDP_PEER_STATE_DISCONNECTED || peer->state == RUDP_PEER_STATE_DISCONNECTING ||
        peer->state == RUDP_PEER_STATE_ZOMBIE)
        return;
    rudp_peer_reset_queues(peer);
    const bool acknowledged = IsPayloadState(peer);
    // The queues are gone with the channels; peer-level commands need none.
    rudp_queue_disconnect(peer, data, acknowledged);
    if (acknowledged)
    {
        peer->disconnectData = data;
        peer->state = RUDP_PEER_STATE_DISCONNECTING;
    }
    else
    {
        rudp_host_flush(peer->host);
        rudp_peer_reset(peer);
    }
}

void rudp_peer_disconnect_now(RudpPeer* peer, uint32_t data)
{
    if (peer->state == RUDP_PEER_STATE_DISCONNECTED)
        return;
    if (peer->state != RUDP_PEER_STATE_ZOMBIE && peer->state != RUDP_PEER_STATE_DISCONNECTING)
    {
        rudp_peer_reset_queues(peer);
        rudp_queue_disconnect(peer, data, false);
        rudp_host_flush(peer->host);
    }
    rudp_peer_reset(peer);
}

void rudp_peer_disconnect_later(RudpPeer* peer, uint32_t data)
{
    if (IsPayloadState(peer) && !(peer->outgoingReliableCommands.empty() && peer->outgoingUnreliableCommands.empty() &&
                                  peer->sentReliableCommands.empty()))
    {
        peer->state = RUDP_PEER_STATE_DISCONNECT_LATER;
        peer->disconnectData = data;
    }
    else
        rudp_peer_disconnect(peer, data);
}

size_t rudp_peer_reliable_in_flight(RudpPeer* peer)
{
    return rudp_list_size(&peer->outgoingReliableCommands) + rudp_list_size(&peer->sentReliableCommands);
}

int rudp_peer_send(RudpPeer* peer, uint8_t channelID, RudpPacket* packet)
{
    if (peer->state != RUDP_PEER_STATE_CONNECTED || channelID >= peer->channelCount || !packet)
        return -1;
    RudpChannel* channel = &peer->channels[channelID];
    const size_t fragmentSize = rudp_peer_fragment_size(peer);
    if (packet->dataLength > fragmentSize)
    {
        if (packet->dataLength > 0xFFFFFFFFu)
            return -1;
        const uint32_t count = uint32_t((packet->dataLength + fragmentSize - 1) / fragmentSize);
        const uint16_t start = uint16_t(channel->outgoingReliableSequenceNumber + 1);
        packet->flags |= RUDP_PACKET_FLAG_RELIABLE;
        uint32_t offset = 0;
        for (uint32_t number = 0; offset < packet->dataLength; ++number)
        {
            const size_t left = packet->dataLength - offset;
            const uint16_t length = uint16_t(left < fragmentSize ? left : fragmentSize);
            rudpProtocolCommand command;
            command.command = RUDP_PROTOCOL_COMMAND_SEND_FRAGMENT | RUDP_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE;
            command.channelID = channelID;
            command.startSequenceNumber = start;
            command.dataLength = length;
            command.fragmentCount = count;
            command.fragmentNumber = number;
            command.totalLength = uint32_t(packet->dataLength);
            command.fragmentOffset = offset;
            rudp_peer_queue_outgoing_command(peer, command, packet, offset, length);
            offset += length;
        }
        return 0;
    }
    rudpProtocolCommand command;
    command.channelID = channelID;
    command.dataLength = uint16_t(packet->dataLength);
    if (packet->flags & RUDP_PACKET_FLAG_RELIABLE)
        command.command = RUDP_PROTOCOL_COMMAND_SEND_RELIABLE | RUDP_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE;
    else if (packet->flags & RUDP_PACKET_FLAG_UNSEQUENCED)
        command.command = RUDP_PROTOCOL_COMMAND_SEND_UNSEQUENCED | RUDP_PROTOCOL_COMMAND_FLAG_UNSEQUENCED;
    else
        command.command = RUDP_PROTOCOL_COMMAND_SEND_UNRELIABLE;
    rudp_peer_queue_outgoing_command(peer, command, packet, 0, uint16_t(packet->dataLength));
    return 0;
}

RudpOutgoingCommand* rudp_peer_queue_outgoing_command(RudpPeer* peer, const rudpProtocolCommand& command,
                                                      RudpPacket* packet, uint32_t offset, uint16_t length)
{
    RudpOutgoingCommand* outgoing = rudp_new<RudpOutgoingCommand>();
    outgoing->command = command;
    outgoing->fragmentOffset = offset;
    outgoing->fragmentLength = length;
    outgoing->packet = packet;
    peer->outgoingDataTotal += uint32_t(rudp_protocol_command_size(command.command)) + length;
    if (command.channelID == RUDP_PROTOCOL_PEER_CHANNEL)
    {
        ++peer->outgoingReliableSequenceNumber;
        outgoing->reliableSequenceNumber = peer->outgoingReliableSequenceNumber;
    }
    else
    {
        RudpChannel* channel = &peer->channels[command.channelID];
        if (command.command & RUDP_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE)
        {
            ++channel->outgoingReliableSequenceNumber;
            outgoing->reliableSequenceNumber = channel->outgoingReliableSequenceNumber;
        }
        else if (command.command & RUDP_PROTOCOL_COMMAND_FLAG_UNSEQUENCED)
        {
            ++peer->outgoingUnsequencedGroup;
            outgoing->reliableSequenceNumber = 0;
        }
        else
        {
            ++channel->outgoingUnreliableSequenceNumber;
            outgoing->reliableSequenceNumber = channel->outgoingReliableSequenceNumber;
            outgoing->unreliableSequenceNumber = channel->outgoingUnreliableSequenceNumber;
        }
    }
    outgoing->command.reliableSequenceNumber = outgoing->reliableSequenceNumber;
    if (command.Number() == RUDP_PROTOCOL_COMMAND_SEND_UNRELIABLE)
        outgoing->command.unreliableSequenceNumber = outgoing->unreliableSequenceNumber;
    else if (command.Number() == RUDP_PROTOCOL_COMMAND_SEND_UNSEQUENCED)
        outgoing->command.unsequencedGroup = peer->outgoingUnsequencedGroup;
    if (packet)
        ++packet->referenceCount;
    rudpList& queue = (command.command & RUDP_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE) ? peer->outgoingReliableCommands
                                                                                 : peer->outgoingUnreliableCommands;
    rudp_list_insert(queue.end(), &outgoing->link);
    return outgoing;
}

namespace
{
// The next packet the channel can deliver, or null; take removes it.
RudpIncomingCommand* NextDeliverable(RudpChannel* channel)
{
    if (!channel->incomingUnreliableCommands.empty())
    {
        RudpIncomingCommand* front = reinterpret_cast<RudpIncomingCommand*>(channel->incomingUnreliableCommands.begin());
        if (front->command.Number() == RUDP_PROTOCOL_COMMAND_SEND_UNSEQUENCED ||
            front->reliableSequenceNumber == channel->incomingReliableSequenceNumber)
            return front;
    }
    if (!channel->incomingReliableCommands.empty())
    {
        RudpIncomingCommand* front = reinterpret_cast<RudpIncomingCommand*>(channel->incomingReliableCommands.begin());
        if (front->fragmentsRemaining == 0 &&
            front->reliableSequenceNumber == uint16_t(channel->incomingReliableSequenceNumber + 1))
            return front;
    }
    return nullptr;
}
}  // namespace

RudpPacket* rudp_peer_receive(RudpPeer* peer, uint8_t channelID)
{
    if (channelID >= peer->channelCount)
        return nullptr;
    RudpChannel* channel = &peer->channels[channelID];
    RudpIncomingCommand* command = NextDeliverable(channel);
    if (!command)
        return nullptr;
    const uint8_t number = command->command.Number();
    if (number == RUDP_PROTOCOL_COMMAND_SEND_UNRELIABLE)
        channel->incomingUnreliableSequenceNumber = command->unreliableSequenceNumber;
    else if (number == RUDP_PROTOCOL_COMMAND_SEND_RELIABLE || number == RUDP_PROTOCOL_COMMAND_SEND_FRAGMENT)
    {
        const uint32_t count = command->fragmentCount ? command->fragmentCount : 1;
        channel->incomingReliableSequenceNumber = uint16_t(command->reliableSequenceNumber + count - 1);
    }
    rudp_list_remove(&command->link);
    RudpPacket* packet = command->packet;
    --packet->referenceCount;
    rudp_engine_free(command->fragments);
    rudp_delete(command);
    return packet;
}

// ---------------------------------------------------------------------------------------------
// Connections completing and ending, dispatch

void rudp_protocol_notify_connect(RudpHost* host, RudpPeer* peer, RudpEvent* event)
{
    host->recalculateBandwidthLimits = 1;
    if (event)
    {
        peer->state = RUDP_PEER_STATE_CONNECTED;
        event->type = RUDP_EVENT_TYPE_CONNECT;
        event->peer = peer;
        event->data = 0;
    }
    else
        peer->state = peer->state == RUDP_PEER_STATE_CONNECTING ? RUDP_PEER_STATE_CONNECTION_SUCCEEDED
                                                                 : RUDP_PEER_STATE_CONNECTION_PENDING;
}

void rudp_protocol_notify_disconnect(RudpHost* host, RudpPeer* peer, RudpEvent* event, uint32_t reason)
{
    if (peer->state >= RUDP_PEER_STATE_CONNECTION_PENDING)
        host->recalculateBandwidthLimits = 1;
    if (peer->state != RUDP_PEER_STATE_CONNECTING && peer->state < RUDP_PEER_STATE_CONNECTION_SUCCEEDED)
        rudp_peer_reset(peer);
    else if (event)
    {
        event->type = RUDP_EVENT_TYPE_DISCONNECT;
        event->peer = peer;
        event->data = reason;
        rudp_net_log("RUDP notify disconnect [inPeerId %d outPeerId %d] (reason=%d)\n", int(peer->incomingPeerID),
                     int(peer->outgoingPeerID), int(reason));
        rudp_peer_reset(peer);
    }
    else
    {
        peer->disconnectData = reason;
        peer->state = RUDP_PEER_STATE_ZOMBIE;
    }
}

int rudp_protocol_dispatch_incoming_commands(RudpHost* host, RudpEvent* event)
{
    if (host->peerCount == 0)
        return 0;
    size_t start = size_t(host->lastServicedPeer - host->peers);
    for (size_t step = 1; step <= host->peerCount; ++step)
    {
        RudpPeer* peer = &host->peers[(start + step) % host->peerCount];
        switch (peer->state)
        {
        case RUDP_PEER_STATE_CONNECTION_PENDING:
        case RUDP_PEER_STATE_CONNECTION_SUCCEEDED:
            peer->state = RUDP_PEER_STATE_CONNECTED;
            event->type = RUDP_EVENT_TYPE_CONNECT;
            event->peer = peer;
            event->data = 0;
            host->lastServicedPeer = peer;
            return 1;
        case RUDP_PEER_STATE_ZOMBIE:
        {
            const uint32_t h = peer->address.host;
            const uint8_t* b = reinterpret_cast<const uint8_t*>(&h);
            rudp_net_log("Rudp disconnecting zombie peer [inPeerId %d outPeerId %d] at %d.%d.%d.%d:%d\n",
                         int(peer->incomingPeerID), int(peer->outgoingPeerID), b[0], b[1], b[2], b[3],
                         int(peer->address.port));
            host->recalculateBandwidthLimits = 1;
            event->type = RUDP_EVENT_TYPE_DISCONNECT;
            event->peer = peer;
            event->data = peer->disconnectData;
            rudp_peer_reset(peer);
            host->lastServicedPeer = peer;
            return 1;
        }
        case RUDP_PEER_STATE_CONNECTED:
            for (size_t c = 0; c < peer->channelCount; ++c)
            {
                if (!NextDeliverable(&peer->channels[c]))
                    continue;
                event->packet = rudp_peer_receive(peer, uint8_t(c));
                event->type = RUDP_EVENT_TYPE_RECEIVE;
                event->peer = peer;
                event->channelID = uint8_t(c);
                host->lastServicedPeer = peer;
                return 1;
            }
            break;
        default:
            break;
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Receiving

int rudp_host_handle_datagram(RudpHost* host, const RudpAddress* from, const uint8_t* data, size_t length,
                              RudpEvent* event)
{
    if (host->interceptCallback && length > host->interceptPrefixLength &&
        host->interceptCallback(host, from, data, length, host->interceptContext) == 1)
        return 0;
    if (length < RUDP_PROTOCOL_MINIMUM_DATAGRAM || length > RUDP_PROTOCOL_RECEIVE_BUFFER)
    {
        ++host->droppedDatagrams;
        return 0;
    }
    rudpProtocolHeader header;
    rudp_protocol_read_header(data, &header);
    size_t commandEnd = size_t(header.length) + 2;
    const size_t headerSize = header.Size();
    if (commandEnd > length || commandEnd < headerSize)
    {
        ++host->droppedDatagrams;
        return 0;
    }
    const uint16_t peerID = header.peerID & RUDP_PROTOCOL_PEER_ID_MASK;
    RudpPeer* peer = nullptr;
    if (peerID != RUDP_PROTOCOL_NO_PEER)
    {
        if (peerID >= host->peerCount)
        {
            ++host->droppedDatagrams;
            return 0;
        }
        peer = &host->peers[peerID];
        if (peer->state == RUDP_PEER_STATE_DISCONNECTED || peer->state == RUDP_PEER_STATE_ZOMBIE ||
            (from->host != peer->address.host && peer->address.host != RUDP_HOST_BROADCAST))
        {
            ++host->droppedDatagrams;
            return 0;
        }
        const int32_t secureState = host->secure ? peer->session->state.load(std::memory_order_acquire) : 0;
        if (secureState == RUDP_SECURE_RESPONDER_READY || secureState == RUDP_SECURE_SECURED)
        {
            // A sealed block: opened, then the checksum over the header with the session word, the
            // plain commands and the trailer. The plain datagram goes on from the host's scratch.
            ++peer->packetsChecked;
            ++peer->link.Current()[RUDP_LINK_CHECKED];
            const size_t trailerLength = length - commandEnd;
            uint8_t* opened = host->secureData;
            bool replayed = false;
            const int plain = RudpSecureSession_Open(peer->session, data, headerSize, data + headerSize,
                                                     commandEnd - headerSize, data + commandEnd, trailerLength,
                                                     opened + headerSize, &replayed);
            bool good = plain >= 0;
            if (good)
            {
                uint8_t withSession[RUDP_PROTOCOL_HEADER_SIZE];
                std::memcpy(withSession, data, headerSize);
                std::memcpy(withSession + 4, &peer->sessionID, 4);
                std::memcpy(opened, data, headerSize);
                std::memcpy(opened + headerSize + plain, data + commandEnd, trailerLength);
                const rudpBuffer pieces[] = {{withSession, headerSize},
                                             {opened + headerSize, size_t(plain)},
                                             {opened + headerSize + plain, trailerLength}};
                good = rudp_crc32(pieces, 3) == header.checksum;
            }
            if (!good)
            {
                if (!replayed)
                {
                    ++peer->packetsCorrupt;
                    ++host->corruptDatagrams;
                    ++peer->link.Current()[RUDP_LINK_CORRUPT];
                }
                ++host->droppedDatagrams;
                return 0;
            }
            data = opened;
            commandEnd = headerSize + size_t(plain);
            length = commandEnd + trailerLength;
        }
        // The session word of the connection: a datagram of an older connection of this slot, or
        // one made up, is refused and counted as corrupt.
        else if (header.checksum != peer->sessionID)
        {
            ++peer->packetsCorrupt;
            ++host->corruptDatagrams;
            ++peer->link.Current()[RUDP_LINK_CORRUPT];
            ++host->droppedDatagrams;
            return 0;
        }
        peer->address.host = from->host;
        peer->address.port = from->port;
        peer->lastSocketReceiveTime = rudp_time_get();
        peer->link.Current()[RUDP_LINK_COMMAND_BYTES_RECEIVED] += uint32_t(commandEnd - headerSize);
        if (length > commandEnd)
            rudp_protocol_read_voice_records(peer, data + commandEnd, length - commandEnd);
    }

    size_t position = headerSize;
    while (position < commandEnd)
    {
        const size_t left = commandEnd - position;
        if (left < 4)
        {
            crLog_Error("ERROR: Receive buffer not big enough for command header ( overflow by %i )\n", int(4 - left));
            ++host->refusedCommands;
            break;
        }
        const uint8_t number = data[position] & RUDP_PROTOCOL_COMMAND_MASK;
        const size_t size = rudp_protocol_command_size(data[position]);
        if (number >= RUDP_PROTOCOL_COMMAND_COUNT || size == 0)
        {
            crLog_Error("ERROR: Invalid command number %i \n", int(number));
            ++host->refusedCommands;
            break;
        }
        if (size > left)
        {
            crLog_Error("ERROR: Receive buffer underflow ( %i bytes )\n", int(left));
            ++host->refusedCommands;
            break;
        }
        rudpProtocolCommand command;
        rudp_protocol_read_command(data + position, &command);
        position += size;
        if (!peer && number != RUDP_PROTOCOL_COMMAND_CONNECT)
        {
            ++host->refusedCommands;  // only a CONNECT comes without a connection
            break;
        }

        int result = 0;
        const uint8_t* payload = data + position;
        auto takePayload = [&](const char* kind) {
            if (command.dataLength > commandEnd - position)
            {
                crLog_Error("ERROR: %s packet overflow by %i bytes\n", kind,
                            int(command.dataLength - (commandEnd - position)));
                return false;
            }
            position += command.dataLength;
            return true;
        };
        switch (number)
        {
        case RUDP_PROTOCOL_COMMAND_ACKNOWLEDGE:
            result = HandleAcknowledge(host, peer, command, event);
            break;
        case RUDP_PROTOCOL_COMMAND_CONNECT:
            if (peer)
                result = -1;  // a connected slot does not take a CONNECT
            else
            {
                peer = HandleConnect(host, from, command);
                if (!peer)
                {
                    ++host->refusedConnects;
                    result = -1;
                }
                else
                    peer->lastSocketReceiveTime = rudp_time_get();
            }
            break;
        case RUDP_PROTOCOL_COMMAND_VERIFY_CONNECT:
            result = HandleVerifyConnect(host, peer, command, event);
            break;
        case RUDP_PROTOCOL_COMMAND_DISCONNECT:
            result = HandleDisconnect(host, peer, command);
            break;
        case RUDP_PROTOCOL_COMMAND_PING:
            break;
        case RUDP_PROTOCOL_COMMAND_SEND_RELIABLE:
            result = takePayload("Reliable") ? HandleSendReliable(peer, command, payload) : -1;
            break;
        case RUDP_PROTOCOL_COMMAND_SEND_UNRELIABLE:
            result = takePayload("Unreliable") ? HandleSendUnreliable(peer, command, payload) : -1;
            break;
        case RUDP_PROTOCOL_COMMAND_SEND_UNSEQUENCED:
            result = takePayload("Unsequenced") ? HandleSendUnsequenced(peer, command, payload) : -1;
            break;
        case RUDP_PROTOCOL_COMMAND_SEND_FRAGMENT:
            result = takePayload("Fragment") ? HandleSendFragment(peer, command, payload) : -1;
            break;
        case RUDP_PROTOCOL_COMMAND_BANDWIDTH_LIMIT:
            result = HandleBandwidthLimit(host, peer, command);
            break;
        case RUDP_PROTOCOL_COMMAND_THROTTLE_CONFIGURE:
            peer->packetThrottleInterval = command.packetThrottleInterval;
            peer->packetThrottleAcceleration = command.packetThrottleAcceleration;
            peer->packetThrottleDeceleration = command.packetThrottleDeceleration;
            break;
        default:
            result = -1;
            break;
        }
        if (result < 0)
        {
            ++host->refusedCommands;
            break;
        }
        if (!peer || !(command.command & RUDP_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE))
            continue;
        if (!(header.peerID & RUDP_PROTOCOL_SENT_TIME_FLAG))
            break;
        switch (peer->state)
        {
        case RUDP_PEER_STATE_DISCONNECTING:
        case RUDP_PEER_STATE_ACKNOWLEDGING_CONNECT:
        case RUDP_PEER_STATE_DISCONNECTED:
        case RUDP_PEER_STATE_ZOMBIE:
            break;
        case RUDP_PEER_STATE_ACKNOWLEDGING_DISCONNECT:
            if (number == RUDP_PROTOCOL_COMMAND_DISCONNECT)
                rudp_peer_queue_acknowledgement(peer, command, header.sentTime);
            break;
        default:
            rudp_peer_queue_acknowledgement(peer, command, header.sentTime);
            break;
        }
    }
    return event && event->type != RUDP_EVENT_TYPE_NONE ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------
// Service

void rudp_host_flush(RudpHost* host)
{
    rudp_protocol_send_outgoing_commands(host, nullptr, 0);
}

int rudp_host_service(RudpHost* host, RudpEvent* event, uint32_t timeout)
{
    if (event)
    {
        *event = RudpEvent();
        switch (rudp_protocol_dispatch_incoming_commands(host, event))
        {
        case 1:
            return 1;
        case -1:
            crLog_Error("Error dispatching incoming packets: %s\n", "dispatch");
            return -1;
        default:
            break;
        }
    }
    uint32_t now = rudp_time_get();
    const uint32_t deadline = now + timeout;
    for (;;)
    {
        if (rudp_time_difference(now, host->bandwidthThrottleEpoch) >= RUDP_HOST_BANDWIDTH_THROTTLE_INTERVAL)
            rudp_host_bandwidth_throttle(host);
        int result = rudp_protocol_send_outgoing_commands(host, event, 1);
        if (result == 1)
            return 1;
        if (result < 0)
        {
            crLog_Error("Error sending outgoing packets: %s\n", std::strerror(errno));
            return -1;
        }
        // Receive every waiting datagram until one makes an event.
        for (;;)
        {
            rudpBuffer buffer = {host->receivedData, sizeof(host->receivedData)};
            RudpAddress from = {};
            const int received = rudp_socket_receive(host->socket, &from, &buffer, 1);
            if (received < 0)
            {
                // An oversized datagram or an error report of the socket: skip it.
                crLog_Error("Error receiving incoming packets, ignoring...: %s\n", std::strerror(errno));
                if (rudp_socket_readable(host->socket) != 1)
                    break;
                continue;
            }
            if (received == 0)
                break;
            host->receivedAddress = from;
            host->receivedDataLength = size_t(received);
            rudp_host_count_traffic(host, size_t(received), false);
            if (rudp_host_handle_datagram(host, &from, host->receivedData, size_t(received), event) == 1)
                return 1;
        }
        result = rudp_protocol_send_outgoing_commands(host, event, 1);
        if (result == 1)
            return 1;
        if (result < 0)
        {
            crLog_Error("Error sending outgoing packets: %s\n", std::strerror(errno));
            return -1;
        }
        if (event && rudp_protocol_dispatch_incoming_commands(host, event) == 1)
            return 1;
        now = rudp_time_get();
        if (!rudp_time_less(now, deadline))
            return 0;
        uint32_t condition = RUDP_SOCKET_WAIT_RECEIVE;
        if (rudp_socket_wait(host->socket, &condition, rudp_time_difference(deadline, now)) != 0)
            return -1;
        now = rudp_time_get();
        if (!(condition & RUDP_SOCKET_WAIT_RECEIVE))
            return 0;
    }
}
