#include "kit/ClientUI/States/PlayerActionsState.h"

#include "kit/ClientUI/Foundation/UIStatusCallback.h"
#include "kit/ClientUI/States/Convene/HostProbe.h"
#include "kit/ClientUI/States/InviteToGameState.h"
#include "kit/ClientUI/UIFlow.h"
#include "kit/Calls/Core/CallContext.h"
#include "kit/Core/Text/UIElement.h"
#include "kit/Services/CVLobbyBinding.h"
#include "kit/Services/EmbrinProtocolClient.h"
#include "kit/Services/FriendsClient.h"
#include "kit/Services/MatchMakingClient.h"

namespace Ostrel
{
namespace
{
CVLobbyBinding* ActionsBinding()
{
    return CVLobbyBinding::GetInstance();
}
}  // namespace

class PlayerActionsState::ItemStatus : public UIStatusCallbackBase
{
public:
    ItemStatus(PlayerActionsState* state, uint32_t item) : m_state(state), m_item(item) {}
    UIStatusCallbackBase* Clone() const override { return new ItemStatus(m_state, m_item); }
    int32_t GetStatus() override { return m_state->IsItemEnabled(m_item) ? 0 : 1; }

private:
    PlayerActionsState* m_state;
    uint32_t m_item;
};

void PlayerActionsState::SetPlayer(const String& name, uint32_t principalId)
{
    m_name = name.IsNull() ? String("") : name;
    m_playerId = principalId;
    UIFlow* flow = Flow();
    m_returnState = flow != nullptr ? flow->GetCurrentStateId() : UINoTransition;
}

bool PlayerActionsState::HasActiveGame() const
{
    CVLobbyBinding* binding = ActionsBinding();
    return binding != nullptr && binding->GetGameContext()->IsActive();
}

void PlayerActionsState::BuildPage()
{
    CVLobbyBinding* binding = ActionsBinding();
    m_currentGathering = binding != nullptr && binding->GetGameContext()->IsActive()
                             ? binding->GetGameContext()->GetGatheringId()
                             : 0;
    m_loaded = false;
    m_status = PlayerStatus();
    ShowPlayer();
    FetchStatus();
}

void PlayerActionsState::ShowPlayer()
{
    UIPage* page = CurrentPage();
    page->AddText(new UIText(UITextID::Playername, m_name));
    AddMenuItem(new UIMenuItem(UIMenuItemID::InviteToGame, new ChangeStateCallback(InviteToGameStateId),
                               new ItemStatus(this, UIMenuItemID::InviteToGame)));
    for (uint32_t item = UIMenuItemID::AcceptGameInvite; item <= UIMenuItemID::JoinGame; ++item)
        AddMenuItem(new UIMenuItem(item, new UICallback<PlayerActionsState>(this, &PlayerActionsState::RunSelectedItem),
                                   new ItemStatus(this, item)));
    page->AddAction(new UIAction(new UIStateMenuCallback(this), UIActionID::Select, UIAction::Forward,
                                 new UIStatusCallback<PlayerActionsState>(this, &PlayerActionsState::SelectStatus)));
    page->AddAction(new UIChangeStateAction(UIActionID::Back, UIAction::Backward, m_returnState));
}

int32_t PlayerActionsState::SelectStatus()
{
    UIPage* page = CurrentPage();
    const bool empty = page == nullptr || page->GetMenu().GetItems().empty();
    return !m_loaded || IsCallInProgress() || empty ? 1 : 0;
}

void PlayerActionsState::FetchStatus()
{
    CVLobbyBinding* binding = ActionsBinding();
    ProtocolCallContext* context = CreateProtocolCallContext(
        new UICallback<PlayerActionsState>(this, &PlayerActionsState::OnStatusReceived), new UIStateErrorCallback(this));
    EmbrinProtocolClient* protocol = binding != nullptr ? binding->GetPlayerContext()->GetGameProtocolClient() : nullptr;
    // A request that cannot start shows its failure on the page at once (Retry, Cancel).
    if (protocol == nullptr || !protocol->CallGetPlayerStatus(context, m_playerId, &m_status))
        BuildErrorPage(*CurrentPage());
}

bool PlayerActionsState::NeedsHostProbe() const
{
    const bool freeToJoin = !HasActiveGame();
    return m_status.m_gatheringId != 0 &&
           ((m_status.m_gameJoinable && freeToJoin) || (m_status.m_invitedToGame && freeToJoin));
}

uint32_t PlayerActionsState::OnStatusReceived()
{
    if (!NeedsHostProbe())
    {
        m_loaded = true;
        RestoreMenuFocus();
        return UINoTransition;
    }
    CVLobbyBinding* binding = ActionsBinding();
    ProtocolCallContext* context = CreateProtocolCallContext(
        new UICallback<PlayerActionsState>(this, &PlayerActionsState::OnHostURLs), new UIStateErrorCallback(this));
    EmbrinProtocolClient* protocol = binding != nullptr ? binding->GetPlayerContext()->GetGameProtocolClient() : nullptr;
    m_hostURLs = GatheringURLs();
    if (protocol == nullptr || !protocol->CallGetGatheringURLs(context, m_status.m_gatheringId, &m_hostURLs))
        return OnError();
    return UINoTransition;
}

uint32_t PlayerActionsState::OnHostURLs()
{
    m_probes.clear();
    GatheringURLsRecordList host;
    host.push_back(m_hostURLs);
    HostProbe::MakeEntries(host, m_probes);
    CallContext* context = CreateCallContext(new UICallback<PlayerActionsState>(this, &PlayerActionsState::OnProbeDone),
                                             new UICallback<PlayerActionsState>(this, &PlayerActionsState::OnProbeDone));
    // A probe that cannot run leaves the host unanswered: the menu is enabled as after any probe.
    if (!m_probe.Start(context, &m_probes, ProbeTimeoutMs))
        return OnProbeDone();
    return UINoTransition;
}

uint32_t PlayerActionsState::OnProbeDone()
{
    m_loaded = true;
    RestoreMenuFocus();
    return UINoTransition;
}

bool PlayerActionsState::ItemCondition(uint32_t item) const
{
    const bool active = HasActiveGame();
    switch (item)
    {
    case UIMenuItemID::InviteToGame:
    {
        CVLobbyBinding* binding = ActionsBinding();
        const CVGameContext* game = binding != nullptr ? binding->GetGameContext() : nullptr;
        return active && game->IsOwner() && !game->IsRanked() && m_returnState != GameDebriefingStateId &&
               m_status.m_gatheringId != m_currentGathering;
    }
    case UIMenuItemID::AcceptGameInvite:
    case UIMenuItemID::DeclineGameInvite: return m_status.m_invitedToGame && !active;
    case UIMenuItemID::RequestFriendship: return !m_status.m_isFriend;
    case UIMenuItemID::DeleteFriend: return m_status.m_isFriend || m_status.m_friendshipPending;
    case UIMenuItemID::AcceptFriendship:
    case UIMenuItemID::DenyFriendship: return m_status.m_friendshipRequested;
    case UIMenuItemID::JoinGame: return m_status.m_gatheringId != 0 && !active && m_status.m_gameJoinable;
    default: return false;
    }
}

bool PlayerActionsState::IsItemEnabled(uint32_t item)
{
    return m_loaded && !IsCallInProgress() && ItemCondition(item);
}

uint32_t PlayerActionsState::RunSelectedItem()
{
    m_joining = false;
    UIPage* page = CurrentPage();
    const uint32_t item = page != nullptr ? page->GetSelectedMenuItemId() : 0;
    if (!ItemCondition(item))
        return UINoTransition;
    return StartItemRequest(item) ? UINoTransition : OnError();
}

bool PlayerActionsState::StartItemRequest(uint32_t item)
{
    CVLobbyBinding* binding = ActionsBinding();
    if (binding == nullptr)
        return false;
    CVPlayerContext* player = binding->GetPlayerContext();
    CVGameContext* game = binding->GetGameContext();
    const bool join = item == UIMenuItemID::AcceptGameInvite || item == UIMenuItemID::JoinGame;
    ProtocolCallContext* context = CreateProtocolCallContext(
        new ChangeStateCallback(join ? JoiningGameStateId : m_returnState), new UIStateErrorCallback(this));
    m_joining = join;
    FriendsClient* friends = player->GetFriendsClient();
    MatchMakingClient* matchMaking = player->GetMatchMakingClient();
    switch (item)
    {
    case UIMenuItemID::AcceptGameInvite: return game->JoinGameByInvitation(m_status.m_gatheringId, context);
    case UIMenuItemID::JoinGame: return game->JoinGame(m_status.m_gatheringId, context);
    case UIMenuItemID::DeclineGameInvite:
        return matchMaking != nullptr && matchMaking->DeclineInvitation(context, &m_done, m_status.m_gatheringId, String(""));
    case UIMenuItemID::RequestFriendship:
        return friends != nullptr && friends->AddFriendByName(context, m_name, 0, String(""));
    case UIMenuItemID::DeleteFriend: return friends != nullptr && friends->DeleteFriend(context, m_playerId);
    case UIMenuItemID::AcceptFriendship: return friends != nullptr && friends->AcceptFriendship(context, m_playerId);
    case UIMenuItemID::DenyFriendship: return friends != nullptr && friends->DenyFriendship(context, m_playerId);
    default: return false;
    }
}

void PlayerActionsState::OnLeave()
{
    m_loaded = false;
    m_probe.Cancel();
    UIState* next = Flow()->GetNextState();
    if (next != nullptr && next->GetId() == InviteToGameStateId)
        static_cast<InviteToGameState*>(next)->SetInvitee(m_name, m_playerId, m_currentGathering, m_returnState);
}

void PlayerActionsState::BuildErrorPage(UIPage& page)
{
    const uint32_t text = m_joining ? GetJoinErrorTextId() : uint32_t(UITextID::ErrMsgOperation);
    page.AddText(new UIText(text));
    page.AddAction(new UIChangeStateAction(UIActionID::Retry, UIAction::Forward, Id));
    page.AddAction(new UIChangeStateAction(UIActionID::Cancel, UIAction::Backward, m_returnState));
}
}  // namespace Ostrel
