// The gathering, invitation and player-status records: their byte forms, the gathering's reset
// and policies, the dynamic gathering's kept bytes and names, and the holder's ownership.

#include <gtest/gtest.h>

#include "../Core/KitTestSupport.h"
#include "kit/Core/Data/Message.h"
#include "kit/Records/DetailedInvitation.h"
#include "kit/Records/Gathering.h"
#include "kit/Records/Invitation.h"
#include "kit/Records/PlayerStatus.h"
#include "kit/Records/ResultRange.h"

namespace
{
using kitTest::Bytes;
using namespace Ostrel;

// What a record writes into a message, after the message's 4-byte length.
Bytes GatheringBody(const Data& record)
{
    Message message;
    record.WriteTo(message);
    const Bytes all = kitTest::BytesOf(*message.GetBuffer());
    return Bytes(all.begin() + 4, all.end());
}

template <class Record>
Bytes GatheringRecordBytes(const Record& record)
{
    ByteStream stream;
    WriteRecord(stream, record);
    return kitTest::BytesOf(*stream.GetContentBuffer());
}

// A message over the bytes as a holder hands them to a gathering: length, then the body.
Message* GatheringIncoming(const Bytes& body)
{
    Bytes all = {uint8_t(body.size()), uint8_t(body.size() >> 8), 0, 0};
    all.insert(all.end(), body.begin(), body.end());
    Buffer* buffer = kitTest::BufferOf(all);
    Message* message = new Message(buffer);
    buffer->Release();
    return message;
}

const Bytes NewGathering = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

TEST(GatheringTest, ByteFormsOfTheRecords)
{
    const Bytes emptyText = {1, 0, 0};
    struct Case
    {
        const char* what;
        Bytes written;
        Bytes expected;
    };
    Gathering gathering;
    Bytes gatheringBytes = NewGathering;
    gatheringBytes.insert(gatheringBytes.end(), emptyText.begin(), emptyText.end());

    Invitation invitation;
    invitation.m_gatheringId = 5;
    invitation.m_playerId = 7;

    PlayerStatus status;
    status.m_isFriend = true;
    status.m_gatheringId = 0x1234;

    ResultRange window(3, 40);
    const Case cases[] = {
        {"new gathering", GatheringBody(gathering), gatheringBytes},
        {"game session", GatheringBody(GameSession()), gatheringBytes},
        {"default range", GatheringRecordBytes(ResultRange()), {0, 0, 0, 0, 0x14, 0, 0, 0}},
        {"range", GatheringRecordBytes(window), {3, 0, 0, 0, 40, 0, 0, 0}},
        {"invitation", GatheringRecordBytes(invitation), {5, 0, 0, 0, 7, 0, 0, 0, 1, 0, 0}},
        {"player status", GatheringRecordBytes(status), {1, 0, 0, 0, 0x34, 0x12, 0, 0, 1, 0, 0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.written, c.expected) << c.what;
    EXPECT_EQ(window.GetOffset(), 3u);
    EXPECT_EQ(window.GetSize(), 40u);

    // Every field in its place, little-endian.
    gathering.m_id = 0x01020304;
    gathering.m_ownerValue = 5;
    gathering.m_hostValue = 6;
    gathering.m_minValue = 0x0708;
    gathering.m_maxValue = 9;
    gathering.SetParticipationPolicy(99, 0x0A);
    gathering.m_flags = Gathering::GameFlag;
    gathering.m_stateValue = 0x0B;
    gathering.SetDescription("ab");
    EXPECT_EQ(GatheringBody(gathering), Bytes({4, 3, 2, 1, 5, 0, 0, 0, 6, 0, 0, 0, 8, 7, 9, 0, 99, 0, 0, 0, 0x0A, 0, 0, 0,
                                      0x10, 0, 0, 0, 0x0B, 0, 0, 0, 3, 0, 'a', 'b', 0}));
    std::unique_ptr<Message> in(GatheringIncoming(GatheringBody(gathering)));
    Gathering back;
    back.ExtractFrom(*in);
    EXPECT_FALSE(in->HasError());
    EXPECT_TRUE(back == gathering);
}

TEST(GatheringTest, FlagsReadAnyNonZeroByteAndWriteOne)
{
    const Bytes received = {0, 2, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0x80};
    Buffer* buffer = kitTest::BufferOf(received);
    ByteStream stream(buffer);
    buffer->Release();
    PlayerStatus status;
    ReadRecord(stream, status);
    EXPECT_FALSE(stream.HasError());
    EXPECT_TRUE(status.m_friendshipRequested);
    EXPECT_TRUE(status.m_gameJoinable);
    EXPECT_EQ(GatheringRecordBytes(status), Bytes({0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1}));
}

TEST(GatheringTest, ResetKeepsTheDescriptionAndPoliciesAreStored)
{
    Gathering gathering;
    gathering.m_id = 1234;
    gathering.m_flags = 0x10;
    gathering.m_ownerValue = 3;
    gathering.m_minValue = 4;
    gathering.SetParticipationPolicy(99, 7);
    gathering.SetDescription("abc");
    gathering.Reset();
    EXPECT_EQ(gathering.GetID(), 0u);
    EXPECT_EQ(gathering.m_flags, 0u);
    EXPECT_EQ(gathering.m_participationPolicy, 1u);
    EXPECT_EQ(gathering.m_policyArgument, 0u);
    EXPECT_EQ(gathering.GetDescription(), "abc");
    Gathering fresh;
    fresh.SetDescription("abc");
    EXPECT_TRUE(gathering == fresh);

    // MD5("abc") starts 90 01 50 98; MD5("") starts d4 1d 8c d9.
    gathering.SetHashedParticipationPolicy("abc");
    EXPECT_EQ(gathering.m_participationPolicy, 4u);
    EXPECT_EQ(gathering.m_policyArgument, 0x90015098u);
    gathering.SetHashedParticipationPolicy("");
    EXPECT_EQ(gathering.m_policyArgument, 0xD41D8CD9u);
}

TEST(GatheringTest, EqualityComparesTheFieldsAndTheDescription)
{
    Gathering a, b;
    a.SetDescription("x");
    b.SetDescription("x");
    EXPECT_TRUE(a == b);
    b.m_stateValue = 1;
    EXPECT_FALSE(a == b);
    b = a;
    b.SetDescription("y");
    EXPECT_FALSE(a == b);

    DetailedInvitation one, two;
    one.m_description = "dusk patrol";
    two.m_description = "dawn patrol";
    EXPECT_FALSE(one == two);
    two.m_description = "dusk patrol";
    EXPECT_TRUE(one == two);
}

TEST(GatheringTest, DynamicGatheringKeepsItsBytesAndAnswersForItsKind)
{
    DynamicGathering race;
    race.SetTypeName("RaceEvent");
    race.m_id = 9;
    const uint8_t extra[5] = {1, 2, 3, 4, 5};
    race.GetData().WriteAt(extra, 5, -1);

    Bytes expected = NewGathering;
    expected[0] = 9;
    expected.insert(expected.end(), {1, 0, 0, 1, 2, 3, 4, 5});
    EXPECT_EQ(GatheringBody(race), expected);

    std::unique_ptr<Message> in(GatheringIncoming(expected));
    DynamicGathering back;
    back.ExtractFrom(*in);
    EXPECT_FALSE(in->HasError());
    EXPECT_EQ(back.GetData().GetLength(), 5u);
    EXPECT_EQ(back.GetID(), 9u);
    EXPECT_EQ(in->GetRemaining(), 0u);

    EXPECT_EQ(race.GetTypeName(), "RaceEvent");
    EXPECT_FALSE(race.IsA("RaceEvent"));
    EXPECT_TRUE(race.IsA("DynamicGathering"));
    EXPECT_TRUE(race.IsAKindOf("DynamicGathering"));
    EXPECT_TRUE(race.IsAKindOf("Gathering"));
    EXPECT_FALSE(race.IsAKindOf("RaceEvent"));
    EXPECT_TRUE(GameSession().IsAKindOf("Gathering"));
    EXPECT_FALSE(GameSession().IsAKindOf("DynamicGathering"));
    // A new one of the kind is a plain dynamic gathering.
    std::unique_ptr<Data> made(race.CreateInstance());
    EXPECT_EQ(made->GetDataType(), "DynamicGathering");

    // Copies own their bytes; an empty buffer writes nothing after the fields.
    DynamicGathering copy = race;
    race.GetData().Clear();
    EXPECT_EQ(copy.GetData().GetLength(), 5u);
    EXPECT_EQ(copy.GetTypeName(), "RaceEvent");
    EXPECT_EQ(GatheringBody(DynamicGathering()).size(), NewGathering.size() + 3);

    // A body cut inside the common fields keeps what was read, flags the message and takes no
    // bytes into the buffer.
    std::unique_ptr<Message> cut(GatheringIncoming({7, 0, 0, 0, 1, 2}));
    DynamicGathering short_;
    short_.ExtractFrom(*cut);
    EXPECT_TRUE(cut->HasError());
    EXPECT_EQ(short_.GetID(), 7u);
    EXPECT_EQ(short_.GetData().GetLength(), 0u);
}

// Counts the gatherings of its kind alive.
class Counted : public DataRecord<Counted, Gathering>
{
public:
    static const char* const TypeName;
    static int alive;
    Counted() { ++alive; }
    ~Counted() override { --alive; }
};
const char* const Counted::TypeName = "Counted";
int Counted::alive = 0;

TEST(GatheringTest, MovedHolderLeavesItsSourceEmpty)
{
    {
        std::list<GatheringHolder> holders;
        {
            GatheringHolder source(new Counted());
            holders.push_back(std::move(source));
            EXPECT_TRUE(source.IsEmpty());
            EXPECT_EQ(Counted::alive, 1);
        }
        EXPECT_EQ(Counted::alive, 1);
        GatheringHolder taken(std::move(holders.front()));
        EXPECT_TRUE(holders.front().IsEmpty());
        // Assigning a new gathering deletes the one held before.
        taken = GatheringHolder(new Counted());
        EXPECT_EQ(Counted::alive, 1);
        // Moving a holder onto itself keeps its gathering.
        GatheringHolder& same = taken;
        taken = std::move(same);
        EXPECT_FALSE(taken.IsEmpty());
        EXPECT_EQ(Counted::alive, 1);
    }
    EXPECT_EQ(Counted::alive, 0);
}
}  // namespace
