// The account pages against twkitserver on 127.0.0.1 (the client code is the real kit, Embrin's
// flow), driven as a host drives them: an account made from Play Online (guest login, creation,
// guest logout, login with the new account), its identity confirmed and its details updated (an
// update leaving the answer empty keeps the stored answer), the same name refused as taken, the
// password recovered through the secret question (unknown e-mail, wrong answer, new password),
// and a restart of the server keeping the account with its new password.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "KV_FlowDriver.h"
#include "KV_PlayerTest.h"
#include "TW_KitServer.h"
#include "kit/ClientUI/Embrin.h"
#include "kit/Services/CVLobbyBinding.h"

namespace kitAccountRoadTest
{
using namespace Ostrel;
using kvPlayerTest::AccountsFixture;
using kvPlayerTest::kAccessKey;

const char* const kGuestPassword = "tarmac-guest-7";
const char* const kName = "Steinhoff";
const char* const kPassword = "JG52-Macky";
const char* const kNewPassword = "JV44-Macky";
const char* const kEmail = "macky@jg52.example";
const char* const kQuestion = "First aircraft (100% sure)?";
const char* const kAnswer = "Bf 109 E";

class KitServerAccountRoad : public kvPlayerTest::PlayerTest, protected kvFlowDriver::FlowDriver
{
protected:
    using FlowDriver::LogIn;
    void SetUp() override
    {
        PlayerTest::SetUp();
        char folder[] = "/tmp/twaccountroadXXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        m_folder = folder;
    }
    void TearDown() override
    {
        PlayerTest::TearDown();
        std::system(("rm -rf '" + m_folder + "'").c_str());
    }
    std::vector<std::string> Options(bool withFixture) const
    {
        std::vector<std::string> options = {"--access-key", kAccessKey, "--data", m_folder, "--guest-password",
                                            kGuestPassword};
        if (withFixture)
            options.insert(options.end(), {"--accounts", AccountsFixture()});
        return options;
    }
    // Play Online, Create Account: the form once the guest login is done.
    static void OpenCreationForm(UIFlow& flow)
    {
        ASSERT_TRUE(Choose(flow, UIMenuItemID::CreateAccount));
        ASSERT_TRUE(FramesUntil(flow, 12u));
        ASSERT_EQ(Field(flow, UIFieldID::Username), "");
        for (const auto& [field, text] : {std::pair<uint32_t, const char*>{UIFieldID::Username, kName},
                                         {UIFieldID::Password, kPassword},
                                         {UIFieldID::VerifyPassword, kPassword},
                                         {UIFieldID::Email, kEmail},
                                         {UIFieldID::SecretQuestion, kQuestion},
                                         {UIFieldID::Answer, kAnswer},
                                         {UIFieldID::Country, "DE"}})
            ASSERT_TRUE(Type(flow, field, text)) << field;
    }
    static uint32_t PageId(UIFlow& flow)
    {
        return Frame(flow, [&] { return flow.GetCurrentPage()->GetId(); });
    }

    std::string m_folder;
};

TEST_F(KitServerAccountRoad, CreateConfirmUpdateRecoverAndOutliveARestart)
{
    {
        twKitServer::KitServer server(Options(true));
        ASSERT_TRUE(server.IsReady());
        Embrin embrin("127.0.0.1", uint16_t(server.GetPort()), kAccessKey, kGuestPassword);
        UIFlow& flow = *embrin.GetFlow();
        CVPlayerContext& player = *embrin.GetLobbyBinding()->GetPlayerContext();
        ASSERT_TRUE(Act(flow, UIActionID::PlayOnline));

        // Creation: through the guest login to the hub, logged in as the new account.
        OpenCreationForm(flow);
        ASSERT_TRUE(Act(flow, UIActionID::Create));
        ASSERT_EQ(Settle(flow, {12u, 13u, 4u}), 6u);
        EXPECT_TRUE(Frame(flow, [&] { return player.IsLoggedIn(); }));
        EXPECT_EQ(Frame(flow, [&] { return std::string(player.GetAccountInfo().GetName().CStr()); }), kName);

        // A wrong password first, then the right one: the details read back from the service.
        ASSERT_TRUE(Choose(flow, UIMenuItemID::EditAccountInfo));
        ASSERT_EQ(State(flow), 15u);
        ASSERT_TRUE(Type(flow, UIFieldID::Password, "not-it"));
        ASSERT_TRUE(Act(flow, UIActionID::Next));
        ASSERT_EQ(State(flow), 37u);
        ASSERT_TRUE(Act(flow, UIActionID::Back));
        ASSERT_TRUE(Type(flow, UIFieldID::Password, kPassword));
        ASSERT_TRUE(Act(flow, UIActionID::Next));
        ASSERT_EQ(Settle(flow, {15u}), 16u);
        EXPECT_EQ(Field(flow, UIFieldID::Username), kName);
        EXPECT_EQ(Field(flow, UIFieldID::Email), kEmail);
        EXPECT_EQ(Field(flow, UIFieldID::SecretQuestion), kQuestion);
        EXPECT_EQ(Field(flow, UIFieldID::Country), "DE");
        EXPECT_EQ(Field(flow, UIFieldID::Answer), "");
        ASSERT_TRUE(Type(flow, UIFieldID::Country, "AT"));
        ASSERT_TRUE(Act(flow, UIActionID::Update));
        ASSERT_EQ(Settle(flow, {16u}), 6u);
        ASSERT_TRUE(Choose(flow, UIMenuItemID::EditAccountInfo));
        ASSERT_TRUE(Type(flow, UIFieldID::Password, kPassword));
        ASSERT_TRUE(Act(flow, UIActionID::Next));
        ASSERT_EQ(Settle(flow, {15u}), 16u);
        EXPECT_EQ(Field(flow, UIFieldID::Country), "AT");
        ASSERT_TRUE(Act(flow, UIActionID::Back));
        ASSERT_TRUE(Choose(flow, UIMenuItemID::Logout));
        ASSERT_TRUE(FramesUntil(flow, 1u));

        // The same name again: taken, on the creating page in the error state; Back to the form,
        // Back again logs the guest out.
        OpenCreationForm(flow);
        ASSERT_TRUE(Act(flow, UIActionID::Create));
        ASSERT_EQ(Settle(flow, {13u}), 37u);
        EXPECT_EQ(PageId(flow), 4012u);
        EXPECT_EQ(ShownText(flow), uint32_t(UITextID::ErrMsgUserAlreadyExist));
        ASSERT_TRUE(Act(flow, UIActionID::Back));
        ASSERT_EQ(State(flow), 12u);
        ASSERT_TRUE(Act(flow, UIActionID::Back));
        ASSERT_TRUE(FramesUntil(flow, 1u));
        EXPECT_FALSE(Frame(flow, [&] { return player.IsLoggedIn(); }));

        // Recovery: guest login from the login page, an unknown e-mail, the question (shown as
        // it stands), a wrong answer, the right one (kept through the update), the new password.
        ASSERT_TRUE(Choose(flow, UIMenuItemID::Login));
        ASSERT_TRUE(Act(flow, UIActionID::ForgotPassword));
        ASSERT_TRUE(FramesUntil(flow, 17u));
        ASSERT_TRUE(Type(flow, UIFieldID::Username, kName));
        ASSERT_TRUE(Type(flow, UIFieldID::Email, "someone@else.example"));
        ASSERT_TRUE(Act(flow, UIActionID::Next));
        ASSERT_EQ(Settle(flow, {}), 17u);
        EXPECT_EQ(ShownText(flow), uint32_t(UITextID::ErrMsgAccNotFound));
        ASSERT_TRUE(Act(flow, UIActionID::Select));
        ASSERT_TRUE(Type(flow, UIFieldID::Email, kEmail));
        ASSERT_TRUE(Act(flow, UIActionID::Next));
        ASSERT_EQ(Settle(flow, {17u}), 18u);
        EXPECT_EQ(Frame(flow, [&] { return std::string(flow.GetCurrentPage()->GetTexts().front()->GetText().CStr()); }),
                  kQuestion);
        ASSERT_TRUE(Type(flow, UIFieldID::Answer, "Fw 190"));
        ASSERT_TRUE(Act(flow, UIActionID::Next));
        ASSERT_EQ(Settle(flow, {18u}), 37u);
        EXPECT_EQ(ShownText(flow), uint32_t(UITextID::InvalidAns));
        ASSERT_TRUE(Act(flow, UIActionID::Ok));
        ASSERT_EQ(State(flow), 18u);
        ASSERT_TRUE(Type(flow, UIFieldID::Answer, kAnswer));
        ASSERT_TRUE(Act(flow, UIActionID::Next));
        ASSERT_EQ(Settle(flow, {18u}), 19u);
        ASSERT_TRUE(Type(flow, UIFieldID::Password, kNewPassword));
        ASSERT_TRUE(Act(flow, UIActionID::Login));
        ASSERT_EQ(Settle(flow, {19u, 4u}), 6u);
        EXPECT_TRUE(Frame(flow, [&] { return player.IsLoggedIn(); }));
        EXPECT_TRUE(Frame(flow, [&] { return player.GetPasswordRecovery().name.IsEmpty(); }));
        ASSERT_TRUE(Choose(flow, UIMenuItemID::Logout));
        ASSERT_TRUE(FramesUntil(flow, 1u));
    }

    // A server started again on the same data keeps the account with its new password.
    twKitServer::KitServer again(Options(false));
    ASSERT_TRUE(again.IsReady());
    Embrin embrin("127.0.0.1", uint16_t(again.GetPort()), kAccessKey, kGuestPassword);
    UIFlow& flow = *embrin.GetFlow();
    ASSERT_TRUE(Act(flow, UIActionID::PlayOnline));
    ASSERT_TRUE(Choose(flow, UIMenuItemID::Login));
    ASSERT_EQ(LogIn(flow, kName, kPassword), 37u);
    ASSERT_TRUE(Act(flow, UIActionID::Retry));
    ASSERT_EQ(LogIn(flow, kName, kNewPassword), 6u);
    ASSERT_TRUE(Choose(flow, UIMenuItemID::Logout));
    ASSERT_TRUE(FramesUntil(flow, 1u));
}
}  // namespace kitAccountRoadTest
