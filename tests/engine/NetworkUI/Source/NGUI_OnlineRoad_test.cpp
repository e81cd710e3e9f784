// The online flow's roads against twkitserver on 127.0.0.1 with every page of the kit's flow and
// its page logic: the whole walk from Play Online through a wrong password to a hosted game, read
// back from the pages the manager showed and from the kit's own logs; and the creating page left
// without a Cancel (the game's session failed), which fails the creation with error 10.

#include "NGUI_OnlineRoad.h"

#include "TW_KitServer.h"
#include "TW_TestSupport.h"

namespace ngUiOnlineRoadTests
{
using namespace ngUiOnlineRoadSupport;

constexpr int32_t kCreateFailed = 10;  // ngErrorID_GameCreateResult_Failed
constexpr int32_t kInvalidPassword = 21;

class ngUiOnlineRoad : public OnlineRoad
{
};

TEST_F(ngUiOnlineRoad, TheWholeWalkInTheKitsLogWithNoCredential)
{
    twKitServer::KitServer server({"--accounts", kvPlayerTest::AccountsFixture(), "--access-key", kvPlayerTest::kAccessKey});
    ASSERT_TRUE(server.IsReady());
    twScopedEnvironment environment({"tw", "-nguitraceflow"});
    twLogCapture log;
    Online(server.GetPort());
    const int32_t first = Manager().GetCurrentPageId();
    ToLogin();

    // A wrong password: the error page, its error raised by the page's logic, Retry back.
    Type("wingleader", "wrong");
    ASSERT_TRUE(Manager().ExecuteAction(UIActionID::Login - 2000));
    ASSERT_TRUE(FramesUntilPage(UIPageID::Error));
    EXPECT_EQ(m_errors.Count(kInvalidPassword, true), 1u);
    ASSERT_TRUE(Manager().ExecuteAction(UIActionID::Retry - 2000));
    ASSERT_TRUE(FramesUntilPage(UIPageID::Login));

    LogIn();
    // The logins (a refused one included) are no error of the kit's.
    const std::string loginKit = m_kitLog->Text();
    EXPECT_EQ(loginKit.find("(Error)"), std::string::npos) << loginKit;
    EXPECT_EQ(loginKit.find("(Fatal)"), std::string::npos);
    ASSERT_TRUE(Choose(UIMenuItemID::CreateMatch));
    ASSERT_TRUE(FramesUntilPage(UIPageID::CreateMatch));
    ASSERT_TRUE(Manager().ExecuteAction(UIActionID::Create - 2000));
    ASSERT_TRUE(FramesUntilPage(UIPageID::WaitingForPlayers))
        << "page " << Manager().GetCurrentPageId() << ", lobby state " << Lobby().GetCurrentState();
    EXPECT_EQ(Lobby().GetCurrentState(), ngLobbyState_InLobby);
    EXPECT_EQ(m_errors.Count(kCreateFailed, false) + m_errors.Count(kCreateFailed, true), 0u);

    // The pages in the order walked (the logging-in page as the login's answers allowed).
    const std::vector<int32_t> expected = {first,
                                           UIPageID::PlayOnline,
                                           UIPageID::Login,
                                           UIPageID::Error,
                                           UIPageID::Login,
                                           UIPageID::Multiplayer,
                                           UIPageID::CreateMatch,
                                           UIPageID::CreatingGame,
                                           UIPageID::WaitingForPlayers};
    EXPECT_EQ(WalkedPast(UIPageID::LoggingIn), expected);

    // The kit logged the walk's traffic; neither credential is in its logs nor in the engine's.
    const std::string kit = m_kitLog->Text();
    EXPECT_NE(kit.find(" CONNECT "), std::string::npos) << "the logins' connections are traced";
    EXPECT_NE(kit.find(" DATA "), std::string::npos);
    EXPECT_EQ(kit.find(kPassword), std::string::npos) << "the password is never in the kit's log";
    EXPECT_EQ(kit.find(kvPlayerTest::kAccessKey), std::string::npos) << "nor the access key";
    const std::string text = log.Text();
    EXPECT_NE(text.find("Ostrel raised an error with TextID 6017"), std::string::npos);
    EXPECT_NE(text.find("\tValue: ****\t"), std::string::npos) << "the password field is traced hidden";
    EXPECT_EQ(text.find(kPassword), std::string::npos) << "the password is never in the engine's log";
    EXPECT_EQ(text.find(kvPlayerTest::kAccessKey), std::string::npos);
}

// The creating page left for the error page: the game's Back (its session failed). Without a
// Cancel since the page was entered the creation failed (error 10, no text, from the creating
// page's logic); the error page adds the kit's own error (6022, error 10 with its text) either way.
TEST_F(ngUiOnlineRoad, LeavingTheCreatingPageWithoutCancelFailsTheCreation)
{
    twKitServer::KitServer server({"--accounts", kvPlayerTest::AccountsFixture(), "--access-key", kvPlayerTest::kAccessKey});
    ASSERT_TRUE(server.IsReady());
    Online(server.GetPort());
    ToLogin();
    LogIn();
    const struct
    {
        const char* name;
        bool cancelFirst;
        size_t creationFailures;
    } cases[] = {
        {"Back alone", false, 1},
        {"Cancel, then Back", true, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The manager's frames alone from here: the lobby does not go on to create the game the
        // game's Back gives up.
        ASSERT_TRUE(Choose(UIMenuItemID::CreateMatch));
        ASSERT_TRUE(FramesUntilPage(UIPageID::CreateMatch, false));
        ASSERT_TRUE(Manager().ExecuteAction(UIActionID::Create - 2000));
        ASSERT_TRUE(FramesUntilPage(UIPageID::CreatingGame, false));
        m_errors.raised.clear();
        if (c.cancelFirst)
        {
            EXPECT_FALSE(Manager().ExecuteAction(UIActionID::Cancel - 2000)) << "the creating page has no Cancel";
        }
        ASSERT_TRUE(Manager().ExecuteAction(UIActionID::Back - 2000));
        ASSERT_TRUE(FramesUntilPage(UIPageID::Error, false));
        EXPECT_EQ(Locked([](ngUiAbstractFlow& flow) { return flow.GetTextListCount() >= 1 ? flow.GetTextListID(0) : 0; }),
                  6022);
        EXPECT_EQ(m_errors.Count(kCreateFailed, false), c.creationFailures);
        EXPECT_EQ(m_errors.Count(kCreateFailed, true), 1u) << "the error page's own";
        EXPECT_EQ(m_errors.raised.size(), c.creationFailures + 1);
        // Back on the error page is its Cancel: the multiplayer menu.
        ASSERT_TRUE(Manager().ExecuteAction(UIActionID::Back - 2000));
        ASSERT_TRUE(FramesUntilPage(UIPageID::Multiplayer, false));
    }
}
} // namespace ngUiOnlineRoadTests
