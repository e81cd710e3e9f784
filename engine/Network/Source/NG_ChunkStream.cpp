/*
 * Packs chunks into a range-coded packet and unpacks them again. Each chunk travels as a frame:
 * type id, the chunk's own fields, two 16-bit route masks, then the id repeated as a check. A
 * sender calls ngChunkStream_Write for each chunk and ngChunkStream_Finish once to add the
 * terminator and flush the coder. ngChunkStream_Receive rebuilds each chunk from its registered
 * prototype, then handles it locally, forwards it, or both; a fault drops the rest of the packet,
 * while chunks already handled stay handled. Both directions update the same file-wide counters.
 */
#include "Network/NG_ChunkStream.h"

#include "Network/NG_MarshallingRegistrar.h"
#include "Network/NG_Profiler.h"
#include "Tracing/CR_Log.h"

#include <cstddef>

namespace
{
ngChunkStreamCounters s_streamCounters;

const char* ReceiveFaultText(ngReceiveResult result)
{
    switch (result)
    {
    case ngReceive_Truncated: return "the data ends before the terminator";
    case ngReceive_UnknownId: return "unknown chunk type id";
    case ngReceive_Refused: return "a chunk refused its fields";
    default: return "malformed";
    }
}

// A received chunk: made in the caller's storage when its class fits, else on the heap.
class ReceivedChunk
{
public:
    static constexpr size_t StorageSize = 512;

    explicit ReceivedChunk(const ngDataChunk& prototype)
    {
        m_chunk = prototype.CreateIn(m_storage, StorageSize);
        m_inPlace = m_chunk != nullptr;
        if (!m_inPlace)
            m_chunk = prototype.CreateNew();
    }
    // An in-place chunk lives inside this object, so only its destructor runs; delete would try to
    // free memory that never came from the heap.
    ~ReceivedChunk()
    {
        if (m_inPlace)
            m_chunk->~ngDataChunk();
        else
            delete m_chunk;
    }
    // A copy would destroy the chunk twice, and its m_chunk could point into the other object's
    // storage.
    ReceivedChunk(const ReceivedChunk&) = delete;
    ReceivedChunk& operator=(const ReceivedChunk&) = delete;

    ngDataChunk& operator*() const { return *m_chunk; }
    ngDataChunk* operator->() const { return m_chunk; }

private:
    alignas(std::max_align_t) unsigned char m_storage[StorageSize];
    ngDataChunk* m_chunk;
    bool m_inPlace;
};

void WriteFrameHead(ngChunkWriter& writer, uint16_t id, uint16_t count)
{
    // The maximum is part of the coding: a reader with a different type count would split the
    // range differently and misread everything from here on.
    writer.WriteValue(id, count);
}
}  // namespace

ngChunkStreamCounters& ngChunkStream_GetCounters()
{
    return s_streamCounters;
}

// The index drives the two functions below. Reliable gives stream 0, channel 1, flags 1; sequenced
// gives stream 1, channel 0, flags 0; any other delivery gives stream 2, channel 0, flags 2.
int32_t ngChunkStream_ForDelivery(int32_t delivery)
{
    return delivery == ngDelivery_Reliable ? 0 : (delivery == ngDelivery_Sequenced ? 1 : 2);
}

uint8_t ngChunkStream_Channel(int32_t stream)
{
    return stream == 0 ? 1 : 0;
}

uint32_t ngChunkStream_PacketFlags(int32_t stream)
{
    return stream == 0 ? 1u : (stream == 1 ? 0u : 2u);
}

uint32_t ngChunkStream_Write(ngRangeCoderOutput& stream, int32_t streamIndex, const ngDataChunk& chunk,
                             const ngRouteMasks& masks)
{
    const ngMarshallingRegistrar* registrar = ngMarshallingRegistrar::Get();
    if (!registrar || !registrar->IsRegistered(chunk))
        return 0;  // only registered classes have a frame
    if (!chunk.IsWritable())
        return 0;
    // Sizes count only bytes that have left the coder. Bits still held in its low and range are
    // charged to a later chunk, so the figure is approximate for small frames.
    const uint32_t before = stream.GetSize();
    const uint16_t count = registrar->GetTypeCount();
    const uint16_t id = *chunk.GetTypeId();
    ngChunkWriter writer;
    writer.m_stream = &stream;
    WriteFrameHead(writer, id, count);
    ngSerialiseChunk(writer, chunk);
    writer.WriteValue(masks.m_destination, 0xFFFF);
    writer.WriteValue(masks.m_served, 0xFFFF);
    writer.WriteValue(id, count);

    const uint32_t bytes = stream.GetSize() - before;
    const uint32_t totalBefore = s_streamCounters.m_bytesWritten;
    s_streamCounters.m_bytesWritten += bytes;
    ngProfiler_Sample(chunk.GetType()->GetName(), totalBefore, s_streamCounters.m_bytesWritten);
    // An index outside the streams skips the per-type statistics only; the frame is already
    // written.
    if (streamIndex >= 0 && streamIndex < ngStreamCount)
    {
        ngTrafficRow& row = chunk.GetStatistics()->Current(streamIndex);
        ngTrafficStatistics_Add(row, ngTraffic_Count, 1);
        ngTrafficStatistics_Add(row, ngTraffic_Bytes, int32_t(bytes));
        ngTrafficStatistics_Min(row, ngTraffic_MinValue, int32_t(bytes));
        ngTrafficStatistics_Max(row, ngTraffic_MaxValue, int32_t(bytes));
    }
    return bytes;
}

bool ngChunkStream_Finish(ngRangeCoderOutput& stream)
{
    const ngMarshallingRegistrar* registrar = ngMarshallingRegistrar::Get();
    // IsEmpty also compares the coder's low and range, so a chunk whose bits have not yet filled a
    // byte still gets its terminator.
    if (stream.IsEmpty() || !registrar)
        return false;
    ngChunkWriter writer;
    writer.m_stream = &stream;
    WriteFrameHead(writer, *ngStreamTerminator::s_prototype.GetTypeId(), registrar->GetTypeCount());
    writer.WriteValue(0, 0xFFFF);
    writer.WriteValue(0, 0xFFFF);
    stream.Finish();
    return true;
}

ngReceiveReport ngChunkStream_Receive(ngRangeCoderInput& input, const void* data, uint32_t length,
                                      const ngChunkReceiver& receiver)
{
    ngReceiveReport report;
    const ngMarshallingRegistrar* registrar = ngMarshallingRegistrar::Get();
    // Append adds to whatever the buffer holds and does not restore the range, so leftovers of an
    // earlier packet would spoil the decoding.
    input.Reset();
    if (!registrar)
    {
        report.m_result = ngReceive_NoRegistry;
        return report;
    }
    if (length == 0 || !input.Append(data, length) || input.IsEnd())
    {
        input.Reset();
        return report;
    }
    const uint16_t count = registrar->GetTypeCount();
    ngChunkReader reader;
    reader.m_stream = &input;
    reader.m_rangeCoder = &input;
    ngReceiveResult result = ngReceive_Complete;
    const ngDataChunk* prototype = nullptr;
    while (!reader.m_endOfStream)
    {
        // Past the data the decoder yields zeros, which read as valid ids: stop there.
        if (input.IsEnd())
        {
            result = ngReceive_Truncated;
            break;
        }
        const uint32_t id = reader.ReadValue(count);
        prototype = registrar->GetPrototype(id);
        if (!prototype)
        {
            result = ngReceive_UnknownId;
            break;
        }
        ngTrafficStatistics_Add(prototype->GetStatistics()->Current(ngTrafficStatistics::SecondWindow), ngTraffic_Free0, 1);
        // Taken after the leading id, so the received byte count leaves that id out but includes
        // the masks and the trailing id.
        const uint32_t start = input.GetPosition();
        // The chunk lasts for one pass of the loop; a receiver or forwarder that keeps it longer
        // needs its own copy.
        ReceivedChunk chunk(*prototype);
        ngDeserialiseChunk(reader, *chunk);
        if (reader.m_refused)
        {
            result = ngReceive_Refused;
            break;
        }
        if (reader.m_endOfStream)
            break;
        ngRouteMasks masks;
        masks.m_destination = uint16_t(reader.ReadValue(0xFFFF));
        masks.m_served = uint16_t(reader.ReadValue(0xFFFF));
        const uint32_t trailing = reader.ReadValue(count);
        // Checked before the ids are compared, since zeros read past the data could match an id of
        // 0. Nothing has been delivered from this frame yet.
        if (input.IsEnd())
        {
            result = ngReceive_Truncated;  // the frame ran past the data
            break;
        }
        if (trailing != id)
        {
            // A peer's packet must not end the program: reported as an error, the rest dropped.
            crLog_Error("Incoming data stream failed sanity check (packet type %s). Check your serialisers!",
                        prototype->GetType()->GetName());
            result = ngReceive_IdMismatch;
            break;
        }
        // With session nodes 0b0011, a destination of 0b1011 is trimmed to 0b0011 and counted
        // once.
        if ((masks.m_destination & ~receiver.m_sessionNodes) != 0)
        {
            // Not a fault of the stream: the chunk goes to the nodes in use only.
            masks.m_destination &= receiver.m_sessionNodes;
            ++s_streamCounters.m_unknownDestinations;
        }
        ngTrafficStatistics_Add(prototype->GetStatistics()->Current(ngTrafficStatistics::SecondWindow), ngTraffic_Free1,
                                int32_t(input.GetPosition() - start));
        // Without a valid local id every chunk is handled, whatever its mask. Otherwise the node's
        // own bit decides: node 2 needs 0b0100. The bound keeps the shift in range.
        if (receiver.m_localNode == ngInvalidId ||
            (receiver.m_localNode < ngMaxPeers && (masks.m_destination >> receiver.m_localNode) & 1u))
        {
            chunk->OnReceive(receiver.m_connection);
            ++report.m_handled;
        }
        // Runs after OnReceive, so the forwarder sees the chunk as the handler left it, with the
        // trimmed masks, even when no destination bit remains.
        if (receiver.m_isHost && receiver.m_forward)
        {
            receiver.m_forward(receiver.m_user, masks, *chunk);
            ++report.m_forwarded;
        }
    }
    if (result != ngReceive_Complete)
    {
        ++s_streamCounters.m_packetsDropped;
        // A mismatch was already logged as an error above, with the type's name.
        if (result != ngReceive_IdMismatch)
            crLog_Warning("ngChunkStream_Receive: dropping the rest of a packet of %u bytes from connection [%d]: %s\n",
                          length, receiver.m_connection, ReceiveFaultText(result));
    }
    report.m_result = result;
    input.Reset();
    return report;
}
