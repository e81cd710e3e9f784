// Feeds each input to the chunk stream decoder as one received packet, with every registered
// message class (the terminator and the shapes below: no fields, one small field, fields of every
// width, a counted list; the matchmaking lobby's ready message and team-swap request). The first byte picks the receiver's node, host flag and session mask.
// A decoder must end within the packet, hand out values within their maxima, read nothing
// outside the buffer and forward to nodes in use only.

#include "MatchMaking/MM_LobbyMessages.h"
#include "Network/NG_ChunkStream.h"
#include "Network/NG_MarshallingRegistrar.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
int32_t g_handled = 0;
// The matchmaking lobby's messages, named so that their registrations are linked in.
[[gnu::used]] const ngDataChunk* const kLinkedClasses[] = {&mmLobbyReadyPacket::s_prototype,
                                                           &mmLobbyRequestTeamSwapPacket::s_prototype};

class FuzzEmpty : public ngDataChunk
{
    NG_DECLARE_CHUNK(FuzzEmpty)
    bool OnReceive(ngPeerConnectionId) override { return ++g_handled, true; }
};

class FuzzSmall : public ngDataChunk
{
    NG_DECLARE_CHUNK(FuzzSmall)
    bool OnReceive(ngPeerConnectionId) override
    {
        if (m_value > 16)
            abort();
        return ++g_handled, true;
    }
    void Deserialise(ngChunkReader& reader) override { m_value = reader.ReadValue(16); }
    void Serialise(ngChunkWriter& writer) const override { writer.WriteValue(m_value, 16); }
    uint32_t m_value = 0;
};

class FuzzWide : public ngDataChunk
{
    NG_DECLARE_CHUNK(FuzzWide)
    bool OnReceive(ngPeerConnectionId) override
    {
        for (int i = 0; i < 5; ++i)
        {
            if (m_values[i] > kMaxima[i])
                abort();
        }
        return ++g_handled, true;
    }
    void Deserialise(ngChunkReader& reader) override
    {
        for (int i = 0; i < 5; ++i)
            m_values[i] = reader.ReadValue(kMaxima[i]);
    }
    void Serialise(ngChunkWriter& writer) const override
    {
        for (int i = 0; i < 5; ++i)
            writer.WriteValue(m_values[i], kMaxima[i]);
    }
    static constexpr uint32_t kMaxima[5] = {1, 255, 768, 0x10000, 0xFFFFFFFF};
    uint32_t m_values[5] = {};
};

// A count then that many values: a list reader stops at the end of the stream.
class FuzzList : public ngDataChunk
{
    NG_DECLARE_CHUNK(FuzzList)
    bool OnReceive(ngPeerConnectionId) override { return ++g_handled, true; }
    void Deserialise(ngChunkReader& reader) override
    {
        const uint32_t count = reader.ReadValue(64);
        for (uint32_t i = 0; i < count && !reader.m_stream->IsEnd(); ++i)
            m_items.push_back(reader.ReadValue(0xFFFF));
    }
    void Serialise(ngChunkWriter& writer) const override
    {
        writer.WriteValue(uint32_t(m_items.size()), 64);
        for (uint32_t item : m_items)
            writer.WriteValue(item, 0xFFFF);
    }
    std::vector<uint32_t> m_items;
};

uint16_t g_sessionNodes = 0xFFFF;

// The host forwards only to nodes in use: unknown destination bits are dropped before.
void Forward(void*, const ngRouteMasks& masks, ngDataChunk&)
{
    if (masks.m_destination & ~g_sessionNodes)
        abort();
}
}  // namespace

NG_DEFINE_CHUNK(FuzzEmpty)
NG_DEFINE_CHUNK(FuzzSmall)
NG_DEFINE_CHUNK(FuzzWide)
NG_DEFINE_CHUNK(FuzzList)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 65536)
        return 0;
    if (!ngMarshallingRegistrar::IsInitialised())
        ngMarshallingRegistrar::Initialise();
    ngChunkReceiver receiver;
    receiver.m_localNode = (data[0] & 0x1F) > 16 ? 16 : ngPeerNodeId(data[0] & 0x1F);
    receiver.m_isHost = (data[0] & 0x20) != 0;
    receiver.m_sessionNodes = (data[0] & 0x40) ? 0xFFFF : 0x000F;
    g_sessionNodes = receiver.m_sessionNodes;
    receiver.m_forward = Forward;
    // The packet in a block of its own size, so a read past it is caught.
    std::vector<uint8_t> packet(data + 1, data + size);
    ngRangeCoderInput input;
    g_handled = 0;
    const ngReceiveReport report =
        ngChunkStream_Receive(input, packet.data(), uint32_t(packet.size()), receiver);
    // The report counts every handled chunk, the network's own messages too.
    if (g_handled > report.m_handled || uint64_t(report.m_handled) > packet.size() + 1)
        abort();
    if (!input.IsEnd())
        abort();  // the decoder is reset after every packet
    return 0;
}
