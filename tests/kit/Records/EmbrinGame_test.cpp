// The game's own records: the game's byte form after the gathering's and its defaults, the ranked
// rule, the attributes by id and by index (the index forms report themselves obsolete; ids and
// indices outside the list read 0 and write nothing), the statistics report, and the search
// criteria's reset and parameters.

#include <gtest/gtest.h>

#include "../Core/KitTestSupport.h"
#include "kit/Core/Data/Message.h"
#include "kit/Records/EmbrinGame.h"
#include "kit/Records/EmbrinGameSearch.h"
#include "kit/Records/EmbrinStats.h"

namespace
{
using kitTest::Bytes;
using namespace Ostrel;

// The record's fields without the four length bytes that the message puts in front of them.
Bytes Written(const Data& record)
{
    Message message;
    record.WriteTo(message);
    const Bytes all = kitTest::BytesOf(*message.GetBuffer());
    return Bytes(all.begin() + 4, all.end());
}

// Puts the length back in front and reads a game from it. The game is returned even when the read
// fails, with whatever was read, so callers must look at error. Only two length bytes are filled,
// enough for bodies below 64 KB.
EmbrinGame ReadBack(const Bytes& body, bool& error)
{
    Bytes all = {uint8_t(body.size()), uint8_t(body.size() >> 8), 0, 0};
    all.insert(all.end(), body.begin(), body.end());
    Buffer* buffer = kitTest::BufferOf(all);
    Message message(buffer);
    // The message keeps the buffer alive from here on; the reference from BufferOf is no longer
    // needed.
    buffer->Release();
    EmbrinGame game;
    game.ExtractFrom(message);
    error = message.HasError();
    return game;
}

Bytes U32(uint32_t v)
{
    return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}

TEST(EmbrinGameTest, ByteFormDefaultsAndRoundTrip)
{
    const EmbrinGame game;
    EXPECT_TRUE(game.m_firstFlag);
    EXPECT_FALSE(game.m_secondFlag);
    EXPECT_EQ(game.GetTypeName(), "EmbrinGame");
    EXPECT_TRUE(game.IsAKindOf("EmbrinGame"));
    EXPECT_TRUE(game.IsAKindOf("Gathering"));
    EXPECT_FALSE(game.IsAKindOf("GameSession"));

    // The gathering's 32 bytes and description, then the game's fields.
    const Bytes gathering = Written(Gathering());
    Bytes expected = gathering;
    expected.push_back(0);  // ranked
    // Seven 32-bit fields: the game mode, average rating, ranking, and the slots and participants,
    // public and private. With ranked, the attribute count and two flags, the game adds 1 + 28 + 4
    // + 2 = 35 bytes.
    for (int i = 0; i < 7; ++i)
    {
        const Bytes zero = U32(0);
        expected.insert(expected.end(), zero.begin(), zero.end());
    }
    const Bytes count = U32(0);
    expected.insert(expected.end(), count.begin(), count.end());
    expected.insert(expected.end(), {1, 0});
    EXPECT_EQ(Written(game), expected);

    // Starts as true, so the check below fails if the read never reports a result.
    bool error = true;
    EXPECT_TRUE(ReadBack(Written(game), error) == game);
    EXPECT_FALSE(error);

    EmbrinGame full;
    full.SetID(31);
    full.SetDescription("Channel patrol");
    full.m_ranked = true;
    full.SetGameMode(2);
    full.m_averageRating = 1500;
    full.m_ranking = 3;
    full.m_publicSlots = 6;
    full.m_publicParticipants = 1;
    full.m_privateSlots = 2;
    full.m_privateParticipants = 1;
    full.SetAttribCount(3);
    // Ids start at 1100, so with three attributes 1102 is the last valid one.
    full.SetAttribByID(1102, 9);
    full.m_secondFlag = true;
    const EmbrinGame back = ReadBack(Written(full), error);
    EXPECT_FALSE(error);
    EXPECT_TRUE(back == full);
    EXPECT_EQ(back.GetAttribByID(1102), 9u);
    EXPECT_FALSE(back == game);

    // Any non-zero byte reads as true; a body cut inside the attributes sets the flag.
    Bytes odd = Written(full);
    odd[gathering.size()] = 7;
    EXPECT_TRUE(ReadBack(odd, error).IsRanked());
    const Bytes fullBytes = Written(full);
    // The six bytes cut off are the two flags and the whole third attribute, so the count of 3
    // promises more than is there.
    const Bytes cut(fullBytes.begin(), fullBytes.end() - 6);
    ReadBack(cut, error);
    EXPECT_TRUE(error);
    // An attribute count far beyond the bytes left keeps nothing.
    Bytes huge = Written(game);
    // Four bytes for each of 0x40000000 attributes come to exactly 2^32, which is 0 in 32 bits. A
    // size check that multiplies in 32 bits would let this count through.
    const Bytes many = U32(0x40000000);
    // A default game has no attributes, so its last six bytes are the count and the two flags.
    std::copy(many.begin(), many.end(), huge.end() - 6);
    EXPECT_EQ(ReadBack(huge, error).GetAttribCount(), 0u);
    EXPECT_TRUE(error);

    // Reset brings every field back, the first flag true; the gathering keeps its description.
    full.m_firstFlag = false;
    full.Reset();
    EXPECT_EQ(full.GetDescription(), "Channel patrol");
    // Reset leaves the description alone, so it is emptied by hand before the comparison with a
    // default game.
    full.SetDescription("");
    EXPECT_TRUE(full == game);
}

TEST(EmbrinGameTest, RankedRuleAndAttributes)
{
    EmbrinGame game;
    game.m_privateSlots = 4;
    game.ApplyRankedRule();
    EXPECT_EQ(game.m_privateSlots, 4u);
    game.m_ranked = true;
    game.ApplyRankedRule();
    // The rule takes away the private slots of a ranked game only; the unranked game above kept
    // its 4.
    EXPECT_EQ(game.m_privateSlots, 0u);

    game.SetAttribCount(2);
    game.SetAttribByID(1101, 7);
    // The attribute exists but is 0, and the text form gives "" for that instead of "0". So the
    // text alone does not tell a zero from an id outside the list.
    EXPECT_EQ(game.GetAttribStrByID(1100), "");
    EXPECT_EQ(game.GetAttribStrByID(1101), "7");

    kitTest::LogCapture log;
    // Warnings have to get through, since the tests below count the captured lines.
    EventLog::SetLevel(EventLog::Info);
    game.SetAttribByID(1100, 5);
    EXPECT_EQ(game.GetAttribByID(1100), 5u);
    EXPECT_TRUE(log.Lines().empty());
    // Indices start at 1, so index 1 is id 1100 and index 2 is id 1101. Only the index form logs a
    // line.
    EXPECT_EQ(game.GetAttrib(1), game.GetAttribByID(1100));
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].find("WARNING  Using obsolete API 'qUnsignedInt32 EmbrinGame::GetAttrib(qUnsignedInt32 "
                                  "uiIndex) const', use 'qUnsignedInt32 EmbrinGame::GetAttribByID(UIElementID uiId) "
                                  "const' instead"),
              std::string::npos);
    EXPECT_EQ(game.GetAttribStr(2), "7");
    // Two lines more, from one call: GetAttribStr reports itself and then calls GetAttrib, which
    // reports too.
    ASSERT_EQ(log.Lines().size(), 3u);
    EXPECT_NE(log.Lines()[1].find("String EmbrinGame::GetAttribStr"), std::string::npos);
    EXPECT_NE(log.Lines()[2].find("EmbrinGame::GetAttrib(qUnsignedInt32"), std::string::npos);
    game.SetAttrib(2, 8);
    EXPECT_EQ(game.GetAttribByID(1101), 8u);
    // One line more: SetAttrib reports itself and calls no other obsolete form.
    ASSERT_EQ(log.Lines().size(), 4u);
    EXPECT_NE(log.Lines()[3].find("void EmbrinGame::SetAttrib"), std::string::npos);

    // Outside the list: 0 or "", nothing written.
    const EmbrinGame before = game;
    // With two attributes the valid ids are 1100 and 1101. 1099 and 1102 lie just outside; 0 is
    // there because subtracting 1100 from it wraps round in unsigned arithmetic.
    for (uint32_t id : {0u, 1099u, 1102u, 0xFFFFFFFFu})
    {
        SCOPED_TRACE(id);
        EXPECT_EQ(game.GetAttribByID(id), 0u);
        EXPECT_EQ(game.GetAttribStrByID(id), "");
        game.SetAttribByID(id, 3);
    }
    // Index 0 is outside because counting starts at 1, and 0 - 1 would wrap to the largest value.
    for (uint32_t index : {0u, 3u, 0xFFFFFFFFu})
    {
        SCOPED_TRACE(index);
        EXPECT_EQ(game.GetAttrib(index), 0u);
        game.SetAttrib(index, 3);
    }
    EXPECT_TRUE(game == before);
    game.SetAttribCount(1);
    EXPECT_EQ(game.GetAttribCount(), 1u);
    // The attribute was 5 before: setting the count clears the values that stay in the list too.
    EXPECT_EQ(game.GetAttribByID(1100), 0u);
}

TEST(EmbrinGameTest, StatisticsReport)
{
    EmbrinStats joined(5, "Rex", EmbrinStats::TakingPart);
    EXPECT_FALSE(joined.HasValues());
    joined.SetReport(12.5f, {30.0f}, {1.0f, 2.0f});
    EXPECT_EQ(joined.reportedValues, FloatList({30.0f}));
    // The single value comes first, four zeros follow, and the last list starts at position 5. The
    // middle list is kept apart in reportedValues and does not appear here.
    EXPECT_EQ(joined.values, FloatList({12.5f, 0, 0, 0, 0, 1.0f, 2.0f}));
    EXPECT_TRUE(joined.HasValues());
    // A second report replaces the first.
    joined.SetReport(1.0f, {}, {});
    // The five leading entries are there even when both lists are empty.
    EXPECT_EQ(joined.values, FloatList({1.0f, 0, 0, 0, 0}));
    EXPECT_TRUE(joined.reportedValues.empty());
}

TEST(EmbrinGameTest, SearchCriteria)
{
    EmbrinGameSearch search;
    search.m_rankedCriterion = "1";
    search.m_gameModeCriterion = "2";
    search.SetParamCount(2);
    search.SetParam(2, "9");
    // A parameter that was counted but never set reads as "", just like one outside the range.
    EXPECT_EQ(search.GetParam(1), "");
    EXPECT_EQ(search.GetParam(2), "9");
    // Outside 1 .. count: "" and nothing written.
    search.SetParam(0, "x");
    search.SetParam(3, "x");
    EXPECT_EQ(search.GetParam(0), "");
    EXPECT_EQ(search.GetParam(3), "");
    EXPECT_EQ(search.GetParamCount(), 2u);
    search.SetParamCount(1);
    EXPECT_EQ(search.GetParamCount(), 1u);
    // Growing the list again adds empty parameters.
    search.SetParamCount(3);
    EXPECT_EQ(search.GetParam(3), "");

    search.Reset();
    ByteStream stream;
    WriteRecord(stream, search);
    // "", a count of 0, "".
    EXPECT_EQ(kitTest::BytesOf(*stream.GetContentBuffer()), Bytes({1, 0, 0, 0, 0, 0, 0, 1, 0, 0}));
}
}  // namespace
