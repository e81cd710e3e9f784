// The timing half of the host: what goes into the next datagram to a peer and when,
// acknowledgements, resends, the disconnect thresholds, link statistics and the voice rings.

#include "RUDP_Host.h"
#include "RUDP_Log.h"
#include "RUDP_SecureSession.h"

#include <cstring>

namespace
{
bool RoomFor(const RudpHost* host, const RudpPeer* peer, size_t bytes)
{
    return host->packetSize + bytes + rudp_host_seal_margin(host) <= peer->mtu;
}

bool SlotsLeft(const RudpHost* host)
{
    return host->commandCount < RUDP_PROTOCOL_MAXIMUM_PACKET_COMMANDS && host->bufferCount + 1 < RUDP_BUFFER_MAXIMUM;
}

void AppendCommand(RudpHost* host, const rudpProtocolCommand& command, const uint8_t* payload, size_t payloadLength)
{
    const size_t size = rudp_protocol_write_command(command, host->commandBytes + host->commandBytesUsed);
    host->commandBytesUsed += size;
    host->packetSize += size;
    ++host->commandCount;
    ++host->bufferCount;
    if (payloadLength)
    {
        std::memcpy(host->commandBytes + host->commandBytesUsed, payload, payloadLength);
        host->commandBytesUsed += payloadLength;
        host->packetSize += payloadLength;
        ++host->bufferCount;
    }
}

void ReleasePacketOf(RudpOutgoingCommand* command)
{
    if (command->packet && --command->packet->referenceCount == 0)
        rudp_packet_destroy(command->packet);
    command->packet = nullptr;
}

void SendAcknowledgements(RudpHost* host, RudpPeer* peer)
{
    const uint32_t now = rudp_time_get();
    while (!peer->acknowledgements.empty())
    {
        if (!SlotsLeft(host) || !RoomFor(host, peer, 8))
        {
            host->continueSending = 1;
            break;
        }
        RudpAcknowledgement* ack = reinterpret_cast<RudpAcknowledgement*>(rudp_list_remove(peer->acknowledgements.begin()));
        rudpProtocolCommand command;
        command.command = RUDP_PROTOCOL_COMMAND_ACKNOWLEDGE;
        command.channelID = ack->command.channelID;
        command.reliableSequenceNumber = ack->command.reliableSequenceNumber;
        command.receivedReliableSequenceNumber = ack->command.reliableSequenceNumber;
        command.receivedSentTime = uint16_t(ack->sentTime + rudp_time_difference(now, ack->queuedTime));
        AppendCommand(host, command, nullptr, 0);
        if (ack->command.Number() == RUDP_PROTOCOL_COMMAND_DISCONNECT)
        {
            rudp_net_log("rudp_protocol_send_acknowledgements: made peer a zombie! [inPeerId %d outPeerId %d]\n",
                         int(peer->incomingPeerID), int(peer->outgoingPeerID));
            peer->state = RUDP_PEER_STATE_ZOMBIE;
        }
        rudp_delete(ack);
    }
}

void SendReliableOutgoingCommands(RudpHost* host, RudpPeer* peer)
{
    const uint32_t now = rudp_time_get();
    rudpListNode* node = peer->outgoingReliableCommands.begin();
    while (node != peer->outgoingReliableCommands.end())
    {
        RudpOutgoingCommand* outgoing = reinterpret_cast<RudpOutgoingCommand*>(node);
        const size_t size = rudp_protocol_command_size(outgoing->command.command);
        if (!SlotsLeft(host) || !RoomFor(host, peer, size))
        {
            host->continueSending = 1;
            break;
        }
        if (outgoing->packet)
        {
            if (peer->reliableDataInTransit + outgoing->fragmentLength > peer->windowSize)
                break;
            if (!RoomFor(host, peer, size + outgoing->fragmentLength))
            {
                host->continueSending = 1;
                break;
            }
        }
        node = node->next;
        if (outgoing->roundTripTimeout == 0)
        {
            outgoing->roundTripTimeout = peer->roundTripTime + 4 * peer->roundTripTimeVariance + 33;
            outgoing->roundTripTimeoutLimit = 32 * outgoing->roundTripTimeout;
        }
        if (peer->sentReliableCommands.empty())
            peer->nextTimeout = now + outgoing->roundTripTimeout;
        rudp_list_remove(&outgoing->link);
        rudp_list_insert(peer->sentReliableCommands.end(), &outgoing->link);
        outgoing->sentTime = now;
        peer->lastSendReliableTime = now;
        host->headerFlags |= RUDP_PROTOCOL_SENT_TIME_FLAG;
        const uint8_t* payload = outgoing->packet ? outgoing->packet->data + outgoing->fragmentOffset : nullptr;
        AppendCommand(host, outgoing->command, payload, outgoing->packet ? outgoing->fragmentLength : 0);
        peer->reliableDataInTransit += outgoing->fragmentLength;
        ++peer->packetsSent;
        uint32_t* sample = peer->link.Current();
        ++sample[RUDP_LINK_RELIABLE_SENT];
        sample[RUDP_LINK_PAYLOAD_BYTES_SENT] += outgoing->fragmentLength;
        if (outgoing->command.command & 0x08)
        {
            sample[RUDP_LINK_BIT3_BYTES] += uint32_t(size) + outgoing->fragmentLength;
            ++sample[RUDP_LINK_BIT3_COUNT];
        }
    }
}

void SendUnreliableOutgoingCommands(RudpHost* host, RudpPeer* peer)
{
    rudpListNode* node = peer->outgoingUnreliableCommands.begin();
    while (node != peer->outgoingUnreliableCommands.end())
    {
        RudpOutgoingCommand* outgoing = reinterpret_cast<RudpOutgoingCommand*>(node);
        const size_t size = rudp_protocol_command_size(outgoing->command.command);
        const size_t payload = outgoing->packet ? outgoing->packet->dataLength : 0;
        if (!SlotsLeft(host) || !RoomFor(host, peer, size + payload))
        {
            host->continueSending = 1;
            break;
        }
        node = node->next;
        rudp_list_remove(&outgoing->link);
        if (outgoing->packet)
        {
            peer->packetThrottleCounter = (peer->packetThrottleCounter + RUDP_PEER_PACKET_THROTTLE_COUNTER) %
                                          RUDP_PEER_PACKET_THROTTLE_SCALE;
            if (peer->packetThrottleCounter > peer->packetThrottle)
            {
                ReleasePacketOf(outgoing);
                rudp_delete(outgoing);
                continue;
            }
        }
        AppendCommand(host, outgoing->command, outgoing->packet ? outgoing->packet->data : nullptr, payload);
        uint32_t* sample = peer->link.Current();
        sample[RUDP_LINK_PAYLOAD_BYTES_SENT] += uint32_t(payload);
        if (outgoing->command.command & 0x08)
        {
            sample[RUDP_LINK_BIT3_BYTES] += uint32_t(size + payload);
            ++sample[RUDP_LINK_BIT3_COUNT];
        }
        if (outgoing->packet)
            rudp_list_insert(peer->sentUnreliableCommands.end(), &outgoing->link);
        else
            rudp_delete(outgoing);
    }
}

void AppendVoiceTrailer(RudpHost* host, RudpPeer* peer, uint8_t* out, size_t& size, uint32_t now)
{
    RudpVoiceRing& ring = peer->outgoingVoice;
    if (ring.count == 0 || rudp_time_difference(now, ring.burstStart) < RUDP_VOICE_BURST_WAIT)
        return;
    const size_t margin = rudp_host_seal_margin(host);
    const size_t room = host->mtu > size + margin ? host->mtu - size - margin : 0;
    size_t trailer = 0;
    while (ring.count > 0)
    {
        const rudpVoiceRecord& record = ring.records[ring.readIndex];
        const size_t recordSize = RUDP_VOICE_RECORD_HEADER + record.length;
        if (record.length != 0)
        {
            if (trailer + recordSize >= room)
                break;
            rudp_protocol_write_voice_record(record, out + size);
            size += recordSize;
            trailer += recordSize;
            ++peer->traffic.voiceRecordsSent;
            peer->traffic.voiceBytesSent += uint32_t(recordSize);
            peer->link.Current()[RUDP_LINK_VOICE_BYTES_SENT] += uint32_t(recordSize);
        }
        ring.readIndex = uint8_t((ring.readIndex + 1) % RUDP_VOICE_OUTGOING_RING);
        --ring.count;
    }
}

void UpdatePacketLoss(RudpPeer* peer, uint32_t now)
{
    if (peer->packetLossEpoch == 0)
    {
        peer->packetLossEpoch = now;
        return;
    }
    if (rudp_time_difference(now, peer->packetLossEpoch) < RUDP_PEER_PACKET_LOSS_INTERVAL || peer->link.rolls <= 10 ||
        peer->link.sum[RUDP_LINK_RELIABLE_SENT] == 0)
        return;
    const uint32_t loss = uint32_t(uint64_t(peer->link.sum[RUDP_LINK_RELIABLE_RESENT]) * 65536u /
                                   peer->link.sum[RUDP_LINK_RELIABLE_SENT]);
    peer->packetLossVariance -= peer->packetLossVariance / 4;
    if (loss >= peer->packetLoss)
    {
        peer->packetLoss += (loss - peer->packetLoss) / 8;
        peer->packetLossVariance += (loss - peer->packetLoss) / 4;
    }
    else
    {
        peer->packetLoss -= (peer->packetLoss - loss) / 8;
        peer->packetLossVariance += (peer->packetLoss - loss) / 4;
    }
    peer->packetLossEpoch = now;
}

// Builds and sends the datagram of a peer; -1 on a socket error.
int SendDatagram(RudpHost* host, RudpPeer* peer, uint32_t now)
{
    rudpProtocolHeader header;
    header.checksum = peer->sessionID;
    header.peerID = uint16_t(peer->outgoingPeerID | host->headerFlags);
    header.sentTime = uint16_t(now & 0xFFFF);
    uint8_t* out = host->sendData;
    size_t size = rudp_protocol_write_header(header, out);
    const size_t headerSize = size;
    std::memcpy(out + size, host->commandBytes, host->commandBytesUsed);
    size += host->commandBytesUsed;
    const bool sealed = host->secure && peer->session->state.load(std::memory_order_acquire) == RUDP_SECURE_SECURED;
    rudp_write16le(out, uint16_t(size - 2 + (sealed ? RUDP_SECURE_OVERHEAD : 0)));
    peer->lastSendTime = now;
    AppendVoiceTrailer(host, peer, out, size, now);
    if (sealed)
    {
        // The checksum over the header (session word in its slot), the plain commands and the
        // trailer takes the session word's place; then the commands are sealed behind the header.
        const size_t commandEnd = headerSize + host->commandBytesUsed;
        const size_t trailerLength = size - commandEnd;
        const rudpBuffer plain = {out, size};
        const uint32_t checksum = rudp_crc32(&plain, 1);
        std::memcpy(out + 4, &checksum, 4);
        uint8_t* sealedOut = host->sealedData;
        std::memcpy(sealedOut, out, headerSize);
        if (RudpSecureSession_Seal(peer->session, out, headerSize, out + headerSize, host->commandBytesUsed,
                                   out + commandEnd, trailerLength, sealedOut + headerSize) != 0)
            return -1;
        const size_t blockEnd = commandEnd + RUDP_SECURE_OVERHEAD;
        std::memcpy(sealedOut + blockEnd, out + commandEnd, trailerLength);
        out = sealedOut;
        size = blockEnd + trailerLength;
    }
    rudpBuffer buffer = {out, size};
    const int sent = rudp_socket_send(host->socket, &peer->address, &buffer, 1);
    rudp_protocol_remove_sent_unreliable_commands(peer);
    if (sent < 0)
        return -1;
    peer->traffic.bytesSent += uint32_t(size);
    ++peer->traffic.datagramsSent;
    rudp_host_count_traffic(host, size, true);
    uint32_t* sample = peer->link.Current();
    sample[RUDP_LINK_BYTES_SENT] += uint32_t(size);
    ++sample[RUDP_LINK_DATAGRAMS_SENT];
    return 0;
}
}  // namespace

RudpAcknowledgement* rudp_peer_queue_acknowledgement(RudpPeer* peer, const rudpProtocolCommand& command,
                                                     uint16_t sentTime)
{
    RudpAcknowledgement* ack = rudp_new<RudpAcknowledgement>();
    ack->sentTime = sentTime;
    ack->queuedTime = rudp_time_get();
    ack->command = command;
    // The acknowledgement of a VERIFY_CONNECT waits for the keys and then leaves sealed.
    if (peer->host && peer->host->secure && command.Number() == RUDP_PROTOCOL_COMMAND_VERIFY_CONNECT &&
        peer->state == RUDP_PEER_STATE_CONNECTING && peer->session->job != 0)
    {
        RudpSecureSessionWorker_HoldAcknowledgement(peer, ack);
        return ack;
    }
    peer->outgoingDataTotal += 8;
    rudp_list_insert(peer->acknowledgements.end(), &ack->link);
    return ack;
}

uint8_t rudp_protocol_remove_sent_reliable_command(RudpPeer* peer, uint16_t reliableSequenceNumber, uint8_t channelID)
{
    RudpOutgoingCommand* found = nullptr;
    bool wasInFlight = true;
    for (rudpListNode* node = peer->sentReliableCommands.begin(); node != peer->sentReliableCommands.end();
         node = node->next)
    {
        RudpOutgoingCommand* command = reinterpret_cast<RudpOutgoingCommand*>(node);
        if (command->reliableSequenceNumber == reliableSequenceNumber && command->command.channelID == channelID)
        {
            found = command;
            break;
        }
    }
    if (!found)
    {
        // A command waiting to be resent may be acknowledged by its earlier copy.
        for (rudpListNode* node = peer->outgoingReliableCommands.begin(); node != peer->outgoingReliableCommands.end();
             node = node->next)
        {
            RudpOutgoingCommand* command = reinterpret_cast<RudpOutgoingCommand*>(node);
            if (command->roundTripTimeout != 0 && command->reliableSequenceNumber == reliableSequenceNumber &&
                command->command.channelID == channelID)
            {
                found = command;
                wasInFlight = false;
                break;
            }
        }
    }
    if (!found)
        return RUDP_PROTOCOL_COMMAND_NONE;
    const uint8_t number = found->command.Number();
    if (found->packet && wasInFlight)
        peer->reliableDataInTransit -= found->fragmentLength;
    ReleasePacketOf(found);
    rudp_list_remove(&found->link);
    rudp_delete(found);
    if (!peer->sentReliableCommands.empty())
    {
        const RudpOutgoingCommand* first = reinterpret_cast<const RudpOutgoingCommand*>(peer->sentReliableCommands.begin());
        peer->nextTimeout = first->sentTime + first->roundTripTimeout;
    }
    return number;
}

void rudp_protocol_remove_sent_unreliable_commands(RudpPeer* peer)
{
    while (!peer->sentUnreliableCommands.empty())
    {
        RudpOutgoingCommand* command =
            reinterpret_cast<RudpOutgoingCommand*>(rudp_list_remove(peer->sentUnreliableCommands.begin()));
        ReleasePacketOf(command);
        rudp_delete(command);
    }
}

void rudp_peer_roll_link_statistics(RudpPeer* peer)
{
    RudpLinkStatistics& link = peer->link;
    link.index = (link.index + 1) % RUDP_LINK_SAMPLES;
    link.lastRollTime = rudp_time_get();
    ++link.rolls;
    for (uint32_t c = 0; c < RUDP_LINK_COUNTERS; ++c)
    {
        uint32_t sum = 0;
        for (uint32_t s = 0; s < RUDP_LINK_SAMPLES; ++s)
            sum += link.samples[s][c];
        link.sum[c] = sum;
    }
    std::memset(link.samples[link.index], 0, sizeof(link.samples[link.index]));
    const uint32_t sent = link.sum[RUDP_LINK_RELIABLE_SENT];
    link.loss[link.index] = sent ? uint32_t(100ull * link.sum[RUDP_LINK_RELIABLE_RESENT] / sent) : 0;
    uint32_t total = 0;
    for (uint32_t s = 0; s < RUDP_LINK_SAMPLES; ++s)
        total += link.loss[s];
    link.smoothedLoss = total / RUDP_LINK_SAMPLES;
}

int rudp_protocol_check_timeouts(RudpHost* host, RudpPeer* peer, RudpEvent* event)
{
    const uint32_t now = rudp_time_get();
    RudpLinkStatistics& link = peer->link;
    const uint32_t checked = link.sum[RUDP_LINK_CHECKED];
    const uint32_t corrupt = link.sum[RUDP_LINK_CORRUPT];
    const uint32_t corruptPercent = checked ? uint32_t(100ull * corrupt / checked) : 0;
    const uint32_t lossPercent = link.smoothedLoss;
    int32_t linkFactor = 200 - int32_t(corruptPercent + lossPercent);
    if (linkFactor < 0)
        linkFactor = 0;
    const uint32_t linkTerm = uint32_t(500 * linkFactor / 200);

    uint32_t reason = RUDP_DISCONNECT_NORMAL;
    bool marked = false;
    const bool enabled = peer->timeoutsEnabled != 0;
    if (!enabled)
    {
        link.rolls = 0;
        peer->lastSocketReceiveTime = 0;
    }
    else if (peer->lastSocketReceiveTime != 0 &&
             rudp_time_difference(now, peer->lastSocketReceiveTime) >= RUDP_PEER_SOCKET_SILENCE)
    {
        marked = true;
        reason = RUDP_DISCONNECT_SILENCE;
        rudp_net_log("RUDP disconnect: [inPeerId %d outPeerId %d] socket receive timeout. %d >= %d\n",
                     int(peer->incomingPeerID), int(peer->outgoingPeerID),
                     int(rudp_time_difference(now, peer->lastSocketReceiveTime)), int(RUDP_PEER_SOCKET_SILENCE));
    }
    if (enabled && link.rolls > 10)
    {
        if (checked > 30 && corrupt > 5 && corruptPercent >= 70)
        {
            marked = true;
            reason = RUDP_DISCONNECT_CORRUPT;
            rudp_net_log("RUDP disconnect: [inPeerId %d outPeerId %d] received %d/%d corrupt packets in the last %d "
                         "seconds. (%d%% vs %d%%)\n",
                         int(peer->incomingPeerID), int(peer->outgoingPeerID), int(corrupt), int(checked), 10,
                         int(corruptPercent), 70);
        }
        const uint32_t resent = link.sum[RUDP_LINK_RELIABLE_RESENT];
        const uint32_t sent = link.sum[RUDP_LINK_RELIABLE_SENT];
        if (resent > 5 && sent > 30 && lossPercent >= 70)
        {
            marked = true;
            reason = RUDP_DISCONNECT_LOSS;
            rudp_net_log("RUDP disconnect: [inPeerId %d outPeerId %d] lost %d/%d packets in the last %d seconds. "
                         "(%d%% vs %d%%)\n",
                         int(peer->incomingPeerID), int(peer->outgoingPeerID), int(resent), int(sent), 10,
                         int(lossPercent), 70);
        }
    }

    peer->sentReliableCount = 0;
    rudpListNode* node = peer->sentReliableCommands.begin();
    while (node != peer->sentReliableCommands.end())
    {
        RudpOutgoingCommand* outgoing = reinterpret_cast<RudpOutgoingCommand*>(node);
        node = node->next;
        ++peer->sentReliableCount;
        const uint32_t age = rudp_time_difference(now, outgoing->sentTime);
        const uint32_t wait = outgoing->roundTripTimeout > RUDP_PEER_MINIMUM_RESEND ? outgoing->roundTripTimeout
                                                                                    : uint32_t(RUDP_PEER_MINIMUM_RESEND);
        if (age < wait)
            continue;
        if (!enabled)
        {
            peer->earliestTimeout = now;
            outgoing->sentTime = now;
            outgoing->roundTripTimeout = peer->roundTripTime + 4 * peer->roundTripTimeVariance + 33;
            continue;
        }
        if (peer->earliestTimeout == 0 || rudp_time_less(outgoing->sentTime, peer->earliestTimeout))
            peer->earliestTimeout = outgoing->sentTime;
        if (outgoing->roundTripTimeout >= outgoing->roundTripTimeoutLimit &&
            rudp_time_difference(now, peer->earliestTimeout) >= RUDP_PEER_ROUND_TRIP_LIMIT_WAIT)
        {
            marked = true;
            reason = RUDP_DISCONNECT_ROUND_TRIP;
            rudp_net_log("RUDP disconnect: [inPeerId %d outPeerId %d] round trip timeout for packet sequence number "
                         "%d on channel %d (%d >= %d && %d >= %d)\n",
                         int(peer->incomingPeerID), int(peer->outgoingPeerID), int(outgoing->reliableSequenceNumber),
                         int(outgoing->command.channelID), int(outgoing->roundTripTimeout),
                         int(outgoing->roundTripTimeoutLimit), int(rudp_time_difference(now, peer->earliestTimeout)),
                         int(RUDP_PEER_ROUND_TRIP_LIMIT_WAIT));
        }
        if (outgoing->packet)
            peer->reliableDataInTransit -= outgoing->fragmentLength;
        ++peer->packetsLost;
        ++link.Current()[RUDP_LINK_RELIABLE_RESENT];
        ++host->totalReliableResent;
        outgoing->roundTripTimeout += linkTerm + peer->roundTripTime / 4 + 4 * peer->roundTripTimeVariance +
                                      rudp_host_random(host, 200);
        rudp_net_log("RUDP timeout: [inPeerId %d outPeerId %d] resending packet with sequence number %d on channel %d "
                     "(sent %d ago at %d, new RTT %d, link factor %d)\n",
                     int(peer->incomingPeerID), int(peer->outgoingPeerID), int(outgoing->reliableSequenceNumber),
                     int(outgoing->command.channelID), int(age), int(outgoing->sentTime),
                     int(outgoing->roundTripTimeout), int(linkTerm));
        for (rudpListNode* other = peer->outgoingReliableCommands.begin(); other != peer->outgoingReliableCommands.end();
             other = other->next)
        {
            const RudpOutgoingCommand* waiting = reinterpret_cast<const RudpOutgoingCommand*>(other);
            if (waiting->reliableSequenceNumber == outgoing->reliableSequenceNumber &&
                waiting->command.channelID == outgoing->command.channelID)
                rudp_net_log("WTF Sending same command twice ( %i, channel = %i )\n",
                             int(outgoing->reliableSequenceNumber), int(outgoing->command.channelID));
        }
        const bool wasFirst = &outgoing->link == peer->sentReliableCommands.begin();
        rudp_list_remove(&outgoing->link);
        rudp_list_insert(peer->outgoingReliableCommands.begin(), &outgoing->link);
        if (wasFirst && !peer->sentReliableCommands.empty())
        {
            const RudpOutgoingCommand* first =
                reinterpret_cast<const RudpOutgoingCommand*>(peer->sentReliableCommands.begin());
            peer->nextTimeout = first->sentTime + outgoing->roundTripTimeout;
        }
    }
    if (enabled && peer->earliestTimeout != 0 &&
        rudp_time_difference(now, peer->earliestTimeout) >= RUDP_PEER_EARLIEST_TIMEOUT)
    {
        marked = true;
        reason = RUDP_DISCONNECT_SILENCE;
        rudp_net_log("RUDP disconnect: [inPeerId %d outPeerId %d] earliest outgoing command exceeded timeout (%d >= "
                     "%d)\n",
                     int(peer->incomingPeerID), int(peer->outgoingPeerID),
                     int(rudp_time_difference(now, peer->earliestTimeout)), int(RUDP_PEER_EARLIEST_TIMEOUT));
    }
    if (enabled && peer->sentReliableCount > RUDP_PEER_MAXIMUM_IN_FLIGHT)
    {
        marked = true;
        reason = RUDP_DISCONNECT_IN_FLIGHT;
        rudp_net_log("RUDP disconnect: [inPeerId %d outPeerId %d] has more than %d unsent packets\n",
                     int(peer->incomingPeerID), int(peer->outgoingPeerID), int(RUDP_PEER_MAXIMUM_IN_FLIGHT));
    }
    if (marked && enabled)
    {
        rudp_net_log("RUDP disconnecting [inPeerId %d outPeerId %d] for reason %d\n", int(peer->incomingPeerID),
                     int(peer->outgoingPeerID), int(reason));
        rudp_net_log("Disconnection report for [inPeerId %d outPeerId %d]:\ntimeCurrent: %d\nlastSocketReceiveTime: "
                     "%d\nlastReceiveTime: %d\nlastSendTime: %d\nlastSendReliableTime: %d\nearliestTimeout: %d\n\n",
                     int(peer->incomingPeerID), int(peer->outgoingPeerID), int(now), int(peer->lastSocketReceiveTime),
                     int(peer->lastReceiveTime), int(peer->lastSendTime), int(peer->lastSendReliableTime),
                     int(peer->earliestTimeout));
        rudp_protocol_notify_disconnect(host, peer, event, reason);
        return 1;
    }
    if (link.lastRollTime == 0)
        link.lastRollTime = now;
    else if (rudp_time_difference(now, link.lastRollTime) > 1000)
        rudp_peer_roll_link_statistics(peer);
    return 0;
}

int rudp_protocol_send_outgoing_commands(RudpHost* host, RudpEvent* event, int checkForTimeouts)
{
    host->continueSending = 1;
    while (host->continueSending)
    {
        host->continueSending = 0;
        for (size_t i = 0; i < host->peerCount; ++i)
        {
            RudpPeer* peer = &host->peers[i];
            if (peer->state == RUDP_PEER_STATE_DISCONNECTED || peer->state == RUDP_PEER_STATE_ZOMBIE)
                continue;
            const uint32_t now = rudp_time_get();
            host->headerFlags = 0;
            host->commandCount = 0;
            host->commandBytesUsed = 0;
            host->bufferCount = 1;
            host->packetSize = RUDP_PROTOCOL_HEADER_SIZE;
            bool sendAcknowledgements = false;
            bool keepAlive = false;
            bool reliableSent = false;

            if (checkForTimeouts && !peer->sentReliableCommands.empty())
            {
                const int timedOut = rudp_protocol_check_timeouts(host, peer, event);
                if (timedOut == 1)
                {
                    if (event && event->type != RUDP_EVENT_TYPE_NONE)
                        return 1;
                    continue;
                }
            }
            if (!peer->outgoingReliableCommands.empty())
            {
                SendReliableOutgoingCommands(host, peer);
                sendAcknowledgements = true;
                reliableSent = true;
            }
            if (rudp_time_difference(now, peer->lastSocketReceiveTime) >= RUDP_PEER_ACKNOWLEDGE_WAIT ||
                rudp_time_difference(now, peer->lastSendTime) >= RUDP_PEER_ACKNOWLEDGE_WAIT)
                sendAcknowledgements = true;
            if (peer->lastSendReliableTime == 0 ||
                rudp_time_difference(now, peer->lastSendReliableTime) >= RUDP_PEER_PING_INTERVAL)
                keepAlive = true;
            const uint32_t sinceReceive = rudp_time_difference(now, peer->lastReceiveTime);
            if (sinceReceive >= RUDP_PEER_IDLE_RECEIVE && !reliableSent &&
                (!peer->outgoingUnreliableCommands.empty() || sinceReceive >= RUDP_PEER_PING_INTERVAL))
            {
                sendAcknowledgements = true;
                keepAlive = true;
            }

            bool carrier = false;
            if (peer->state != RUDP_PEER_STATE_CONNECTED)
            {
                if (!peer->acknowledgements.empty())
                    SendAcknowledgements(host, peer);
            }
            else
            {
                if (sendAcknowledgements)
                {
                    SendAcknowledgements(host, peer);
                    carrier = keepAlive;
                }
                else if (keepAlive)
                    carrier = true;
                else if (rudp_time_difference(now, peer->lastSendTime) > RUDP_VOICE_CARRIER_WAIT &&
                         peer->outgoingVoice.count > 0 &&
                         rudp_time_difference(now, peer->outgoingVoice.burstStart) >= RUDP_VOICE_BURST_WAIT)
                {
                    if (!peer->acknowledgements.empty())
                        SendAcknowledgements(host, peer);
                    else if (peer->outgoingUnreliableCommands.empty())
                        carrier = true;
                }
                if (carrier && peer->state == RUDP_PEER_STATE_CONNECTED && peer->sentReliableCommands.empty() &&
                    RoomFor(host, peer, 4))
                {
                    rudp_peer_ping(peer);
                    SendReliableOutgoingCommands(host, peer);
                }
            }
            if (!peer->outgoingUnreliableCommands.empty())
                SendUnreliableOutgoingCommands(host, peer);
            if (peer->state == RUDP_PEER_STATE_DISCONNECT_LATER && peer->outgoingReliableCommands.empty() &&
                peer->outgoingUnreliableCommands.empty() && peer->sentReliableCommands.empty())
                rudp_peer_disconnect(peer, peer->disconnectData);

            if (host->commandCount == 0)
                continue;
            UpdatePacketLoss(peer, now);
            if (SendDatagram(host, peer, now) < 0)
                return -1;
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Voice rings

namespace
{
void EnsureRing(RudpVoiceRing& ring, size_t capacity)
{
    if (!ring.records)
    {
        ring.records = static_cast<rudpVoiceRecord*>(rudp_engine_malloc(sizeof(rudpVoiceRecord) * capacity));
        for (size_t i = 0; i < capacity; ++i)
            new (&ring.records[i]) rudpVoiceRecord();
    }
}

void PutRecord(RudpVoiceRing& ring, size_t capacity, const rudpVoiceRecord& record, uint32_t& lost)
{
    if (ring.count == capacity)
    {
        ring.readIndex = uint8_t((ring.readIndex + 1) % capacity);
        --ring.count;
        ++lost;
    }
    ring.records[(ring.readIndex + ring.count) % capacity] = record;
    ++ring.count;
}
}  // namespace

void rudp_peer_queue_voice_record(RudpPeer* peer, const rudpVoiceRecord& record)
{
    RudpVoiceRing& ring = peer->outgoingVoice;
    EnsureRing(ring, RUDP_VOICE_OUTGOING_RING);
    const uint32_t now = rudp_time_get();
    if (ring.count == 0 &&
        (ring.burstStart == 0 || rudp_time_difference(now, ring.lastPut) >= RUDP_VOICE_BURST_WAIT))
        ring.burstStart = now;
    ring.lastPut = now;
    rudpVoiceRecord stored = record;
    if (stored.length > RUDP_VOICE_RECORD_PAYLOAD)
        stored.length = RUDP_VOICE_RECORD_PAYLOAD;
    PutRecord(ring, RUDP_VOICE_OUTGOING_RING, stored, peer->traffic.outgoingVoiceLost);
}

size_t rudp_peer_incoming_voice_count(const RudpPeer* peer)
{
    return peer->incomingVoice.count;
}

int rudp_peer_take_incoming_voice_record(RudpPeer* peer, rudpVoiceRecord* out)
{
    RudpVoiceRing& ring = peer->incomingVoice;
    if (ring.count == 0)
        return 0;
    *out = ring.records[ring.readIndex];
    ring.readIndex = uint8_t((ring.readIndex + 1) % RUDP_VOICE_INCOMING_RING);
    --ring.count;
    return 1;
}

void rudp_protocol_read_voice_records(RudpPeer* peer, const uint8_t* data, size_t length)
{
    size_t position = 0;
    while (position < length)
    {
        rudpVoiceRecord record;
        const size_t taken = rudp_protocol_read_voice_record(data + position, length - position, &record);
        if (taken == 0)
            break;  // a record over 80 bytes or past the datagram: the rest of the trailer is dropped
        position += taken;
        EnsureRing(peer->incomingVoice, RUDP_VOICE_INCOMING_RING);
        PutRecord(peer->incomingVoice, RUDP_VOICE_INCOMING_RING, record, peer->traffic.incomingVoiceLost);
        ++peer->traffic.voiceRecordsReceived;
        peer->link.Current()[RUDP_LINK_VOICE_BYTES_RECEIVED] += uint32_t(taken);
    }
}
