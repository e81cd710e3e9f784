/*
 * Fetches the friends, merges their records and shows them as table rows. RequestFriends has the
 * protocol client fill m_friends, and OnFriendsReceived folds that list into m_merged and rebuilds
 * the table from it. Each row carries its pid, by which SelectFriend finds the full record again,
 * and OnLeave passes the choice to the actions state. The state listens for friend notifications
 * from BuildPage until OnLeave, with m_listening keeping the two calls paired.
 */
#include "kit/ClientUI/States/FriendsState.h"

#include "kit/ClientUI/Foundation/UIStatusCallback.h"
#include "kit/ClientUI/States/Convene/StatsTableHelper.h"
#include "kit/ClientUI/States/PlayerActionsState.h"
#include "kit/ClientUI/UIFlow.h"
#include "kit/Core/Text/UIElement.h"
#include "kit/Services/CVLobbyBinding.h"

namespace Ostrel
{
namespace
{
constexpr uint32_t FriendsFromHub = 6;
constexpr uint32_t FriendsFromLobby = 23;
}  // namespace

void FriendsState::BuildPage()
{
    CVLobbyBinding* binding = CVLobbyBinding::GetInstance();
    // The flag prevents a second registration when the page is built again without OnLeave in
    // between.
    if (binding != nullptr && !m_listening)
    {
        binding->GetFriendsList().AddListener(this);
        m_listening = true;
    }
    const UIState* previous = Flow()->GetPreviousState();
    // Other predecessors leave m_backState alone. Coming from the lobby (23), opening a friend's
    // actions and returning here therefore still leads Back to 23.
    if (previous != nullptr && (previous->GetId() == FriendsFromHub || previous->GetId() == FriendsFromLobby))
        m_backState = previous->GetId();
    UIPage* page = CurrentPage();
    page->AddTableHeaderCell(new UITableHeaderCell(UITableHeaderID::Name, 0));
    page->AddTableHeaderCell(new UITableHeaderCell(UITableHeaderID::Status, 0));
    page->AddTableHeaderCell(new UITableHeaderCell(UITableHeaderID::Playing, 0));
    page->AddAction(new UIAction(new UICallback<FriendsState>(this, &FriendsState::SelectFriend), UIActionID::Select,
                                 UIAction::Forward, new UIStatusCallback<FriendsState>(this, &FriendsState::SelectStatus)));
    page->AddAction(new UIChangeStateAction(UIActionID::Back, UIAction::Backward, m_backState));
    page->AddAction(new UIChangeStateAction(UIActionID::AddFriend, UIAction::Third, PlayerNameStateId));
    // Drops the old records before the request, so SelectStatus returns 1 until new ones arrive.
    m_friends.clear();
    m_merged.clear();
    RequestFriends();
}

void FriendsState::RequestFriends()
{
    CVLobbyBinding* binding = CVLobbyBinding::GetInstance();
    ProtocolCallContext* context = CreateProtocolCallContext(
        new UICallback<FriendsState>(this, &FriendsState::OnFriendsReceived), new UIStateErrorCallback(this));
    EmbrinProtocolClient* protocol = binding != nullptr ? binding->GetPlayerContext()->GetGameProtocolClient() : nullptr;
    // A request that cannot start shows its failure on the page at once.
    if (protocol == nullptr || !protocol->CallGetFriendsDetails(context, &m_friends))
    {
        UIPage* page = CurrentPage();
        // Repeated refreshes can fail on the same page, so the message is added only while the
        // page has no text.
        if (page != nullptr && page->GetTexts().empty())
            page->AddText(new UIText(UITextID::ErrMsgGetFriends));
    }
}

uint32_t FriendsState::OnFriendsReceived()
{
    UIPage* page = CurrentPage();
    // A refresh arrives on the page already shown, and without this its rows would be added below
    // the old ones.
    page->ClearTable();
    m_merged.clear();
    for (const DetailedFriendInformation& record : m_friends)
    {
        // The first record of a pid is kept, with its name and its online state, and later ones
        // only add to it. If pid 7 comes first as pending with rating 0 and then as not pending
        // with rating 1500, the result is one pending row with rating 1500.
        auto [kept, added] = m_merged.emplace(record.pid, record);
        if (added)
            continue;
        kept->second.wantsFriendship = kept->second.wantsFriendship || record.wantsFriendship;
        kept->second.isPending = kept->second.isPending || record.isPending;
        // A rating of 0 counts as absent and never replaces a known one; among several others the
        // last wins.
        if (record.rating != 0.0f)
            kept->second.rating = record.rating;
    }
    // The map is ordered by pid, so the rows appear in ascending pid order whatever the order of
    // the answer.
    for (const auto& [pid, record] : m_merged)
    {
        UITableRow* row = new UITableRow(page->GetTable().GetColumnCount());
        row->SetFlag(PendingFlag, record.isPending);
        row->SetFlag(WantsFriendshipFlag, record.wantsFriendship);
        row->SetFlag(OnlineFlag, record.IsOnline());
        row->GetCell(0) = ColumnText(*page, 0, record.name);
        // A pending or asking player gets no playing text. The Status cell is given no text here,
        // as that state travels in the row flags.
        if (!record.isPending && !record.wantsFriendship)
            row->GetCell(2) = ColumnText(*page, 2, record.playing);
        row->userData = pid;
        page->AddTableRow(row);
    }
    // Has to follow the loop, since the rows must exist before one can be selected.
    RestoreTableSelection();
    return UINoTransition;
}

uint32_t FriendsState::SelectFriend()
{
    UIPage* page = CurrentPage();
    const int32_t selected = page != nullptr ? page->GetTable().selectedRow : -1;
    const UITableRow* row = selected != -1 ? page->GetTable().FindRow(uint32_t(selected)) : nullptr;
    if (row == nullptr)
        return UINoTransition;
    const auto found = m_merged.find(row->userData);
    // Prefers the merged record because the cell's text may have been cut to its column. The cell
    // serves only when the record or its name is missing.
    m_selectedName = found != m_merged.end() && !found->second.name.IsNull() ? found->second.name : row->GetCells()[0];
    m_selectedId = row->userData;
    SetRowFocus(row->GetId());
    return PlayerActionsStateId;
}

void FriendsState::OnFriendListChanged()
{
    // A second request would fill m_friends while the first is still using it, so a notification
    // during a call is dropped and not queued. The other checks keep a request from starting when
    // this state's page is not the current one.
    if (!IsCallInProgress() && Flow() != nullptr && Flow()->GetCurrentState() == this)
        RequestFriends();
}

void FriendsState::BuildErrorPage(UIPage& page)
{
    AddTextAndAction(page, UITextID::ErrMsgGetFriends, UIActionID::Next, m_backState);
}

void FriendsState::OnLeave()
{
    CVLobbyBinding* binding = CVLobbyBinding::GetInstance();
    if (binding != nullptr && m_listening)
        binding->GetFriendsList().RemoveListener(this);
    // Cleared even without a binding, so that the next BuildPage registers again.
    m_listening = false;
    UIState* next = Flow()->GetNextState();
    if (next != nullptr && next->GetId() == PlayerActionsStateId)
        static_cast<PlayerActionsState*>(next)->SetPlayer(m_selectedName, m_selectedId);
}
}  // namespace Ostrel
