#pragma once
// Chunk streams: the frames a peer connection writes into its three outgoing range-coded
// streams, the packet each non-empty stream becomes, and the decoding of a received packet.
//
// Frame: type id (maximum N), the chunk's fields, destination mask, served mask (0xFFFF each),
// type id again. A stream ends with the terminator's id and two zero masks, then zero bytes up
// to a multiple of four.

#include "Network/NG_Buffer.h"
#include "Network/NG_DataChunk.h"
#include "Network/NG_Types.h"

#include <cstdint>

constexpr int32_t ngStreamCount = 3;

// The outgoing stream of a delivery kind: 0 reliable, 1 sequenced, 2 for anything else.
int32_t ngChunkStream_ForDelivery(int32_t delivery);
// Transport channel and packet flags of a stream.
uint8_t ngChunkStream_Channel(int32_t stream);
uint32_t ngChunkStream_PacketFlags(int32_t stream);

// Writes one frame and counts it in the class's statistics; returns the bytes it took.
uint32_t ngChunkStream_Write(ngRangeCoderOutput& stream, int32_t streamIndex, const ngDataChunk& chunk,
                             const ngRouteMasks& masks);

// Ends a non-empty stream (terminator, finish); false, untouched, when it holds nothing.
bool ngChunkStream_Finish(ngRangeCoderOutput& stream);

// Why the reading of a packet ended.
enum ngReceiveResult : int32_t
{
    ngReceive_Complete = 0,   // reached the terminator
    ngReceive_Empty,          // nothing to read
    ngReceive_Truncated,      // the data ended before the terminator
    ngReceive_UnknownId,      // an id of N or more
    ngReceive_IdMismatch,     // trailing id unlike the leading one
    ngReceive_NoRegistry,     // no registry to read ids with
    ngReceive_Refused         // a chunk refused its fields (counts past the data or its limits)
};

struct ngReceiveReport
{
    ngReceiveResult m_result = ngReceive_Empty;
    int32_t m_handled = 0;    // chunks whose OnReceive ran here
    int32_t m_forwarded = 0;  // chunks handed on by the host
};

// What the receiving side knows of the session.
struct ngChunkReceiver
{
    ngPeerNodeId m_localNode = ngInvalidId;  // 16 while unknown: every chunk is handled
    ngPeerConnectionId m_connection = ngInvalidId;
    bool m_isHost = false;
    // Nodes in use here: destination bits of other nodes are dropped (a sender may know nodes
    // this machine has not heard of yet, as the host does while players join).
    uint16_t m_sessionNodes = 0xFFFF;
    // The host forwards chunks to the destinations not yet served.
    void (*m_forward)(void* user, const ngRouteMasks& masks, ngDataChunk& chunk) = nullptr;
    void* m_user = nullptr;
};

// Decodes one packet into chunks (each class counts received chunks and bytes in counters 3 and 4
// of its one-second window), handles those addressed here and forwards on the host. A
// damaged packet stops at the fault: earlier chunks stay handled, the rest is dropped and
// counted. The input is reset afterwards.
ngReceiveReport ngChunkStream_Receive(ngRangeCoderInput& input, const void* data, uint32_t length,
                                      const ngChunkReceiver& receiver);

struct ngChunkStreamCounters
{
    uint32_t m_bytesWritten = 0;    // chunk bytes written to every stream
    uint32_t m_packetsDropped = 0;  // received packets cut short by a fault
    uint32_t m_unknownDestinations = 0;  // received chunks whose destination named nodes not in use
    uint32_t m_voiceBytesSent = 0;
    uint32_t m_voiceBytesReceived = 0;
};

ngChunkStreamCounters& ngChunkStream_GetCounters();
