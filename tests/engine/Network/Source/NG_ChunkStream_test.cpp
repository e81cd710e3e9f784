// Chunk streams: frames written by one side are handled by the other, addressed by node masks;
// a damaged packet stops at the fault, keeps what came before and reads nothing outside itself.

#include "Network/NG_ChunkStream.h"
#include "Network/NG_MarshallingRegistrar.h"
#include "Network/NG_Profiler.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

namespace
{
// Each test writes chunks into a range coder output, closes it into a packet and hands a copy of
// the bytes to ngChunkStream_Receive, then compares the report with what the chunks recorded. The
// test chunk classes have no link to the running test, so their OnReceive leaves its results in
// variables shared by the whole file. The marshalling registrar has to be initialised before
// anything is written or read. An output has to be finished before its bytes are taken and reset
// before it is used for another packet.
struct Received
{
    uint32_t a, b, c, d;
    ngPeerConnectionId connection;
};
// Entries stand in the order the chunks were handled. Tests that loop over cases clear this before
// each one, or the counts would include the cases before.
std::vector<Received> s_received;

// Fields of several widths, sent sequenced.
class StreamTestState : public ngDataChunk
{
    NG_DECLARE_CHUNK(StreamTestState)
    StreamTestState() { m_delivery = ngDelivery_Sequenced; }
    StreamTestState(uint32_t a, uint32_t b, uint32_t c, uint32_t d) : m_a(a), m_b(b), m_c(c), m_d(d)
    {
        // Describes the class only: the tests pass the stream number to ngChunkStream_Write
        // themselves, and the statistics test writes this class into stream 0.
        m_delivery = ngDelivery_Sequenced;
    }
    bool OnReceive(ngPeerConnectionId connection) override
    {
        s_received.push_back({m_a, m_b, m_c, m_d, connection});
        return true;
    }
    // Order and maxima must match Deserialise exactly, because the reader supplies each maximum
    // again in order to decode the value. A value must not exceed its maximum, so m_b may be 768
    // but not 769.
    void Serialise(ngChunkWriter& writer) const override
    {
        writer.WriteValue(m_a, 1);
        writer.WriteValue(m_b, 768);
        writer.WriteValue(m_c, 0xFFFF);
        writer.WriteValue(m_d, 0xFFFFFFFF);
    }
    void Deserialise(ngChunkReader& reader) override
    {
        m_a = reader.ReadValue(1);
        m_b = reader.ReadValue(768);
        m_c = reader.ReadValue(0xFFFF);
        m_d = reader.ReadValue(0xFFFFFFFF);
    }
    uint32_t m_a = 0, m_b = 0, m_c = 0, m_d = 0;
};

// Reads one field more than it writes: the receiver's sanity check catches it.
class StreamTestMisread : public ngDataChunk
{
    NG_DECLARE_CHUNK(StreamTestMisread)
    bool OnReceive(ngPeerConnectionId) override
    {
        // The 99 is a marker that must never turn up: the tests expect this chunk to be stopped
        // before it is handled, and this entry would make s_received one too long.
        s_received.push_back({99, 0, 0, 0, 0});
        return true;
    }
    void Serialise(ngChunkWriter& writer) const override { writer.WriteValue(3, 16); }
    void Deserialise(ngChunkReader& reader) override
    {
        reader.ReadValue(16);
        // Nothing was written for this read, so it consumes what follows the field. The id
        // expected at the end of the frame is then read from the wrong place and does not match.
        reader.ReadValue(0xFFFFFFFF);
    }
};

// Counts its instances; each received one must start empty (its list grows by what it reads), and
// its padding puts the large one past the receiver's in-place storage. Refuses a count of 7.
int s_lifeMade = 0;
int s_lifeDestroyed = 0;
// The list size each handled chunk saw, in order, so a chunk that was read but refused leaves no
// entry.
std::vector<size_t> s_lifeSizes;

// Padding changes only the size of the object, never what is written, so the small and the large
// class take the same packets through both ways of storing a chunk.
template <size_t Padding>
class StreamTestLife : public ngDataChunk
{
public:
    // Both written constructors count. A copy would go through neither, yet its destruction would
    // be counted, so made and destroyed would no longer agree.
    StreamTestLife() { ++s_lifeMade; }
    explicit StreamTestLife(uint32_t count) : m_count(count) { ++s_lifeMade; }
    ~StreamTestLife() override { ++s_lifeDestroyed; }
    bool OnReceive(ngPeerConnectionId) override
    {
        // Reports the list and not m_count, which Deserialise leaves at 0 on the receiving side.
        s_lifeSizes.push_back(m_list.size());
        return true;
    }
    void Serialise(ngChunkWriter& writer) const override
    {
        // Writes the count and then that many values: a count of 3 goes out as 3, 0, 1, 2. The
        // count may be at most 15.
        writer.WriteValue(m_count, 15);
        for (uint32_t i = 0; i < m_count; ++i)
            writer.WriteValue(i, 255);
    }
    void Deserialise(ngChunkReader& reader) override
    {
        const uint32_t count = reader.ReadValue(15);
        if (count == 7)
        {
            // Refuses before any element is read, so the seven values that were written stay in
            // the stream. OnReceive must not run afterwards.
            reader.Refuse();
            return;
        }
        // Appends without clearing first, on purpose for the test: leftovers from an earlier chunk
        // would show up as a size larger than the count.
        for (uint32_t i = 0; i < count; ++i)
            m_list.push_back(reader.ReadValue(255));
    }
    uint32_t m_count = 0;
    std::vector<uint32_t> m_list;
    unsigned char m_padding[Padding] = {};
};

class StreamTestLifeSmall : public StreamTestLife<8>
{
    NG_DECLARE_CHUNK(StreamTestLifeSmall)
    using StreamTestLife::StreamTestLife;
};

class StreamTestLifeLarge : public StreamTestLife<4096>
{
    NG_DECLARE_CHUNK(StreamTestLifeLarge)
    using StreamTestLife::StreamTestLife;
};
}  // namespace

NG_DEFINE_CHUNK(StreamTestState)
NG_DEFINE_CHUNK(StreamTestMisread)
NG_DEFINE_CHUNK(StreamTestLifeSmall)
NG_DEFINE_CHUNK(StreamTestLifeLarge)

namespace
{
class ngChunkStreamTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ngMarshallingRegistrar::Initialise();
        // Only this list is cleared here. The stream counters, the class statistics and the life
        // counts carry on from test to test, so tests compare differences or reset them.
        s_received.clear();
    }

    // Expects at least one chunk in the output, since a stream without chunks does not finish. The
    // bytes are copied before Reset, after which the output can take the next packet.
    static std::vector<uint8_t> Packet(ngRangeCoderOutput& out)
    {
        EXPECT_TRUE(ngChunkStream_Finish(out));
        std::vector<uint8_t> bytes(out.GetData(), out.GetData() + out.GetSize());
        out.Reset();
        return bytes;
    }

    static ngReceiveReport Receive(const std::vector<uint8_t>& bytes, const ngChunkReceiver& receiver = {})
    {
        // A heap block of exactly the packet's size, so ASan sees any read past it.
        std::vector<uint8_t> exact(bytes);
        // A new decoder for each packet, so nothing is carried over from the one before, even if
        // that one ended in a fault.
        ngRangeCoderInput input;
        return ngChunkStream_Receive(input, exact.data(), uint32_t(exact.size()), receiver);
    }

    // Type ids lie below this count, so the count itself is an id that belongs to no type. The
    // damage test writes it for that reason.
    uint16_t Count() const { return ngMarshallingRegistrar::Get()->GetTypeCount(); }
};
}  // namespace

TEST_F(ngChunkStreamTest, ChunksArriveInOrderWithTheirFields)
{
    ngRangeCoderOutput out;
    // The values sit at the edges of their ranges: 0, the maximum itself (768, 0xFFFF,
    // 0xFFFFFFFF), one below it (767), and a 32-bit value with its top bit set. The last member,
    // 4, is not sent; it is what the receiver has to pass to OnReceive.
    const std::vector<Received> sent = {
        {1, 767, 0xFFFF, 0xFFFFFFFF, 4}, {0, 0, 0, 0, 4}, {1, 768, 12345, 0x80000001, 4}, {0, 5, 1, 7, 4}};
    for (const Received& r : sent)
        EXPECT_GT(ngChunkStream_Write(out, 1, StreamTestState(r.a, r.b, r.c, r.d), {1, 0}), 0u);
    const std::vector<uint8_t> bytes = Packet(out);
    // A finished packet is a whole number of 32-bit words, whatever the chunks add up to.
    EXPECT_EQ(bytes.size() % 4, 0u);

    ngChunkReceiver receiver;
    // Node 0 matches the destination mask 1 given to each write. With another node number the
    // chunks would be read but not handled.
    receiver.m_localNode = 0;
    receiver.m_connection = 4;
    const ngReceiveReport report = Receive(bytes, receiver);
    EXPECT_EQ(report.m_result, ngReceive_Complete);
    EXPECT_EQ(report.m_handled, 4);
    ASSERT_EQ(s_received.size(), sent.size());
    for (size_t i = 0; i < sent.size(); ++i)
    {
        EXPECT_EQ(s_received[i].a, sent[i].a);
        EXPECT_EQ(s_received[i].b, sent[i].b);
        EXPECT_EQ(s_received[i].c, sent[i].c);
        EXPECT_EQ(s_received[i].d, sent[i].d);
        EXPECT_EQ(s_received[i].connection, 4);
    }
}

TEST_F(ngChunkStreamTest, StreamsChannelsAndEmptyStreams)
{
    // Deliveries 0 and 1 have a stream each, while 2, 3 and -1 all end up on stream 2. Stream and
    // channel numbers are not the same thing: stream 0 uses channel 1, and streams 1 and 2 use
    // channel 0.
    const struct
    {
        int32_t delivery, stream;
        uint8_t channel;
        uint32_t flags;
    } cases[] = {{0, 0, 1, 1}, {1, 1, 0, 0}, {2, 2, 0, 2}, {3, 2, 0, 2}, {-1, 2, 0, 2}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.delivery);
        const int32_t stream = ngChunkStream_ForDelivery(c.delivery);
        EXPECT_EQ(stream, c.stream);
        EXPECT_EQ(ngChunkStream_Channel(stream), c.channel);
        EXPECT_EQ(ngChunkStream_PacketFlags(stream), c.flags);
    }
    // A stream with no chunks is not finished, so nothing is sent.
    ngRangeCoderOutput out;
    EXPECT_FALSE(ngChunkStream_Finish(out));
    EXPECT_EQ(out.GetSize(), 0u);
    EXPECT_EQ(Receive({}).m_result, ngReceive_Empty);
}

TEST_F(ngChunkStreamTest, DestinationMasksDecideWhoHandlesAndTheHostForwards)
{
    // The forward callback is a lambda without captures, so it reaches this record through the
    // receiver's m_user pointer.
    struct Forwarded
    {
        int32_t calls = 0;
        ngRouteMasks masks;
    };
    // A node handles a chunk when its own bit is set, or when it has no number yet and the mask is
    // 0. The host also forwards whatever is meant for others, so with 1 | 1 << 5, which is 0x21,
    // it does both.
    const struct
    {
        const char* what;
        ngPeerNodeId local;
        uint16_t destination;
        bool host;
        int32_t handled, forwarded;
    } cases[] = {
        {"node still unknown, mask 0", ngInvalidId, 0, false, 1, 0},
        {"own bit set", 3, 1 << 3, false, 1, 0},
        {"other bit only", 3, 1 << 5, false, 0, 0},
        {"host, addressed elsewhere", 0, 1 << 5, true, 0, 1},
        {"host, addressed to it and others", 0, 1 | 1 << 5, true, 1, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        s_received.clear();
        ngRangeCoderOutput out;
        ngChunkStream_Write(out, 1, StreamTestState(1, 2, 3, 4), {c.destination, 0x0001});
        Forwarded forwarded;
        ngChunkReceiver receiver;
        receiver.m_localNode = c.local;
        receiver.m_isHost = c.host;
        receiver.m_user = &forwarded;
        receiver.m_forward = [](void* user, const ngRouteMasks& masks, ngDataChunk& chunk) {
            Forwarded* f = static_cast<Forwarded*>(user);
            ++f->calls;
            f->masks = masks;
            EXPECT_EQ(chunk.GetType(), &StreamTestState::s_rtti);
        };
        const ngReceiveReport report = Receive(Packet(out), receiver);
        EXPECT_EQ(report.m_result, ngReceive_Complete);
        EXPECT_EQ(report.m_handled, c.handled);
        // Compares the reported number with the calls that really reached OnReceive.
        EXPECT_EQ(int32_t(s_received.size()), c.handled);
        EXPECT_EQ(forwarded.calls, c.forwarded);
        if (c.forwarded)
        {
            // The mask arrives with the host's own bit still in it: for 0x21 the callback gets
            // 0x21 and not 0x20. The served mask is passed on as it was written.
            EXPECT_EQ(forwarded.masks.m_destination, c.destination);
            EXPECT_EQ(forwarded.masks.m_served, 0x0001);
        }
    }
}

TEST_F(ngChunkStreamTest, DamagedPacketsStopAtTheFaultAndKeepEarlierChunks)
{
    const uint16_t n = Count();
    enum Fault
    {
        CutShort,
        NoTerminator,
        UnknownId,
        TrailingIdDiffers
    };
    const struct
    {
        const char* what;
        Fault fault;
        ngReceiveResult result;
        int32_t handled;
    } cases[] = {
        // Seven chunks cut at half their bytes: the three that fit whole are handled.
        {"packet cut short", CutShort, ngReceive_Truncated, 3},
        {"no terminator", NoTerminator, ngReceive_Truncated, 1},
        {"id of N", UnknownId, ngReceive_UnknownId, 1},
        {"trailing id differs", TrailingIdDiffers, ngReceive_IdMismatch, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        s_received.clear();
        ngRangeCoderOutput out;
        // Each case starts with this intact chunk, recognised later by its b of 2, to show that
        // what came before the fault is kept.
        ngChunkStream_Write(out, 1, StreamTestState(1, 2, 3, 4), {1, 0});
        std::vector<uint8_t> bytes;
        switch (c.fault)
        {
        case CutShort:
            for (int i = 0; i < 6; ++i)
                ngChunkStream_Write(out, 1, StreamTestState(1, 700, 0xFFFF, 0xFFFFFFFF), {1, 0});
            bytes = Packet(out);
            // The cut is made after finishing, so both the later chunks and the proper end of the
            // packet are missing.
            bytes.resize(bytes.size() / 2);
            break;
        case NoTerminator:
            // Finishes the range coder directly and bypasses ngChunkStream_Finish, so the bytes
            // form a complete code with no end mark for the chunks.
            out.Finish();
            bytes.assign(out.GetData(), out.GetData() + out.GetSize());
            break;
        case UnknownId:
            // Puts the value N where the next chunk's id belongs. The intact chunk written after
            // it must not be handled, since reading cannot go on past an unknown id.
            out.WriteValue(n, n);
            ngChunkStream_Write(out, 1, StreamTestState(1, 1, 1, 1), {1, 0});
            bytes = Packet(out);
            break;
        case TrailingIdDiffers:
            // The misreading chunk is followed by an intact one, so the extra read finds real data
            // and the fault shows as a wrong id, not as a packet that ended early.
            ngChunkStream_Write(out, 0, StreamTestMisread(), {1, 0});
            ngChunkStream_Write(out, 1, StreamTestState(1, 1, 1, 1), {1, 0});
            bytes = Packet(out);
            break;
        }
        // The counter runs for the whole process, so only its growth says anything about this
        // packet.
        const uint32_t droppedBefore = ngChunkStream_GetCounters().m_packetsDropped;
        ngChunkReceiver receiver;
        receiver.m_localNode = 0;
        receiver.m_sessionNodes = 0x00FF;
        const ngReceiveReport report = Receive(bytes, receiver);
        // Past the code's end the decoder yields what the type count makes of zero bits: the end of
        // the data or an id of N, either stops the reading.
        if (c.fault == NoTerminator && report.m_result == ngReceive_UnknownId)
            EXPECT_EQ(report.m_handled, 1);
        else
            EXPECT_EQ(report.m_result, c.result);
        EXPECT_EQ(report.m_handled, c.handled);
        ASSERT_EQ(int32_t(s_received.size()), c.handled);
        EXPECT_EQ(s_received[0].b, 2u);
        // Starts at 1 because the first chunk has a d of 4. Only the cut packet gets into this
        // loop, with its second and third chunks.
        for (size_t i = 1; i < s_received.size(); ++i)
            EXPECT_EQ(s_received[i].d, 0xFFFFFFFFu);  // whole chunks only, never noise
        // A damaged packet counts as dropped once, even though its earlier chunks were handled.
        EXPECT_EQ(ngChunkStream_GetCounters().m_packetsDropped, droppedBefore + 1);
    }
}

TEST_F(ngChunkStreamTest, DestinationBitsOfNodesNotInUseAreDroppedAndTheChunksKept)
{
    // The host names nodes a joiner has not heard of yet (players joining at once): the chunks for
    // the local node are still taken, those for unknown nodes alone are not, nothing after them is
    // lost, and the host forwards to known nodes only.
    for (const bool host : {false, true})
    {
        SCOPED_TRACE(host ? "host" : "client");
        s_received.clear();
        std::vector<ngRouteMasks> forwarded;
        ngRangeCoderOutput out;
        // With nodes 0 to 7 in use, these destinations shrink from {0, 9} to {0}, from {9} to
        // nothing and from {0, 3, 12} to {0, 3}. The first and third still name the local node 0,
        // which gives two handled chunks.
        ngChunkStream_Write(out, 1, StreamTestState(1, 2, 3, 4), {uint16_t(1 | (1 << 9)), 0});
        ngChunkStream_Write(out, 1, StreamTestState(1, 1, 1, 1), {1 << 9, 0});
        ngChunkStream_Write(out, 1, StreamTestState(1, 5, 5, 5), {uint16_t(1 | (1 << 3) | (1 << 12)), 0});
        const std::vector<uint8_t> bytes = Packet(out);
        // Taken as a copy, because a reference would follow the counters and hide the change.
        const ngChunkStreamCounters before = ngChunkStream_GetCounters();
        ngChunkReceiver receiver;
        receiver.m_localNode = 0;
        receiver.m_sessionNodes = 0x00FF;
        receiver.m_isHost = host;
        if (host)
        {
            receiver.m_user = &forwarded;
            receiver.m_forward = [](void* user, const ngRouteMasks& masks, ngDataChunk&) {
                static_cast<std::vector<ngRouteMasks>*>(user)->push_back(masks);
            };
        }
        const ngReceiveReport report = Receive(bytes, receiver);
        EXPECT_EQ(report.m_result, ngReceive_Complete);
        EXPECT_EQ(report.m_handled, 2);
        ASSERT_EQ(s_received.size(), 2u);
        EXPECT_EQ(s_received[0].b, 2u);
        EXPECT_EQ(s_received[1].b, 5u);
        EXPECT_EQ(ngChunkStream_GetCounters().m_packetsDropped, before.m_packetsDropped);
        // Each of the three chunks has exactly one unknown bit, so 3 is right whether chunks or
        // bits are counted.
        EXPECT_EQ(ngChunkStream_GetCounters().m_unknownDestinations, before.m_unknownDestinations + 3);
        if (host)
        {
            ASSERT_EQ(forwarded.size(), 3u);
            EXPECT_EQ(forwarded[0].m_destination, 0x0001);
            // A chunk left with no destination still reaches the callback, so a forwarder has to
            // cope with an empty mask.
            EXPECT_EQ(forwarded[1].m_destination, 0x0000);
            EXPECT_EQ(forwarded[2].m_destination, 0x0009);
        }
    }
}

TEST_F(ngChunkStreamTest, NoiseEndsWithinThePacket)
{
    // A fixed seed gives the same 3000 packets on every run, so a failure can be repeated. Sizes
    // run from 1 to 64 bytes; the empty packet is tested elsewhere.
    std::mt19937 random(77);
    for (int i = 0; i < 3000; ++i)
    {
        std::vector<uint8_t> bytes(1 + random() % 64);
        for (uint8_t& b : bytes)
            b = uint8_t(random());
        const ngReceiveReport report = Receive(bytes);
        // Random bytes may happen to form a valid chunk, so no particular result can be expected.
        // This only shows that the registry was there; reads past the end are for ASan to report.
        EXPECT_NE(report.m_result, ngReceive_NoRegistry);
    }
}

TEST_F(ngChunkStreamTest, WritingAndSendingFeedTheClassStatistics)
{
    ngTrafficStatistics& statistics = StreamTestState::s_statistics;
    // The statistics belong to the class, and other tests write the same class, so their chunks
    // have to be cleared out first.
    statistics.Reset();
    const uint32_t writtenBefore = ngChunkStream_GetCounters().m_bytesWritten;
    uint32_t bytes = 0;
    ngRangeCoderOutput out;
    for (int chunks : {2, 5, 3})
    {
        for (int i = 0; i < chunks; ++i)
            bytes += ngChunkStream_Write(out, 0, StreamTestState(1, 2, 3, 4), {1, 0});
        Packet(out);
        // Closes one packet in the statistics. Called after each group, it makes 2, 5 and 3 chunks
        // count as three packets with 10 chunks in total, a minimum of 2 and a maximum of 5.
        ngMarshallingRegistrar::Get()->CountPacket(0);
    }
    const int32_t* second = statistics.Current(3).m_counters;
    EXPECT_EQ(second[ngTraffic_Count], 10);
    EXPECT_EQ(second[ngTraffic_Bytes], int32_t(bytes));
    EXPECT_EQ(second[ngTraffic_Packets], 3);
    EXPECT_EQ(second[ngTraffic_MinCount], 2);
    EXPECT_EQ(second[ngTraffic_MaxCount], 5);
    EXPECT_LE(second[ngTraffic_MinValue], second[ngTraffic_MaxValue]);
    // The counter grows by exactly what the writes returned, so the bytes that finishing adds to a
    // packet are not part of it.
    EXPECT_EQ(ngChunkStream_GetCounters().m_bytesWritten - writtenBefore, bytes);
    // The class wrote nothing into stream 1, so a packet there leaves it alone.
    ngMarshallingRegistrar::Get()->CountPacket(1);
    // A counter nobody has touched reads -1 and not 0.
    EXPECT_EQ(statistics.Last(1).m_counters[ngTraffic_Packets], -1);
}

TEST_F(ngChunkStreamTest, EachWrittenChunkIsAProfilerSampleOfItsClass)
{
    auto buffer = std::make_unique<ngProfilerBuffer>();
    ngRangeCoderOutput out;
    ngProfiler_SetCurrent(buffer.get());
    // Samples are placed on the running total of bytes written, so the first starts at this value
    // and the second starts where the first ended.
    const uint32_t total = ngChunkStream_GetCounters().m_bytesWritten;
    const uint32_t first = ngChunkStream_Write(out, 1, StreamTestState(1, 2, 3, 4), {1, 0});
    const uint32_t second = ngChunkStream_Write(out, 1, StreamTestState(5, 6, 7, 8), {1, 0});
    // The profiler was given a bare pointer, so it is detached before the checks, any of which
    // could leave the test and free the buffer.
    ngProfiler_SetCurrent(nullptr);
    ngChunkStream_Write(out, 1, StreamTestState(5, 6, 7, 8), {1, 0});  // no buffer: no sample
    ASSERT_EQ(buffer->GetCount(), 2);
    EXPECT_STREQ(buffer->Get(0).m_name, "StreamTestState");
    EXPECT_EQ(buffer->Get(0).m_start, total);
    EXPECT_EQ(buffer->Get(0).m_end, total + first);
    EXPECT_EQ(buffer->Get(1).m_start, total + first);
    EXPECT_EQ(buffer->Get(1).m_difference, second);
}

// Chunks are made where the receiver keeps them (in place when they fit, else on the heap): each
// is made of its own class, starts empty, and is destroyed once, however the packet ends.
TEST_F(ngChunkStreamTest, ReceivedChunksAreMadeFreshAndDestroyedOnce)
{
    // The in-place making refuses storage too small or too loosely aligned for the class.
    alignas(std::max_align_t) unsigned char storage[sizeof(StreamTestLifeLarge)];
    // Other tests may have made such chunks already, so the count is compared with its value here
    // and not with 0.
    const int before = s_lifeMade;
    // One byte too little has to give null without running a constructor, which the unchanged
    // count confirms.
    EXPECT_EQ(StreamTestLifeLarge::s_prototype.CreateIn(storage, sizeof(StreamTestLifeLarge) - 1), nullptr);
    EXPECT_EQ(s_lifeMade, before);
    ngDataChunk* made = StreamTestLifeSmall::s_prototype.CreateIn(storage, sizeof(storage));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetType(), &StreamTestLifeSmall::s_rtti);
    EXPECT_EQ(made->m_typeId, ngDataChunk::NoTypeId);
    // The object lives in the local array, so it is ended by calling the destructor; delete would
    // try to free stack memory. The destructor is virtual, so the derived class is destroyed
    // properly.
    made->~ngDataChunk();

    // In 3, 0, 5, 1 a smaller list twice follows a larger one, so a chunk reused without being
    // emptied would be noticed.
    const struct
    {
        const char* what;
        bool large;
        std::vector<uint32_t> counts;  // a chunk each; 7 is refused
        ngReceiveResult result;
        std::vector<size_t> handled;   // the list sizes the handled chunks saw
        bool misread;                  // a chunk that reads past its frame follows
    } cases[] = {
        {"in place", false, {3, 0, 5, 1}, ngReceive_Complete, {3, 0, 5, 1}, false},
        {"on the heap", true, {3, 0, 5, 1}, ngReceive_Complete, {3, 0, 5, 1}, false},
        {"in place, refused", false, {2, 7, 4}, ngReceive_Refused, {2}, false},
        {"on the heap, refused", true, {2, 7, 4}, ngReceive_Refused, {2}, false},
        {"in place, then a misread", false, {4}, ngReceive_IdMismatch, {4}, true},
        {"on the heap, then a misread", true, {4}, ngReceive_IdMismatch, {4}, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ngRangeCoderOutput out;
        for (uint32_t count : c.counts)
        {
            if (c.large)
                EXPECT_GT(ngChunkStream_Write(out, 0, StreamTestLifeLarge(count), {1, 0}), 0u);
            else
                EXPECT_GT(ngChunkStream_Write(out, 0, StreamTestLifeSmall(count), {1, 0}), 0u);
        }
        if (c.misread)
            ngChunkStream_Write(out, 0, StreamTestMisread(), {1, 0});
        const std::vector<uint8_t> bytes = Packet(out);

        // Reset only now because the chunks made for writing above were counted too. From here on,
        // the counts cover only what the receiver makes.
        s_lifeMade = s_lifeDestroyed = 0;
        s_lifeSizes.clear();
        const ngReceiveReport report = Receive(bytes);
        EXPECT_EQ(report.m_result, c.result);
        EXPECT_EQ(s_lifeSizes, c.handled);
        // A chunk never destroyed or destroyed twice would make these differ.
        EXPECT_EQ(s_lifeMade, s_lifeDestroyed);
        // For 2, 7, 4 the receiver makes the first chunk, makes and refuses the second and never
        // gets to the third, so two are made. The misreading class does not count its instances
        // and adds nothing.
        const size_t reached = c.result == ngReceive_Refused ? 2 : c.counts.size();
        EXPECT_EQ(size_t(s_lifeMade), reached);
    }
}
