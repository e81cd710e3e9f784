#include "kit/Services/MatchMakingProtocol.h"

#include <tuple>
#include <utility>

#include "kit/Services/GatheringValues.h"

namespace Ostrel
{
namespace
{
using ProtocolValues::ReadOuts;
using ProtocolValues::Request;

// The gathering a proxy is to send must write: a holder with a gathering and a current adapter.
bool CanSend(const GatheringHolder& holder)
{
    return !holder.IsEmpty() && AnyGatheringAdapter::GetCurrent() != nullptr;
}
}  // namespace

bool MatchMakingProtocolClient::CallRegisterGathering(ProtocolCallContext* context, const GatheringHolder& gathering,
                                                      uint32_t* gatheringId)
{
    if (!CanSend(gathering))
        return false;
    return Request(*this, context, MatchMakingProtocol::RegisterGathering, {gatheringId}, gathering);
}

bool MatchMakingProtocolClient::CallUnregisterGathering(ProtocolCallContext* context, uint32_t gatheringId, bool* done)
{
    return Request(*this, context, MatchMakingProtocol::UnregisterGathering, {done}, gatheringId);
}

bool MatchMakingProtocolClient::CallInvite(ProtocolCallContext* context, uint32_t gatheringId, const PrincipalList& players,
                                           const String& text, bool* done)
{
    return Request(*this, context, MatchMakingProtocol::Invite, {done}, gatheringId, players, text);
}

bool MatchMakingProtocolClient::CallDeclineInvitation(ProtocolCallContext* context, uint32_t gatheringId,
                                                      const String& text, bool* done)
{
    return Request(*this, context, MatchMakingProtocol::DeclineInvitation, {done}, gatheringId, text);
}

bool MatchMakingProtocolClient::CallParticipate(ProtocolCallContext* context, uint32_t gatheringId, const String& text,
                                                bool* done)
{
    return Request(*this, context, MatchMakingProtocol::Participate, {done}, gatheringId, text);
}

bool MatchMakingProtocolClient::CallCancelParticipation(ProtocolCallContext* context, uint32_t gatheringId,
                                                        const String& text, bool* done)
{
    return Request(*this, context, MatchMakingProtocol::CancelParticipation, {done}, gatheringId, text);
}

bool MatchMakingProtocolClient::CallGetParticipants(ProtocolCallContext* context, uint32_t gatheringId,
                                                    PrincipalList* players)
{
    return Request(*this, context, MatchMakingProtocol::GetParticipants, {players}, gatheringId);
}

bool MatchMakingProtocolClient::CallGetDetailedParticipants(ProtocolCallContext* context, uint32_t gatheringId,
                                                            ParticipantDetailsList* players)
{
    return Request(*this, context, MatchMakingProtocol::GetDetailedParticipants, {players}, gatheringId);
}

bool MatchMakingProtocolClient::CallFindByDescription(ProtocolCallContext* context, const String& pattern,
                                                      const ResultRange& range, GatheringList* found)
{
    return Request(*this, context, MatchMakingProtocol::FindByDescription, {found}, pattern, range);
}

bool MatchMakingProtocolClient::CallFindByDescriptionRegex(ProtocolCallContext* context, const String& pattern,
                                                           const ResultRange& range, GatheringList* found)
{
    return Request(*this, context, MatchMakingProtocol::FindByDescriptionRegex, {found}, pattern, range);
}

bool MatchMakingProtocolClient::CallFindByDescriptionLike(ProtocolCallContext* context, const String& pattern,
                                                          const ResultRange& range, GatheringList* found)
{
    return Request(*this, context, MatchMakingProtocol::FindByDescriptionLike, {found}, pattern, range);
}

bool MatchMakingProtocolClient::CallFindGatheringById(ProtocolCallContext* context, uint32_t gatheringId, bool* found,
                                                      GatheringHolder* gathering)
{
    return Request(*this, context, MatchMakingProtocol::FindGatheringById, {found, gathering}, gatheringId);
}

bool MatchMakingProtocolClient::CallGetGatheringStats(ProtocolCallContext* context, uint32_t gatheringId,
                                                      const PrincipalList& players, const ByteList& selectors, bool* done,
                                                      GatheringStatsList* rows)
{
    return Request(*this, context, MatchMakingProtocol::GetGatheringStats, {done, rows}, gatheringId, players, selectors);
}

bool MatchMakingProtocolClient::CallMigrateOwnership(ProtocolCallContext* context, uint32_t gatheringId,
                                                     const PrincipalList& candidates, bool* done)
{
    return Request(*this, context, MatchMakingProtocol::MigrateOwnership, {done}, gatheringId, candidates);
}

bool MatchMakingProtocolClient::CallRegisterURLs(ProtocolCallContext* context, uint32_t gatheringId,
                                                 const StationURLList& urls)
{
    return Request(*this, context, MatchMakingProtocol::RegisterURLs, {}, gatheringId, urls);
}

bool MatchMakingProtocolClient::CallUpdateSessionHost(ProtocolCallContext* context, uint32_t gatheringId)
{
    return Request(*this, context, MatchMakingProtocol::UpdateSessionHost, {}, gatheringId);
}

bool MatchMakingProtocolClient::CallMethod3(ProtocolCallContext* context, const PrincipalList& ids, bool* done)
{
    return Request(*this, context, 3, {done}, ids);
}

bool MatchMakingProtocolClient::CallMethod4(ProtocolCallContext* context, const GatheringHolder& gathering,
                                            bool* done)
{
    if (!CanSend(gathering))
        return false;
    return Request(*this, context, 4, {done}, gathering);
}

bool MatchMakingProtocolClient::CallMethod6(ProtocolCallContext* context, uint32_t gatheringId, const String& text,
                                            bool* done)
{
    return Request(*this, context, 6, {done}, gatheringId, text);
}

bool MatchMakingProtocolClient::CallMethod8(ProtocolCallContext* context, uint32_t gatheringId,
                                            const PrincipalList& players, const String& text, bool* done)
{
    return Request(*this, context, 8, {done}, gatheringId, players, text);
}

bool MatchMakingProtocolClient::CallMethod9(ProtocolCallContext* context, uint32_t value, InvitationRecordList* invitations)
{
    return Request(*this, context, 9, {invitations}, value);
}

bool MatchMakingProtocolClient::CallMethod10(ProtocolCallContext* context, InvitationRecordList* invitations)
{
    return Request(*this, context, 10, {invitations});
}

bool MatchMakingProtocolClient::CallMethod14(ProtocolCallContext* context, uint32_t gatheringId,
                                             const PrincipalList& players, const String& text, bool* done)
{
    return Request(*this, context, 14, {done}, gatheringId, players, text);
}

bool MatchMakingProtocolClient::CallMethod16(ProtocolCallContext* context, uint32_t gatheringId, StationURLList* urls)
{
    return Request(*this, context, 16, {urls}, gatheringId);
}

bool MatchMakingProtocolClient::CallMethod17(ProtocolCallContext* context, const String& pattern,
                                             const ResultRange& range, GatheringList* found)
{
    return Request(*this, context, 17, {found}, pattern, range);
}

bool MatchMakingProtocolClient::CallMethod20(ProtocolCallContext* context, const PrincipalList& ids,
                                             GatheringList* found)
{
    return Request(*this, context, 20, {found}, ids);
}

bool MatchMakingProtocolClient::CallMethod22(ProtocolCallContext* context, uint32_t value, const ResultRange& range,
                                             GatheringList* found)
{
    return Request(*this, context, 22, {found}, value, range);
}

bool MatchMakingProtocolClient::CallMethod23(ProtocolCallContext* context, const PrincipalList& ids,
                                             GatheringList* found)
{
    return Request(*this, context, 23, {found}, ids);
}

bool MatchMakingProtocolClient::CallMethod24(ProtocolCallContext* context, const ResultRange& range,
                                             GatheringList* found)
{
    return Request(*this, context, 24, {found}, range);
}

bool MatchMakingProtocolClient::CallMethod25(ProtocolCallContext* context, const String& text,
                                             const ResultRange& range, GatheringList* found)
{
    return Request(*this, context, 25, {found}, text, range);
}

bool MatchMakingProtocolClient::CallMethod26(ProtocolCallContext* context, uint32_t gatheringId, const String& text,
                                             bool* done)
{
    return Request(*this, context, 26, {done}, gatheringId, text);
}

bool MatchMakingProtocolClient::CallMethod27(ProtocolCallContext* context, uint32_t gatheringId, const String& text,
                                             bool* done)
{
    return Request(*this, context, 27, {done}, gatheringId, text);
}

bool MatchMakingProtocolClient::CallMethod28(ProtocolCallContext* context, uint32_t gatheringId, bool* done,
                                             String* text)
{
    return Request(*this, context, 28, {done, text}, gatheringId);
}

bool MatchMakingProtocolClient::CallMethod29(ProtocolCallContext* context, uint32_t gatheringId, bool* done,
                                             uint32_t* value)
{
    return Request(*this, context, 29, {done, value}, gatheringId);
}

bool MatchMakingProtocolClient::CallMethod30(ProtocolCallContext* context, uint32_t gatheringId, uint32_t value,
                                             bool* done)
{
    return Request(*this, context, 30, {done}, gatheringId, value);
}

bool MatchMakingProtocolClient::CallMethod31(ProtocolCallContext* context, uint32_t gatheringId,
                                             const GatheringStatsList& rows, bool* done)
{
    return Request(*this, context, 31, {done}, gatheringId, rows);
}

bool MatchMakingProtocolClient::CallMethod33(ProtocolCallContext* context, uint32_t gatheringId, bool* done)
{
    return Request(*this, context, 33, {done}, gatheringId);
}

bool MatchMakingProtocolClient::CallMethod34(ProtocolCallContext* context, uint32_t value, const ResultRange& range,
                                             bool* done, DeletionEntryList* entries)
{
    return Request(*this, context, 34, {done, entries}, value, range);
}

bool MatchMakingProtocolClient::CallMethod35(ProtocolCallContext* context, const PrincipalList& ids, bool* done)
{
    return Request(*this, context, 35, {done}, ids);
}

bool MatchMakingProtocolClient::CallMethod38(ProtocolCallContext* context, uint32_t gatheringId, const String& url)
{
    return Request(*this, context, 38, {}, gatheringId, url);
}

bool MatchMakingProtocolClient::CallMethod41(ProtocolCallContext* context, uint32_t gatheringId, StationURLList* urls)
{
    return Request(*this, context, 41, {urls}, gatheringId);
}

bool MatchMakingProtocolClient::ReadResponse(Message& response, uint16_t methodId, ProtocolCallContext* context)
{
    switch (methodId)
    {
    case 1:
        return ReadOuts<uint32_t>(response, context);
    case 2: case 3: case 4: case 5: case 6: case 7: case 8: case 11: case 12: case 14: case 26: case 27: case 30:
    case 31: case 33: case 35: case 36:
        return ReadOuts<bool>(response, context);
    case 9: case 10:
        return ReadOuts<InvitationRecordList>(response, context);
    case 13:
        return ReadOuts<PrincipalList>(response, context);
    case 15:
        return ReadOuts<ParticipantDetailsList>(response, context);
    case 16: case 41:
        return ReadOuts<StationURLList>(response, context);
    case 17: case 18: case 19: case 20: case 22: case 23: case 24: case 25: case 37:
        return ReadOuts<GatheringList>(response, context);
    case 21:
        return ReadOuts<bool, GatheringHolder>(response, context);
    case 28:
        return ReadOuts<bool, String>(response, context);
    case 29:
        return ReadOuts<bool, uint32_t>(response, context);
    case 32:
        return ReadOuts<bool, GatheringStatsList>(response, context);
    case 34:
        return ReadOuts<bool, DeletionEntryList>(response, context);
    case 38: case 39: case 40:
        return true;
    default:
        return false;
    }
}

bool MatchMakingProtocolExtClient::CallGetParticipants(ProtocolCallContext* context, uint32_t gatheringId, bool flag,
                                                       PrincipalList* players)
{
    return Request(*this, context, MatchMakingProtocol::GetParticipantsExt, {players}, gatheringId, flag);
}

bool MatchMakingProtocolExtClient::CallGetDetailedParticipants(ProtocolCallContext* context, uint32_t gatheringId,
                                                               bool flag, ParticipantDetailsList* players)
{
    return Request(*this, context, MatchMakingProtocol::GetDetailedParticipantsExt, {players}, gatheringId, flag);
}

bool MatchMakingProtocolExtClient::CallGetGatheringURLs(ProtocolCallContext* context, const PrincipalList& gatheringIds,
                                                        GatheringURLsList* urls)
{
    return Request(*this, context, MatchMakingProtocol::GetGatheringURLs, {urls}, gatheringIds);
}

bool MatchMakingProtocolExtClient::CallMethod1(ProtocolCallContext* context, uint32_t gatheringId, const String& text,
                                               bool* done)
{
    return Request(*this, context, 1, {done}, gatheringId, text);
}

bool MatchMakingProtocolExtClient::CallMethod5(ProtocolCallContext* context, uint32_t gatheringId, const String& text,
                                               String* answer)
{
    return Request(*this, context, 5, {answer}, gatheringId, text);
}

bool MatchMakingProtocolExtClient::CallMethod6(ProtocolCallContext* context, const PrincipalList& ids, uint32_t value)
{
    return Request(*this, context, 6, {}, ids, value);
}

bool MatchMakingProtocolExtClient::ReadResponse(Message& response, uint16_t methodId, ProtocolCallContext* context)
{
    switch (methodId)
    {
    case 1:
        return ReadOuts<bool>(response, context);
    case 2:
        return ReadOuts<PrincipalList>(response, context);
    case 3:
        return ReadOuts<ParticipantDetailsList>(response, context);
    case 4:
        return ReadOuts<GatheringURLsList>(response, context);
    case 5:
        return ReadOuts<String>(response, context);
    case 6:
        return true;
    default:
        return false;
    }
}
}  // namespace Ostrel
