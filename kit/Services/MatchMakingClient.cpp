#include "kit/Services/MatchMakingClient.h"

#include "kit/Calls/Core/CallContext.h"
#include "kit/Core/Core.h"
#include "kit/Core/Diagnostics/EventLog.h"
#include "kit/Core/Platform.h"
#include "kit/Core/Text/StringStream.h"
#include "kit/Transport/Security/Credentials.h"

namespace Ostrel
{
MatchMakingClient::MatchMakingClient() : ServiceClient(MatchMakingService)
{
    ScopedCS hold(Core::GetCoreLock());
    if (GetGatheringAdapter().AcquireAdapter() != 1)
        return;
    for (Gathering* prototype : {new Gathering(), static_cast<Gathering*>(new DynamicGathering()),
                                 static_cast<Gathering*>(new GameSession())})
        if (!RegisterPrototype(prototype))
            delete prototype;
}

MatchMakingClient::~MatchMakingClient()
{
    UnregisterAllProtocols();
    GetGatheringAdapter().ReleaseAdapter();
}

bool MatchMakingClient::RegisterProtocols()
{
    const bool first = RegisterProtocol(&m_protocol);
    const bool second = RegisterProtocol(&m_extProtocol);
    return first && second;
}

bool MatchMakingClient::RegisterPrototype(Gathering* prototype)
{
    return GetGatheringAdapter().RegisterPrototype(prototype);
}

bool MatchMakingClient::UnregisterPrototype(const String& typeName)
{
    return GetGatheringAdapter().UnregisterPrototype(typeName);
}

void MatchMakingClient::UnregisterAllPrototypes()
{
    GetGatheringAdapter().UnregisterAllPrototypes();
}

Gathering* MatchMakingClient::FindPrototype(const String& typeName)
{
    return GetGatheringAdapter().FindPrototype(typeName);
}

bool MatchMakingClient::RegisterGathering(ProtocolCallContext* context, GatheringHolder& gathering)
{
    if (gathering.IsEmpty())
        return false;
    const String typeName = gathering->GetTypeName();
    if (FindPrototype(typeName) == nullptr)
    {
        if (!gathering->IsA(DynamicGathering::TypeName))
            return false;
        if (EventLog::GetLevel() <= EventLog::Always)
        {
            StringStream text;
            text << "RegisterGathering: prototype is missing for " << typeName << "; you must call RegisterPrototype.";
            EventLog::Log(EventLog::Always, "%s", text.CStr());
        }
    }
    return m_protocol.CallRegisterGathering(context, gathering, &gathering->m_id);
}

bool MatchMakingClient::UnregisterGathering(ProtocolCallContext* context, bool* result, uint32_t gatheringId)
{
    return m_protocol.CallUnregisterGathering(context, gatheringId, FailureFlag(context, result));
}

bool MatchMakingClient::Invite(ProtocolCallContext* context, bool* result, uint32_t gatheringId,
                               const PrincipalList& players, const String& text)
{
    if (gatheringId == 0)
        return false;
    return m_protocol.CallInvite(context, gatheringId, players, text, FailureFlag(context, result));
}

bool MatchMakingClient::Invite(ProtocolCallContext* context, bool* result, uint32_t gatheringId, uint32_t player,
                               const String& text)
{
    return Invite(context, result, gatheringId, PrincipalList{player}, text);
}

bool MatchMakingClient::DeclineInvitation(ProtocolCallContext* context, bool* result, uint32_t gatheringId,
                                          const String& text)
{
    if (gatheringId == 0)
        return false;
    return m_protocol.CallDeclineInvitation(context, gatheringId, text, FailureFlag(context, result));
}

bool MatchMakingClient::Participate(ProtocolCallContext* context, bool* result, uint32_t gatheringId,
                                    const String& text)
{
    if (gatheringId == 0)
        return false;
    return m_protocol.CallParticipate(context, gatheringId, text, FailureFlag(context, result));
}

bool MatchMakingClient::CancelParticipation(ProtocolCallContext* context, bool* result, uint32_t gatheringId,
                                            const String& text)
{
    if (gatheringId == 0)
        return false;
    return m_protocol.CallCancelParticipation(context, gatheringId, text, FailureFlag(context, result));
}

bool MatchMakingClient::GetParticipants(ProtocolCallContext* context, uint32_t gatheringId, PrincipalList* players,
                                        bool useProtocol21)
{
    if (gatheringId == 0)
        return false;
    return useProtocol21 ? m_protocol.CallGetParticipants(context, gatheringId, players)
                         : m_extProtocol.CallGetParticipants(context, gatheringId, false, players);
}

bool MatchMakingClient::GetDetailedParticipants(ProtocolCallContext* context, uint32_t gatheringId,
                                                ParticipantDetailsList* players, bool useProtocol21)
{
    if (gatheringId == 0)
        return false;
    return useProtocol21 ? m_protocol.CallGetDetailedParticipants(context, gatheringId, players)
                         : m_extProtocol.CallGetDetailedParticipants(context, gatheringId, false, players);
}

bool MatchMakingClient::FindByDescription(ProtocolCallContext* context, const String& pattern, const ResultRange& range,
                                          GatheringList* found)
{
    return m_protocol.CallFindByDescription(context, pattern, range, found);
}

bool MatchMakingClient::FindByDescriptionRegex(ProtocolCallContext* context, const String& pattern,
                                               const ResultRange& range, GatheringList* found)
{
    ReportObsoleteCall("MatchMakingClient::FindByDescriptionRegex(ProtocolCallContext*,const String&,const "
                       "ResultRange&,qList<GatheringHolder>*)",
                       "MatchMakingClient::FindByDescriptionLike(ProtocolCallContext*,const String&,const "
                       "ResultRange&,qList<GatheringHolder>*)");
    return m_protocol.CallFindByDescriptionRegex(context, pattern, range, found);
}

bool MatchMakingClient::FindByDescriptionLike(ProtocolCallContext* context, const String& pattern,
                                              const ResultRange& range, GatheringList* found)
{
    return m_protocol.CallFindByDescriptionLike(context, pattern, range, found);
}

bool MatchMakingClient::FindGatheringById(ProtocolCallContext* context, bool* result, uint32_t gatheringId,
                                          GatheringHolder* gathering)
{
    return m_protocol.CallFindGatheringById(context, gatheringId, FailureFlag(context, result), gathering);
}

bool MatchMakingClient::GetGatheringStatsUnchecked(ProtocolCallContext* context, bool* result, uint32_t gatheringId,
                                                   const PrincipalList& players, const ByteList& selectors,
                                                   GatheringStatsList* rows)
{
    if (gatheringId == 0)
        return false;
    return m_protocol.CallGetGatheringStats(context, gatheringId, players, selectors, result, rows);
}

bool MatchMakingClient::GetGatheringStats(ProtocolCallContext* context, bool* result, uint32_t gatheringId,
                                          const PrincipalList& players, const ByteList& selectors,
                                          GatheringStatsList* rows)
{
    if (gatheringId == 0 || players.empty() || selectors.empty())
        return false;
    return m_protocol.CallGetGatheringStats(context, gatheringId, players, selectors, FailureFlag(context, result), rows);
}

bool MatchMakingClient::MigrateOwnership(ProtocolCallContext* context, bool* result, uint32_t gatheringId,
                                         const PrincipalList& candidates)
{
    if (gatheringId == 0)
        return false;
    return m_protocol.CallMigrateOwnership(context, gatheringId, candidates, FailureFlag(context, result));
}

bool MatchMakingClient::RegisterURLs(ProtocolCallContext* context, uint32_t gatheringId, const StationURLList& urls)
{
    if (gatheringId == 0)
        return false;
    StationURLList stamped = urls;
    if (Credentials* credentials = GetCredentials())
        for (StationURL& url : stamped)
            url.SetCVConnectionID(int32_t(credentials->GetConnectionId()));
    return m_protocol.CallRegisterURLs(context, gatheringId, stamped);
}

bool MatchMakingClient::UpdateSessionHost(ProtocolCallContext* context, uint32_t gatheringId)
{
    return m_protocol.CallUpdateSessionHost(context, gatheringId);
}
}  // namespace Ostrel
