#pragma once
// State 7: the game invitations received, one row per invited game whose host has URLs (the
// first invitation of a game only), nearest host first and hosts that did not answer last
// ("N/A"). Fetched on entry and on every invitation notification while no call is out.

#include "kit/ClientUI/States/Convene/HostProbe.h"
#include "kit/ClientUI/States/InvitationManagementState.h"
#include "kit/Services/EmbrinProtocolClient.h"
#include "kit/Services/FriendsList.h"

namespace Ostrel
{
class InvitationsState : public InvitationManagementState, public InvitationsPageListener
{
public:
    static constexpr uint32_t Id = 7;
    static constexpr uint32_t ProbeTimeoutMs = 5000;
    static constexpr uint32_t ProbeTraceFlag = 0x100000;

    uint32_t GetId() const override { return Id; }
    uint32_t GetPageId() const override { return 4006; }
    const char* GetName() const override { return "InvitationsState"; }
    void BuildPage() override;
    void OnLeave() override;
    void BuildErrorPage(UIPage& page) override;
    void OnInvitationListChanged() override;
    uint32_t GetSelectedGatheringId() override;

    uint32_t OnInvitationsReceived();
    uint32_t OnProbesDone();
    uint32_t SelectInvitation();
    DetailedInvitationList& GetInvitations() { return m_invitations; }
    GatheringURLsRecordList& GetHostURLs() { return m_hostURLs; }
    ProbeResultList& GetProbes() { return m_probes; }

private:
    void FetchInvitations();
    void ShowInvitations();
    int32_t SelectStatus();

    DetailedInvitationList m_invitations;
    GatheringURLsRecordList m_hostURLs;
    ProbeResultList m_probes;
    HostProbe m_probe;
    bool m_listening = false;
};
}  // namespace Ostrel
