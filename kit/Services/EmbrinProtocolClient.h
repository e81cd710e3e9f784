#pragma once
// The game's own protocol (protocol 60, 27 methods): games registered, joined, ended and left,
// participation opened and closed, game searches, statistics and leaderboards, friends' details,
// a player's status and password recovery. Each proxy writes its in values in wire order and
// registers where its out values go; the response reader reads every out value of the method
// before it delivers any, so a reply that does not read whole fails its call and leaves the
// caller's values as they were. Games travel as gathering holders through the current gathering
// adapter; methods without out values complete on the reply header alone.

#include <cstdint>
#include <list>

#include "kit/Calls/Protocol.h"
#include "kit/Core/Text/String.h"
#include "kit/Records/DetailedFriendInformation.h"
#include "kit/Records/DetailedInvitation.h"
#include "kit/Records/EmbrinGameSearch.h"
#include "kit/Records/EmbrinStats.h"
#include "kit/Records/GatheringURLs.h"
#include "kit/Records/PlayerStatus.h"
#include "kit/Records/ResultRange.h"
#include "kit/Services/Base/AnyGatheringAdapter.h"
#include "kit/Transport/Addresses/StationURL.h"

namespace Ostrel
{
typedef std::list<EmbrinStats, KitAllocator<EmbrinStats>> EmbrinStatsList;
typedef std::list<DetailedInvitation, KitAllocator<DetailedInvitation>> DetailedInvitationList;
typedef std::list<DetailedFriendInformation, KitAllocator<DetailedFriendInformation>> DetailedFriendList;
typedef std::list<GatheringURLs, KitAllocator<GatheringURLs>> GatheringURLsRecordList;
typedef std::list<String, KitAllocator<String>> URLTextList;
typedef std::list<uint32_t, KitAllocator<uint32_t>> EmbrinIdList;

struct EmbrinProtocol
{
    static constexpr uint8_t ProtocolId = 60;
    enum Method : uint32_t
    {
        RegisterGame = 4,
        JoinGame = 5,
        GetFriendsStats = 6,
        GetOwnStats = 7,
        GetParticipantsStats = 8,
        GetPlayersStats = 9,
        GetFriendsDetails = 10,
        GetPlayerStatus = 11,
        EndRankedGame = 12,
        GetSecretQuestion = 13,
        AnswerSecretQuestion = 14,
        EndGame = 15,
        LeaveGame = 16,
        GetLeaderboardStats = 17,
        GetNextGameCreator = 18,
        CloseParticipation = 19,
        BrowseGames = 20,
        QuickMatchSearch = 21,
        GetInvitations = 22,
        OpenParticipation = 23,
        EndRankedGameWithValues = 25,
        ModifyGameAttribute = 26,
        GetGatheringURLs = 27,
        MethodCount = 27
    };
};

class EmbrinProtocolClient : public ClientProtocol
{
public:
    EmbrinProtocolClient() { SetProtocolId(EmbrinProtocol::ProtocolId); }
    ~EmbrinProtocolClient() override = default;

    // Every proxy: false when the call did not start, a game to send is empty (or no gathering
    // adapter is current), or the request was not sent. Out addresses may be null.
    bool CallEmbrinMethod1(ProtocolCallContext* context, DetailedInvitationList* invitations);
    bool CallEmbrinMethod2(ProtocolCallContext* context, const EmbrinGameSearch& search, const ResultRange& range,
                           GatheringList* games);
    bool CallEmbrinMethod3(ProtocolCallContext* context, bool flag, uint32_t first, uint32_t second,
                           const ResultRange& range, GatheringList* games);
    bool CallRegisterGame(ProtocolCallContext* context, const GatheringHolder& game, bool flag,
                          const StationURLList& urls, uint32_t* gatheringId);
    bool CallJoinGame(ProtocolCallContext* context, uint32_t gatheringId, bool byInvitation, bool flag,
                      URLTextList* urls, EmbrinStatsList* stats, GatheringHolder* game);
    bool CallGetFriendsStats(ProtocolCallContext* context, uint32_t leaderboardId, EmbrinStatsList* stats);
    bool CallGetOwnStats(ProtocolCallContext* context, uint32_t leaderboardId, const ResultRange& range,
                         EmbrinStatsList* stats);
    bool CallGetParticipantsStats(ProtocolCallContext* context, uint32_t leaderboardId, uint32_t gatheringId,
                                  EmbrinStatsList* stats);
    bool CallGetPlayersStats(ProtocolCallContext* context, uint32_t leaderboardId, const EmbrinIdList& players,
                             const ResultRange& range, EmbrinStatsList* stats);
    bool CallGetFriendsDetails(ProtocolCallContext* context, DetailedFriendList* friends);
    bool CallGetPlayerStatus(ProtocolCallContext* context, uint32_t principalId, PlayerStatus* status);
    bool CallEndRankedGame(ProtocolCallContext* context, uint32_t gatheringId, uint32_t playTime,
                           const EmbrinStatsList& stats);
    bool CallGetSecretQuestion(ProtocolCallContext* context, const String& userName, const String& email,
                               String* question);
    bool CallAnswerSecretQuestion(ProtocolCallContext* context, const String& userName, const String& email,
                                  const String& answer);
    bool CallEndGame(ProtocolCallContext* context, uint32_t gatheringId, uint32_t playTime);
    bool CallLeaveGame(ProtocolCallContext* context, uint32_t gatheringId, uint32_t playTime);
    bool CallGetLeaderboardStats(ProtocolCallContext* context, uint32_t leaderboardId, const ResultRange& range,
                                 EmbrinStatsList* stats);
    bool CallGetNextGameCreator(ProtocolCallContext* context, uint32_t gatheringId, uint32_t* creator);
    bool CallCloseParticipation(ProtocolCallContext* context, uint32_t gatheringId);
    bool CallBrowseGames(ProtocolCallContext* context, const EmbrinGameSearch& search, const ResultRange& range,
                         GatheringList* games, GatheringURLsRecordList* urls);
    bool CallQuickMatchSearch(ProtocolCallContext* context, bool flag, uint32_t first, uint32_t second,
                              const ResultRange& range, GatheringList* games, GatheringURLsRecordList* urls);
    bool CallGetInvitations(ProtocolCallContext* context, DetailedInvitationList* invitations,
                            GatheringURLsRecordList* urls);
    bool CallOpenParticipation(ProtocolCallContext* context, uint32_t gatheringId);
    bool CallEmbrinMethod24(ProtocolCallContext* context, const GatheringHolder& game, bool flag,
                            const StationURLList& urls, const EmbrinIdList& values, uint32_t* result);
    bool CallEndRankedGameWithValues(ProtocolCallContext* context, uint32_t gatheringId, uint32_t playTime,
                                     const EmbrinStatsList& stats, const EmbrinIdList& values);
    bool CallModifyGameAttribute(ProtocolCallContext* context, uint32_t gatheringId, uint32_t attribute,
                                 uint32_t value);
    bool CallGetGatheringURLs(ProtocolCallContext* context, uint32_t gatheringId, GatheringURLs* urls);

    bool ReadResponse(Message& response, uint16_t methodId, ProtocolCallContext* context) override;
};
}  // namespace Ostrel
