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
