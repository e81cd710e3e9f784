// The account states without a back end, entered as the flow enters them from states that start
// no guest login: the creation form and its checks made before any call (blank name, differing
// passwords, Retry without the typed values, custom string fields copied), a creation that cannot
// start, the identity check's error page, the update form (name disabled, password-kind fields
// prefilled, answer empty), the recovery pages (question shown as a parameter only, Cancel at
// once) and the friend-name page.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/ClientUI/Embrin.h"
#include "kit/ClientUI/Foundation/UIState.h"
#include "kit/ClientUI/States/CreatingAccountState.h"
#include "kit/ClientUI/States/ResetPasswordState.h"
#include "kit/ClientUI/UIFlow.h"
#include "kit/Core/Text/UIElement.h"
#include "kit/Services/CVLobbyBinding.h"
#include "kit/Transport/StreamSettings.h"

namespace
{
using namespace Ostrel;

// The tests drive a real UIFlow owned by an Embrin that never logs in: they put values into the
// player context, enter a state by number, type into the current page, execute an action and check
// the state, page, texts and actions that result. The account and recovery information is shared
// between states, so what one form stores another can show. Forms are filled when their state is
// entered, which is why stored values and custom fields are set before ChangeState. Some failures
// replace the page inside the same state, others move to state 37.
class KitUIAccountStates : public ::testing::Test
{
protected:
    // The access key is reached through static calls and so outlives the fixture; putting the old
    // one back keeps this fixture's key from reaching later tests in the process.
    void TearDown() override { AccessKey::Set(savedKey.c_str()); }
    UIFlow& Flow() { return *embrin.GetFlow(); }
    // Asks the flow afresh on each call, since an action may replace the page. A pointer to a
    // field taken from one page should not be used after an action that leaves it.
    UIPage& Page() { return *Flow().GetCurrentPage(); }
    AccountInfo& Account() { return embrin.GetLobbyBinding()->GetPlayerContext()->GetAccountInfo(); }
    PasswordRecoveryInfo& Recovery() { return embrin.GetLobbyBinding()->GetPlayerContext()->GetPasswordRecovery(); }
    // True means that the action was run, not that it succeeded: Create with a blank name also
    // returns true, so the tests check the state and page afterwards.
    bool Act(uint32_t action) { return Flow().ExecuteAction(action); }
    std::vector<uint32_t> FieldIds()
    {
        std::vector<uint32_t> ids;
        for (const UIField* field : Page().GetFields())
            ids.push_back(field->GetId());
        return ids;
    }
    // Gives id and kind in page order. Kind 1 is UIAction::Forward; on the creation form {2008, 1}
    // is Create and {2002, 2} is Back.
    std::vector<std::pair<uint32_t, uint32_t>> Actions()
    {
        std::vector<std::pair<uint32_t, uint32_t>> out;
        for (const UIAction* action : Page().GetActions())
            out.emplace_back(action->GetId(), action->GetKind());
        return out;
    }
    std::vector<uint32_t> TextIds()
    {
        std::vector<uint32_t> ids;
        for (const UIText* text : Page().GetTexts())
            ids.push_back(text->GetId());
        return ids;
    }
    // A failed ASSERT in a helper returns from the helper alone, so the test goes on after it; the
    // field id in the message tells which call failed.
    void Type(uint32_t field, const char* text) { ASSERT_TRUE(Page().SetFieldValue(field, text)) << field; }

    // Declared before embrin, and members are initialised in that order, so this holds the key
    // from before the Embrin was constructed with its own.
    std::string savedKey = AccessKey::Get().CStr();
    Embrin embrin{"127.0.0.1", 1, "hangar-key", "ground-crew-secret"};
};

TEST_F(KitUIAccountStates, CreationFormRefusesBeforeAnyCall)
{
    // The custom fields must exist before state 12 builds its page: the two added here take the
    // ids 1021 and 1022 and close the field list checked below.
    ASSERT_TRUE(Flow().GetCustomization().AddStringField("Squadron"));
    ASSERT_TRUE(Flow().GetCustomization().AddStringField("Airfield"));
    Account().GetName() = "Hartmann";
    Account().SetGender(false);
    Flow().ChangeState(12);
    ASSERT_EQ(Flow().GetCurrentStateId(), 12u);
    EXPECT_FALSE(Flow().IsCallInProgress());
    EXPECT_EQ(FieldIds(), std::vector<uint32_t>({1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009, 1021, 1022}));
    EXPECT_EQ(Page().GetFieldValue(UIFieldID::Username), "Hartmann");
    // The stored gender is a bool and the field an enumeration: false shows as the Female text,
    // and choosing the Male text below stores true.
    EXPECT_EQ(Page().GetFieldValue(UIFieldID::Gender), UIElement::TextOf(UITextID::EnumFemale).CStr());
    EXPECT_EQ(Page().GetFocus(), uint32_t(UIFieldID::Username));
    EXPECT_EQ(Actions(), (std::vector<std::pair<uint32_t, uint32_t>>{{2008, 1}, {2002, 2}}));

    // Each row breaks one rule only. The blank names come with equal passwords, and the differing
    // passwords with a good name, so the expected text can have one cause. Tabs count as blank,
    // and an empty confirmation counts as different.
    const struct
    {
        const char* name;
        const char* password;
        const char* verify;
        uint32_t text;
    } refused[] = {
        {"   ", "pw", "pw", UITextID::ErrMsgUsernameEmpty},
        {"\t \t", "pw", "pw", UITextID::ErrMsgUsernameEmpty},
        {"Galland", "pw1", "pw2", UITextID::ErrMsgWrongPasswordConfirm},
        {"Galland", "pw", "", UITextID::ErrMsgWrongPasswordConfirm},
    };
    for (const auto& c : refused)
    {
        SCOPED_TRACE(c.name);
        // All four fields are typed in every round, because the Retry that ended the round before
        // rebuilt the form without them.
        Type(UIFieldID::Username, c.name);
        Type(UIFieldID::Password, c.password);
        Type(UIFieldID::VerifyPassword, c.verify);
        Type(UIFieldID::Email, "a@b.c");
        ASSERT_TRUE(Act(UIActionID::Create));
        // The refusal stays in state 12 and only swaps the page for 4011; the update form further
        // down goes to state 37 for the same mistake.
        EXPECT_EQ(Flow().GetCurrentStateId(), 12u);
        EXPECT_EQ(Page().GetId(), 4011u);
        EXPECT_EQ(TextIds(), std::vector<uint32_t>({c.text}));
        EXPECT_EQ(Actions(), (std::vector<std::pair<uint32_t, uint32_t>>{{2009, 1}, {2002, 2}}));
        EXPECT_FALSE(Flow().IsCallInProgress());
        // The failed attempt changed nothing: Retry shows the stored values, not the typed ones.
        EXPECT_EQ(Account().GetName(), "Hartmann");
        ASSERT_TRUE(Act(UIActionID::Retry));
        EXPECT_EQ(Page().GetFieldValue(UIFieldID::Username), "Hartmann");
        EXPECT_EQ(Page().GetFieldValue(UIFieldID::Password), "");
        EXPECT_EQ(Page().GetFieldValue(UIFieldID::Email), "");
    }

    Type(UIFieldID::Username, "Galland");
    Type(UIFieldID::Password, "Jagd44");
    Type(UIFieldID::VerifyPassword, "Jagd44");
    Type(UIFieldID::Email, "adolf@jv44.example");
    Type(UIFieldID::Gender, UIElement::TextOf(UITextID::EnumMale).CStr());
    Type(UIFieldID::Birthdate, "03-19-1912");
    Type(UIFieldID::Country, "DE");
    Type(UIFieldID::Custom1, "JV 44");
    Type(UIFieldID::Custom2, "Munich-Riem");
    ASSERT_TRUE(Act(UIActionID::Create));
    // The typed values reach the account before the creation is tried, so they can be checked here
    // although the creation itself fails.
    EXPECT_EQ(Account().GetName(), "Galland");
    EXPECT_EQ(Account().GetPassword(), "Jagd44");
    EXPECT_EQ(Account().accountData.email, "adolf@jv44.example");
    EXPECT_TRUE(Account().GetGender());
    EXPECT_EQ(Account().GetCountry(), "DE");
    EXPECT_EQ(Account().GetCustom(1), "JV 44");
    EXPECT_EQ(Account().GetCustom(2), "Munich-Riem");
    // The date went in as text and is stored as a date; turning it back with the field's own
    // writer gives the same month-day-year form.
    EXPECT_EQ(UIDateField::TextOf(Account().GetBirthDate()), "03-19-1912");
    // Not logged in as the guest, the creation cannot start: its failure page, Back to the form.
    EXPECT_EQ(Flow().GetCurrentStateId(), 13u);
    // The state is asked for by number and returned as the base type; the cast relies on state 13
    // being the CreatingAccountState.
    EXPECT_EQ(static_cast<CreatingAccountState*>(Flow().FindState(13))->GetStep(), 2);
    EXPECT_EQ(Page().GetId(), 4012u);
    EXPECT_EQ(TextIds(), std::vector<uint32_t>({UITextID::ErrMsgAccCreation}));
    EXPECT_EQ(Actions(), (std::vector<std::pair<uint32_t, uint32_t>>{{2002, 2}}));
    ASSERT_TRUE(Act(UIActionID::Back));
    EXPECT_EQ(Flow().GetCurrentStateId(), 12u);
    // Back without a guest login clears the information and leaves at once.
    ASSERT_TRUE(Act(UIActionID::Back));
    EXPECT_EQ(Flow().GetCurrentStateId(), 1u);
    EXPECT_EQ(Account().GetName(), "");
}

TEST_F(KitUIAccountStates, IdentityCheckAndUpdateForm)
{
    Account().GetName() = "Marseille";
    Account().SetPassword("Yellow14");
    Account().SetAnswer("stored");
    Account().SetCountry("DE");
    // The check in state 15 compares the typed password with the one stored in the account, so
    // that one has to be set before Next is executed.
    Flow().ChangeState(15);
    ASSERT_EQ(Flow().GetCurrentStateId(), 15u);
    EXPECT_EQ(TextIds(), std::vector<uint32_t>({UITextID::ConfirmPassword}));
    EXPECT_EQ(FieldIds(), std::vector<uint32_t>({1001}));
    Type(UIFieldID::Password, "Yellow13");
    ASSERT_TRUE(Act(UIActionID::Next));
    // State 37 shows errors for several states, and its actions carry the way out: Back returns to
    // 15 here, while after the update form Retry returns to 16 and Ok goes to 6.
    EXPECT_EQ(Flow().GetCurrentStateId(), 37u);
    EXPECT_EQ(Page().GetId(), 4040u);
    EXPECT_EQ(TextIds(), std::vector<uint32_t>({UITextID::ErrMsgWrongPasswordConfirm}));
    EXPECT_EQ(Actions(), (std::vector<std::pair<uint32_t, uint32_t>>{{2002, 1}}));
    ASSERT_TRUE(Act(UIActionID::Back));
    EXPECT_EQ(Flow().GetCurrentStateId(), 15u);
    ASSERT_TRUE(Act(UIActionID::Back));
    EXPECT_EQ(Flow().GetCurrentStateId(), 6u);

    // Entered directly, without passing the identity check. The account is still filled, since
    // leaving state 15 by Back does not clear it.
    Flow().ChangeState(16);
    ASSERT_EQ(Flow().GetCurrentStateId(), 16u);
    const UIField* name = Page().FindField(UIFieldID::Username);
    ASSERT_NE(name, nullptr);
    // An element keeps its last status until it is refreshed, so the page is updated before the
    // name field is asked whether it is enabled.
    Page().Update();
    EXPECT_FALSE(name->IsEnabled());
    for (uint32_t id : {UIFieldID::Password, UIFieldID::VerifyPassword})
    {
        const UIField* field = Page().FindField(id);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->GetKind(), int32_t(UIField::PasswordKind));
        EXPECT_EQ(field->GetFieldText(), "Yellow14");
    }
    // The service returns no stored answer: the field starts empty.
    EXPECT_EQ(Page().GetFieldValue(UIFieldID::Answer), "");
    EXPECT_EQ(Page().GetFieldValue(UIFieldID::Country), "DE");
    EXPECT_EQ(Page().GetFocus(), uint32_t(UIFieldID::Password));
    // Only the confirmation is changed. The password field still holds the prefilled "Yellow14",
    // so "Yellow15" differs from it and the update stops before the account is touched.
    Type(UIFieldID::VerifyPassword, "Yellow15");
    ASSERT_TRUE(Act(UIActionID::Update));
    EXPECT_EQ(Flow().GetCurrentStateId(), 37u);
    EXPECT_EQ(Page().GetId(), 4015u);
    EXPECT_EQ(TextIds(), std::vector<uint32_t>({UITextID::ErrMsgWrongPasswordConfirm}));
    EXPECT_EQ(Actions(), (std::vector<std::pair<uint32_t, uint32_t>>{{2009, 1}, {2004, 2}}));
    EXPECT_EQ(Account().GetPassword(), "Yellow14");
    // Retry rebuilds the form from the unchanged account: both password fields hold "Yellow14"
    // again, so the next Update passes the comparison with nothing typed.
    ASSERT_TRUE(Act(UIActionID::Retry));
    EXPECT_EQ(Flow().GetCurrentStateId(), 16u);
    // Matching passwords without an account client: the update's error page, OK to the hub.
    ASSERT_TRUE(Act(UIActionID::Update));
    EXPECT_EQ(Flow().GetCurrentStateId(), 37u);
    EXPECT_EQ(TextIds(), std::vector<uint32_t>({UITextID::ErrMsgAccUpdate}));
    ASSERT_TRUE(Act(UIActionID::Ok));
    EXPECT_EQ(Flow().GetCurrentStateId(), 6u);
}

TEST_F(KitUIAccountStates, RecoveryPages)
{
    // Entered from anywhere but the login page: the form at once, no guest login.
    Recovery().name = "Rall";
    Flow().ChangeState(17);
    ASSERT_EQ(Flow().GetCurrentStateId(), 17u);
    EXPECT_FALSE(Flow().IsCallInProgress());
    EXPECT_EQ(FieldIds(), std::vector<uint32_t>({1000, 1003}));
    EXPECT_EQ(Page().GetFieldValue(UIFieldID::Username), "Rall");
    Type(UIFieldID::Email, "rall@example.org");
    // No game protocol (not logged in): the not-found message, the state kept, Select shows the form.
    ASSERT_TRUE(Act(UIActionID::Next));
    EXPECT_EQ(Flow().GetCurrentStateId(), 17u);
    EXPECT_EQ(Page().GetId(), 4016u);
    EXPECT_EQ(TextIds(), std::vector<uint32_t>({UITextID::ErrMsgAccNotFound}));
    ASSERT_TRUE(Act(UIActionID::Select));
    // The typed address comes back after the message page, unlike on the creation form, where
    // Retry falls back to what was stored before the attempt.
    EXPECT_EQ(Page().GetFieldValue(UIFieldID::Email), "rall@example.org");

    // The question is a parameter: its '%' signs stay as they are.
    Recovery().secretQuestion = "100%s or 50%d?";
    Flow().ChangeState(18);
    ASSERT_EQ(Flow().GetCurrentStateId(), 18u);
    ASSERT_EQ(Page().GetTexts().size(), 1u);
    // Had the question been used as the message itself, its "%s" would have been replaced by the
    // empty parameter and the page would read "100 or 50%d?".
    EXPECT_EQ(Page().GetTexts().front()->GetText(), "100%s or 50%d?");
    EXPECT_EQ(FieldIds(), std::vector<uint32_t>({1005}));
    // Nothing was typed, so an empty answer is sent on; it ends on the error page, whose Ok leads
    // back to the question and not out of the recovery.
    ASSERT_TRUE(Act(UIActionID::Next));
    EXPECT_EQ(Flow().GetCurrentStateId(), 37u);
    EXPECT_EQ(TextIds(), std::vector<uint32_t>({UITextID::InvalidAns}));
    ASSERT_TRUE(Act(UIActionID::Ok));
    EXPECT_EQ(Flow().GetCurrentStateId(), 18u);
    ASSERT_TRUE(Act(UIActionID::Back));
    EXPECT_EQ(Flow().GetCurrentStateId(), 17u);
    // Back clears the recovery information; not logged in, it leaves for the login page at once.
    ASSERT_TRUE(Act(UIActionID::Back));
    EXPECT_EQ(Flow().GetCurrentStateId(), 3u);
    EXPECT_EQ(Recovery().name, "");

    // Leaving the answer page for the new password starts its first step.
    Recovery().name = "Rall";
    Flow().ChangeState(18);
    // ChangeState skips the answer check, so the new-password page can be reached without a
    // service to confirm an answer.
    Flow().ChangeState(19);
    ASSERT_EQ(Flow().GetCurrentStateId(), 19u);
    EXPECT_EQ(TextIds(), std::vector<uint32_t>({UITextID::EnterPassword}));
    const UIField* password = Page().FindField(UIFieldID::Password);
    ASSERT_NE(password, nullptr);
    EXPECT_EQ(password->GetKind(), int32_t(UIField::PasswordKind));
    EXPECT_EQ(Actions(), (std::vector<std::pair<uint32_t, uint32_t>>{{2003, 1}, {2004, 2}}));
    ASSERT_TRUE(Act(UIActionID::Cancel));
    // Cancel here goes to state 1, while Back on the first recovery page went to 3; both clear the
    // recovery information.
    EXPECT_EQ(Flow().GetCurrentStateId(), 1u);
    EXPECT_EQ(Recovery().name, "");
}

TEST_F(KitUIAccountStates, HubLogoutClearsTheAccountAndRecoveryInformation)
{
    Account().GetName() = "Rall";
    Account().SetPassword("Gunther");
    Recovery().name = "Rall";
    Recovery().email = "rall@example.org";
    Recovery().secretQuestion = "Squadron?";
    Flow().ChangeState(6);
    // Logging out takes two steps: the menu item is selected first, then the Select action runs
    // whichever item is selected. A null result would mean that the hub has no such item, and
    // Select would then prove nothing.
    ASSERT_NE(Page().SelectMenuItem(UIMenuItemID::Logout), nullptr);
    ASSERT_TRUE(Act(UIActionID::Select));
    EXPECT_EQ(Flow().GetCurrentStateId(), 1u);
    // Left behind, these values would show up in the next player's forms: state 16 prefills the
    // stored password and state 17 the stored name.
    EXPECT_TRUE(Account().GetPassword().IsEmpty());
    EXPECT_TRUE(Recovery().name.IsEmpty());
    EXPECT_TRUE(Recovery().email.IsEmpty());
    EXPECT_TRUE(Recovery().secretQuestion.IsEmpty());
}

TEST_F(KitUIAccountStates, FriendNamePage)
{
    Flow().ChangeState(31);
    ASSERT_EQ(Flow().GetCurrentStateId(), 31u);
    EXPECT_EQ(FieldIds(), std::vector<uint32_t>({1016}));
    EXPECT_EQ(Actions(), (std::vector<std::pair<uint32_t, uint32_t>>{{2001, 1}, {2002, 2}}));
    Type(UIFieldID::Playername, "Hartmann");
    ASSERT_TRUE(Act(UIActionID::Next));
    // The name is filled in, so the failure comes from adding the friend without a login. The
    // error page's Next leads back to the name page for another try.
    EXPECT_EQ(Flow().GetCurrentStateId(), 37u);
    EXPECT_EQ(TextIds(), std::vector<uint32_t>({UITextID::ErrMsgAddFriend}));
    EXPECT_EQ(Actions(), (std::vector<std::pair<uint32_t, uint32_t>>{{2001, 1}, {2004, 2}}));
    ASSERT_TRUE(Act(UIActionID::Next));
    EXPECT_EQ(Flow().GetCurrentStateId(), 31u);
}
}  // namespace
