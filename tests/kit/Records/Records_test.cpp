// The service records: byte forms, flags and the kept byte, float equality, lists that are cut
// short or claim more elements than the bytes could hold, self-assignment and a round trip of
// every record type.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "../Core/KitTestSupport.h"
#include "kit/Records/DeletionEntry.h"
#include "kit/Records/DetailedFriendInformation.h"
#include "kit/Records/DetailedInvitation.h"
#include "kit/Records/EmbrinGameSearch.h"
#include "kit/Records/FriendData.h"
#include "kit/Records/GatheringStats.h"
#include "kit/Records/GatheringURLs.h"
#include "kit/Records/ParticipantDetails.h"
#include "kit/Records/PlayerStatus.h"
#include "kit/Records/ResultRange.h"

namespace
{
using kitTest::Bytes;
using namespace Ostrel;

template <class Record>
Bytes Written(const Record& record)
{
    ByteStream stream;
    WriteRecord(stream, record);
    return kitTest::BytesOf(*stream.GetContentBuffer());
}

// A stream over the bytes, read from their start.
struct Input
{
    explicit Input(const Bytes& bytes) : buffer(kitTest::BufferOf(bytes)), stream(buffer) { buffer->Release(); }
    Buffer* buffer;
    ByteStream stream;
};

template <class Record>
Record ReadBack(const Bytes& bytes, bool& error, uint32_t& left)
{
    Input input(bytes);
    Record record;
    ReadRecord(input.stream, record);
    error = input.stream.HasError();
    left = input.stream.GetRemaining();
    return record;
}

TEST(RecordsTest, ByteForms)
{
    ResultRange range;
    EXPECT_EQ(Written(range), Bytes({0, 0, 0, 0, 0x14, 0, 0, 0}));

    GatheringURLs urls;
    urls.m_gatheringId = 7;
    EXPECT_EQ(Written(urls), Bytes({7, 0, 0, 0, 0, 0, 0, 0}));

    PlayerStatus status;
    const uint8_t five = 5;  // a flag filled from raw bytes, holding another byte than 0 or 1
    memcpy(&status.m_isFriend, &five, 1);
    status.m_gatheringId = 0x0A0B0C0D;
    status.m_statusText = "up";
    status.m_gameJoinable = true;
    const Bytes statusBytes = {1, 0, 0, 0, 0x0D, 0x0C, 0x0B, 0x0A, 3, 0, 'u', 'p', 0, 1};
    EXPECT_EQ(Written(status), statusBytes);

    FriendData friendData;
    friendData.pid = 2;
    friendData.relationship = 0x80;
    // Texts of a new record are empty kit strings: a length of 1 and the zero.
    const Bytes friendBytes = {2, 0, 0, 0, 1, 0, 0, 0x80, 0, 0, 0, 0, 1, 0, 0};
    EXPECT_EQ(Written(friendData), friendBytes);

    DetailedFriendInformation information;
    information.rating = 1.0f;
    information.wantsFriendship = true;
    EXPECT_EQ(Written(information),
              Bytes({0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0x80, 0x3F, 1, 0, 0}));

    bool error = true;
    uint32_t left = 1;
    // Any non-zero flag byte reads true; the friend byte is kept as it is.
    Bytes oddFlags = statusBytes;
    oddFlags[1] = 0xFF;
    const PlayerStatus readStatus = ReadBack<PlayerStatus>(oddFlags, error, left);
    EXPECT_TRUE(readStatus.m_isFriend);
    EXPECT_TRUE(readStatus.m_friendshipRequested);
    EXPECT_FALSE(readStatus.m_friendshipPending);
    EXPECT_EQ(readStatus.m_statusText, "up");
    EXPECT_FALSE(error);
    EXPECT_EQ(ReadBack<FriendData>(friendBytes, error, left).relationship, 0x80);
    EXPECT_EQ(left, 0u);

    // The friend's flags read from the bytes 00 02 01: false, true, true; the presence text
    // "Online" marks a logged-in player.
    const Bytes detailed = {8, 0, 0, 0, 4, 0, 'R', 'e', 'x', 0, 7, 0, 'O', 'n', 'l', 'i', 'n', 'e', 0,
                            0, 2, 1, 0, 0, 0, 0, 1, 0, 0};
    const DetailedFriendInformation read = ReadBack<DetailedFriendInformation>(detailed, error, left);
    EXPECT_FALSE(error);
    EXPECT_EQ(left, 0u);
    EXPECT_EQ(read.pid, 8u);
    EXPECT_EQ(read.name, "Rex");
    EXPECT_TRUE(read.IsOnline());
    EXPECT_FALSE(read.isFriend);
    EXPECT_TRUE(read.wantsFriendship);
    EXPECT_TRUE(read.isPending);
}

TEST(RecordsTest, EqualityFieldByField)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    DetailedFriendInformation a;
    a.name = "x";
    DetailedFriendInformation b = a;
    EXPECT_TRUE(a == b);
    a.rating = nan;
    b.rating = nan;  // the same bits, still unequal
    EXPECT_FALSE(a == b);
    a.rating = 0.0f;
    b.rating = -0.0f;
    EXPECT_TRUE(a == b);
    b.isPending = true;
    EXPECT_FALSE(a == b);

    // A null text equals an empty one.
    ParticipantDetails nullText, emptyText;
    emptyText.m_firstText = "";
    EXPECT_TRUE(nullText == emptyText);

    GatheringStats stats, other;
    stats.m_values = {1.0f, 2.0f};
    other.m_values = {1.0f};
    EXPECT_FALSE(stats == other);
    other.m_values.push_back(2.0f);
    EXPECT_TRUE(stats == other);
    other.m_values.back() = nan;
    stats.m_values.back() = nan;
    EXPECT_FALSE(stats == other);

    GatheringURLs first, second;
    first.m_urls.push_back(StationURL("prudp:/address=127.0.0.1;port=5000"));
    second.m_urls.push_back(StationURL("prudp:/address=127.0.0.1;port=5001"));
    EXPECT_FALSE(first == second);
    second.m_urls.front() = first.m_urls.front();
    EXPECT_TRUE(first == second);

    // The invitation fields of a detailed invitation count.
    DetailedInvitation one, two;
    two.m_playerId = 1;
    EXPECT_FALSE(one == two);
}

TEST(RecordsTest, AssignmentCopiesAndSelfAssignmentKeepsLists)
{
    GatheringURLs urls;
    urls.m_urls.push_back(StationURL("prudp:/address=127.0.0.1;port=5000"));
    urls.m_urls.push_back(StationURL("udp:/address=127.0.0.2;port=5001"));
    const GatheringURLs before = urls;
    GatheringURLs& same = urls;
    urls = same;
    EXPECT_EQ(urls.m_urls.size(), 2u);
    EXPECT_TRUE(urls == before);

    EmbrinGameSearch search, target;
    search.m_attributeCriteria = {"a", "b"};
    target.m_attributeCriteria = {"c", "d", "e"};
    target = search;
    EXPECT_EQ(target.m_attributeCriteria.size(), 2u);
    EXPECT_TRUE(target == search);
}

TEST(RecordsTest, CutAndOversizedListsSetTheFlagAndReserveNothing)
{
    bool error = false;
    uint32_t left = 0;
    // Stats cut after the two ids: empty values, flag set.
    const GatheringStats cut = ReadBack<GatheringStats>({1, 0, 0, 0, 2, 0, 0, 0}, error, left);
    EXPECT_TRUE(error);
    EXPECT_EQ(cut.m_rowId, 1u);
    EXPECT_EQ(cut.m_rowFlags, 2u);
    EXPECT_TRUE(cut.m_values.empty());

    // Counts far above what the bytes left could hold (0x3FFFFFFF and beyond would ask for
    // gigabytes): the flag, nothing kept, no exception.
    for (uint32_t count : {2u, 0x3FFFFFFFu, 0x40000000u, 0xFFFFFFFFu})
    {
        SCOPED_TRACE(count);
        Bytes statsBytes = {1, 0, 0, 0, 2, 0, 0, 0};
        for (int i = 0; i < 4; ++i)
            statsBytes.push_back(uint8_t(count >> (8 * i)));
        statsBytes.insert(statsBytes.end(), {0, 0, 0x80, 0x3F});  // one value only
        EXPECT_TRUE(ReadBack<GatheringStats>(statsBytes, error, left).m_values.empty());
        EXPECT_TRUE(error);

        Bytes searchBytes = {1, 0, 0};
        for (int i = 0; i < 4; ++i)
            searchBytes.push_back(uint8_t(count >> (8 * i)));
        searchBytes.insert(searchBytes.end(), {2, 0, 'q', 0});
        // Two texts could fit the four bytes: the one that is there is kept, no empty one after it.
        const EmbrinGameSearch search = ReadBack<EmbrinGameSearch>(searchBytes, error, left);
        EXPECT_EQ(search.m_attributeCriteria.size(), count == 2 ? 1u : 0u);
        EXPECT_TRUE(error);

        Bytes urlBytes = {9, 0, 0, 0};
        for (int i = 0; i < 4; ++i)
            urlBytes.push_back(uint8_t(count >> (8 * i)));
        EXPECT_TRUE(ReadBack<GatheringURLs>(urlBytes, error, left).m_urls.empty());
        EXPECT_TRUE(error);
    }

    // A record read twice holds only the second content.
    GatheringStats twice;
    twice.m_values = {5.0f, 6.0f};
    Input input({0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0x80, 0x3F});
    ReadRecord(input.stream, twice);
    EXPECT_EQ(twice.m_values, FloatList({1.0f}));
    EXPECT_FALSE(input.stream.HasError());

    // A 32-bit field cut short takes the bytes that came into its low bytes, the rest stays.
    DeletionEntry entry;
    entry.m_third = 0xAABBCCDD;
    Input shortInput({1, 0, 0, 0, 2, 0, 0, 0, 0x11});
    ReadRecord(shortInput.stream, entry);
    EXPECT_TRUE(shortInput.stream.HasError());
    EXPECT_EQ(entry.m_second, 2u);
    EXPECT_EQ(entry.m_third, 0xAABBCC11u);
}

template <class Record>
void ExpectRoundTrip(const Record& record)
{
    const Bytes bytes = Written(record);
    bool error = true;
    uint32_t left = 1;
    const Record read = ReadBack<Record>(bytes, error, left);
    EXPECT_FALSE(error);
    EXPECT_EQ(left, 0u);
    EXPECT_TRUE(read == record);
    EXPECT_EQ(Written(read), bytes);
    // Every proper prefix reads with the flag set.
    for (size_t cut = 0; cut < bytes.size(); ++cut)
    {
        ReadBack<Record>(Bytes(bytes.begin(), bytes.begin() + cut), error, left);
        EXPECT_TRUE(error) << cut;
    }
}

TEST(RecordsTest, EveryRecordTypeRoundTrips)
{
    ResultRange range;
    range.m_offset = 40;
    range.m_size = 10;
    ExpectRoundTrip(range);

    GatheringURLs urls;
    urls.m_gatheringId = 0x12345678;
    urls.m_urls.push_back(StationURL("prudps:/address=127.0.0.1;port=60000;sid=1;type=2"));
    urls.m_urls.push_back(StationURL("udp:/address=127.0.0.3;port=9103"));
    ExpectRoundTrip(urls);

    PlayerStatus status;
    status.m_friendshipPending = true;
    status.m_gatheringId = 99;
    status.m_statusText = "in mission";
    ExpectRoundTrip(status);

    EmbrinGameSearch search;
    search.m_rankedCriterion = "dogfight";
    search.m_attributeCriteria = {"channel", "", "europe"};
    search.m_gameModeCriterion = "ranked";
    ExpectRoundTrip(search);

    DetailedInvitation invitation;
    invitation.m_gatheringId = 3;
    invitation.m_playerId = 4;
    invitation.m_message = "join us";
    invitation.m_playerName = "host";
    invitation.m_description = "map";
    ExpectRoundTrip(invitation);
    ExpectRoundTrip(static_cast<const Invitation&>(invitation));

    DetailedFriendInformation information;
    information.pid = 8;
    information.name = "wingman";
    information.isFriend = true;
    information.rating = -1.5f;
    information.playing = "online";
    ExpectRoundTrip(information);

    ParticipantDetails participant;
    participant.m_id = 11;
    participant.m_secondText = "blue";
    ExpectRoundTrip(participant);

    GatheringStats stats;
    stats.m_rowId = 1;
    stats.m_values = {0.5f, -0.0f, 1e30f};
    ExpectRoundTrip(stats);

    DeletionEntry entry;
    entry.m_first = 1;
    entry.m_second = 0xFFFFFFFF;
    entry.m_third = 3;
    ExpectRoundTrip(entry);

    FriendData friendData;
    friendData.relationship = 0xFE;
    friendData.comment = "note";
    ExpectRoundTrip(friendData);
}
}  // namespace
