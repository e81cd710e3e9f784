#pragma once
// The matchmaking protocols of the back end: protocol 21 (41 methods) and its extension, protocol
// 50 (6 methods). Each proxy writes its in values in wire order and registers where its out values
// go; each protocol's response reader reads every out value of the method before it delivers any,
// so a reply that does not read whole fails its call and leaves the caller's values untouched.
// Gatherings travel as holders through the current gathering adapter; a list count beyond the
// bytes left fails the call. Methods without out values complete on the reply header alone.

#include <cstdint>
#include <list>

#include "kit/Calls/Protocol.h"
#include "kit/Core/Data/Message.h"
#include "kit/Core/Text/String.h"
#include "kit/Records/DeletionEntry.h"
#include "kit/Records/Gathering.h"
#include "kit/Records/GatheringStats.h"
#include "kit/Records/GatheringURLs.h"
#include "kit/Records/Invitation.h"
#include "kit/Records/ParticipantDetails.h"
#include "kit/Records/ResultRange.h"
#include "kit/Services/Base/AnyGatheringAdapter.h"
#include "kit/Transport/Addresses/StationURL.h"

namespace Ostrel
{
typedef std::list<uint32_t, KitAllocator<uint32_t>> PrincipalList;
typedef std::list<uint8_t, KitAllocator<uint8_t>> ByteList;
typedef std::list<Invitation, KitAllocator<Invitation>> InvitationRecordList;
typedef std::list<ParticipantDetails, KitAllocator<ParticipantDetails>> ParticipantDetailsList;
typedef std::list<GatheringStats, KitAllocator<GatheringStats>> GatheringStatsList;
typedef std::list<GatheringURLs, KitAllocator<GatheringURLs>> GatheringURLsList;
typedef std::list<DeletionEntry, KitAllocator<DeletionEntry>> DeletionEntryList;

struct MatchMakingProtocol
{
    static constexpr uint8_t ProtocolId = 21;
    static constexpr uint8_t ExtProtocolId = 50;
    enum Method : uint32_t
    {
        RegisterGathering = 1,
        UnregisterGathering = 2,
        Invite = 5,
        DeclineInvitation = 7,
        Participate = 11,
        CancelParticipation = 12,
        GetParticipants = 13,
        GetDetailedParticipants = 15,
        FindByDescription = 18,
        FindByDescriptionRegex = 19,
        FindGatheringById = 21,
        GetGatheringStats = 32,
        MigrateOwnership = 36,
        FindByDescriptionLike = 37,
        RegisterURLs = 39,
        UpdateSessionHost = 40,
        MethodCount = 41
    };
    enum ExtMethod : uint32_t
    {
        GetParticipantsExt = 2,
        GetDetailedParticipantsExt = 3,
        GetGatheringURLs = 4,
        ExtMethodCount = 6
    };
};

class MatchMakingProtocolClient : public ClientProtocol
{
public:
    MatchMakingProtocolClient() { SetProtocolId(MatchMakingProtocol::ProtocolId); }

    // Every proxy: false when the call did not start or the request was not sent. Out addresses
    // may be null.
    bool CallRegisterGathering(ProtocolCallContext* context, const GatheringHolder& gathering, uint32_t* gatheringId);
    bool CallUnregisterGathering(ProtocolCallContext* context, uint32_t gatheringId, bool* done);
    bool CallInvite(ProtocolCallContext* context, uint32_t gatheringId, const PrincipalList& players, const String& text,
                    bool* done);
    bool CallDeclineInvitation(ProtocolCallContext* context, uint32_t gatheringId, const String& text, bool* done);
    bool CallParticipate(ProtocolCallContext* context, uint32_t gatheringId, const String& text, bool* done);
    bool CallCancelParticipation(ProtocolCallContext* context, uint32_t gatheringId, const String& text, bool* done);
    bool CallGetParticipants(ProtocolCallContext* context, uint32_t gatheringId, PrincipalList* players);
    bool CallGetDetailedParticipants(ProtocolCallContext* context, uint32_t gatheringId, ParticipantDetailsList* players);
    bool CallFindByDescription(ProtocolCallContext* context, const String& pattern, const ResultRange& range,
                               GatheringList* found);
    bool CallFindByDescriptionRegex(ProtocolCallContext* context, const String& pattern, const ResultRange& range,
                                    GatheringList* found);
    bool CallFindByDescriptionLike(ProtocolCallContext* context, const String& pattern, const ResultRange& range,
                                   GatheringList* found);
    // The holder is read even when its address is null.
    bool CallFindGatheringById(ProtocolCallContext* context, uint32_t gatheringId, bool* found, GatheringHolder* gathering);
    bool CallGetGatheringStats(ProtocolCallContext* context, uint32_t gatheringId, const PrincipalList& players,
                               const ByteList& selectors, bool* done, GatheringStatsList* rows);
    bool CallMigrateOwnership(ProtocolCallContext* context, uint32_t gatheringId, const PrincipalList& candidates,
                              bool* done);
    bool CallRegisterURLs(ProtocolCallContext* context, uint32_t gatheringId, const StationURLList& urls);
    bool CallUpdateSessionHost(ProtocolCallContext* context, uint32_t gatheringId);

    // Methods this program has no use of, by their ids (protocol 21).
    bool CallMethod3(ProtocolCallContext* context, const PrincipalList& ids, bool* done);
    bool CallMethod4(ProtocolCallContext* context, const GatheringHolder& gathering, bool* done);
    bool CallMethod6(ProtocolCallContext* context, uint32_t gatheringId, const String& text, bool* done);
    bool CallMethod8(ProtocolCallContext* context, uint32_t gatheringId, const PrincipalList& players,
                     const String& text, bool* done);
    bool CallMethod9(ProtocolCallContext* context, uint32_t value, InvitationRecordList* invitations);
    bool CallMethod10(ProtocolCallContext* context, InvitationRecordList* invitations);
    bool CallMethod14(ProtocolCallContext* context, uint32_t gatheringId, const PrincipalList& players,
                      const String& text, bool* done);
    bool CallMethod16(ProtocolCallContext* context, uint32_t gatheringId, StationURLList* urls);
    bool CallMethod17(ProtocolCallContext* context, const String& pattern, const ResultRange& range,
                      GatheringList* found);
    bool CallMethod20(ProtocolCallContext* context, const PrincipalList& ids, GatheringList* found);
    bool CallMethod22(ProtocolCallContext* context, uint32_t value, const ResultRange& range, GatheringList* found);
    bool CallMethod23(ProtocolCallContext* context, const PrincipalList& ids, GatheringList* found);
    bool CallMethod24(ProtocolCallContext* context, const ResultRange& range, GatheringList* found);
    bool CallMethod25(ProtocolCallContext* context, const String& text, const ResultRange& range,
                      GatheringList* found);
    bool CallMethod26(ProtocolCallContext* context, uint32_t gatheringId, const String& text, bool* done);
    bool CallMethod27(ProtocolCallContext* context, uint32_t gatheringId, const String& text, bool* done);
    bool CallMethod28(ProtocolCallContext* context, uint32_t gatheringId, bool* done, String* text);
    bool CallMethod29(ProtocolCallContext* context, uint32_t gatheringId, bool* done, uint32_t* value);
    bool CallMethod30(ProtocolCallContext* context, uint32_t gatheringId, uint32_t value, bool* done);
    bool CallMethod31(ProtocolCallContext* context, uint32_t gatheringId, const GatheringStatsList& rows, bool* done);
    bool CallMethod33(ProtocolCallContext* context, uint32_t gatheringId, bool* done);
    bool CallMethod34(ProtocolCallContext* context, uint32_t value, const ResultRange& range, bool* done,
                      DeletionEntryList* entries);
    bool CallMethod35(ProtocolCallContext* context, const PrincipalList& ids, bool* done);
    bool CallMethod38(ProtocolCallContext* context, uint32_t gatheringId, const String& url);
    bool CallMethod41(ProtocolCallContext* context, uint32_t gatheringId, StationURLList* urls);

    bool ReadResponse(Message& response, uint16_t methodId, ProtocolCallContext* context) override;
};

class MatchMakingProtocolExtClient : public ClientProtocol
{
public:
    MatchMakingProtocolExtClient() { SetProtocolId(MatchMakingProtocol::ExtProtocolId); }

    bool CallGetParticipants(ProtocolCallContext* context, uint32_t gatheringId, bool flag, PrincipalList* players);
    bool CallGetDetailedParticipants(ProtocolCallContext* context, uint32_t gatheringId, bool flag,
                                     ParticipantDetailsList* players);
    bool CallGetGatheringURLs(ProtocolCallContext* context, const PrincipalList& gatheringIds, GatheringURLsList* urls);

    // Methods this program has no use of, by their ids (protocol 50).
    bool CallMethod1(ProtocolCallContext* context, uint32_t gatheringId, const String& text, bool* done);
    bool CallMethod5(ProtocolCallContext* context, uint32_t gatheringId, const String& text, String* answer);
    bool CallMethod6(ProtocolCallContext* context, const PrincipalList& ids, uint32_t value);

    bool ReadResponse(Message& response, uint16_t methodId, ProtocolCallContext* context) override;
};
}  // namespace Ostrel
