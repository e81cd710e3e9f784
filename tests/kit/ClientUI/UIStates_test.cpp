// The kit's entry object and the online menus' entry, login and error states without a back end:
// Embrin registers the flow and the state table and starts in the host's menus, Apply starts an
// unstarted flow, destruction leaves the current state first; the moves of the table (entering
// and leaving the online menus, the network settings with the access key masked and checked and
// the password kept off the pages, the login page coming back from a failure, the login failure
// texts with Retry and Cancel, the connection error, the hub's menu and quick match's ranked
// search), driven as a host drives them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../Core/KitTestSupport.h"
#include "kit/ClientUI/Embrin.h"
#include "kit/ClientUI/Foundation/UIState.h"
#include "kit/ClientUI/States/LoggingInState.h"
#include "kit/ClientUI/States/SearchingGamesState.h"
#include "kit/ClientUI/UIFlow.h"
#include "kit/ClientUI/UIFlowAdaptor.h"
#include "kit/Core/Text/UIElement.h"
#include "kit/Services/CVLobbyBinding.h"
#include "kit/Transport/StreamSettings.h"

namespace
{
using namespace Ostrel;

// Drives the kit's menu flow the way a host would: pick an item, run an action, then read the
// current state id, page, focus and texts. Tests on this fixture each get a fresh Embrin, whose
// flow and lobby binding are also reachable as process-wide instances. The access key is
// process-wide too, so it is saved before Embrin is built and put back in TearDown, while Embrin
// still exists. State changes happen synchronously inside the action, so the checks follow
// directly; only the forced return of a logged-out player needs a call to Update.
class KitUIStates : public ::testing::Test
{
protected:
    void TearDown() override { AccessKey::Set(savedKey.c_str()); }
    UIFlow& Flow() { return *embrin.GetFlow(); }
    // Looks the page up anew on every call, so an expression after a move sees the page of the new
    // state. A reference held across a move would still refer to the page before it.
    UIPage& Page() { return *Flow().GetCurrentPage(); }
    CVPlayerContext& Player() { return *embrin.GetLobbyBinding()->GetPlayerContext(); }
    // True means the current page took the action, not that the state changed: Quit outside the
    // menus and a refused Apply both return true and stay where they are.
    bool Act(uint32_t action) { return Flow().ExecuteAction(action); }
    // The host's choice of a menu item, then Select.
    bool Choose(uint32_t item)
    {
        // An item the page doesn't have ends the expression before Select runs, so a wrong id
        // can't fire the item chosen earlier.
        return Page().SelectMenuItem(item) != nullptr && Act(UIActionID::Select);
    }
    std::vector<uint32_t> Ids(const std::list<UIAction*>& actions)
    {
        // Keeps the page's own order, so comparing with a vector checks the order of the actions
        // as well as their presence.
        std::vector<uint32_t> ids;
        for (const UIAction* action : actions)
            ids.push_back(action->GetId());
        return ids;
    }

    // Has to stay declared before embrin: members are initialized in declaration order, and this
    // must read the key as it was before Embrin received "hangar-key".
    std::string savedKey = AccessKey::Get().CStr();
    // The two secrets share no words, so a later search for "ground-crew" can only hit the second
    // one.
    Embrin embrin{"127.0.0.1", 1, "hangar-key", "ground-crew-secret"};
};

TEST_F(KitUIStates, EmbrinRegistersTheStateTableAndStartsOutside)
{
    EXPECT_EQ(UIFlow::GetInstance(), embrin.GetFlow());
    EXPECT_EQ(CVLobbyBinding::GetInstance(), embrin.GetLobbyBinding());
    EXPECT_EQ(Flow().GetCurrentStateId(), 0u);
    EXPECT_EQ(Page().GetId(), uint32_t(UIPageID::External));

    // Rows stand in the order of the adaptor's state table, since row i is compared with rows[i];
    // moving a state there means moving it here. Most pages are the id plus 3999, as 4 gives 4003,
    // but 0, 24, 25 and 37 break that pattern, so each page is spelled out.
    const struct
    {
        uint32_t id;
        uint32_t page;
        const char* name;
        const char* title;
    } table[] = {
        {4, 4003, "LoggingInState", "Logging in"},
        {2, 4001, "ConfigureNetworkState", "Configure Network"},
        {1, 4000, "PlayOnlineState", "Play Online"},
        {6, 4005, "MultiplayerState", "Multiplayer"},
        {27, 4026, "QuickMatchState", "Quick Match"},
        {28, 4027, "SearchingGamesState", "Searching Games"},
        {29, 4028, "FoundGameState", "Found Game"},
        {3, 4002, "LoginState", "Login"},
        {12, 4011, "CreateAccountState", "Create Account"},
        {13, 4012, "CreatingAccountState", "Creating Account"},
        {15, 4014, "ConfirmIdentityState", "Confirm Identity"},
        {16, 4015, "UpdateAccountInfoState", "Update Account Info"},
        {17, 4016, "RecoverPasswordState", "Recover Password"},
        {19, 4018, "ResetPasswordState", "Reset Password"},
        {18, 4017, "ValidateSecretAnswerState", "Validate Secret Answer"},
        {9, 4008, "CreateMatchState", "Create Match"},
        {10, 4009, "BrowseMatchesState", "Browse Matches"},
        {11, 4010, "BrowseMatchesResultState", "Browse Matches Result"},
        {7, 4006, "InvitationsState", "Invitations"},
        {8, 4007, "InvitedGameState", "Invited Game"},
        {31, 4030, "PlayerNameState", "Player Name"},
        {30, 4029, "PlayerActionsState", "Player Actions"},
        {20, 4019, "CreatingGameState", "Creating Game"},
        {21, 4020, "JoiningGameState", "Joining Game"},
        {22, 4021, "DeletingGameState", "Deleting Game"},
        {23, 4022, "WaitingForPlayersState", "Waiting for players"},
        {24, 4024, "PlayingState", "Playing"},
        {26, 4025, "GameDebriefingState", "Game Debriefing"},
        {25, 4038, "PlayAgainJoinState", "Play Again"},
        {33, 4032, "InviteToGameState", "Invite to Game"},
        {32, 4031, "FriendsState", "Friends"},
        {35, 4034, "StatsState", "Own Statistics"},
        {37, 4040, "ErrorState", "Error"},
        {0, 4039, "ExternalState", "Outside UIFlow"},
        {5, 4004, "ConnectionErrorState", "Connection Error"},
    };
    // Besides catching a state added on one side only, this keeps the loop below from indexing
    // past the end of the adaptor's table.
    static_assert(std::size(table) == UIFlowCVAdaptor::StateCount);
    const UIFlowCVAdaptor::StateRow* rows = UIFlowCVAdaptor::GetStateTable();
    for (size_t i = 0; i < std::size(table); ++i)
    {
        SCOPED_TRACE(table[i].name);
        EXPECT_EQ(rows[i].stateId, table[i].id);
        // The row order was checked just above; this goes through the flow's lookup by id, which
        // shows that the state was really registered and not merely listed.
        const UIState* state = Flow().FindState(table[i].id);
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(state->GetPageId(), table[i].page);
        EXPECT_STREQ(state->GetName(), table[i].name);
        EXPECT_EQ(UIElement::TextOf(state->GetPageId()), table[i].title);
    }
    // The gaps in the numbering: ids 0 to 37 without these three make the 35 rows above.
    for (uint32_t unused : {14u, 34u, 36u})
        EXPECT_EQ(Flow().FindState(unused), nullptr);
}

// Uses no fixture because it has to control when the flow and Embrin are created and destroyed.
// The inner scopes matter: the bare flow is gone before Embrin brings its own, and the second
// scope's end is the destruction under test.
TEST(KitUIAdaptor, ApplyStartsAnUnstartedFlowAndEmbrinLeavesFirst)
{
    {
        UIFlow flow;
        UIFlowCVAdaptor adaptor;
        adaptor.Apply(flow);
        EXPECT_EQ(flow.GetCurrentStateId(), 0u);
        ASSERT_NE(flow.GetCurrentPage(), nullptr);
        EXPECT_EQ(flow.GetCurrentPage()->GetId(), uint32_t(UIPageID::External));
    }
    // The state current when Embrin goes is left while the binding and the flow still exist.
    struct Watching : UIState
    {
        // Beyond the highest id of the state table, 37, so registering it can't clash with a state
        // Embrin has already registered.
        uint32_t GetId() const override { return 40; }
        uint32_t GetPageId() const override { return UIPageID::Playing; }
        const char* GetName() const override { return "Watching"; }
        void BuildPage() override {}
        // Records what is reachable at the moment of leaving. The results go out through pointers
        // because the checks run after Embrin's scope has ended, when this state is no longer
        // used.
        void OnLeave() override
        {
            *sawBinding = CVLobbyBinding::GetInstance() != nullptr;
            *sawFlow = UIFlow::GetInstance() != nullptr && UIFlow::GetInstance()->GetCurrentPage() != nullptr;
        }
        bool* sawBinding = nullptr;
        bool* sawFlow = nullptr;
    };
    // Both start false, so the expectations also fail if OnLeave is never called.
    bool sawBinding = false;
    bool sawFlow = false;
    // Without the fixture's TearDown the test has to save and restore the process-wide key itself,
    // again before Embrin is built.
    const std::string savedKey = AccessKey::Get().CStr();
    {
        Embrin embrin("127.0.0.1", 1, "hangar-key", "");
        Watching* watching = new Watching();
        // The pointers are null by default and OnLeave writes through them unchecked, so they must
        // be set before the state becomes current.
        watching->sawBinding = &sawBinding;
        watching->sawFlow = &sawFlow;
        embrin.GetFlow()->RegisterState(watching);
        // Makes it the current state, so the end of the scope has something to leave; a state that
        // is merely registered would not get OnLeave.
        embrin.GetFlow()->ChangeState(40);
    }
    EXPECT_TRUE(sawBinding);
    EXPECT_TRUE(sawFlow);
    EXPECT_EQ(UIFlow::GetInstance(), nullptr);
    EXPECT_EQ(CVLobbyBinding::GetInstance(), nullptr);
    AccessKey::Set(savedKey.c_str());
}

TEST_F(KitUIStates, IntoTheOnlineMenusAndOut)
{
    EXPECT_EQ(Ids(Page().GetActions()), std::vector<uint32_t>({UIActionID::PlayOnline, UIActionID::Quit}));
    EXPECT_TRUE(Act(UIActionID::Quit));
    EXPECT_EQ(Flow().GetCurrentStateId(), 0u);
    EXPECT_TRUE(Act(UIActionID::PlayOnline));
    EXPECT_EQ(Flow().GetCurrentStateId(), 1u);
    EXPECT_EQ(Page().GetId(), uint32_t(UIPageID::PlayOnline));
    // Select before a choice does nothing.
    EXPECT_TRUE(Act(UIActionID::Select));
    EXPECT_EQ(Flow().GetCurrentStateId(), 1u);
    EXPECT_TRUE(Choose(UIMenuItemID::ConfigureNetwork));
    EXPECT_EQ(Flow().GetCurrentStateId(), 2u);
    EXPECT_TRUE(Act(UIActionID::Cancel));
    EXPECT_EQ(Flow().GetCurrentStateId(), 1u);
    // The item used before is focused again.
    EXPECT_EQ(Page().GetFocus(), uint32_t(UIMenuItemID::ConfigureNetwork));
    EXPECT_TRUE(Act(UIActionID::ExitOnline));
    EXPECT_EQ(Flow().GetCurrentStateId(), 0u);
    // Outside, the page offers just Play Online and Quit, so the same action that worked a moment
    // ago is now refused.
    EXPECT_FALSE(Act(UIActionID::ExitOnline));
}

TEST_F(KitUIStates, NetworkSettingsKeepSecretsOffThePage)
{
    Act(UIActionID::PlayOnline);
    ASSERT_TRUE(Choose(UIMenuItemID::ConfigureNetwork));
    ASSERT_EQ(Flow().GetCurrentStateId(), 2u);
    EXPECT_EQ(Page().GetFocus(), uint32_t(UIFieldID::Address));
    EXPECT_EQ(Page().GetFieldValue(UIFieldID::Address), "127.0.0.1");
    EXPECT_EQ(Page().GetFieldValue(UIFieldID::Port), "1");
    const UIField* key = Page().FindField(UIFieldID::AccessKey);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->GetKind(), int32_t(UIField::PasswordKind));
    // The password kind is for display; the field itself still holds the key in clear text, which
    // is what lets Apply store it again unchanged.
    EXPECT_EQ(key->GetFieldText(), "hangar-key");
    for (const UIField* field : Page().GetFields())
        EXPECT_EQ(std::string(field->GetFieldText().CStr()).find("ground-crew"), std::string::npos);

    // Too long a key is refused on the page: nothing is cut, nothing stored.
    const std::string longKey(128, 'k');
    // Capture starts before the long key is first entered, so the log check at the end covers the
    // refused attempts as well as the accepted one.
    kitTest::LogCapture log;
    Page().SetFieldValue(UIFieldID::AccessKey, longKey.c_str());
    std::list<UIField*> invalid;
    // The page's own validation lets the long key through. The refusal comes from running Apply,
    // which returns true yet stays in state 2, focuses the key and shows one text.
    EXPECT_TRUE(Page().ValidateAction(UIActionID::Apply, invalid));
    EXPECT_TRUE(Act(UIActionID::Apply));
    EXPECT_EQ(Flow().GetCurrentStateId(), 2u);
    EXPECT_EQ(Page().GetFocus(), uint32_t(UIFieldID::AccessKey));
    ASSERT_EQ(Page().GetTexts().size(), 1u);
    EXPECT_EQ(embrin.GetLobbyBinding()->GetConnectionSettings().GetProduction().GetFirstCredential(), "hangar-key");
    // A port beyond 16 bits likewise.
    Page().SetFieldValue(UIFieldID::AccessKey, "new-key");
    Page().SetFieldValue(UIFieldID::Port, "70000");
    EXPECT_TRUE(Act(UIActionID::Apply));
    EXPECT_EQ(Flow().GetCurrentStateId(), 2u);
    EXPECT_EQ(embrin.GetLobbyBinding()->GetConnectionSettings().GetProduction().GetPort(), 1u);

    // An empty address fails the page's validation.
    Page().SetFieldValue(UIFieldID::Address, "");
    EXPECT_FALSE(Page().ValidateAction(UIActionID::Apply, invalid));
    // Only the address is listed although the port field still holds 70000: the range of the port,
    // like the length of the key, is checked by Apply and not by the page.
    ASSERT_EQ(invalid.size(), 1u);
    EXPECT_EQ(invalid.front()->GetId(), uint32_t(UIFieldID::Address));

    Page().SetFieldValue(UIFieldID::Address, "10.1.2.3");
    Page().SetFieldValue(UIFieldID::Port, "6010");
    Page().SetFieldValue(UIFieldID::AccessKey, longKey.substr(0, 127).c_str());
    EXPECT_TRUE(Act(UIActionID::Apply));
    EXPECT_EQ(Flow().GetCurrentStateId(), 1u);
    const SandboxConnectionInfo& settings = embrin.GetLobbyBinding()->GetConnectionSettings();
    // One Apply writes the same host, port and key to all three environments. The second
    // credential is still the one given to Embrin's constructor, since the page never carried it.
    for (const ConnectionInfo* entry : {&settings.GetDevelopment(), &settings.GetCertification(), &settings.GetProduction()})
    {
        EXPECT_EQ(entry->GetHost(), "10.1.2.3");
        EXPECT_EQ(entry->GetPort(), 6010u);
        EXPECT_EQ(entry->GetFirstCredential(), longKey.substr(0, 127).c_str());
        EXPECT_EQ(entry->GetSecondCredential(), "ground-crew-secret");
    }
    EXPECT_EQ(AccessKey::Get(), longKey.substr(0, 127).c_str());
    // No value reached the log.
    for (const std::string& line : log.Lines())
    {
        // A short run of the key's repeated letter is searched for instead of the whole key, so a
        // truncated copy in the log would be found too.
        EXPECT_EQ(line.find("kkkk"), std::string::npos) << line;
        EXPECT_EQ(line.find("ground-crew"), std::string::npos) << line;
    }

    // Cancel leaves the settings as they are.
    ASSERT_TRUE(Choose(UIMenuItemID::ConfigureNetwork));
    Page().SetFieldValue(UIFieldID::Address, "elsewhere");
    EXPECT_TRUE(Act(UIActionID::Cancel));
    EXPECT_EQ(Flow().GetCurrentStateId(), 1u);
    EXPECT_EQ(settings.GetProduction().GetHost(), "10.1.2.3");
}

TEST_F(KitUIStates, TheLoginPageAndItsFailures)
{
    Act(UIActionID::PlayOnline);
    ASSERT_TRUE(Choose(UIMenuItemID::Login));
    ASSERT_EQ(Flow().GetCurrentStateId(), 3u);
    EXPECT_EQ(Page().GetFocus(), uint32_t(UIFieldID::Username));
    EXPECT_EQ(Page().GetFieldValue(UIFieldID::Username), "");
    EXPECT_EQ(Page().FindField(UIFieldID::Password)->GetKind(), int32_t(UIField::PasswordKind));
    EXPECT_EQ(Ids(Page().GetActions()),
              std::vector<uint32_t>({UIActionID::Login, UIActionID::Back, UIActionID::ForgotPassword}));
    std::list<UIField*> invalid;
    EXPECT_FALSE(Page().ValidateAction(UIActionID::Login, invalid));
    // Username and password are both empty, and validation reports both instead of stopping at the
    // first.
    EXPECT_EQ(invalid.size(), 2u);
    // Back clears the account information.
    Page().SetFieldValue(UIFieldID::Username, "Malan");
    Page().SetFieldValue(UIFieldID::Password, "Sailor");
    // Filled directly because no login runs here; otherwise the account would be empty already and
    // the checks after Back would prove nothing.
    Player().GetAccountInfo().GetName() = "Malan";
    Player().GetAccountInfo().SetPassword("Sailor");
    EXPECT_TRUE(Act(UIActionID::Back));
    EXPECT_EQ(Flow().GetCurrentStateId(), 1u);
    EXPECT_TRUE(Player().GetAccountInfo().GetName().IsEmpty());
    EXPECT_TRUE(Player().GetAccountInfo().GetPassword().IsEmpty());
    ASSERT_TRUE(Choose(UIMenuItemID::Login));
    EXPECT_EQ(Page().GetFieldValue(UIFieldID::Username), "");
    EXPECT_TRUE(Act(UIActionID::ForgotPassword));
    EXPECT_EQ(Flow().GetCurrentStateId(), 17u);

    // Each failure of the login: its text on the error page, Retry back to the login page with the
    // name kept and the password focused, Cancel to Play Online. (The logging-in state's error
    // callback is run as its call's completion runs it, without a login started.)
    UIState* loggingIn = Flow().FindState(LoggingInState::Id);
    // OnError takes no argument: it reads the last call result, so that has to be set first. It
    // returns the id of the next state; 0x80030064, for instance, leads to state 37 with text
    // 6016.
    const auto failLogin = [&](uint32_t code) {
        UIState::SetLastCallResult(Result(code));
        Flow().ChangeState(loggingIn->OnError());
    };
    const struct
    {
        uint32_t result;
        uint32_t text;
        const char* shown;
    } failures[] = {
        {0x80030064, 6016, "Error: Username not found"},
        {0x80030065, 6017, "Invalid password"},
        {0x80030066, 6033, "Error: Failed to log in"},
        {0x80010004, 6033, "Error: Failed to log in"},
    };
    for (const auto& failure : failures)
    {
        SCOPED_TRACE(failure.result);
        // Set in the account information and not on a page, so finding "Malan" after Retry shows
        // that the login page fills its field from there.
        Player().GetAccountInfo().GetName() = "Malan";
        failLogin(failure.result);
        ASSERT_EQ(Flow().GetCurrentStateId(), 37u);
        ASSERT_EQ(Page().GetId(), uint32_t(UIPageID::Error));
        ASSERT_EQ(Page().GetTexts().size(), 1u);
        EXPECT_EQ(Page().GetTexts().front()->GetId(), failure.text);
        EXPECT_EQ(Page().GetTexts().front()->GetText(), failure.shown);
        EXPECT_EQ(Ids(Page().GetActions()), std::vector<uint32_t>({UIActionID::Retry, UIActionID::Cancel}));
        EXPECT_TRUE(Act(UIActionID::Retry));
        ASSERT_EQ(Flow().GetCurrentStateId(), 3u);
        EXPECT_EQ(Page().GetFieldValue(UIFieldID::Username), "Malan");
        // A first visit focuses the username; coming back from a failure with the name known moves
        // the focus to the password.
        EXPECT_EQ(Page().GetFocus(), uint32_t(UIFieldID::Password));
    }
    failLogin(0x80030066);
    EXPECT_TRUE(Act(UIActionID::Cancel));
    EXPECT_EQ(Flow().GetCurrentStateId(), 1u);

    // A connection error: the connection-error page, whose OK goes straight to Play Online when
    // logged out.
    for (uint32_t code : {0x80030001u, 0x80050002u})
    {
        failLogin(code);
        ASSERT_EQ(Flow().GetCurrentStateId(), 5u);
        EXPECT_EQ(Page().GetId(), uint32_t(UIPageID::ConnectionError));
        ASSERT_EQ(Page().GetTexts().size(), 1u);
        EXPECT_EQ(Page().GetTexts().front()->GetText(), "Error: Connection error");
        EXPECT_TRUE(Act(UIActionID::Ok));
        // Shows that OK did not start a logout call to wait for, so the move to Play Online is
        // complete when the action returns.
        EXPECT_FALSE(Flow().IsCallInProgress());
        EXPECT_EQ(Flow().GetCurrentStateId(), 1u);
    }
}

TEST_F(KitUIStates, TheHubAndQuickMatch)
{
    // The hub needs the login: a logged-out player is sent to Play Online at the next frame.
    Flow().ChangeState(6);
    // The order shown on the page, which is not numeric: 5009 and 5010 sit between 5005 and 5006.
    const std::vector<uint32_t> items = {5003, 5004, 5005, 5009, 5010, 5006, 5007, 5008};
    std::vector<uint32_t> shown;
    for (const UIMenuItem* item : Page().GetMenu().GetItems())
        shown.push_back(item->GetId());
    EXPECT_EQ(shown, items);
    EXPECT_EQ(Page().GetFocus(), uint32_t(UIMenuItemID::QuickMatch));
    const struct
    {
        uint32_t item;
        uint32_t state;
    } moves[] = {{5004, 10}, {5005, 9}, {5009, 32}, {5010, 35}, {5006, 7}, {5007, 15}, {5003, 27}};
    for (const auto& move : moves)
    {
        SCOPED_TRACE(move.item);
        Flow().ChangeState(6);
        EXPECT_TRUE(Choose(move.item));
        EXPECT_EQ(Flow().GetCurrentStateId(), move.state);
    }
    ASSERT_EQ(Flow().GetCurrentStateId(), 27u);
    EXPECT_EQ(Page().GetFocus(), uint32_t(UIFieldID::Ranked));
    // The flow hands out the base type; the cast reaches the ranked flag of the very object the
    // flow will enter, so values set here and by the page meet in one place.
    auto* search = dynamic_cast<SearchingGamesState*>(Flow().FindState(SearchingGamesState::Id));
    ASSERT_NE(search, nullptr);
    // Back leaves the search alone; Next with Ranked "Yes" makes it ranked, with "No" not.
    search->SetQuickMatchRanked(1);
    EXPECT_TRUE(Page().SetFieldValue(UIFieldID::Ranked, "No"));
    EXPECT_TRUE(Act(UIActionID::Back));
    EXPECT_EQ(Flow().GetCurrentStateId(), 6u);
    EXPECT_TRUE(search->IsRanked());
    Flow().ChangeState(27);
    Page().SetFieldValue(UIFieldID::Ranked, "No");
    EXPECT_TRUE(Act(UIActionID::Next));
    EXPECT_EQ(Flow().GetCurrentStateId(), 28u);
    EXPECT_FALSE(search->IsRanked());
    EXPECT_TRUE(Act(UIActionID::Cancel));
    // The page offers "Yes" again although "No" was just used: the earlier choice is not
    // remembered, and Next without touching the field makes the search ranked.
    EXPECT_EQ(Page().GetFieldValue(UIFieldID::Ranked), "Yes");
    EXPECT_TRUE(Act(UIActionID::Next));
    EXPECT_TRUE(search->IsRanked());

    // The first frame of this test. It finds a logged-out player in the searching state and sends
    // them to Play Online, so the login is required beyond the hub itself.
    Flow().Update();
    EXPECT_EQ(Flow().GetCurrentStateId(), 1u);
    // Logout while logged out has nothing to wait for: Play Online at once.
    Flow().ChangeState(6);
    EXPECT_TRUE(Choose(UIMenuItemID::Logout));
    // Checked without an Update in between, so the move comes from Logout itself and not from the
    // login check of the next frame.
    EXPECT_EQ(Flow().GetCurrentStateId(), 1u);
}
}  // namespace
