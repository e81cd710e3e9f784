#pragma once
// The transport host: the process's UDP endpoint for peer traffic, a fixed array of peer slots,
// each one connection with its channels and command queues. rudp_host_service sends what is due,
// reads datagrams, runs the command handlers and returns one event at a time.
//
// Return conventions: 1 an event or success, 0 nothing, -1 an error.

#include "RUDP_Memory.h"
#include "RUDP_Protocol.h"
#include "RUDP_Socket.h"

#include <cstddef>
#include <cstdint>

typedef rudpAddress RudpAddress;

enum
{
    RUDP_PACKET_FLAG_RELIABLE = 1,
    RUDP_PACKET_FLAG_UNSEQUENCED = 2,
    RUDP_PACKET_FLAG_NO_ALLOCATE = 4,
};

struct RudpPacket
{
    uint32_t referenceCount = 0;
    uint32_t flags = 0;
    uint8_t* data = nullptr;
    size_t dataLength = 0;
    void (*freeCallback)(RudpPacket* packet) = nullptr;
};

RudpPacket* rudp_packet_create(const void* data, size_t length, uint32_t flags);
void rudp_packet_destroy(RudpPacket* packet);
int rudp_packet_resize(RudpPacket* packet, size_t length);
// The packets that exist now and the most that ever existed at once (every thread's).
uint32_t rudp_packet_live_count();
uint32_t rudp_packet_high_water();

enum RudpPeerState
{
    RUDP_PEER_STATE_DISCONNECTED = 0,
    RUDP_PEER_STATE_CONNECTING = 1,
    RUDP_PEER_STATE_ACKNOWLEDGING_CONNECT = 2,
    RUDP_PEER_STATE_CONNECTION_PENDING = 3,
    RUDP_PEER_STATE_CONNECTION_SUCCEEDED = 4,
    RUDP_PEER_STATE_CONNECTED = 5,
    RUDP_PEER_STATE_DISCONNECT_LATER = 6,
    RUDP_PEER_STATE_DISCONNECTING = 7,
    RUDP_PEER_STATE_ACKNOWLEDGING_DISCONNECT = 8,
    RUDP_PEER_STATE_ZOMBIE = 9,
};

// Disconnect reasons.
enum
{
    RUDP_DISCONNECT_NORMAL = 100,
    RUDP_DISCONNECT_CORRUPT = 101,
    RUDP_DISCONNECT_LOSS = 102,
    RUDP_DISCONNECT_SILENCE = 103,
    RUDP_DISCONNECT_ROUND_TRIP = 104,
    RUDP_DISCONNECT_IN_FLIGHT = 105,
    RUDP_DISCONNECT_VERSION = 106,
};

enum RudpEventType
{
    RUDP_EVENT_TYPE_NONE = 0,
    RUDP_EVENT_TYPE_CONNECT = 1,
    RUDP_EVENT_TYPE_DISCONNECT = 2,
    RUDP_EVENT_TYPE_RECEIVE = 3,
};

// The game version the engine sends and checks in the handshake.
constexpr uint32_t RUDP_GAME_VERSION = 0x20090729u;

// Timing constants (milliseconds).
enum
{
    RUDP_PEER_DEFAULT_ROUND_TRIP_TIME = 500,
    RUDP_PEER_PACKET_THROTTLE_SCALE = 32,
    RUDP_PEER_PACKET_THROTTLE_COUNTER = 7,
    RUDP_PEER_DEFAULT_PACKET_THROTTLE = 32,
    RUDP_PEER_PACKET_THROTTLE_ACCELERATION = 2,
    RUDP_PEER_PACKET_THROTTLE_DECELERATION = 2,
    RUDP_PEER_PACKET_THROTTLE_INTERVAL = 5000,
    RUDP_PEER_PACKET_LOSS_INTERVAL = 10000,
    RUDP_PEER_PING_INTERVAL = 1034,
    RUDP_PEER_ACKNOWLEDGE_WAIT = 400,
    RUDP_PEER_IDLE_RECEIVE = 200,
    RUDP_PEER_MINIMUM_RESEND = 600,
    RUDP_PEER_SOCKET_SILENCE = 10000,
    RUDP_PEER_ROUND_TRIP_LIMIT_WAIT = 5000,
    RUDP_PEER_EARLIEST_TIMEOUT = 20000,
    RUDP_PEER_MAXIMUM_IN_FLIGHT = 30,
    RUDP_VOICE_BURST_WAIT = 350,
    RUDP_VOICE_CARRIER_WAIT = 250,
    RUDP_HOST_BANDWIDTH_THROTTLE_INTERVAL = 1000,
    RUDP_TIME_OVERFLOW = 86400000,
};

enum
{
    RUDP_VOICE_OUTGOING_RING = 60,
    RUDP_VOICE_INCOMING_RING = 100,
    RUDP_LINK_SAMPLES = 10,
    RUDP_LINK_COUNTERS = 12,
};

// Counters of a link sample.
enum
{
    RUDP_LINK_RELIABLE_SENT = 0,
    RUDP_LINK_RELIABLE_RESENT = 1,
    RUDP_LINK_CHECKED = 2,
    RUDP_LINK_CORRUPT = 3,
    RUDP_LINK_COMMAND_BYTES_RECEIVED = 4,
    RUDP_LINK_VOICE_BYTES_RECEIVED = 5,
    RUDP_LINK_BYTES_SENT = 6,
    RUDP_LINK_DATAGRAMS_SENT = 7,
    RUDP_LINK_VOICE_BYTES_SENT = 8,
    RUDP_LINK_PAYLOAD_BYTES_SENT = 9,
    RUDP_LINK_BIT3_BYTES = 10,
    RUDP_LINK_BIT3_COUNT = 11,
};

// Wrap-safe time comparisons on the 32-bit millisecond clock.
inline bool rudp_time_less(uint32_t a, uint32_t b)
{
    return a - b >= uint32_t(RUDP_TIME_OVERFLOW);
}
inline uint32_t rudp_time_difference(uint32_t a, uint32_t b)
{
    return a - b >= uint32_t(RUDP_TIME_OVERFLOW) ? b - a : a - b;
}

struct RudpChannel
{
    uint16_t outgoingReliableSequenceNumber = 0;
    uint16_t outgoingUnreliableSequenceNumber = 0;
    uint16_t incomingReliableSequenceNumber = 0;
    uint16_t incomingUnreliableSequenceNumber = 0;
    rudpList incomingReliableCommands;
    rudpList incomingUnreliableCommands;
};

struct RudpOutgoingCommand
{
    rudpListNode link;
    uint16_t reliableSequenceNumber = 0;
    uint16_t unreliableSequenceNumber = 0;
    uint32_t sentTime = 0;
    uint32_t roundTripTimeout = 0;
    uint32_t roundTripTimeoutLimit = 0;
    uint32_t fragmentOffset = 0;
    uint16_t fragmentLength = 0;
    rudpProtocolCommand command;
    RudpPacket* packet = nullptr;
};

struct RudpIncomingCommand
{
    rudpListNode link;
    uint16_t reliableSequenceNumber = 0;
    uint16_t unreliableSequenceNumber = 0;
    rudpProtocolCommand command;
    uint32_t fragmentCount = 0;
    uint32_t fragmentsRemaining = 0;
    uint32_t* fragments = nullptr;
    RudpPacket* packet = nullptr;
};

struct RudpAcknowledgement
{
    rudpListNode link;
    uint16_t sentTime = 0;
    uint32_t queuedTime = 0;
    rudpProtocolCommand command;
};

struct RudpLinkStatistics
{
    uint32_t samples[RUDP_LINK_SAMPLES][RUDP_LINK_COUNTERS] = {};
    uint32_t sum[RUDP_LINK_COUNTERS] = {};
    uint32_t loss[RUDP_LINK_SAMPLES] = {};
    uint32_t smoothedLoss = 0;
    uint32_t index = 0;
    uint32_t lastRollTime = 0;
    uint32_t rolls = 0;
    uint32_t* Current() { return samples[index]; }
};

// Traffic counters of a peer.
struct RudpTrafficCounters
{
    uint32_t voiceRecordsSent = 0;
    uint32_t voiceBytesSent = 0;
    uint32_t voiceRecordsReceived = 0;
    uint32_t incomingVoiceLost = 0;
    uint32_t outgoingVoiceLost = 0;
    uint32_t bytesSent = 0;
    uint32_t datagramsSent = 0;
};

struct RudpVoiceRing
{
    rudpVoiceRecord* records = nullptr;  // of the ring's capacity
    uint8_t readIndex = 0;
    uint32_t count = 0;
    uint32_t burstStart = 0;
    uint32_t lastPut = 0;
};

struct RudpHost;
struct RudpSecureSession;

struct RudpPeer
{
    RudpHost* host = nullptr;
    uint16_t outgoingPeerID = RUDP_PROTOCOL_NO_PEER;
    uint16_t incomingPeerID = 0;
    uint32_t sessionID = 0;
    RudpAddress address = {};
    uint32_t data = 0;
    RudpPeerState state = RUDP_PEER_STATE_DISCONNECTED;
    RudpChannel* channels = nullptr;
    size_t channelCount = 0;
    uint32_t incomingBandwidth = 0;
    uint32_t outgoingBandwidth = 0;
    uint32_t incomingBandwidthThrottleEpoch = 0;
    uint32_t outgoingBandwidthThrottleEpoch = 0;
    uint32_t incomingDataTotal = 0;
    uint32_t outgoingDataTotal = 0;
    uint32_t lastSendTime = 0;
    uint32_t lastSendReliableTime = 0;
    uint32_t lastReceiveTime = 0;
    uint32_t lastSocketReceiveTime = 0;
    uint32_t nextTimeout = 0;
    uint32_t earliestTimeout = 0;
    uint32_t timeoutsEnabled = 1;
    uint32_t packetLossEpoch = 0;
    uint32_t packetsSent = 0;
    uint32_t packetsLost = 0;
    uint32_t packetsChecked = 0;
    uint32_t packetsCorrupt = 0;
    uint32_t packetLoss = 0;
    uint32_t packetLossVariance = 0;
    uint32_t packetThrottle = RUDP_PEER_DEFAULT_PACKET_THROTTLE;
    uint32_t packetThrottleLimit = RUDP_PEER_PACKET_THROTTLE_SCALE;
    uint32_t packetThrottleCounter = 0;
    uint32_t packetThrottleEpoch = 0;
    uint32_t packetThrottleAcceleration = RUDP_PEER_PACKET_THROTTLE_ACCELERATION;
    uint32_t packetThrottleDeceleration = RUDP_PEER_PACKET_THROTTLE_DECELERATION;
    uint32_t packetThrottleInterval = RUDP_PEER_PACKET_THROTTLE_INTERVAL;
    uint32_t lastRoundTripTime = RUDP_PEER_DEFAULT_ROUND_TRIP_TIME;
    uint32_t lowestRoundTripTime = RUDP_PEER_DEFAULT_ROUND_TRIP_TIME;
    uint32_t lastRoundTripTimeVariance = 0;
    uint32_t highestRoundTripTimeVariance = 0;
    uint32_t roundTripTime = RUDP_PEER_DEFAULT_ROUND_TRIP_TIME;
    uint32_t roundTripTimeVariance = 0;
    uint16_t mtu = RUDP_HOST_DEFAULT_MTU;
    uint32_t windowSize = RUDP_PROTOCOL_MAXIMUM_WINDOW_SIZE;
    uint32_t reliableDataInTransit = 0;
    uint16_t outgoingReliableSequenceNumber = 0;
    uint32_t lastRoundTripSample = 0;
    rudpList acknowledgements;
    rudpList sentReliableCommands;
    rudpList sentUnreliableCommands;
    rudpList outgoingReliableCommands;
    rudpList outgoingUnreliableCommands;
    uint32_t sentReliableCount = 0;
    uint16_t incomingUnsequencedGroup = 0;
    uint16_t outgoingUnsequencedGroup = 0;
    uint32_t unsequencedWindow[RUDP_PEER_UNSEQUENCED_WINDOW_SIZE / 32] = {};
    uint32_t disconnectData = 0;
    RudpTrafficCounters traffic;
    RudpVoiceRing outgoingVoice;
    RudpVoiceRing incomingVoice;
    RudpLinkStatistics link;
    // Bytes held by fragmented messages still being put together.
    size_t incomingFragmentBytes = 0;
    // The secure session of the slot, made with the host and kept across resets.
    RudpSecureSession* session = nullptr;
};

struct RudpEvent
{
    RudpEventType type = RUDP_EVENT_TYPE_NONE;
    RudpPeer* peer = nullptr;
    uint8_t channelID = 0;
    uint32_t data = 0;
    RudpPacket* packet = nullptr;
};

// Sees a received datagram longer than the hook's prefix before the transport does; 1 when it took
// the datagram (the transport then ignores it), 0 to pass it on.
typedef int (*RudpInterceptCallback)(RudpHost* host, const RudpAddress* from, const uint8_t* data, size_t length,
                                     void* context);

struct RudpHost
{
    rudpSocket socket = RUDP_SOCKET_NULL;
    RudpAddress address = {};
    uint32_t incomingBandwidth = 0;
    uint32_t outgoingBandwidth = 0;
    uint32_t bandwidthThrottleEpoch = 0;
    uint32_t mtu = RUDP_HOST_DEFAULT_MTU;
    int recalculateBandwidthLimits = 0;
    RudpPeer* peers = nullptr;
    size_t peerCount = 0;
    RudpPeer* lastServicedPeer = nullptr;
    // Send scratch.
    int continueSending = 0;
    size_t packetSize = 0;
    uint16_t headerFlags = 0;
    size_t commandCount = 0;
    size_t bufferCount = 0;
    uint8_t commandBytes[RUDP_PROTOCOL_MAXIMUM_MTU + RUDP_PROTOCOL_LARGEST_COMMAND] = {};
    size_t commandBytesUsed = 0;
    uint8_t sendData[RUDP_PROTOCOL_MAXIMUM_MTU * 2] = {};
    // An opened datagram on its way in, and a sealed one on its way out.
    uint8_t secureData[RUDP_PROTOCOL_MAXIMUM_MTU * 2] = {};
    uint8_t sealedData[RUDP_PROTOCOL_MAXIMUM_MTU * 2] = {};
    // Receive scratch.
    RudpAddress receivedAddress = {};
    uint8_t receivedData[RUDP_PROTOCOL_RECEIVE_BUFFER] = {};
    size_t receivedDataLength = 0;
    uint8_t secure = 0;
    uint32_t version = RUDP_GAME_VERSION;
    // Largest message a fragmented packet may announce.
    uint32_t maximumMessageSize = 0;
    uint32_t randomState = 0;
    // Datagrams dropped: malformed, unknown peer, wrong address, wrong session word.
    uint32_t droppedDatagrams = 0;
    // Command blocks whose walk a malformed or refused command ended (the commands before it
    // stand), and CONNECTs that made no connection (bad channel count or key, no free slot, a
    // repeat).
    uint32_t refusedCommands = 0;
    // Of the dropped datagrams, those from a peer's address that failed its checksum or session
    // word (the peers' own counts go with their slots).
    uint32_t corruptDatagrams = 0;
    uint32_t refusedConnects = 0;
    // The host's traffic over its life, from its first datagram either way (the transport clock's
    // time of it, 0 before): what the game logs as the link's statistics when the host closes.
    uint32_t firstTrafficTime = 0;
    uint8_t trafficSeen = 0;
    uint64_t totalBytesSent = 0;
    uint64_t totalBytesReceived = 0;
    uint32_t totalDatagramsSent = 0;
    uint32_t totalDatagramsReceived = 0;
    uint32_t totalReliableResent = 0;
    // Intercept hook.
    size_t interceptPrefixLength = 0;
    const uint8_t* interceptPrefix = nullptr;
    RudpInterceptCallback interceptCallback = nullptr;
    void* interceptContext = nullptr;
};

// The largest message the game sends, rounded up: the default bound on fragmented messages.
constexpr uint32_t RUDP_DEFAULT_MAXIMUM_MESSAGE = 1u << 20;

// Counts a datagram of the host's (sent, or received) into its life totals.
void rudp_host_count_traffic(RudpHost* host, size_t bytes, bool sent);

RudpHost* rudp_host_create(const RudpAddress* address, size_t peerCount, uint32_t incomingBandwidth,
                           uint32_t outgoingBandwidth, uint32_t version, uint8_t secure);
RudpHost* rudp_host_create_plain(const RudpAddress* address, size_t peerCount, uint32_t incomingBandwidth,
                                 uint32_t outgoingBandwidth, uint32_t version);
RudpHost* rudp_host_create_secure(const RudpAddress* address, size_t peerCount, uint32_t incomingBandwidth,
                                  uint32_t outgoingBandwidth, uint32_t version);
void rudp_host_destroy(RudpHost* host);
void rudp_host_reset(RudpHost* host);
RudpPeer* rudp_host_connect(RudpHost* host, const RudpAddress* address, size_t channelCount);
int rudp_host_service(RudpHost* host, RudpEvent* event, uint32_t timeout);
void rudp_host_flush(RudpHost* host);
void rudp_host_broadcast(RudpHost* host, uint8_t channelID, RudpPacket* packet);
void rudp_host_bandwidth_limit(RudpHost* host, uint32_t incomingBandwidth, uint32_t outgoingBandwidth);
void rudp_host_bandwidth_throttle(RudpHost* host);
// Installs the intercept hook (a null callback removes it); the prefix stays the caller's.
void rudp_host_set_intercept(RudpHost* host, const uint8_t* prefix, size_t prefixLength,
                             RudpInterceptCallback callback, void* context);
// The port the host's socket is bound to (0 when unknown).
uint16_t rudp_host_port(const RudpHost* host);
// Handles one received datagram as the service does; 1 when it produced an event.
int rudp_host_handle_datagram(RudpHost* host, const RudpAddress* from, const uint8_t* data, size_t length,
                              RudpEvent* event);

int rudp_peer_send(RudpPeer* peer, uint8_t channelID, RudpPacket* packet);
RudpPacket* rudp_peer_receive(RudpPeer* peer, uint8_t channelID);
void rudp_peer_reset(RudpPeer* peer);
void rudp_peer_ping(RudpPeer* peer);
void rudp_peer_disconnect(RudpPeer* peer, uint32_t data);
void rudp_peer_disconnect_now(RudpPeer* peer, uint32_t data);
void rudp_peer_disconnect_later(RudpPeer* peer, uint32_t data);
void rudp_peer_throttle_configure(RudpPeer* peer, uint32_t interval, uint32_t acceleration, uint32_t deceleration);
int rudp_peer_throttle(RudpPeer* peer, uint32_t roundTripSample);
void rudp_peer_roll_link_statistics(RudpPeer* peer);
// Payload bytes of a fragment: the MTU less the header, the fragment command and, in secure mode,
// the seal.
uint32_t rudp_peer_fragment_size(const RudpPeer* peer);
// Bytes a datagram of the host may not use below the MTU (the seal of secure mode).
size_t rudp_host_seal_margin(const RudpHost* host);
// Reliable commands queued or unacknowledged.
size_t rudp_peer_reliable_in_flight(RudpPeer* peer);

// Voice rings.
void rudp_peer_queue_voice_record(RudpPeer* peer, const rudpVoiceRecord& record);
size_t rudp_peer_incoming_voice_count(const RudpPeer* peer);
int rudp_peer_take_incoming_voice_record(RudpPeer* peer, rudpVoiceRecord* out);

// Internal steps, shared by the host's files.
RudpOutgoingCommand* rudp_peer_queue_outgoing_command(RudpPeer* peer, const rudpProtocolCommand& command,
                                                      RudpPacket* packet, uint32_t offset, uint16_t length);
RudpAcknowledgement* rudp_peer_queue_acknowledgement(RudpPeer* peer, const rudpProtocolCommand& command,
                                                     uint16_t sentTime);
void rudp_peer_reset_queues(RudpPeer* peer);
int rudp_protocol_send_outgoing_commands(RudpHost* host, RudpEvent* event, int checkForTimeouts);
int rudp_protocol_check_timeouts(RudpHost* host, RudpPeer* peer, RudpEvent* event);
uint8_t rudp_protocol_remove_sent_reliable_command(RudpPeer* peer, uint16_t reliableSequenceNumber,
                                                   uint8_t channelID);
void rudp_protocol_remove_sent_unreliable_commands(RudpPeer* peer);
void rudp_protocol_notify_connect(RudpHost* host, RudpPeer* peer, RudpEvent* event);
void rudp_protocol_notify_disconnect(RudpHost* host, RudpPeer* peer, RudpEvent* event, uint32_t reason);
int rudp_protocol_dispatch_incoming_commands(RudpHost* host, RudpEvent* event);
void rudp_protocol_read_voice_records(RudpPeer* peer, const uint8_t* data, size_t length);
// A uniformly random number in 0..limit from the host's own generator.
uint32_t rudp_host_random(RudpHost* host, uint32_t limit);
