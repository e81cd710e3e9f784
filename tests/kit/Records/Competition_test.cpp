// The competition records: their byte form (the gathering's fields, the text, the held
// gatherings), kinds read back from holders as their own classes, empty new instances, copies of
// the held gatherings, and bodies that do not read whole (a count beyond the bytes left, nesting
// past the bound).

#include <gtest/gtest.h>

#include "../Core/KitTestSupport.h"
#include "kit/Core/Data/Message.h"
#include "kit/Records/Competition.h"

namespace competitionRecordsTest
{
using kitTest::Bytes;
using namespace Ostrel;

const Bytes NewGathering = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

Bytes Body(const Data& record)
{
    Message message;
    record.WriteTo(message);
    const Bytes all = kitTest::BytesOf(*message.GetBuffer());
    return Bytes(all.begin() + 4, all.end());
}

Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

Bytes Text(const std::string& text)
{
    Bytes out(text.size() + 3, 0);
    out[0] = uint8_t(text.size() + 1);
    for (size_t i = 0; i < text.size(); ++i)
        out[2 + i] = uint8_t(text[i]);
    return out;
}

// A holder's form: the type name, the outer count, then the body's message (its length first).
Bytes Holder(const std::string& type, const Bytes& body)
{
    const uint32_t inner = uint32_t(body.size());
    const uint32_t outer = inner + 4;
    return Join({Text(type), {uint8_t(outer), uint8_t(outer >> 8), 0, 0}, {uint8_t(inner), uint8_t(inner >> 8), 0, 0},
                 body});
}

Message* Incoming(const Bytes& payload)
{
    Bytes all = {uint8_t(payload.size()), uint8_t(payload.size() >> 8), uint8_t(payload.size() >> 16), 0};
    all.insert(all.end(), payload.begin(), payload.end());
    Buffer* buffer = kitTest::BufferOf(all);
    Message* message = new Message(buffer);
    buffer->Release();
    return message;
}

class KitCompetitionRecords : public ::testing::Test
{
protected:
    void SetUp() override
    {
        adapter.AcquireAdapter();
        for (Gathering* prototype : {new Gathering(), static_cast<Gathering*>(new Competition()),
                                     static_cast<Gathering*>(new Tournament()), static_cast<Gathering*>(new Ranking())})
            ASSERT_TRUE(adapter.RegisterPrototype(prototype));
    }
    void TearDown() override { adapter.ReleaseAdapter(); }

    kitTest::KitCore core{false};
    AnyGatheringAdapter& adapter = AnyGatheringAdapter::GetStatic();
};

TEST_F(KitCompetitionRecords, ByteFormAndKinds)
{
    // No gatherings: the gathering's fields (its description last), the text, a zero count.
    Competition competition;
    EXPECT_EQ(Body(competition), Join({NewGathering, Text(""), Text(""), {0, 0, 0, 0}}));
    Ranking ranking;
    ranking.competitionText = "ladder";
    EXPECT_EQ(Body(ranking), Join({NewGathering, Text(""), Text("ladder"), {0, 0, 0, 0}}));

    struct Case
    {
        const Gathering& record;
        const char* name;
        bool competitionKind;
        bool tournamentKind;
    };
    Tournament tournament;
    const Case cases[] = {{competition, "Competition", true, false},
                          {tournament, "Tournament", true, true},
                          {ranking, "Ranking", true, false}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.record.GetDataType(), c.name);
        EXPECT_TRUE(c.record.IsA(c.name));
        EXPECT_TRUE(c.record.IsAKindOf("Gathering")) << c.name;
        EXPECT_EQ(c.record.IsAKindOf("Competition"), c.competitionKind) << c.name;
        EXPECT_EQ(c.record.IsAKindOf("Tournament"), c.tournamentKind) << c.name;
        EXPECT_FALSE(c.record.IsAKindOf("GameSession")) << c.name;
    }

    // A new instance holds the defaults whatever the original held.
    Data* made = ranking.CreateInstance();
    ASSERT_TRUE(made->IsA("Ranking"));
    EXPECT_EQ(static_cast<Ranking*>(made)->competitionText, "");
    delete made;
}

TEST_F(KitCompetitionRecords, HoldersBecomeTheirOwnKindsAndCopiesCopyTheHeldGatherings)
{
    Tournament inner;
    inner.SetID(7);
    inner.competitionText = "cup";
    Competition outer;
    outer.competitionText = "season";
    outer.gatherings.emplace_back(new Gathering());
    outer.gatherings.emplace_back(CopyGathering(inner));

    Message written;
    GatheringHolder held(new Competition(outer));
    ASSERT_TRUE(WriteGatheringHolder(written, held));
    written.Seek(Message::HeaderSize);
    GatheringHolder read;
    ASSERT_TRUE(ReadGatheringHolder(written, read));
    ASSERT_FALSE(read.IsEmpty());
    ASSERT_TRUE(read->IsA("Competition"));
    const Competition& back = static_cast<const Competition&>(*read.Get());
    EXPECT_EQ(back.competitionText, "season");
    ASSERT_EQ(back.gatherings.size(), 2u);
    const Gathering* second = back.gatherings.back().Get();
    ASSERT_TRUE(second->IsA("Tournament"));
    EXPECT_TRUE(second->IsAKindOf("Competition"));
    EXPECT_EQ(second->GetID(), 7u);
    EXPECT_EQ(static_cast<const Tournament*>(second)->competitionText, "cup");

    // Assignment copies the text and every held gathering; the copies are the copy's own.
    Competition copy;
    copy = back;
    ASSERT_EQ(copy.gatherings.size(), 2u);
    EXPECT_NE(copy.gatherings.front().Get(), back.gatherings.front().Get());
    EXPECT_EQ(Body(copy), Body(back));
}

TEST_F(KitCompetitionRecords, BodiesThatDoNotReadWhole)
{
    // A count of held gatherings beyond the bytes left.
    {
        Message* message = Incoming(Join({NewGathering, Text(""), Text("t"), {0xFF, 0xFF, 0xFF, 0x0F}}));
        Competition competition;
        competition.ExtractFrom(*message);
        EXPECT_TRUE(message->HasError());
        EXPECT_TRUE(competition.gatherings.empty());
        delete message;
    }
    // A holder cut short inside the list.
    {
        const Bytes holder = Holder("Gathering", Join({NewGathering, Text("")}));
        Message* message = Incoming(Join({NewGathering, Text(""), Text("t"), {1, 0, 0, 0},
                                          Bytes(holder.begin(), holder.end() - 5)}));
        Competition competition;
        competition.ExtractFrom(*message);
        EXPECT_TRUE(message->HasError());
        EXPECT_TRUE(competition.gatherings.empty());
        delete message;
    }
    // Competitions nested past the bound fail the read; one level under it reads.
    const auto nested = [](int depth) {
        Bytes body = Join({NewGathering, Text(""), Text("leaf"), {0, 0, 0, 0}});
        for (int i = 0; i < depth; ++i)
            body = Join({NewGathering, Text(""), Text(""), {1, 0, 0, 0}, Holder("Competition", body)});
        return body;
    };
    for (int depth : {_DDL_Competition::MaxNesting - 1, _DDL_Competition::MaxNesting + 4})
    {
        Message* message = Incoming(nested(depth));
        Competition competition;
        competition.ExtractFrom(*message);
        EXPECT_EQ(message->HasError(), depth >= _DDL_Competition::MaxNesting) << depth;
        delete message;
    }
}
}  // namespace
