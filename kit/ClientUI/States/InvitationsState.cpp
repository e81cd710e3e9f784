#include "kit/ClientUI/States/InvitationsState.h"

#include <string>

#include "kit/ClientUI/Foundation/UIStatusCallback.h"
#include "kit/ClientUI/States/Convene/StatsTableHelper.h"
#include "kit/ClientUI/UIFlow.h"
#include "kit/Core/Diagnostics/EventLog.h"
#include "kit/Core/Text/UIElement.h"
#include "kit/Services/CVLobbyBinding.h"

namespace Ostrel
{
namespace
{
constexpr uint32_t InvitationsPingHeader = 7014;
constexpr uint32_t InvitationsNotAvailable = 6064;
}  // namespace

void InvitationsState::BuildPage()
{
    CVLobbyBinding* binding = CVLobbyBinding::GetInstance();
    if (binding != nullptr && !m_listening)
    {
        binding->GetInvitationList().AddListener(this);
        m_listening = true;
    }
    FetchInvitations();
}

void InvitationsState::OnLeave()
{
    CVLobbyBinding* binding = CVLobbyBinding::GetInstance();
    if (binding != nullptr && m_listening)
        binding->GetInvitationList().RemoveListener(this);
    m_listening = false;
    m_probe.Cancel();
}

void InvitationsState::OnInvitationListChanged()
{
    if (!IsCallInProgress() && Flow() != nullptr && Flow()->GetCurrentState() == this)
        FetchInvitations();
}

void InvitationsState::FetchInvitations()
{
    ProtocolCallContext* context = CreateProtocolCallContext(
        new UICallback<InvitationsState>(this, &InvitationsState::OnInvitationsReceived), new UIStateErrorCallback(this));
    m_invitations.clear();
    m_hostURLs.clear();
    m_pending = FetchingInvitations;
    CVLobbyBinding* binding = CVLobbyBinding::GetInstance();
    EmbrinProtocolClient* protocol = binding != nullptr ? binding->GetPlayerContext()->GetGameProtocolClient() : nullptr;
    // A request that cannot start shows its failure on the page at once.
    if (protocol == nullptr || !protocol->CallGetInvitations(context, &m_invitations, &m_hostURLs))
    {
        UIPage* page = CurrentPage();
        page->ClearTexts();
        AddTextAndAction(*page, UITextID::ErrMsgGetInvitations, UIActionID::Next, MultiplayerStateId);
    }
}

uint32_t InvitationsState::OnInvitationsReceived()
{
    if (m_invitations.empty())
    {
        m_probes.clear();
        ShowInvitations();
        return UINoTransition;
    }
    CallContext* context = CreateCallContext(new UICallback<InvitationsState>(this, &InvitationsState::OnProbesDone),
                                             new UICallback<InvitationsState>(this, &InvitationsState::OnProbesDone));
    m_probes.clear();
    HostProbe::MakeEntries(m_hostURLs, m_probes);
    // Probing cannot fail the page: hosts it could not reach show "N/A".
    if (!m_probe.Start(context, &m_probes, ProbeTimeoutMs))
        return OnProbesDone();
    return UINoTransition;
}

uint32_t InvitationsState::OnProbesDone()
{
    HostProbe::Sort(m_probes);
    if (TraceLog::IsTraced(ProbeTraceFlag))
        for (const ProbeResult& entry : m_probes)
            TraceLog::GetInstance()->Print("InvitationsState: game %u round trip %d ms", entry.gatheringId,
                                           int32_t(entry.pingTime));
    ShowInvitations();
    return UINoTransition;
}

int32_t InvitationsState::SelectStatus()
{
    UIPage* page = CurrentPage();
    return page == nullptr || page->GetTable().GetRows().empty() || IsCallInProgress() ? 1 : 0;
}

uint32_t InvitationsState::SelectInvitation()
{
    UIPage* page = CurrentPage();
    const int32_t selected = page != nullptr ? page->GetTable().selectedRow : -1;
    const UITableRow* row = selected != -1 ? page->GetTable().FindRow(uint32_t(selected)) : nullptr;
    if (row == nullptr)
        return UINoTransition;
    SetRowFocus(row->GetId());
    return InvitedGameStateId;
}

void InvitationsState::ShowInvitations()
{
    UIPage* page = CurrentPage();
    if (page->GetTable().GetHeaderCells().empty())
    {
        page->AddTableHeaderCell(new UITableHeaderCell(UITableHeaderID::Playername, 0));
        page->AddTableHeaderCell(new UITableHeaderCell(InvitationsPingHeader, 0));
        page->AddTableHeaderCell(new UITableHeaderCell(UITableHeaderID::Description, 0));
        page->AddAction(new UIAction(new UICallback<InvitationsState>(this, &InvitationsState::SelectInvitation),
                                     UIActionID::Select, UIAction::Forward,
                                     new UIStatusCallback<InvitationsState>(this, &InvitationsState::SelectStatus)));
        AddInvitationActions(MultiplayerStateId);
    }
    page->ClearTable();
    for (const ProbeResult& entry : m_probes)
        for (const DetailedInvitation& invitation : m_invitations)
        {
            if (invitation.m_gatheringId != entry.gatheringId)
                continue;
            UITableRow* row = new UITableRow(3);
            row->GetCell(0) = ColumnText(*page, 0, invitation.m_playerName);
            row->GetCell(1) = entry.pingTime == ProbeResult::NoPingTime
                                  ? UIElement::TextOf(InvitationsNotAvailable)
                                  : String(std::to_string(entry.pingTime).c_str());
            row->GetCell(2) = ColumnText(*page, 2, invitation.m_description);
            row->userData = entry.gatheringId;
            page->AddTableRow(row);
            break;
        }
    RestoreTableSelection();
    bool hasNoneText = false;
    for (const UIText* text : page->GetTexts())
        hasNoneText = hasNoneText || text->GetId() == UITextID::NoInvitFound;
    if (page->GetTable().GetRows().empty())
    {
        if (!hasNoneText)
            page->AddText(new UIText(UITextID::NoInvitFound));
    }
    else if (hasNoneText)
        page->ClearTexts();
}

uint32_t InvitationsState::GetSelectedGatheringId()
{
    UIPage* page = CurrentPage();
    const int32_t selected = page != nullptr ? page->GetTable().selectedRow : -1;
    const UITableRow* row = selected != -1 ? page->GetTable().FindRow(uint32_t(selected)) : nullptr;
    return row != nullptr ? row->userData : 0;
}

void InvitationsState::BuildErrorPage(UIPage& page)
{
    if (m_pending == FetchingInvitations)
        AddTextAndAction(page, UITextID::ErrMsgGetInvitations, UIActionID::Next, MultiplayerStateId);
    else
        InvitationManagementState::BuildErrorPage(page);
}
}  // namespace Ostrel
