/*
 * Sends the game protocol's requests and decodes their replies. A proxy hands its method number,
 * out addresses and in values to the shared request helper and returns before the answer is in;
 * the reader later picks the out types by method number. Proxy and reader case therefore form a
 * pair that must agree on the number, types and order of the outs. The two proxies that send a
 * game first check that it can be written.
 */
#include "kit/Services/EmbrinProtocolClient.h"

#include "kit/Services/GatheringValues.h"

namespace Ostrel
{
namespace
{
using ProtocolValues::ReadOuts;
using ProtocolValues::Request;
// The alias only shortens the enum's scope; methods 1, 2, 3 and 24 have no enumerator and are
// passed as plain numbers.
typedef EmbrinProtocol EmbrinMethod;

// A game to send needs a gathering and an adapter to write it.
bool CanSendGame(const GatheringHolder& game)
{
    return !game.IsEmpty() && AnyGatheringAdapter::GetCurrent() != nullptr;
}
}  // namespace

bool EmbrinProtocolClient::CallEmbrinMethod1(ProtocolCallContext* context, DetailedInvitationList* invitations)
{
    // Nothing follows the braces, so the request carries no in values; the invitations are purely
    // an out.
    return Request(*this, context, 1, {invitations});
}

bool EmbrinProtocolClient::CallEmbrinMethod2(ProtocolCallContext* context, const EmbrinGameSearch& search,
                                             const ResultRange& range, GatheringList* games)
{
    return Request(*this, context, 2, {games}, search, range);
}

bool EmbrinProtocolClient::CallEmbrinMethod3(ProtocolCallContext* context, bool flag, uint32_t first, uint32_t second,
                                             const ResultRange& range, GatheringList* games)
{
    // Sends a flag and two numbers where method 2 sends a search record, but gets the same kind of
    // game list back, so the two share a reader case.
    return Request(*this, context, 3, {games}, flag, first, second, range);
}

bool EmbrinProtocolClient::CallRegisterGame(ProtocolCallContext* context, const GatheringHolder& game, bool flag,
                                            const StationURLList& urls, uint32_t* gatheringId)
{
    // Tested before the request is built, so a refused game leaves the context without a started
    // call and the caller gets a plain false.
    if (!CanSendGame(game))
        return false;
    // The gathering id is known only once the reply has been read; a true return here just means
    // the registration was sent.
    return Request(*this, context, EmbrinMethod::RegisterGame, {gatheringId}, game, flag, urls);
}

bool EmbrinProtocolClient::CallJoinGame(ProtocolCallContext* context, uint32_t gatheringId, bool byInvitation,
                                        bool flag, URLTextList* urls, EmbrinStatsList* stats, GatheringHolder* game)
{
    // The addresses follow the reply's order: URL texts, then stats, then the game. The two bools
    // sit side by side in the in values, so swapping them would still compile and would send a
    // different request.
    return Request(*this, context, EmbrinMethod::JoinGame, {urls, stats, game}, gatheringId, byInvitation, flag);
}

bool EmbrinProtocolClient::CallGetFriendsStats(ProtocolCallContext* context, uint32_t leaderboardId,
                                               EmbrinStatsList* stats)
{
    // The five statistics queries, methods 6 to 9 and 17, differ in what they send but all return
    // one stats list, so a single reader case serves them.
    return Request(*this, context, EmbrinMethod::GetFriendsStats, {stats}, leaderboardId);
}

bool EmbrinProtocolClient::CallGetOwnStats(ProtocolCallContext* context, uint32_t leaderboardId,
                                           const ResultRange& range, EmbrinStatsList* stats)
{
    return Request(*this, context, EmbrinMethod::GetOwnStats, {stats}, leaderboardId, range);
}

bool EmbrinProtocolClient::CallGetParticipantsStats(ProtocolCallContext* context, uint32_t leaderboardId,
                                                    uint32_t gatheringId, EmbrinStatsList* stats)
{
    // Both ids are plain 32-bit numbers and the compiler can't tell them apart: the leaderboard
    // goes first, then the gathering.
    return Request(*this, context, EmbrinMethod::GetParticipantsStats, {stats}, leaderboardId, gatheringId);
}

bool EmbrinProtocolClient::CallGetPlayersStats(ProtocolCallContext* context, uint32_t leaderboardId,
                                               const EmbrinIdList& players, const ResultRange& range,
                                               EmbrinStatsList* stats)
{
    // The player list goes between the leaderboard and the range; the range stays last, as in the
    // other ranged queries.
    return Request(*this, context, EmbrinMethod::GetPlayersStats, {stats}, leaderboardId, players, range);
}

bool EmbrinProtocolClient::CallGetFriendsDetails(ProtocolCallContext* context, DetailedFriendList* friends)
{
    return Request(*this, context, EmbrinMethod::GetFriendsDetails, {friends});
}

bool EmbrinProtocolClient::CallGetPlayerStatus(ProtocolCallContext* context, uint32_t principalId,
                                               PlayerStatus* status)
{
    return Request(*this, context, EmbrinMethod::GetPlayerStatus, {status}, principalId);
}

bool EmbrinProtocolClient::CallEndRankedGame(ProtocolCallContext* context, uint32_t gatheringId, uint32_t playTime,
                                             const EmbrinStatsList& stats)
{
    // Empty braces mean that no out value is expected, and the reader's case for 12 accordingly
    // reads nothing. The stats here are an in value, sent with the request, unlike the stats lists
    // of the queries above.
    return Request(*this, context, EmbrinMethod::EndRankedGame, {}, gatheringId, playTime, stats);
}

bool EmbrinProtocolClient::CallGetSecretQuestion(ProtocolCallContext* context, const String& userName,
                                                 const String& email, String* question)
{
    return Request(*this, context, EmbrinMethod::GetSecretQuestion, {question}, userName, email);
}

bool EmbrinProtocolClient::CallAnswerSecretQuestion(ProtocolCallContext* context, const String& userName,
                                                    const String& email, const String& answer)
{
    // There is no out value for the verdict, so the caller learns how the answer was received only
    // from how the call on the context ends.
    return Request(*this, context, EmbrinMethod::AnswerSecretQuestion, {}, userName, email, answer);
}

bool EmbrinProtocolClient::CallEndGame(ProtocolCallContext* context, uint32_t gatheringId, uint32_t playTime)
{
    return Request(*this, context, EmbrinMethod::EndGame, {}, gatheringId, playTime);
}

bool EmbrinProtocolClient::CallLeaveGame(ProtocolCallContext* context, uint32_t gatheringId, uint32_t playTime)
{
    // Sends the same two values as ending a game; only the method number tells the service which
    // of the two is meant.
    return Request(*this, context, EmbrinMethod::LeaveGame, {}, gatheringId, playTime);
}

bool EmbrinProtocolClient::CallGetLeaderboardStats(ProtocolCallContext* context, uint32_t leaderboardId,
                                                   const ResultRange& range, EmbrinStatsList* stats)
{
    return Request(*this, context, EmbrinMethod::GetLeaderboardStats, {stats}, leaderboardId, range);
}

bool EmbrinProtocolClient::CallGetNextGameCreator(ProtocolCallContext* context, uint32_t gatheringId,
                                                  uint32_t* creator)
{
    // The answer is one 32-bit number, read by the same case as a registered game's id.
    return Request(*this, context, EmbrinMethod::GetNextGameCreator, {creator}, gatheringId);
}

bool EmbrinProtocolClient::CallCloseParticipation(ProtocolCallContext* context, uint32_t gatheringId)
{
    return Request(*this, context, EmbrinMethod::CloseParticipation, {}, gatheringId);
}

bool EmbrinProtocolClient::CallBrowseGames(ProtocolCallContext* context, const EmbrinGameSearch& search,
                                           const ResultRange& range, GatheringList* games,
                                           GatheringURLsRecordList* urls)
{
    // Two lists come back, games first. They are read as separate values and nothing here pairs
    // their entries, so a caller must not assume that equal positions belong together.
    return Request(*this, context, EmbrinMethod::BrowseGames, {games, urls}, search, range);
}

bool EmbrinProtocolClient::CallQuickMatchSearch(ProtocolCallContext* context, bool flag, uint32_t first,
                                                uint32_t second, const ResultRange& range, GatheringList* games,
                                                GatheringURLsRecordList* urls)
{
    // The in values are those of method 3, but the reply adds a second list with the URLs, which
    // is why it is read with method 20 and not with method 3.
    return Request(*this, context, EmbrinMethod::QuickMatchSearch, {games, urls}, flag, first, second, range);
}

bool EmbrinProtocolClient::CallGetInvitations(ProtocolCallContext* context, DetailedInvitationList* invitations,
                                              GatheringURLsRecordList* urls)
{
    // Extends method 1's reply by the URL records; the invitations still come first.
    return Request(*this, context, EmbrinMethod::GetInvitations, {invitations, urls});
}

bool EmbrinProtocolClient::CallOpenParticipation(ProtocolCallContext* context, uint32_t gatheringId)
{
    return Request(*this, context, EmbrinMethod::OpenParticipation, {}, gatheringId);
}

bool EmbrinProtocolClient::CallEmbrinMethod24(ProtocolCallContext* context, const GatheringHolder& game, bool flag,
                                              const StationURLList& urls, const EmbrinIdList& values,
                                              uint32_t* result)
{
    // The same guard as for registering a game, since this request also begins with a gathering
    // holder.
    if (!CanSendGame(game))
        return false;
    // Sends what registering a game sends, in the same order, with an id list appended; the reply
    // is again one 32-bit number.
    return Request(*this, context, 24, {result}, game, flag, urls, values);
}

bool EmbrinProtocolClient::CallEndRankedGameWithValues(ProtocolCallContext* context, uint32_t gatheringId,
                                                       uint32_t playTime, const EmbrinStatsList& stats,
                                                       const EmbrinIdList& values)
{
    // Method 12's request with an id list added at the end. It has its own number because the
    // service has to know whether the extra list follows the stats.
    return Request(*this, context, EmbrinMethod::EndRankedGameWithValues, {}, gatheringId, playTime, stats, values);
}

bool EmbrinProtocolClient::CallModifyGameAttribute(ProtocolCallContext* context, uint32_t gatheringId,
                                                   uint32_t attribute, uint32_t value)
{
    // Three 32-bit numbers in a row, so only their order gives them meaning: gathering 7,
    // attribute 2, value 5 is sent as 7, 2, 5.
    return Request(*this, context, EmbrinMethod::ModifyGameAttribute, {}, gatheringId, attribute, value);
}

bool EmbrinProtocolClient::CallGetGatheringURLs(ProtocolCallContext* context, uint32_t gatheringId,
                                                GatheringURLs* urls)
{
    // Asks for one gathering and fills a single record, where the searches fill a list of such
    // records.
    return Request(*this, context, EmbrinMethod::GetGatheringURLs, {urls}, gatheringId);
}

bool EmbrinProtocolClient::ReadResponse(Message& response, uint16_t methodId, ProtocolCallContext* context)
{
    // Methods are grouped by reply layout, not by purpose. A new proxy needs a case here as well:
    // without one its request would go out, but the reply would end in the default branch and fail
    // the call.
    switch (methodId)
    {
    case 1:
        return ReadOuts<DetailedInvitationList>(response, context);
    case 2: case 3:
        return ReadOuts<GatheringList>(response, context);
    case 4: case 18: case 24:
        return ReadOuts<uint32_t>(response, context);
    case 5:
        // The only reply with three outs. If the game at the end can't be read, the URL texts and
        // stats read before it are not delivered either.
        return ReadOuts<URLTextList, EmbrinStatsList, GatheringHolder>(response, context);
    case 6: case 7: case 8: case 9: case 17:
        return ReadOuts<EmbrinStatsList>(response, context);
    case 10:
        return ReadOuts<DetailedFriendList>(response, context);
    case 11:
        return ReadOuts<PlayerStatus>(response, context);
    case 13:
        return ReadOuts<String>(response, context);
    case 20: case 21:
        return ReadOuts<GatheringList, GatheringURLsRecordList>(response, context);
    case 22:
        return ReadOuts<DetailedInvitationList, GatheringURLsRecordList>(response, context);
    case 27:
        return ReadOuts<GatheringURLs>(response, context);
    // These proxies pass empty braces, so there is nothing to read and the reply counts as good
    // without touching the message.
    case 12: case 14: case 15: case 16: case 19: case 23: case 25: case 26:
        return true;
    // The cases above cover 1 to 27, so 0 or 28, for example, ends here and is refused.
    default:
        return false;
    }
}
}  // namespace Ostrel
