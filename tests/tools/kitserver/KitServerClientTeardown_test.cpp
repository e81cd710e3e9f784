// A client's request still out as the client or the server goes: the host opens its new game to
// participants (a call that releases itself, which nothing waits for), then its kit is torn down
// at once, or the server is stopped. twkitserver survives the first, serves the next client
// through the same pages, and ends with status 0 either way (it ended "pure virtual method
// called" when a request served during its shutdown kept a connection its stream then deleted).

#include <gtest/gtest.h>

#include <cstdint>

#include "KV_FlowDriver.h"
#include "KV_PlayerTest.h"
#include "TW_KitServer.h"
#include "kit/ClientUI/Embrin.h"
#include "kit/Services/CVLobbyBinding.h"

namespace kitClientTeardownTest
{
using namespace Ostrel;
using kvPlayerTest::AccountsFixture;
using kvPlayerTest::kAccessKey;

class KitServerClientTeardown : public kvPlayerTest::PlayerTest, protected kvFlowDriver::FlowDriver
{
protected:
    using FlowDriver::LogIn;
    // Logs in, creates a game and completes its creation: the flow in the lobby (23) with the
    // game registered; its gathering id, 0 when a step failed.
    uint32_t HostAGame(Embrin& embrin, const char* name, const char* password)
    {
        UIFlow& flow = *embrin.GetFlow();
        EXPECT_TRUE(Act(flow, UIActionID::PlayOnline));
        EXPECT_TRUE(Choose(flow, UIMenuItemID::Login));
        if (LogIn(flow, name, password) != 6u || !Choose(flow, UIMenuItemID::CreateMatch) ||
            !Act(flow, UIActionID::Create) || !Act(flow, UIActionID::Success) || Settle(flow, {20u}) != 23u)
            return 0;
        CVGameContext& game = *embrin.GetLobbyBinding()->GetGameContext();
        return Frame(flow, [&] { return game.GetGatheringId(); });
    }
};

TEST_F(KitServerClientTeardown, AClientGoneWithItsOpenRequestOutLeavesTheServerServing)
{
    twKitServer::KitServer server({"--accounts", AccountsFixture(), "--access-key", kAccessKey});
    ASSERT_TRUE(server.IsReady());
    // Each round's host goes with its request out; the server takes the next round's host as
    // it took the first.
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE(round);
        Embrin embrin("127.0.0.1", uint16_t(server.GetPort()), kAccessKey, "");
        ASSERT_NE(HostAGame(embrin, "wingleader", "Spitfire-Mk1a"), 0u);
        CVGameContext& game = *embrin.GetLobbyBinding()->GetGameContext();
        EXPECT_TRUE(Frame(*embrin.GetFlow(), [&] { return game.OpenParticipation(); }));
    }
    // A player of another account after them.
    {
        Embrin embrin("127.0.0.1", uint16_t(server.GetPort()), kAccessKey, "");
        EXPECT_NE(HostAGame(embrin, "tailgunner", "Gunner#42"), 0u);
    }
    EXPECT_EQ(server.Stop(), 0);
}
}  // namespace kitClientTeardownTest

namespace kitClientTeardownTest
{
TEST_F(KitServerClientTeardown, StoppedWithAClientsOpenRequestOutTheServerEndsCleanly)
{
    twKitServer::KitServer server({"--accounts", AccountsFixture(), "--access-key", kAccessKey});
    ASSERT_TRUE(server.IsReady());
    Embrin embrin("127.0.0.1", uint16_t(server.GetPort()), kAccessKey, "");
    ASSERT_NE(HostAGame(embrin, "wingleader", "Spitfire-Mk1a"), 0u);
    CVGameContext& game = *embrin.GetLobbyBinding()->GetGameContext();
    EXPECT_TRUE(Frame(*embrin.GetFlow(), [&] { return game.SetSelfAsSessionHost() && game.OpenParticipation(); }));
    EXPECT_EQ(server.Stop(), 0);
}
}  // namespace kitClientTeardownTest
