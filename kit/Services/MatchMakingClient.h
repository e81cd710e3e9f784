#pragma once
// The matchmaking service client (service 12): protocols 21 and 50, and the kit-wide registry of
// gathering prototypes (the shared gathering adapter, used while any client lives; the first
// client offers a plain gathering, the dynamic one and a game session). Every operation checks its
// arguments first: a guard failure (gathering id 0, an empty required list, an empty holder)
// answers false and leaves the out values and the call context untouched. A form with a result
// address records it as the context's failure flag, so a failed call leaves false there.

#include <cstdint>

#include "kit/Services/Base/AnyGatheringAdapter.h"
#include "kit/Services/MatchMakingProtocol.h"
#include "kit/Services/Base/ServiceClient.h"

namespace Ostrel
{
class MatchMakingClient : public ServiceClient
{
public:
    MatchMakingClient();
    ~MatchMakingClient() override;
    bool RegisterProtocols() override;

    // The prototype registry (the shared adapter). On false the caller keeps the gathering.
    static bool RegisterPrototype(Gathering* prototype);
    static bool UnregisterPrototype(const String& typeName);
    static void UnregisterAllPrototypes();
    static Gathering* FindPrototype(const String& typeName);
    static AnyGatheringAdapter& GetGatheringAdapter() { return AnyGatheringAdapter::GetStatic(); }

    // The service's id of the new gathering goes into the held gathering. False, nothing sent,
    // for an empty holder or a kind with no prototype that is not a dynamic gathering.
    bool RegisterGathering(ProtocolCallContext* context, GatheringHolder& gathering);
    bool UnregisterGathering(ProtocolCallContext* context, bool* result, uint32_t gatheringId);
    bool Invite(ProtocolCallContext* context, bool* result, uint32_t gatheringId, const PrincipalList& players,
                const String& text);
    // The single-player form: a list of the one id.
    bool Invite(ProtocolCallContext* context, bool* result, uint32_t gatheringId, uint32_t player, const String& text);
    bool DeclineInvitation(ProtocolCallContext* context, bool* result, uint32_t gatheringId, const String& text);
    bool Participate(ProtocolCallContext* context, bool* result, uint32_t gatheringId, const String& text);
    bool CancelParticipation(ProtocolCallContext* context, bool* result, uint32_t gatheringId, const String& text);
    // Protocol 21 when useProtocol21, else the extension's form with its flag false.
    bool GetParticipants(ProtocolCallContext* context, uint32_t gatheringId, PrincipalList* players, bool useProtocol21);
    bool GetDetailedParticipants(ProtocolCallContext* context, uint32_t gatheringId, ParticipantDetailsList* players,
                                 bool useProtocol21);
    bool FindByDescription(ProtocolCallContext* context, const String& pattern, const ResultRange& range,
                           GatheringList* found);
    // Obsolete: warns once a call, then searches (the service matches a plain substring).
    bool FindByDescriptionRegex(ProtocolCallContext* context, const String& pattern, const ResultRange& range,
                                GatheringList* found);
    bool FindByDescriptionLike(ProtocolCallContext* context, const String& pattern, const ResultRange& range,
                               GatheringList* found);
    bool FindGatheringById(ProtocolCallContext* context, bool* result, uint32_t gatheringId, GatheringHolder* gathering);
    // The unchecked form: only the id is checked and the result is not the failure flag.
    bool GetGatheringStatsUnchecked(ProtocolCallContext* context, bool* result, uint32_t gatheringId,
                                    const PrincipalList& players, const ByteList& selectors, GatheringStatsList* rows);
    // Both lists must hold something.
    bool GetGatheringStats(ProtocolCallContext* context, bool* result, uint32_t gatheringId, const PrincipalList& players,
                           const ByteList& selectors, GatheringStatsList* rows);
    bool MigrateOwnership(ProtocolCallContext* context, bool* result, uint32_t gatheringId,
                          const PrincipalList& candidates);
    // Sends copies stamped with the bound credentials' connection id ("CVCID").
    bool RegisterURLs(ProtocolCallContext* context, uint32_t gatheringId, const StationURLList& urls);
    bool UpdateSessionHost(ProtocolCallContext* context, uint32_t gatheringId);

    MatchMakingProtocolClient& GetProtocol() { return m_protocol; }
    MatchMakingProtocolExtClient& GetExtProtocol() { return m_extProtocol; }

private:
    MatchMakingProtocolClient m_protocol;
    MatchMakingProtocolExtClient m_extProtocol;
};
}  // namespace Ostrel
