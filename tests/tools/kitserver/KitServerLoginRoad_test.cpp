// The road every online player takes, against twkitserver on 127.0.0.1 (the client code is the
// real kit, Embrin's flow with the state table), driven only as a host drives it: ExecuteAction,
// menu choices, field texts and Update once a frame under the kit core lock. A wrong password and
// an unknown name end on the error page with their texts, Retry keeps the name; a good login
// reaches the hub; the hub refuses actions while its logout runs, then Play Online, and later
// visits open on "Quick Match"; the server gone sends the hub to the connection error, whose OK
// logs out.

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>

#include "KV_FlowDriver.h"
#include "KV_PlayerTest.h"
#include "TW_KitServer.h"
#include "kit/ClientUI/Embrin.h"
#include "kit/ClientUI/Foundation/UIPage.h"
#include "kit/ClientUI/UIFlow.h"
#include "kit/Core/Core.h"
#include "kit/Core/Threads/MutexPrimitive.h"
#include "kit/Core/Text/UIElement.h"
#include "kit/Services/CVLobbyBinding.h"

namespace kitLoginRoadTest
{
using namespace Ostrel;
using kvPlayerTest::AccountsFixture;
using kvPlayerTest::kAccessKey;

class KitServerLoginRoad : public kvPlayerTest::PlayerTest, protected kvFlowDriver::FlowDriver
{
protected:
    using FlowDriver::LogIn;
};

TEST_F(KitServerLoginRoad, IntoTheHubAndBackOutAsAHostDrivesIt)
{
    twKitServer::KitServer server({"--accounts", AccountsFixture(), "--access-key", kAccessKey});
    ASSERT_TRUE(server.IsReady());
    Embrin embrin("127.0.0.1", uint16_t(server.GetPort()), kAccessKey, "");
    UIFlow& flow = *embrin.GetFlow();
    CVPlayerContext& player = *embrin.GetLobbyBinding()->GetPlayerContext();
    ASSERT_EQ(Frame(flow, [&] { return flow.GetCurrentStateId(); }), 0u);

    ASSERT_TRUE(Act(flow, UIActionID::PlayOnline));
    ASSERT_TRUE(Choose(flow, UIMenuItemID::Login));
    ASSERT_EQ(Frame(flow, [&] { return flow.GetCurrentStateId(); }), 3u);

    // A wrong password, then an unknown name: the error page with their texts.
    ASSERT_EQ(LogIn(flow, "wingleader", "wrong"), 37u);
    EXPECT_EQ(ShownText(flow), 6017u);
    EXPECT_FALSE(Frame(flow, [&] { return player.IsLoggedIn(); }));
    ASSERT_TRUE(Act(flow, UIActionID::Retry));
    EXPECT_EQ(Frame(flow, [&] { return std::string(flow.GetCurrentPage()->GetFieldValue(UIFieldID::Username).CStr()); }),
              "wingleader");
    EXPECT_EQ(Focus(flow), uint32_t(UIFieldID::Password));
    ASSERT_EQ(LogIn(flow, "nobody-here", "x"), 37u);
    EXPECT_EQ(ShownText(flow), 6016u);
    ASSERT_TRUE(Act(flow, UIActionID::Cancel));
    ASSERT_EQ(Frame(flow, [&] { return flow.GetCurrentStateId(); }), 1u);

    // The right password: the hub, logged in; the account keeps the name typed.
    ASSERT_TRUE(Choose(flow, UIMenuItemID::Login));
    ASSERT_EQ(LogIn(flow, "wingleader", "Spitfire-Mk1a"), 6u);
    EXPECT_TRUE(Frame(flow, [&] { return player.IsLoggedIn(); }));
    EXPECT_EQ(Focus(flow), uint32_t(UIMenuItemID::QuickMatch));
    // The hub remembers the item used.
    // Statistics and back (once its request is answered: actions wait while a call runs).
    ASSERT_TRUE(Choose(flow, UIMenuItemID::Stats));
    ASSERT_TRUE(FramesUntil(flow, 35u));
    ASSERT_TRUE(Act(flow, UIActionID::Back));
    ASSERT_EQ(Frame(flow, [&] { return flow.GetCurrentStateId(); }), 6u);
    EXPECT_EQ(Focus(flow), uint32_t(UIMenuItemID::Stats));

    // Logout: the hub stays, refusing actions, until the logout is done; then Play Online.
    const bool refused = Frame(flow, [&] {
        flow.GetCurrentPage()->SelectMenuItem(UIMenuItemID::Logout);
        EXPECT_TRUE(flow.ExecuteAction(UIActionID::Select));
        EXPECT_EQ(flow.GetCurrentStateId(), 6u);
        EXPECT_TRUE(player.GetAccountInfo().GetPassword().IsEmpty());
        EXPECT_TRUE(flow.IsCallInProgress());
        return !flow.ExecuteAction(UIActionID::Select);
    });
    EXPECT_TRUE(refused);
    ASSERT_TRUE(FramesUntil(flow, 1u));
    EXPECT_FALSE(Frame(flow, [&] { return player.IsLoggedIn(); }));

    // Back in: the hub opens on Quick Match from now on, though Stats was used last.
    ASSERT_TRUE(Choose(flow, UIMenuItemID::Login));
    ASSERT_EQ(LogIn(flow, "wingleader", "Spitfire-Mk1a"), 6u);
    EXPECT_EQ(Focus(flow), uint32_t(UIMenuItemID::QuickMatch));

    // The server goes: the hub gives way to the connection error; OK logs out to Play Online.
    EXPECT_EQ(server.Stop(), 0);
    embrin.GetLobbyBinding()->AbortConnections();
    ASSERT_TRUE(FramesUntil(flow, 5u));
    EXPECT_EQ(ShownText(flow), 6037u);
    ASSERT_TRUE(Act(flow, UIActionID::Ok));
    ASSERT_TRUE(FramesUntil(flow, 1u));
    EXPECT_FALSE(Frame(flow, [&] { return player.IsLoggedIn(); }));

    ASSERT_TRUE(Act(flow, UIActionID::ExitOnline));
    EXPECT_EQ(Frame(flow, [&] { return flow.GetCurrentStateId(); }), 0u);
}
}  // namespace kitLoginRoadTest
