#include "kit/ClientUI/States/StatsState.h"

#include "kit/ClientUI/Foundation/UIStatusCallback.h"
#include "kit/ClientUI/States/PlayerActionsState.h"
#include "kit/ClientUI/UIFlow.h"
#include "kit/Core/Diagnostics/EventLog.h"
#include "kit/Core/Text/UIElement.h"
#include "kit/Services/CVLobbyBinding.h"

namespace Ostrel
{
namespace
{
constexpr uint32_t StatsFromHub = 6;
constexpr uint32_t StatsFromLobby = 23;

CVLobbyBinding* StatsBinding()
{
    return CVLobbyBinding::GetInstance();
}

bool StatsGameActive()
{
    CVLobbyBinding* binding = StatsBinding();
    return binding != nullptr && binding->GetGameContext()->IsActive();
}

uint32_t StatsLocalPlayer()
{
    CVLobbyBinding* binding = StatsBinding();
    return binding != nullptr ? binding->GetPlayerContext()->GetPrincipalId() : 0;
}

const UITableRow* StatsSelectedRow(const UIPage* page)
{
    const int32_t selected = page != nullptr ? page->GetTable().selectedRow : -1;
    return selected != -1 ? page->GetTable().FindRow(uint32_t(selected)) : nullptr;
}
}  // namespace

uint32_t StatsState::PageIdOf(uint8_t category)
{
    switch (category)
    {
    case Own: return UIPageID::Stats;
    case Friends: return UIPageID::FriendsStats;
    case Leaderboard: return UIPageID::LeaderboardStats;
    case Participants: return UIPageID::ParticipantsStats;
    default:
        EventLog::Log(5, "Invalid stats category specified for GetAssociatedPageId of StatsState");
        return UIPageID::Stats;
    }
}

uint32_t StatsState::ButtonTextOf(uint8_t category) const
{
    switch (category)
    {
    case Own: return UIActionID::FriendsStats;
    case Friends: return UIActionID::LeaderboardStats;
    case Leaderboard: return StatsGameActive() ? UIActionID::ParticipantsStats : UIActionID::OwnStats;
    case Participants: return UIActionID::OwnStats;
    default:
        EventLog::Log(5, "Invalid stats category specified for GetAssociatedActionId of StatsState");
        return UIActionID::OwnStats;
    }
}

bool StatsState::SetNextPage(uint32_t pageId, uint32_t actionTextId)
{
    switch (pageId)
    {
    case UIPageID::Stats: m_category = Own; break;
    case UIPageID::FriendsStats: m_category = Friends; break;
    case UIPageID::ParticipantsStats: m_category = Participants; break;
    case UIPageID::LeaderboardStats: m_category = Leaderboard; break;
    default:
        EventLog::Log(5, "Invalid Page ID specified for StatsState::SetNextPage()");
        m_category = Own;
        break;
    }
    m_presetActionText = actionTextId;
    m_preset = true;
    return true;
}

void StatsState::BuildPage()
{
    if (!m_preset)
    {
        const UIState* previous = Flow()->GetPreviousState();
        const uint32_t from = previous != nullptr ? previous->GetId() : UINoTransition;
        if (from == StatsFromHub)
        {
            m_category = Leaderboard;
            m_backState = StatsFromHub;
        }
        else if (from == StatsFromLobby)
        {
            m_category = Participants;
            m_backState = StatsFromLobby;
        }
        else
            m_category = Leaderboard;
    }
    m_preset = false;
    m_categoryActionText = NotChosen;
    SkipUnavailable();
    ShowPage();
    FetchStats();
}

void StatsState::SkipUnavailable()
{
    while (m_category == Participants && !StatsGameActive())
    {
        m_category = Own;
        SetRowFocus(UIElement::LASTID);
    }
}

void StatsState::ShowPage()
{
    UIPage* page = Flow()->NewPage(PageIdOf(m_category));
    if (m_categoryActionText == NotChosen)
    {
        if (m_presetActionText != NotChosen)
        {
            m_categoryActionText = m_presetActionText;
            m_presetActionText = NotChosen;
            m_preset = false;
        }
        else
            m_categoryActionText = ButtonTextOf(m_category);
    }
    page->AddAction(new UIAction(new UICallback<StatsState>(this, &StatsState::NextCategory), m_categoryActionText,
                                 CategoryButtonKind, nullptr));
    Ostrel::Leaderboard* leaderboard = LobbyBinding::GetLeaderboard();
    if (const LeaderboardEntry* entry = leaderboard != nullptr ? leaderboard->GetCurrentEntry() : nullptr)
        page->AddText(new UIText(entry->textId));
    m_table.AddHeaders(*page);
    page->AddAction(new UIAction(new UICallback<StatsState>(this, &StatsState::SelectPlayer), UIActionID::Select,
                                 UIAction::Forward, new UIStatusCallback<StatsState>(this, &StatsState::SelectStatus)));
    page->AddAction(new UIAction(new UICallback<StatsState>(this, &StatsState::Refresh), UIActionID::Refresh,
                                 UIAction::Third, nullptr));
    page->AddAction(new UIChangeStateAction(UIActionID::Back, UIAction::Backward, m_backState));
}

int32_t StatsState::SelectStatus()
{
    const UIPage* page = CurrentPage();
    if (page == nullptr)
        return 1;
    const auto& rows = page->GetTable().GetRows();
    return rows.size() == 1 && rows.front()->userData == StatsLocalPlayer() ? 1 : 0;
}

uint32_t StatsState::NextCategory()
{
    if (!m_preset)
    {
        m_category = m_category >= Participants ? uint8_t(Own) : uint8_t(m_category + 1);
        SetRowFocus(UIElement::LASTID);
    }
    SkipUnavailable();
    m_categoryActionText = NotChosen;
    ShowPage();
    FetchStats();
    return UINoTransition;
}

uint32_t StatsState::Refresh()
{
    ShowPage();
    FetchStats();
    return UINoTransition;
}

void StatsState::FetchStats()
{
    ProtocolCallContext* context = CreateProtocolCallContext(new UICallback<StatsState>(this, &StatsState::OnStatsReceived),
                                                             new UICallback<StatsState>(this, &StatsState::OnStatsFailed));
    m_results.clear();
    CVLobbyBinding* binding = StatsBinding();
    EmbrinProtocolClient* protocol = binding != nullptr ? binding->GetPlayerContext()->GetGameProtocolClient() : nullptr;
    Ostrel::Leaderboard* leaderboard = LobbyBinding::GetLeaderboard();
    const uint32_t board = leaderboard != nullptr ? leaderboard->GetCurrentKey() : 0;
    const ResultRange range(0, leaderboard != nullptr ? leaderboard->GetRowsPerRequest() : Ostrel::Leaderboard::DefaultRowsPerRequest);
    bool sent = false;
    if (protocol != nullptr)
        switch (m_category)
        {
        case Own: sent = protocol->CallGetOwnStats(context, board, range, &m_results); break;
        case Friends: sent = protocol->CallGetFriendsStats(context, board, &m_results); break;
        case Leaderboard: sent = protocol->CallGetLeaderboardStats(context, board, range, &m_results); break;
        case Participants:
            sent = protocol->CallGetParticipantsStats(context, board, binding->GetGameContext()->GetGatheringId(),
                                                      &m_results);
            break;
        default: EventLog::Log(5, "Invalid Stats Category specified for StatsState::CVGetStats"); return;
        }
    // A request that cannot start is a failed one: the table stays empty.
    if (!sent)
        OnStatsFailed();
}

uint32_t StatsState::OnStatsReceived()
{
    UIPage* page = CurrentPage();
    m_table.FillStats(*page, m_results);
    if (m_category == Own && GetRowFocus() == UIElement::LASTID)
    {
        const uint32_t self = StatsLocalPlayer();
        for (const UITableRow* row : page->GetTable().GetRows())
            if (row->userData == self)
            {
                SetRowFocus(row->GetId());
                break;
            }
    }
    RestoreTableSelection();
    return UINoTransition;
}

uint32_t StatsState::OnStatsFailed()
{
    if (UIPage* page = CurrentPage())
        page->ClearTable();
    return UINoTransition;
}

uint32_t StatsState::SelectPlayer()
{
    UIPage* page = CurrentPage();
    const UITableRow* row = StatsSelectedRow(page);
    if (row == nullptr || !row->IsSelectable())
        return UINoTransition;
    SetRowFocus(row->GetId());
    SetRowMark(uint32_t(page->GetTable().markedRow));
    return PlayerActionsStateId;
}

void StatsState::OnLeave()
{
    UIState* next = Flow()->GetNextState();
    if (next != nullptr && next->GetId() == PlayerActionsStateId)
        if (const UITableRow* row = StatsSelectedRow(CurrentPage()))
        {
            // The record's whole name: the cell shows what its column holds.
            String name = row->GetCells()[m_table.GetNameColumn()];
            for (const EmbrinStats& record : m_results)
                if (record.principalId == row->userData && !record.name.IsNull())
                {
                    name = record.name;
                    break;
                }
            static_cast<PlayerActionsState*>(next)->SetPlayer(name, row->userData);
        }
    m_presetActionText = NotChosen;
}
}  // namespace Ostrel
