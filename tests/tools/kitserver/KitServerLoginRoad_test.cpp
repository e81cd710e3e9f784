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

#include "KV_PlayerTest.h"
#include "TW_KitServer.h"
#include "kit/ClientUI/Embrin.h"
#include "kit/ClientUI/Foundation/UIPage.h"
#include "kit/ClientUI/UIFlow.h"
#include "kit/Core/Core.h"
#include "kit/Core/MutexPrimitive.h"
#include "kit/Core/UIElement.h"
#include "kit/Services/CVLobbyBinding.h"

namespace kitLoginRoadTest
{
using namespace Ostrel;
using kvPlayerTest::AccountsFixture;
using kvPlayerTest::kAccessKey;

class KitServerLoginRoad : public kvPlayerTest::PlayerTest
{
protected:
    // One host frame: Update, then the step, under the core lock.
    template <class Step>
    static auto Frame(UIFlow& flow, Step step)
    {
        ScopedCS hold(Core::GetCoreLock());
        flow.Update();
        return step();
    }
    // Frames until the flow is in the state (at most about 30 s).
    static bool FramesUntil(UIFlow& flow, uint32_t state)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (int frame = 0; frame < 3000 && std::chrono::steady_clock::now() < end; ++frame)
        {
            if (Frame(flow, [&] { return flow.GetCurrentStateId() == state && !flow.IsCallInProgress(); }))
                return true;
            usleep(10000);
        }
        return false;
    }
    static bool Act(UIFlow& flow, uint32_t action)
    {
        return Frame(flow, [&] { return flow.ExecuteAction(action); });
    }
    static bool Choose(UIFlow& flow, uint32_t item)
    {
        return Frame(flow, [&] {
            return flow.GetCurrentPage()->SelectMenuItem(item) != nullptr && flow.ExecuteAction(UIActionID::Select);
        });
    }
    // Types the name and password on the login page and logs in; the state the flow settles in.
    static uint32_t LogIn(UIFlow& flow, const char* name, const char* password)
    {
        Frame(flow, [&] {
            UIPage* page = flow.GetCurrentPage();
            EXPECT_TRUE(page->SetFieldValue(UIFieldID::Username, name));
            EXPECT_TRUE(page->SetFieldValue(UIFieldID::Password, password));
            std::list<UIField*> invalid;
            EXPECT_TRUE(page->ValidateAction(UIActionID::Login, invalid));
            EXPECT_TRUE(flow.ExecuteAction(UIActionID::Login));
            EXPECT_EQ(flow.GetCurrentStateId(), 4u);
            return true;
        });
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < end)
        {
            const uint32_t state = Frame(flow, [&] {
                return flow.IsCallInProgress() ? UINoTransition : flow.GetCurrentStateId();
            });
            if (state != UINoTransition && state != 4)
                return state;
            usleep(10000);
        }
        return UINoTransition;
    }
    static uint32_t ShownText(UIFlow& flow)
    {
        return Frame(flow, [&] {
            const UIPage* page = flow.GetCurrentPage();
            return page->GetTexts().size() == 1 ? page->GetTexts().front()->GetId() : 0u;
        });
    }
    static uint32_t Focus(UIFlow& flow)
    {
        return Frame(flow, [&] { return flow.GetCurrentPage()->GetFocus(); });
    }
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
    // Quick Match and back: the hub remembers the item.
    ASSERT_TRUE(Choose(flow, UIMenuItemID::Stats));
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
