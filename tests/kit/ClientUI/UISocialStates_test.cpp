// The online menus' social pages without a back end: another player's actions (the menu's
// conditions, nothing before the status, the error page), the friends list (records merged by
// pid, flags, back target kept across the pages it opens), the invitations list (one row per
// game with host URLs, unanswered hosts last as "N/A", the empty list), the invited game (a
// game the service does not have is never read), inviting a player, and the statistics pages
// (categories and their buttons, the local player's row, the table's columns and texts). Service
// answers are put in place as a completed call leaves them, then the page's callback runs.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "kit/ClientUI/Embrin.h"
#include "kit/ClientUI/States/Convene/StatsTableHelper.h"
#include "kit/ClientUI/States/FriendsState.h"
#include "kit/ClientUI/States/InvitationsState.h"
#include "kit/ClientUI/States/InviteToGameState.h"
#include "kit/ClientUI/States/InvitedGameState.h"
#include "kit/ClientUI/States/PlayerActionsState.h"
#include "kit/ClientUI/States/StatsState.h"
#include "kit/ClientUI/UIFlow.h"
#include "kit/Calls/Core/CallContext.h"
#include "kit/Core/Core.h"
#include "kit/Core/Text/UIElement.h"
#include "kit/Core/Threads/MutexPrimitive.h"
#include "kit/Records/EmbrinGame.h"
#include "kit/Services/CVLobbyBinding.h"
#include "kit/Transport/StreamSettings.h"

namespace kitSocialStatesTest
{
using namespace Ostrel;

std::string Str(const String& text)
{
    return text.IsNull() ? std::string() : std::string(text.CStr());
}

class KitUISocialStates : public ::testing::Test
{
protected:
    void TearDown() override
    {
        Game().DeleteData();
        AccessKey::Set(savedKey.c_str());
    }
    UIFlow& Flow() { return *embrin.GetFlow(); }
    UIPage& Page() { return *Flow().GetCurrentPage(); }
    CVGameContext& Game() { return *embrin.GetLobbyBinding()->GetGameContext(); }
    template <class T>
    T& State(uint32_t id)
    {
        return *static_cast<T*>(Flow().FindState(id));
    }
    bool Act(uint32_t action) { return Flow().ExecuteAction(action); }
    // The host probe completes on the kit scheduler's thread (under the core lock).
    // The call runs on the kit's job thread: up to 30 s (3000 turns of 10 ms).
    bool WaitForCall()
    {
        for (int i = 0; i < 3000; ++i)
        {
            {
                ScopedCS hold(Core::GetCoreLock());
                if (!Flow().IsCallInProgress())
                    return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    std::vector<uint32_t> TextIds()
    {
        std::vector<uint32_t> ids;
        for (const UIText* text : Page().GetTexts())
            ids.push_back(text->GetId());
        return ids;
    }
    // Statuses refreshed as a frame does; whether the element is available.
    bool Enabled(uint32_t id)
    {
        Page().Update();
        const UIElement* element = Page().FindElement(id);
        return element != nullptr && element->IsEnabled();
    }
    uint32_t TargetOf(uint32_t action)
    {
        const auto* change = dynamic_cast<const UIChangeStateAction*>(Page().FindAction(action));
        return change != nullptr ? change->GetTarget() : 0;
    }
    std::vector<std::vector<std::string>> Rows()
    {
        std::vector<std::vector<std::string>> rows;
        for (const UITableRow* row : Page().GetTable().GetRows())
        {
            std::vector<std::string> cells;
            for (const String& cell : row->GetCells())
                cells.push_back(Str(cell));
            rows.push_back(cells);
        }
        return rows;
    }
    const UITableRow* Row(size_t index)
    {
        auto it = Page().GetTable().GetRows().begin();
        std::advance(it, index);
        return *it;
    }
    // Starts an owned game (unranked unless asked).
    void OwnGame(bool ranked)
    {
        EmbrinGame game;
        game.m_ranked = ranked;
        ASSERT_TRUE(Game().CreateGame(game));
        ASSERT_TRUE(Game().IsOwner());
    }
    // The actions page opened on a player from the given state.
    PlayerActionsState& OpenActions(uint32_t from, const char* name, uint32_t id)
    {
        Flow().ChangeState(from);
        PlayerActionsState& actions = State<PlayerActionsState>(30);
        actions.SetPlayer(name, id);
        Flow().ChangeState(30);
        return actions;
    }

    std::string savedKey = AccessKey::Get().CStr();
    Embrin embrin{"127.0.0.1", 1, "hangar-key", "ground-crew-secret"};
};

const uint32_t kItems[] = {UIMenuItemID::InviteToGame,      UIMenuItemID::AcceptGameInvite,
                           UIMenuItemID::DeclineGameInvite, UIMenuItemID::RequestFriendship,
                           UIMenuItemID::DeleteFriend,      UIMenuItemID::AcceptFriendship,
                           UIMenuItemID::DenyFriendship,    UIMenuItemID::JoinGame};

TEST_F(KitUISocialStates, PlayerActionsMenuConditions)
{
    enum GameKind
    {
        NoGame,
        OwnUnranked,
        OwnRanked
    };
    const struct
    {
        const char* name;
        GameKind game;
        uint32_t opener;
        bool isFriend, requested, pending, invited, joinable;
        uint32_t gathering;
        std::vector<uint32_t> enabled;
    } cases[] = {
        {"stranger", NoGame, 6, false, false, false, false, false, 0, {5014}},
        {"friend", NoGame, 6, true, false, false, false, false, 0, {5015}},
        {"pending friendship", NoGame, 6, false, false, true, false, false, 0, {5014, 5015}},
        {"asks for friendship", NoGame, 6, false, true, false, false, false, 0, {5014, 5016, 5017}},
        {"invited me", NoGame, 6, true, false, false, true, false, 77, {5012, 5013, 5015}},
        {"in a joinable game", NoGame, 6, true, false, false, false, true, 77, {5015, 5018}},
        {"joinable but no game id", NoGame, 6, true, false, false, false, true, 0, {5015}},
        {"in a game not joinable", NoGame, 6, true, false, false, false, false, 77, {5015}},
        // With a game of my own: no invitation answered, no game joined; invite offered.
        {"invited me, I host", OwnUnranked, 6, true, false, false, true, true, 77, {5011, 5015}},
        {"I host a ranked game", OwnRanked, 6, true, false, false, false, false, 0, {5015}},
        {"already in my game", OwnUnranked, 23, true, false, false, false, false, 0, {5015}},
        {"from the debriefing", OwnUnranked, 26, true, false, false, false, false, 55, {5015}},
        {"from the lobby", OwnUnranked, 23, false, false, false, false, false, 55, {5011, 5014}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Game().DeleteData();
        if (c.game != NoGame)
            OwnGame(c.game == OwnRanked);
        PlayerActionsState& actions = OpenActions(c.opener, "Galland", 9);
        ASSERT_EQ(Flow().GetCurrentStateId(), 30u);
        EXPECT_EQ(actions.GetReturnState(), c.opener);
        EXPECT_EQ(Str(Page().GetTexts().front()->GetParameter()), "Galland");
        // Nothing before the status has arrived.
        for (uint32_t item : kItems)
            EXPECT_FALSE(Enabled(item)) << item;
        EXPECT_FALSE(Enabled(UIActionID::Select));

        PlayerStatus& status = actions.GetStatus();
        status.m_isFriend = c.isFriend;
        status.m_friendshipRequested = c.requested;
        status.m_friendshipPending = c.pending;
        status.m_invitedToGame = c.invited;
        status.m_gameJoinable = c.joinable;
        status.m_gatheringId = c.gathering;
        // A game I could join or was invited to is probed first; the probe's end enables the menu.
        const bool probed = c.gathering != 0 && c.game == NoGame && (c.joinable || c.invited);
        EXPECT_EQ(probed ? actions.OnProbeDone() : actions.OnStatusReceived(), UINoTransition);
        EXPECT_TRUE(actions.IsLoaded());
        std::vector<uint32_t> enabled;
        for (uint32_t item : kItems)
            if (Enabled(item))
                enabled.push_back(item);
        EXPECT_EQ(enabled, c.enabled);
        EXPECT_TRUE(Enabled(UIActionID::Select));
        EXPECT_EQ(TargetOf(UIActionID::Back), c.opener);
    }
}

TEST_F(KitUISocialStates, PlayerActionsFailuresAndInvite)
{
    OwnGame(false);
    PlayerActionsState& actions = OpenActions(23, "Galland", 9);
    // Not logged in: the status request cannot start, its failure shown at once.
    EXPECT_EQ(TextIds(), (std::vector<uint32_t>{UITextID::Playername, UITextID::ErrMsgOperation}));
    EXPECT_EQ(TargetOf(UIActionID::Retry), 30u);
    EXPECT_EQ(TargetOf(UIActionID::Cancel), 23u);
    ASSERT_EQ(actions.OnStatusReceived(), UINoTransition);

    // A friendship request that cannot be sent: the error page, Retry fetches the status again.
    ASSERT_NE(Page().SelectMenuItem(UIMenuItemID::RequestFriendship), nullptr);
    ASSERT_TRUE(Act(UIActionID::Select));
    ASSERT_EQ(Flow().GetCurrentStateId(), 37u);
    EXPECT_EQ(TextIds(), std::vector<uint32_t>{UITextID::ErrMsgOperation});
    EXPECT_EQ(TargetOf(UIActionID::Cancel), 23u);
    ASSERT_TRUE(Act(UIActionID::Retry));
    ASSERT_EQ(Flow().GetCurrentStateId(), 30u);
    EXPECT_FALSE(actions.IsLoaded());
    EXPECT_FALSE(Enabled(UIMenuItemID::RequestFriendship));

    // A join that fails shows the join failure text.
    Game().DeleteData();
    actions.GetStatus().m_gatheringId = 77;
    actions.GetStatus().m_gameJoinable = true;
    actions.OnProbeDone();
    ASSERT_NE(Page().SelectMenuItem(UIMenuItemID::JoinGame), nullptr);
    ASSERT_TRUE(Act(UIActionID::Select));
    ASSERT_EQ(Flow().GetCurrentStateId(), 37u);
    const uint32_t text = TextIds().at(0);
    EXPECT_TRUE(text >= UITextID::ErrMsgJoiningGame && text <= UITextID::ErrMsgJoiningHostUnreachable) << text;
    Game().DeleteData();

    // Invite To Game hands the player, my game and the opener to the invitation page; a failed
    // invitation shows 6018 with Retry to the opener.
    OwnGame(false);
    OpenActions(23, "Rall", 12);
    // The player is in another game than mine.
    State<PlayerActionsState>(30).GetStatus().m_gatheringId = 55;
    State<PlayerActionsState>(30).OnStatusReceived();
    ASSERT_NE(Page().SelectMenuItem(UIMenuItemID::InviteToGame), nullptr);
    ASSERT_TRUE(Act(UIActionID::Select));
    ASSERT_EQ(Flow().GetCurrentStateId(), 33u);
    InviteToGameState& invite = State<InviteToGameState>(33);
    EXPECT_EQ(invite.GetInviteeId(), 12u);
    EXPECT_EQ(invite.GetReturnState(), 23u);
    EXPECT_EQ(TextIds(), std::vector<uint32_t>{UITextID::ErrMsgInvitation});
    EXPECT_EQ(TargetOf(UIActionID::Retry), 23u);
    EXPECT_EQ(invite.OnInvited(), UINoTransition);
    EXPECT_EQ(Page().GetTexts().back()->GetId(), uint32_t(UITextID::MsgInvitation));
    EXPECT_EQ(Str(Page().GetTexts().back()->GetText()), "Rall has been invited to your game");
    EXPECT_EQ(TargetOf(UIActionID::InviteAnother), 23u);
    EXPECT_EQ(TargetOf(UIActionID::BackToGame), 23u);
}

TEST_F(KitUISocialStates, FriendsListMergedAndShown)
{
    Flow().ChangeState(6);
    Flow().ChangeState(32);
    FriendsState& friends = State<FriendsState>(32);
    EXPECT_EQ(friends.GetBackState(), 6u);
    // No friends: three columns, no rows, Select unavailable.
    std::vector<int32_t> widths;
    for (const UITableHeaderCell* cell : Page().GetTable().GetHeaderCells())
        widths.push_back(cell->GetWidth());
    EXPECT_EQ(widths, (std::vector<int32_t>{5, 7, 8}));
    EXPECT_EQ(friends.OnFriendsReceived(), UINoTransition);
    EXPECT_TRUE(Page().GetTable().GetRows().empty());
    EXPECT_FALSE(Enabled(UIActionID::Select));
    EXPECT_EQ(TargetOf(UIActionID::AddFriend), 31u);

    auto record = [](uint32_t pid, const char* name, const char* status, bool wants, bool pending, float rating,
                     const char* playing) {
        DetailedFriendInformation f;
        f.pid = pid;
        f.name = name;
        f.status = status;
        f.wantsFriendship = wants;
        f.isPending = pending;
        f.rating = rating;
        f.playing = playing;
        return f;
    };
    DetailedFriendList& list = friends.GetFriends();
    list.push_back(record(0x80000001u, "Mölders", "Online", false, false, 0, "Sweep"));
    list.push_back(record(7, "Rall", "Online", true, false, 1500, "Patrol"));
    list.push_back(record(7, "Rall", "Online", false, true, 0, "Patrol"));
    list.push_back(record(5, "Hartmann", "online", false, false, 0, "%s%n"));
    EXPECT_EQ(friends.OnFriendsReceived(), UINoTransition);
    // Ascending unsigned pid; names cut to the column; pending rows show no game.
    EXPECT_EQ(Rows(), (std::vector<std::vector<std::string>>{
                          {"Hartm", "", "%s%n"}, {"Rall", "", ""}, {"Mölde", "", "Sweep"}}));
    const std::vector<std::pair<uint32_t, uint32_t>> flags = {{Row(0)->userData, Row(0)->flags},
                                                              {Row(1)->userData, Row(1)->flags},
                                                              {Row(2)->userData, Row(2)->flags}};
    EXPECT_EQ(flags, (std::vector<std::pair<uint32_t, uint32_t>>{{5, 0}, {7, 1 | 2 | 4}, {0x80000001u, 1}}));
    EXPECT_TRUE(Enabled(UIActionID::Select));

    // Select without a row stays; with one the whole name goes to the actions page.
    Page().GetTable().selectedRow = -1;
    ASSERT_TRUE(Act(UIActionID::Select));
    EXPECT_EQ(Flow().GetCurrentStateId(), 32u);
    ASSERT_TRUE(Page().SelectRow(Row(0)->GetId()));
    ASSERT_TRUE(Act(UIActionID::Select));
    ASSERT_EQ(Flow().GetCurrentStateId(), 30u);
    EXPECT_EQ(Str(State<PlayerActionsState>(30).GetPlayerName()), "Hartmann");
    EXPECT_EQ(State<PlayerActionsState>(30).GetPlayerId(), 5u);
    EXPECT_EQ(State<PlayerActionsState>(30).GetReturnState(), 32u);

    // Back from the actions page or the name page keeps the hub as Back's target; the lobby
    // becomes it when the page is entered from there.
    ASSERT_TRUE(Act(UIActionID::Back));
    ASSERT_EQ(Flow().GetCurrentStateId(), 32u);
    EXPECT_EQ(TargetOf(UIActionID::Back), 6u);
    ASSERT_TRUE(Act(UIActionID::AddFriend));
    ASSERT_TRUE(Act(UIActionID::Back));
    ASSERT_EQ(Flow().GetCurrentStateId(), 32u);
    EXPECT_EQ(TargetOf(UIActionID::Back), 6u);
    Flow().ChangeState(23);
    Flow().ChangeState(32);
    EXPECT_EQ(TargetOf(UIActionID::Back), 23u);

    // The failure page: "Error: Get Friends failed", Next to the last entry.
    UIPage error(4040);
    friends.BuildErrorPage(error);
    ASSERT_EQ(error.GetTexts().size(), 1u);
    EXPECT_EQ(Str(error.GetTexts().front()->GetText()), "Error: Get Friends failed");
    const auto* next = dynamic_cast<const UIChangeStateAction*>(error.FindAction(UIActionID::Next));
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->GetTarget(), 23u);

    // Listening only while shown.
    FriendsList& listeners = embrin.GetLobbyBinding()->GetFriendsList();
    EXPECT_EQ(listeners.GetListenerCount(), 1u);
    Flow().ChangeState(6);
    EXPECT_EQ(listeners.GetListenerCount(), 0u);
}

TEST_F(KitUISocialStates, InvitationsListAndTheInvitedGame)
{
    Flow().ChangeState(6);
    Flow().ChangeState(7);
    InvitationsState& list = State<InvitationsState>(7);
    // The list cannot be fetched: its failure with Next to the hub.
    EXPECT_EQ(TextIds(), std::vector<uint32_t>{UITextID::ErrMsgGetInvitations});
    EXPECT_EQ(TargetOf(UIActionID::Next), 6u);
    Page().ClearTexts();

    // An empty list: 6002, nothing to accept, decline or select.
    EXPECT_EQ(list.OnInvitationsReceived(), UINoTransition);
    EXPECT_EQ(TextIds(), std::vector<uint32_t>{UITextID::NoInvitFound});
    for (uint32_t action : {UIActionID::Accept, UIActionID::Decline, UIActionID::Select})
        EXPECT_FALSE(Enabled(action)) << action;
    EXPECT_EQ(TargetOf(UIActionID::Back), 6u);

    auto invitation = [](uint32_t gathering, const char* player, const char* description) {
        DetailedInvitation i;
        i.m_gatheringId = gathering;
        i.m_playerName = player;
        i.m_description = description;
        return i;
    };
    auto host = [](uint32_t gathering) {
        GatheringURLs urls;
        urls.m_gatheringId = gathering;
        urls.m_urls.push_back(StationURL("prudp:/address=127.0.0.1;port=5000"));
        return urls;
    };
    list.GetInvitations() = {invitation(11, "Rall", "Channel sweep at dawn"), invitation(12, "Galland", "Escort"),
                             invitation(11, "Mölders", "Channel sweep at dawn"), invitation(13, "Nowotny", "No host")};
    list.GetHostURLs() = {host(11), host(12)};
    EXPECT_EQ(list.OnInvitationsReceived(), UINoTransition);
    ASSERT_TRUE(WaitForCall());
    // No probe answered: every host "N/A", in the list's order; the game without URLs has no row.
    EXPECT_EQ(Rows(), (std::vector<std::vector<std::string>>{{"Rall", "N/A", "Channel swee"}, {"Galland", "N/A", "Escort"}}));
    EXPECT_TRUE(TextIds().empty());
    // Measured: the nearest first, the silent host last.
    list.GetProbes()[0].pingTime = ProbeResult::NoPingTime;
    list.GetProbes()[1].pingTime = 45;
    EXPECT_EQ(list.OnProbesDone(), UINoTransition);
    EXPECT_EQ(Rows(), (std::vector<std::vector<std::string>>{{"Galland", "45", "Escort"}, {"Rall", "N/A", "Channel swee"}}));
    EXPECT_TRUE(Enabled(UIActionID::Select));
    // Nothing chosen, nothing to accept.
    Page().GetTable().selectedRow = -1;
    EXPECT_EQ(list.GetSelectedGatheringId(), 0u);

    // The invited game: the whole description at once; a fetch that cannot start, or one that
    // succeeds without a game, shows "Error: Match no longer exists" with Next to the list.
    ASSERT_TRUE(Page().SelectRow(Row(1)->GetId()));
    EXPECT_TRUE(Enabled(UIActionID::Accept));
    ASSERT_TRUE(Act(UIActionID::Select));
    ASSERT_EQ(Flow().GetCurrentStateId(), 8u);
    InvitedGameState& invited = State<InvitedGameState>(8);
    EXPECT_EQ(invited.GetSelectedGatheringId(), 11u);
    ASSERT_GE(Page().GetTexts().size(), 2u);
    EXPECT_EQ(Str(Page().GetTexts().front()->GetParameter()), "Channel sweep at dawn");
    EXPECT_EQ(Page().GetTexts().back()->GetId(), uint32_t(UITextID::ErrMsgMatchNotExist));
    EXPECT_EQ(TargetOf(UIActionID::Next), 7u);
    EXPECT_EQ(invited.OnGameReceived(), 37u);
    EXPECT_EQ(TextIds(), std::vector<uint32_t>{UITextID::ErrMsgMatchNotExist});
    EXPECT_EQ(TargetOf(UIActionID::Next), 7u);

    // A game found: its texts and the invitation's actions, Back to the list.
    Flow().ChangeState(7);
    list.GetInvitations() = {invitation(11, "Rall", "Sweep")};
    list.GetHostURLs() = {host(11)};
    list.OnInvitationsReceived();
    ASSERT_TRUE(WaitForCall());
    ASSERT_TRUE(Page().SelectRow(Row(0)->GetId()));
    ASSERT_TRUE(Act(UIActionID::Select));
    ASSERT_EQ(Flow().GetCurrentStateId(), 8u);
    EmbrinGame* game = new EmbrinGame();
    game->SetID(11);
    game->m_publicSlots = 3;
    invited.GetGame().Reset(game);
    EXPECT_EQ(invited.OnGameReceived(), UINoTransition);
    EXPECT_EQ(Page().GetTexts().back()->GetId(), uint32_t(UITextID::AvgRating));
    EXPECT_TRUE(Enabled(UIActionID::Decline));
    EXPECT_EQ(TargetOf(UIActionID::Back), 7u);
    // An accept that cannot join: the join failure text, Next to the list.
    ASSERT_TRUE(Act(UIActionID::Accept));
    ASSERT_EQ(Flow().GetCurrentStateId(), 37u);
    EXPECT_EQ(TargetOf(UIActionID::Next), 7u);
    const uint32_t text = TextIds().at(0);
    EXPECT_TRUE(text >= UITextID::ErrMsgJoiningGame && text <= UITextID::ErrMsgJoiningHostUnreachable) << text;
    // A decline that cannot be sent shows the list again.
    Game().DeleteData();
    Flow().ChangeState(7);
    list.GetInvitations() = {invitation(11, "Rall", "Sweep")};
    list.GetHostURLs() = {host(11)};
    list.OnInvitationsReceived();
    ASSERT_TRUE(WaitForCall());
    ASSERT_TRUE(Page().SelectRow(Row(0)->GetId()));
    ASSERT_TRUE(Act(UIActionID::Decline));
    EXPECT_EQ(Flow().GetCurrentStateId(), 7u);
    EXPECT_EQ(embrin.GetLobbyBinding()->GetInvitationList().GetListenerCount(), 1u);
}

TEST_F(KitUISocialStates, StatsCategoriesAndButtons)
{
    StatsState& stats = State<StatsState>(35);
    const struct
    {
        const char* name;
        bool game;
        uint32_t from;
        std::vector<std::pair<uint32_t, uint32_t>> pages;  // page id, category button shown
        uint32_t back;
    } cases[] = {
        {"hub, no game", false, 6, {{4037, 2033}, {4034, 2031}, {4035, 2034}, {4037, 2033}}, 6},
        {"hub with a game", true, 6, {{4037, 2032}, {4036, 2033}, {4034, 2031}, {4035, 2034}, {4037, 2032}}, 6},
        {"lobby, no game", false, 23, {{4034, 2031}, {4035, 2034}}, 23},
        {"lobby with a game", true, 23, {{4036, 2033}, {4034, 2031}}, 23},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Game().DeleteData();
        if (c.game)
            OwnGame(false);
        Flow().ChangeState(c.from);
        Flow().ChangeState(35);
        for (const auto& [page, button] : c.pages)
        {
            EXPECT_EQ(Page().GetId(), page);
            ASSERT_NE(Page().FindAction(button), nullptr) << page;
            EXPECT_EQ(Page().FindAction(button)->GetKind(), 6u);
            // The request could not start: the table stays empty, the page stays.
            EXPECT_TRUE(Page().GetTable().GetRows().empty());
            ASSERT_TRUE(Act(button));
            EXPECT_EQ(Flow().GetCurrentStateId(), 35u);
        }
        EXPECT_EQ(TargetOf(UIActionID::Back), c.back);
    }

    // A page asked for ahead: its category and the button text given.
    Game().DeleteData();
    Flow().ChangeState(6);
    ASSERT_TRUE(stats.SetNextPage(4035, 2033));
    Flow().ChangeState(35);
    EXPECT_EQ(Page().GetId(), 4035u);
    EXPECT_NE(Page().FindAction(2033), nullptr);
    EXPECT_EQ(stats.GetCategory(), StatsState::Friends);
    ASSERT_TRUE(Act(2033));
    EXPECT_EQ(Page().GetId(), 4037u);
    EXPECT_NE(Page().FindAction(2033), nullptr);
}

TEST_F(KitUISocialStates, StatsRowsAndTheLocalPlayer)
{
    Leaderboard& board = *LobbyBinding::GetLeaderboard();
    board.AddEntry(4, UITextID::General);
    board.AddColumn(4, UITableHeaderID::Score);
    board.AddColumn(4, UITableHeaderID::AvgRating);
    ASSERT_EQ(board.GetCurrentKey(), 4u);
    Flow().ChangeState(6);
    Flow().ChangeState(35);
    StatsState& stats = State<StatsState>(35);
    std::vector<uint32_t> headers;
    for (const UITableHeaderCell* cell : Page().GetTable().GetHeaderCells())
        headers.push_back(cell->GetId());
    EXPECT_EQ(headers, (std::vector<uint32_t>{7000, 7009, 7002, 7013, 7003, 7012}));
    EXPECT_EQ(TextIds(), std::vector<uint32_t>{UITextID::General});

    // The local player (principal 0 while logged out) and another; a value -1 reads "N\A".
    const uint32_t self = embrin.GetLobbyBinding()->GetPlayerContext()->GetPrincipalId();
    EmbrinStats mine(self, "wingleader", 0);
    mine.values = {3, 1500, 0, 12, 1, 40, -1};
    mine.times = {42.7f};
    EmbrinStats other(self + 8, "Oberleutnant", 0);
    other.values = {1, 1720, 0, -3, 0, 75};
    stats.GetResults() = {mine};
    EXPECT_EQ(stats.OnStatsReceived(), UINoTransition);
    // Only my own row: Select unavailable.
    EXPECT_FALSE(Enabled(UIActionID::Select));
    stats.GetResults() = {mine, other};
    stats.OnStatsReceived();
    EXPECT_EQ(Rows(), (std::vector<std::vector<std::string>>{{"wingl", "3    ", "1500 ", "40   ", "N\\A", "42 min"},
                                                              {"Oberl", "1    ", "1720 ", "75   ", "N\\A", ""}}));
    EXPECT_TRUE(Enabled(UIActionID::Select));
    // My row does nothing; the other's opens the actions page with the whole name.
    ASSERT_TRUE(Page().SelectRow(Row(0)->GetId()));
    ASSERT_TRUE(Act(UIActionID::Select));
    EXPECT_EQ(Flow().GetCurrentStateId(), 35u);
    ASSERT_TRUE(Page().SelectRow(Row(1)->GetId()));
    ASSERT_TRUE(Act(UIActionID::Select));
    ASSERT_EQ(Flow().GetCurrentStateId(), 30u);
    EXPECT_EQ(Str(State<PlayerActionsState>(30).GetPlayerName()), "Oberleutnant");
    EXPECT_EQ(State<PlayerActionsState>(30).GetPlayerId(), self + 8);
    EXPECT_EQ(State<PlayerActionsState>(30).GetReturnState(), 35u);
    // A failed request empties the table.
    Flow().ChangeState(35);
    stats.GetResults() = {other};
    stats.OnStatsReceived();
    EXPECT_EQ(stats.OnStatsFailed(), UINoTransition);
    EXPECT_TRUE(Page().GetTable().GetRows().empty());
    EXPECT_EQ(Flow().GetCurrentStateId(), 35u);

    // Elsewhere (the debriefing's final table): the new rating with its change, no rank or
    // play time; a participant without values gets no row.
    Flow().ChangeState(6);
    UIPage debrief(4025);
    StatsTableHelper helper;
    helper.AddHeaders(debrief);
    EXPECT_EQ(helper.GetColumnCount(), 4u);
    EmbrinStats result(self + 8, "", 0);
    result.values = {0, 1720, 0, -3, 0, 75, 9};
    EmbrinStats silent(self + 9, "Nowotny", 0);
    helper.AddDebriefRow(debrief, other, result);
    helper.AddDebriefRow(debrief, silent, result);
    ASSERT_EQ(debrief.GetTable().GetRows().size(), 1u);
    std::vector<std::string> cells;
    for (const String& cell : debrief.GetTable().GetRows().front()->GetCells())
        cells.push_back(Str(cell));
    EXPECT_EQ(cells, (std::vector<std::string>{"Oberl", "1720 (-3)", "75   ", "9    "}));
    result.values = {0, 1500, 0, 12};
    EXPECT_EQ(Str(helper.RatingText(result, 1, 3)), "1500 (+12)");
    result.values = {0, 1500, 0, 0};
    EXPECT_EQ(Str(helper.RatingText(result, 1, 3)), "1500");
}

TEST_F(KitUISocialStates, FailedRequestsShowEachPagesFailure)
{
    // A request that fails (a reply that does not read whole fails its call the same way) while
    // the connection is intact: the page's own error page in state 37.
    const struct
    {
        std::vector<uint32_t> path;
        uint32_t text;
        uint32_t action;
        uint32_t target;
    } cases[] = {
        {{6, 32}, UITextID::ErrMsgGetFriends, UIActionID::Next, 6},
        {{23, 32}, UITextID::ErrMsgGetFriends, UIActionID::Next, 23},
        {{6, 7}, UITextID::ErrMsgGetInvitations, UIActionID::Next, 6},
        {{6, 30}, UITextID::ErrMsgOperation, UIActionID::Retry, 30},
        {{6, 30}, UITextID::ErrMsgOperation, UIActionID::Cancel, 6},
        {{23, 30, 33}, UITextID::ErrMsgInvitation, UIActionID::Retry, 23},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        for (uint32_t id : c.path)
        {
            if (id == 30)
                State<PlayerActionsState>(30).SetPlayer("Rall", 12);
            if (id == 33)
                State<InviteToGameState>(33).SetInvitee("Rall", 12, 55, 23);
            Flow().ChangeState(id);
        }
        UIState& state = *Flow().GetCurrentState();
        ProtocolCallContext* call =
            state.CreateProtocolCallContext(new ChangeStateCallback(6), new UIState::UIStateErrorCallback(&state));
        ASSERT_TRUE(call->Start());
        call->SetFailure(Result(0x8001000Au));
        ASSERT_EQ(Flow().GetCurrentStateId(), 37u);
        EXPECT_EQ(TextIds(), std::vector<uint32_t>{c.text});
        EXPECT_EQ(TargetOf(c.action), c.target);
    }
}

TEST(KitUIColumnText, CutToTheColumnAsAParameter)
{
    UIPage page(4031);
    page.AddTableHeaderCell(new UITableHeaderCell(7000, 5));
    page.AddTableHeaderCell(new UITableHeaderCell(7006, 20));  // 20
    const struct
    {
        uint32_t column;
        const char* text;
        const char* shown;
    } cases[] = {
        {0, "Bader", "Bader"},   {0, "Galland", "Galla"}, {0, "", ""},
        {0, "Ölgaß", "Ölgaß"},   {0, "Ölgaßü", "Ölgaß"},  {0, "%s%d%n", "%s%d%"},
        {1, "%n%n%n%s", "%n%n%n%s"}, {1, "a description well over twenty", "a description well o"},
        // No such column: the whole text.
        {7, "anything at all", "anything at all"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Str(ColumnText(page, c.column, c.text)), c.shown) << c.text;
    EXPECT_EQ(Str(ColumnText(page, 0, String())), "");
}
}  // namespace kitSocialStatesTest
