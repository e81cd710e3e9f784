// The test server's game methods served in this process, request by request (two players by their
// principals): every request cut short is refused with the store unchanged; only the game's kind
// registers, with a bounded URL list; joins of unknown, closed and ended games; owner-only changes
// and attribute indices; searches over open games by their criteria; ranked ends storing only the
// participants' rows; a leaving owner passing the game on, or ending it; an unknown method; the
// record of the ranked ends' rows and its file.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iterator>
#include <limits>
#include <vector>

#include "KV_Friends.h"
#include "KV_MatchMaking.h"
#include "KV_RowRecord.h"
#include "TW_KitServer.h"
#include "TW_KitServerRows.h"
#include "kit/Calls/Core/ErrorCodes.h"
#include "kit/Core/Data/Buffer.h"
#include "kit/Core/Data/Message.h"
#include "kit/Records/EmbrinGame.h"
#include "kit/Records/GatheringURLs.h"
#include "kit/Records/RecordFields.h"
#include "kit/Records/ResultRange.h"
#include "kit/Services/Base/AnyGatheringAdapter.h"
#include "kit/Services/EmbrinProtocolClient.h"
#include "kit/Services/GatheringValues.h"

namespace kitGameRequestsTest
{
using namespace Ostrel;
typedef std::vector<uint8_t> Bytes;
typedef EmbrinProtocol M;

constexpr uint32_t Host = 1000;
constexpr uint32_t Joiner = 1001;
constexpr uint32_t NotAllowed = 0x80010006;

template <class... T>
std::function<void(Message&)> Values(const T&... values)
{
    return [=](Message& out) { (RecordField::Write(out, values), ...); };
}

std::function<void(Message&)> GameValues(Gathering* game, uint32_t urlCount = 1)
{
    return [=](Message& out) {
        GatheringHolder holder(game);
        WriteGatheringHolder(out, holder);
        RecordField::Write(out, false);
        StationURLList urls(urlCount, StationURL("udp:/address=10.0.0.1;port=9103;type=1"));
        RecordField::Write(out, urls);
    };
}

// Every value of a reply in order, as the client reads them.
template <class... T>
bool ReadOuts(Message& reply, T&... values)
{
    return (ProtocolValue<T>::Take(reply, values) && ...);
}

// A message over the bytes, as the broker hands a request's values to the server.
Message* RequestOf(const Bytes& values)
{
    const uint32_t count = uint32_t(values.size());
    Buffer* bytes = new Buffer(count + 4);
    const uint8_t header[4] = {uint8_t(count), uint8_t(count >> 8), uint8_t(count >> 16), uint8_t(count >> 24)};
    bytes->WriteAt(header, 4, -1);
    if (count != 0)
        bytes->WriteAt(values.data(), count, -1);
    Message* request = new Message(bytes);
    bytes->Release();
    return request;
}

Bytes BytesOf(const std::function<void(Message&)>& values)
{
    Message out;
    values(out);
    Buffer* buffer = out.GetBuffer();
    return Bytes(buffer->GetContent() + 4, buffer->GetContent() + buffer->GetLength());
}

class KitServerGameRequests : public ::testing::Test
{
protected:
    void SetUp() override
    {
        adapter.AcquireAdapter();
        adapter.RegisterPrototype(new Gathering());
        adapter.RegisterPrototype(new EmbrinGame());
        friendships.nameOf = [](uint32_t player) {
            return String(player == Host ? "wingleader" : player == Joiner ? "tailgunner" : "");
        };
        std::string why;
        ASSERT_TRUE(friendships.Open("", &why)) << why;
        games.SetFriendships(&friendships);
    }
    void TearDown() override
    {
        games.Clear();
        friendships.Clear();
        adapter.ReleaseAdapter();
    }
    // The failure (0 answered) and the answer's values after the method id.
    uint32_t Serve(uint32_t player, uint32_t method, const Bytes& values, Bytes* answer = nullptr)
    {
        games.SetLoopback(player, 0);
        std::unique_ptr<Message> request(RequestOf(values));
        Message body;
        const uint32_t result = games.ServeGame(nullptr, method, *request, body);
        if (answer != nullptr)
        {
            Buffer* out = body.GetBuffer();
            *answer = result == 0 ? Bytes(out->GetContent() + 8, out->GetContent() + out->GetLength()) : Bytes();
        }
        return result;
    }
    uint32_t Serve(uint32_t player, uint32_t method, const std::function<void(Message&)>& values,
                   Bytes* answer = nullptr)
    {
        return Serve(player, method, BytesOf(values), answer);
    }
    // A ranked game of the host, open unless asked otherwise; its id.
    uint32_t Registered(bool open = true, bool ranked = true)
    {
        EmbrinGame* game = new EmbrinGame();
        game->m_ranked = ranked;
        game->SetGameMode(2);
        game->SetAttribCount(2);
        game->SetAttribByID(1101, 7);
        Bytes answer;
        EXPECT_EQ(Serve(Host, M::RegisterGame, GameValues(game), &answer), 0u);
        EXPECT_EQ(answer.size(), 4u);
        const uint32_t id = answer.size() == 4 ? answer[0] | answer[1] << 8 : 0;
        if (open)
        {
            EXPECT_EQ(Serve(Host, M::OpenParticipation, Values(id)), 0u);
        }
        return id;
    }
    GatheringList Browse(const EmbrinGameSearch& search, const ResultRange& range = ResultRange(0, 20))
    {
        Bytes answer;
        EXPECT_EQ(Serve(Joiner, M::BrowseGames, Values(search, range), &answer), 0u);
        std::unique_ptr<Message> reply(RequestOf(answer));
        GatheringList found;
        EXPECT_TRUE(ReadGatherings(*reply, found));
        return found;
    }

    AnyGatheringAdapter& adapter = AnyGatheringAdapter::GetStatic();
    kitServer::KvFriendships friendships;
    kitServer::KvMatchMaking games{21};
};

TEST_F(KitServerGameRequests, RequestsCutShortAreRefusedWithNothingChanged)
{
    const uint32_t id = Registered();
    EmbrinStatsList rows(1);
    rows.front().principalId = Host;
    const struct
    {
        uint32_t method;
        Bytes whole;
    } cases[] = {
        {M::RegisterGame, BytesOf(GameValues(new EmbrinGame()))},
        {M::JoinGame, BytesOf(Values(id, false, false))},
        {M::EndRankedGame, BytesOf(Values(id, 12u, rows))},
        {M::EndRankedGameWithValues, BytesOf(Values(id, 12u, rows, EmbrinIdList{7}))},
        {M::EndGame, BytesOf(Values(id, 12u))},
        {M::LeaveGame, BytesOf(Values(id, 12u))},
        {M::GetNextGameCreator, BytesOf(Values(id))},
        {M::CloseParticipation, BytesOf(Values(id))},
        {M::ModifyGameAttribute, BytesOf(Values(id, 1u, 5u))},
        {M::BrowseGames, BytesOf(Values(EmbrinGameSearch(), ResultRange(0, 20)))},
        {M::QuickMatchSearch, BytesOf(Values(true, 3u, 50u, ResultRange(0, 20)))},
        {M::GetGatheringURLs, BytesOf(Values(id))},
    };
    for (const auto& c : cases)
        for (size_t cut = 0; cut < c.whole.size(); ++cut)
        {
            SCOPED_TRACE(testing::Message() << c.method << " cut at " << cut);
            const Bytes part(c.whole.begin(), c.whole.begin() + cut);
            EXPECT_EQ(Serve(c.method == M::JoinGame ? Joiner : Host, c.method, part), CallResult::Unknown);
            EXPECT_EQ(games.ParticipantsOf(id), std::vector<uint32_t>({Host}));
            EXPECT_EQ(games.ParticipantsOf(id + 1), std::vector<uint32_t>());
        }
    // The game is still open and unchanged.
    EXPECT_EQ(Browse(EmbrinGameSearch()).size(), 1u);
    EXPECT_EQ(Serve(Host, 24, Values(id)), CallResult::UnknownMethod);
    // A list count far beyond the bytes is refused before anything is kept.
    Bytes huge = BytesOf(Values(id, 12u));
    huge.insert(huge.end(), {0xFF, 0xFF, 0xFF, 0x3F});
    EXPECT_EQ(Serve(Host, M::EndRankedGame, huge), CallResult::Unknown);
    EXPECT_EQ(Browse(EmbrinGameSearch()).size(), 1u);
}

TEST_F(KitServerGameRequests, RegistrationJoinsAndOwnership)
{
    // Only the game's own kind, with at most a few URLs.
    EXPECT_EQ(Serve(Host, M::RegisterGame, GameValues(new Gathering())), NotAllowed);
    EXPECT_EQ(Serve(Host, M::RegisterGame, GameValues(new EmbrinGame(), kitServer::KvMatchMaking::MaxURLsPerPlayer + 1)),
              NotAllowed);
    const uint32_t id = Registered(false);
    ASSERT_NE(id, 0u);

    // Closed: refused unless invited; unknown: refused.
    EXPECT_EQ(Serve(Joiner, M::JoinGame, Values(id, false, false)), NotAllowed);
    EXPECT_EQ(Serve(Joiner, M::JoinGame, Values(id + 9, true, false)), CallResult::InvalidArgument);
    EXPECT_EQ(Serve(Joiner, M::OpenParticipation, Values(id)), NotAllowed);
    EXPECT_EQ(Serve(Host, M::OpenParticipation, Values(id)), 0u);
    Bytes answer;
    ASSERT_EQ(Serve(Joiner, M::JoinGame, Values(id, false, false), &answer), 0u);
    // The host's URL texts, both rows with their names, and the game.
    std::unique_ptr<Message> reply(RequestOf(answer));
    URLTextList urls;
    EmbrinStatsList rows;
    GatheringHolder game;
    ASSERT_TRUE(ReadOuts(*reply, urls, rows, game));
    ASSERT_EQ(urls.size(), 1u);
    EXPECT_EQ(StationURL(urls.front()).GetAddress(), "10.0.0.1");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows.back().name, "tailgunner");
    ASSERT_TRUE(game->IsAKindOf("EmbrinGame"));
    EXPECT_EQ(static_cast<EmbrinGame*>(game.Get())->GetGameMode(), 2u);
    EXPECT_EQ(games.ParticipantsOf(id), std::vector<uint32_t>({Host, Joiner}));
    // Joining again adds nobody.
    ASSERT_EQ(Serve(Joiner, M::JoinGame, Values(id, false, false)), 0u);
    EXPECT_EQ(games.ParticipantsOf(id).size(), 2u);

    // Owner-only changes, attribute indices 1 .. count.
    EXPECT_EQ(Serve(Joiner, M::ModifyGameAttribute, Values(id, 1u, 5u)), NotAllowed);
    EXPECT_EQ(Serve(Host, M::ModifyGameAttribute, Values(id, 0u, 5u)), NotAllowed);
    EXPECT_EQ(Serve(Host, M::ModifyGameAttribute, Values(id, 3u, 5u)), NotAllowed);
    EXPECT_EQ(Serve(Host, M::ModifyGameAttribute, Values(id, 1u, 5u)), 0u);
    EmbrinGameSearch search;
    search.SetParamCount(1);
    search.SetParam(1, "5");
    EXPECT_EQ(Browse(search).size(), 1u);
    EXPECT_EQ(Serve(Joiner, M::CloseParticipation, Values(id)), NotAllowed);
    ASSERT_EQ(Serve(Host, M::GetNextGameCreator, Values(id), &answer), 0u);
    EXPECT_EQ(answer, Bytes({0xE8, 0x03, 0, 0}));

    // A participant leaves; then the owner, with nobody connected to pass the game to (nobody has a
    // connection in this process): the game ends.
    EXPECT_EQ(Serve(Joiner, M::LeaveGame, Values(id, 3u)), 0u);
    EXPECT_EQ(games.ParticipantsOf(id), std::vector<uint32_t>({Host}));
    EXPECT_EQ(Serve(Host, M::LeaveGame, Values(id, 3u)), 0u);
    EXPECT_TRUE(games.ParticipantsOf(id).empty());
    EXPECT_EQ(Serve(Host, M::EndGame, Values(id, 3u)), CallResult::InvalidArgument);
}

TEST_F(KitServerGameRequests, SearchesSeeOpenGamesByTheirCriteria)
{
    const uint32_t open = Registered();
    Registered(false);
    const uint32_t unranked = Registered(true, false);
    EmbrinGameSearch any;
    EXPECT_EQ(Browse(any).size(), 2u);
    EXPECT_EQ(Browse(any, ResultRange(1, 20)).size(), 1u);
    EXPECT_EQ(Browse(any, ResultRange(0, 1)).size(), 1u);
    EmbrinGameSearch ranked;
    ranked.m_rankedCriterion = "1";
    GatheringList found = Browse(ranked);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found.front()->GetID(), open);
    EmbrinGameSearch mode;
    mode.m_gameModeCriterion = "3";
    EXPECT_TRUE(Browse(mode).empty());
    EmbrinGameSearch attribute;
    attribute.SetParamCount(2);
    attribute.SetParam(2, "7");
    EXPECT_EQ(Browse(attribute).size(), 2u);
    attribute.SetParam(2, "8");
    EXPECT_TRUE(Browse(attribute).empty());

    Bytes answer;
    ASSERT_EQ(Serve(Joiner, M::QuickMatchSearch, Values(false, 3u, 50u, ResultRange(0, 20)), &answer), 0u);
    std::unique_ptr<Message> reply(RequestOf(answer));
    GatheringList quick;
    GatheringURLsRecordList urls;
    ASSERT_TRUE(ReadOuts(*reply, quick, urls));
    ASSERT_EQ(quick.size(), 1u);
    EXPECT_EQ(quick.front()->GetID(), unranked);
    ASSERT_EQ(urls.size(), 1u);
    EXPECT_EQ(urls.front().m_gatheringId, unranked);

    // An ended game is no longer found.
    EXPECT_EQ(Serve(Host, M::EndGame, Values(unranked, 1u)), 0u);
    EXPECT_EQ(Browse(any).size(), 1u);
}

TEST_F(KitServerGameRequests, RankedEndsStoreOnlyTheParticipantsRows)
{
    const uint32_t id = Registered();
    ASSERT_EQ(Serve(Joiner, M::JoinGame, Values(id, false, false)), 0u);
    EmbrinStatsList rows(3);
    uint32_t player = Host;
    for (EmbrinStats& row : rows)
    {
        row.principalId = player++;
        row.SetReport(float(player), {1.0f}, {4.0f});
    }
    // Someone outside the game may not end it.
    EXPECT_EQ(Serve(1002, M::EndRankedGame, Values(id, 12u, rows)), NotAllowed);
    // An end with values writes the leaderboards it names.
    ASSERT_EQ(Serve(Host, M::EndRankedGameWithValues, Values(id, 12u, rows, EmbrinIdList{7, 9, 7})), 0u);
    for (const uint32_t leaderboard : {7u, 9u})
    {
        EXPECT_EQ(friendships.StatsOf(leaderboard, Host).values, rows.front().values);
        EXPECT_EQ(friendships.StatsOf(leaderboard, Host).times, FloatList({12.0f}));
        EXPECT_TRUE(friendships.StatsOf(leaderboard, 1002).values.empty());
    }
    EXPECT_TRUE(friendships.StatsOf(21, Host).values.empty());
    // The ended game is closed for good.
    EXPECT_EQ(Serve(Host, M::OpenParticipation, Values(id)), 0u);
    EXPECT_TRUE(Browse(EmbrinGameSearch()).empty());
    EXPECT_EQ(Serve(1002, M::JoinGame, Values(id, true, false)), CallResult::InvalidArgument);
    // An end without: the game mode's (team dogfight, 2) leaderboard 21. Another participant's
    // end of the same game counts no play time again there.
    ASSERT_EQ(Serve(Host, M::EndRankedGame, Values(id, 8u, rows)), 0u);
    EXPECT_EQ(friendships.StatsOf(21, Host).values, rows.front().values);
    EXPECT_EQ(friendships.StatsOf(21, Host).times, FloatList({8.0f}));
    ASSERT_EQ(Serve(Joiner, M::EndRankedGame, Values(id, 8u, rows)), 0u);
    EXPECT_EQ(friendships.StatsOf(21, Host).times, FloatList({8.0f}));
    EXPECT_EQ(friendships.StatsOf(21, Joiner).times, FloatList({8.0f}));
    EXPECT_EQ(friendships.StatsOf(7, Host).times, FloatList({12.0f}));
    EXPECT_TRUE(friendships.StatsOf(2, Host).values.empty()) << "the mode's own number is no leaderboard of the game";
}
}  // namespace kitGameRequestsTest

namespace kitGameRequestsTest
{
// Game invitations kept for the invited player: listed with the host's URLs once per game (none
// for a game without URLs or one that ended), gone when declined or the game joined; the player
// status tells the game, whether it is open and whether its player invited the caller.
TEST_F(KitServerGameRequests, InvitationsAreKeptUntilAnswered)
{
    const uint32_t open = Registered();
    const uint32_t closed = Registered(false);
    constexpr uint32_t Third = 1002;
    games.AddInvitation(open, Host, Joiner, "come along");
    games.AddInvitation(open, Host, Joiner, "again");
    games.AddInvitation(closed, Host, Joiner, "");
    games.AddInvitation(open, Host, Third, "");
    games.AddInvitation(4242, Host, Joiner, "");
    EXPECT_EQ(games.GetInvitationCount(), 4u);

    auto list = [&](uint32_t player, DetailedInvitationList& invitations, GatheringURLsRecordList& urls) {
        Bytes answer;
        ASSERT_EQ(Serve(player, M::GetInvitations, Values(), &answer), 0u);
        std::unique_ptr<Message> reply(RequestOf(answer));
        invitations.clear();
        urls.clear();
        ASSERT_TRUE(ReadOuts(*reply, invitations, urls));
    };
    DetailedInvitationList invitations;
    GatheringURLsRecordList urls;
    list(Joiner, invitations, urls);
    std::vector<std::pair<uint32_t, std::string>> seen;
    for (const DetailedInvitation& i : invitations)
        seen.emplace_back(i.m_gatheringId, std::string(i.m_playerName.CStr()) + "/" + i.m_message.CStr());
    EXPECT_EQ(seen, (std::vector<std::pair<uint32_t, std::string>>{{open, "wingleader/come along"},
                                                                   {closed, "wingleader/"}}));
    ASSERT_EQ(urls.size(), 2u);
    EXPECT_EQ(urls.front().m_gatheringId, open);
    EXPECT_EQ(urls.front().m_urls.size(), 1u);

    PlayerStatus status;
    games.GameStatusOf(Joiner, Host, status);
    EXPECT_EQ(status.m_gatheringId, open);
    EXPECT_TRUE(status.m_gameJoinable);
    EXPECT_TRUE(status.m_invitedToGame);
    games.GameStatusOf(Host, Joiner, status);
    EXPECT_EQ(status.m_gatheringId, 0u);
    EXPECT_FALSE(status.m_invitedToGame);

    // Declined: gone for that player only; joining answers the rest.
    EXPECT_TRUE(games.DeclineInvitation(open, Joiner));
    EXPECT_FALSE(games.DeclineInvitation(open, Joiner));
    games.GameStatusOf(Joiner, Host, status);
    EXPECT_FALSE(status.m_invitedToGame);
    list(Joiner, invitations, urls);
    ASSERT_EQ(invitations.size(), 1u);
    EXPECT_EQ(invitations.front().m_gatheringId, closed);
    // Invited into a closed game: the invitation lets the player in.
    ASSERT_EQ(Serve(Joiner, M::JoinGame, Values(closed, true, false)), 0u);
    list(Joiner, invitations, urls);
    EXPECT_TRUE(invitations.empty());
    EXPECT_TRUE(urls.empty());
    // An ended game's invitations are not listed.
    EXPECT_EQ(Serve(Host, M::EndGame, Values(open, 1u)), 0u);
    list(Third, invitations, urls);
    EXPECT_TRUE(invitations.empty());
}
}  // namespace kitGameRequestsTest

namespace kitGameRequestsTest
{
// The ranked ends' rows as they came, per game and sender: nothing of a request cut short or of a
// player outside the game; rows in the order sent, a value that is no number kept as it came
// (stored for the leaderboard as 0); rows and values past the bounds cut and marked; a sender's
// later end replacing its earlier one; the oldest game forgotten past the bound. The file holds
// the same, read back exactly.
TEST_F(KitServerGameRequests, TheRankedEndsRowsAreRecordedAsTheyCame)
{
    twKitServer::RowsFile file;
    kitServer::KvRowRecord record;
    std::string why;
    ASSERT_TRUE(record.OpenFile(file.GetPath(), &why)) << why;
    games.SetRowRecord(&record);
    const uint32_t id = Registered();
    ASSERT_EQ(Serve(Joiner, M::JoinGame, Values(id, false, false)), 0u);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    EmbrinStatsList rows(3);
    uint32_t player = Joiner;
    for (EmbrinStats& row : rows)
    {
        row.principalId = player++;
        row.status = EmbrinStats::TakingPart;
        row.SetReport(float(row.principalId), {0.0f}, {4.0f, 1.0f / 3.0f});
    }
    rows.front().values.back() = nan;
    rows.front().reportedValues.front() = -infinity;

    const Bytes whole = BytesOf(Values(id, 12u, rows));
    for (size_t cut = 0; cut < whole.size(); ++cut)
        ASSERT_EQ(Serve(Host, M::EndRankedGame, Bytes(whole.begin(), whole.begin() + cut)), CallResult::Unknown);
    EXPECT_EQ(Serve(1002, M::EndRankedGame, Values(id, 12u, rows)), NotAllowed);
    EXPECT_TRUE(record.Of(id).empty());

    ASSERT_EQ(Serve(Host, M::EndRankedGame, Values(id, 12u, rows)), 0u);
    std::vector<kitServer::KvRowRecord::Submission> kept = record.Of(id);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].from, Host);
    EXPECT_EQ(kept[0].method, uint32_t(M::EndRankedGame));
    EXPECT_EQ(kept[0].playTime, 12u);
    EXPECT_FALSE(kept[0].cut);
    ASSERT_EQ(kept[0].rows.size(), 3u);
    auto sent = rows.begin();
    for (const kitServer::KvRowRecord::Row& row : kept[0].rows)
    {
        EXPECT_EQ(row.player, sent->principalId);
        EXPECT_EQ(row.status, sent->status);
        ++sent;
    }
    EXPECT_EQ(kept[0].rows[1].values, std::vector<float>({1002.0f, 0, 0, 0, 0, 4.0f, 1.0f / 3.0f}));
    EXPECT_TRUE(std::isnan(kept[0].rows[0].values.back()));
    EXPECT_EQ(kept[0].rows[0].reported, std::vector<float>{-infinity});
    // The leaderboard the pages read holds no value that is no number.
    EXPECT_EQ(friendships.StatsOf(21, Joiner).values, FloatList({1001.0f, 0, 0, 0, 0, 4.0f, 0.0f}));
    EXPECT_EQ(friendships.StatsOf(21, Joiner).reportedValues, FloatList({0.0f}));

    // Past the bounds: the first 64 rows of 64 values.
    EmbrinStatsList many(kitServer::KvRowRecord::MaxRows + 6);
    for (EmbrinStats& row : many)
        row.values.assign(kitServer::KvRowRecord::MaxValues + 3, 2.0f);
    ASSERT_EQ(Serve(Joiner, M::EndRankedGame, Values(id, 3u, many)), 0u);
    ASSERT_EQ(Serve(Host, M::EndRankedGame, Values(id, 14u, EmbrinStatsList(rows.begin(), std::next(rows.begin())))), 0u);
    kept = record.Of(id);
    ASSERT_EQ(kept.size(), 2u) << "the host's later end replaces its earlier one";
    EXPECT_EQ(kept[0].from, Joiner);
    EXPECT_TRUE(kept[0].cut);
    ASSERT_EQ(kept[0].rows.size(), kitServer::KvRowRecord::MaxRows);
    EXPECT_EQ(kept[0].rows.back().values, std::vector<float>(kitServer::KvRowRecord::MaxValues, 2.0f));
    EXPECT_EQ(kept[1].from, Host);
    EXPECT_EQ(kept[1].playTime, 14u);
    EXPECT_EQ(kept[1].rows.size(), 1u);

    // The file: every submission in the order taken, the values exact.
    std::vector<twKitServer::RowSubmission> read;
    ASSERT_TRUE(file.Read(read));
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[0].game, id);
    EXPECT_EQ(read[0].from, Host);
    EXPECT_EQ(read[0].method, uint32_t(M::EndRankedGame));
    EXPECT_EQ(read[0].playTime, 12u);
    EXPECT_FALSE(read[0].cut);
    ASSERT_EQ(read[0].rows.size(), 3u);
    EXPECT_EQ(read[0].rows[1].values, std::vector<float>({1002.0f, 0, 0, 0, 0, 4.0f, 1.0f / 3.0f}));
    EXPECT_TRUE(std::isnan(read[0].rows[0].values.back()));
    EXPECT_EQ(read[0].rows[0].reported, std::vector<float>{-infinity});
    EXPECT_TRUE(read[0].rows[0].times.empty());
    EXPECT_TRUE(read[1].cut);
    EXPECT_EQ(read[1].rows.size(), kitServer::KvRowRecord::MaxRows);
    const twKitServer::RowSubmission* last = twKitServer::RowsOf(read, id, Host);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->playTime, 14u);
    EXPECT_EQ(twKitServer::RowsOf(read, id, 1002), nullptr);

    // The newest games only.
    for (size_t i = 0; i < kitServer::KvRowRecord::MaxGames; ++i)
    {
        const uint32_t other = Registered(false);
        ASSERT_EQ(Serve(Host, M::EndRankedGame, Values(other, 1u, rows)), 0u);
    }
    EXPECT_EQ(record.GetGameCount(), kitServer::KvRowRecord::MaxGames);
    EXPECT_TRUE(record.Of(id).empty());
    games.SetRowRecord(nullptr);
}

// A rows file that cannot be written stops the server at its start.
TEST(KitServerRowsFile, AnUnwritableFileIsRefused)
{
    kitServer::KvRowRecord record;
    std::string why;
    EXPECT_FALSE(record.OpenFile("/nonexistent-folder/rows.txt", &why));
    EXPECT_NE(why.find("cannot write the rows file"), std::string::npos) << why;
    EXPECT_EQ(twKitServer::Run({"--rows-file", "/nonexistent-folder/rows.txt"}), 2);
    EXPECT_EQ(twKitServer::Run({"--rows-file", ""}), 2);
}
}  // namespace kitGameRequestsTest
