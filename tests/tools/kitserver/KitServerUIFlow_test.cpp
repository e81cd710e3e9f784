// A UI flow of two states built for the test against twkitserver on 127.0.0.1 (the client code is
// the real kit, its calls completing on the kit's worker thread): the first state logs the player
// in through the lobby binding from its page builder; the host drives the flow frame by frame with
// Update under the kit core lock; a refused password ends on the state's error page in the error
// state, the right one in the second state; that state's action is refused while its own call runs
// and works once it is done; a dropped connection moves it to the connection-error state, a logout
// to Play Online, and a failure while the connection is lost to the connection error whatever its
// result.

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>

#include "KV_PlayerTest.h"
#include "TW_KitServer.h"
#include "kit/Calls/Core/CallContext.h"
#include "kit/ClientUI/Foundation/UIState.h"
#include "kit/ClientUI/UIFlow.h"
#include "kit/Core/Core.h"
#include "kit/Core/Threads/MutexPrimitive.h"
#include "kit/Core/Text/UIElement.h"
#include "kit/Services/CVLobbyBinding.h"
#include "kit/Services/EmbrinProtocolClient.h"
#include "kit/Transport/Network.h"
#include "kit/Transport/Sockets/Socket.h"
#include "kit/Transport/StreamSettings.h"

namespace kitUIFlowTest
{
using namespace Ostrel;
using kvPlayerTest::AccountsFixture;
using kvPlayerTest::kAccessKey;

constexpr uint32_t LoggingIn = 3;
constexpr uint32_t Hub = 4;

// Logs in with the password it is given from its page builder.
class LoggingInState : public UIState
{
public:
    uint32_t GetId() const override { return LoggingIn; }
    uint32_t GetPageId() const override { return UIPageID::LoggingIn; }
    const char* GetName() const override { return "LoggingInState"; }
    bool RequiresLogin() const override { return false; }
    void BuildPage() override
    {
        CVPlayerContext* player = CVLobbyBinding::GetInstance()->GetPlayerContext();
        player->GetAccountInfo().GetName() = "wingleader";
        player->GetAccountInfo().SetPassword(password.c_str());
        CallContext* login = CreateCallContext(new ChangeStateCallback(Hub), new UIStateErrorCallback(this));
        started = player->Login(login);
    }
    void BuildErrorPage(UIPage& page) override { AddTextAndAction(page, 6033, UIActionID::Ok, LoggingIn); }

    std::string password;
    bool started = false;
};

// Asks for the player's friends' details from its Refresh action, and stays.
class HubState : public UIState
{
public:
    uint32_t GetId() const override { return Hub; }
    uint32_t GetPageId() const override { return UIPageID::Multiplayer; }
    const char* GetName() const override { return "HubState"; }
    void BuildPage() override
    {
        UIFlow::GetInstance()->GetCurrentPage()->AddAction(
            new UIAction(new UICallback<HubState>(this, &HubState::Refresh), UIActionID::Refresh, UIAction::Forward,
                         nullptr));
    }
    uint32_t Refresh()
    {
        ProtocolCallContext* call = CreateProtocolCallContext(new ChangeStateCallback(UINoTransition),
                                                              new UIStateErrorCallback(this));
        CVLobbyBinding::GetInstance()->GetPlayerContext()->GetGameProtocolClient()->CallGetFriendsDetails(call,
                                                                                                        &friends);
        ++refreshes;
        return UINoTransition;
    }
    DetailedFriendList friends;
    int refreshes = 0;
};

// A state that needs no login, under an id and page of its own.
class PlainState : public UIState
{
public:
    PlainState(uint32_t id, uint32_t page) : m_id(id), m_page(page) {}
    uint32_t GetId() const override { return m_id; }
    uint32_t GetPageId() const override { return m_page; }
    const char* GetName() const override { return "PlainState"; }
    bool RequiresLogin() const override { return false; }
    void BuildPage() override {}

private:
    uint32_t m_id;
    uint32_t m_page;
};

class ErrorStateForTest : public UIState
{
public:
    uint32_t GetId() const override { return UIState::ErrorStateId; }
    uint32_t GetPageId() const override { return UIState::ErrorPageId; }
    const char* GetName() const override { return "ErrorState"; }
    bool RequiresLogin() const override { return false; }
    bool CreatesPage() const override { return false; }
    void BuildPage() override {}
};

class KitServerUIFlow : public kvPlayerTest::PlayerTest
{
protected:
    // The host's frames: Update under the core lock until the test holds (at most about 30 s).
    static bool Frames(UIFlow& flow, const std::function<bool()>& test)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (int frame = 0; frame < 3000 && std::chrono::steady_clock::now() < end; ++frame)
        {
            {
                ScopedCS hold(Core::GetCoreLock());
                flow.Update();
                if (test())
                    return true;
            }
            usleep(10000);
        }
        return false;
    }
};

TEST_F(KitServerUIFlow, ACallsOutcomeMovesTheFlowUnderTheHostsFrames)
{
    twKitServer::KitServer server({"--accounts", AccountsFixture(), "--access-key", kAccessKey});
    ASSERT_TRUE(server.IsReady());
    CVLobbyBinding binding(
        SandboxConnectionInfo::SandboxConnectionInfo_AllFrom("127.0.0.1", server.GetPort(), kAccessKey, ""));
    UIFlow flow;
    LoggingInState* loggingIn = new LoggingInState();
    HubState* hub = new HubState();
    flow.RegisterState(loggingIn);
    flow.RegisterState(hub);
    flow.RegisterState(new ErrorStateForTest());
    flow.RegisterState(new PlainState(UIFlow::ConnectionErrorStateId, UIPageID::ConnectionError));
    flow.RegisterState(new PlainState(UIFlow::PlayOnlineStateId, UIPageID::PlayOnline));

    // A refused password: the state's error page in the error state.
    loggingIn->password = "wrong";
    {
        ScopedCS hold(Core::GetCoreLock());
        flow.SetInitialState(LoggingIn);
        flow.Start();
        EXPECT_TRUE(loggingIn->started);
        EXPECT_TRUE(flow.IsCallInProgress());
    }
    ASSERT_TRUE(Frames(flow, [&] { return flow.GetCurrentStateId() == UIState::ErrorStateId; }));
    {
        ScopedCS hold(Core::GetCoreLock());
        ASSERT_EQ(flow.GetCurrentPage()->GetId(), uint32_t(UIState::ErrorPageId));
        ASSERT_EQ(flow.GetCurrentPage()->GetTexts().size(), 1u);
        EXPECT_EQ(flow.GetCurrentPage()->GetTexts().front()->GetId(), 6033u);
        EXPECT_NE(UIState::GetLastCallResult().GetReturnCode(), uint32_t(Result::Success));
        // OK goes back and logs in again, with the right password now.
        loggingIn->password = "Spitfire-Mk1a";
        EXPECT_TRUE(flow.ExecuteAction(UIActionID::Ok));
        EXPECT_EQ(flow.GetCurrentStateId(), LoggingIn);
    }
    ASSERT_TRUE(Frames(flow, [&] { return flow.GetCurrentStateId() == Hub; }));
    {
        ScopedCS hold(Core::GetCoreLock());
        EXPECT_TRUE(binding.GetPlayerContext()->IsLoggedIn());
        EXPECT_EQ(loggingIn->GetCallContext(), nullptr);
        EXPECT_TRUE(flow.ExecuteAction(UIActionID::Refresh));
        EXPECT_EQ(hub->refreshes, 1);
        // Refused while its own call runs.
        if (flow.IsCallInProgress())
        {
            EXPECT_FALSE(flow.ExecuteAction(UIActionID::Refresh));
        }
    }
    ASSERT_TRUE(Frames(flow, [&] { return !flow.IsCallInProgress(); }));
    {
        ScopedCS hold(Core::GetCoreLock());
        EXPECT_EQ(flow.GetCurrentStateId(), Hub);
        EXPECT_TRUE(flow.ExecuteAction(UIActionID::Refresh));
        EXPECT_EQ(hub->refreshes, 2);
    }
    ASSERT_TRUE(Frames(flow, [&] { return !flow.IsCallInProgress(); }));

    // The connection goes: a state that needs the login gives way to the connection error; once
    // logged out, to Play Online.
    binding.AbortConnections();
    EXPECT_TRUE(Frames(flow, [&] { return flow.GetCurrentStateId() == UIFlow::ConnectionErrorStateId; }));
    {
        // With the connection lost, any failure ends in the connection error, whatever the
        // result and the failing state's own error page.
        ScopedCS hold(Core::GetCoreLock());
        ASSERT_TRUE(binding.GetPlayerContext()->IsConnectionLost());
        flow.ChangeState(UIState::ErrorStateId);
        UIState* failing = flow.GetCurrentState();
        CallContext* call = failing->CreateCallContext(nullptr, new UIState::UIStateErrorCallback(failing));
        ASSERT_TRUE(call->Start());
        call->SetFailure(Result(0x80030066));
        EXPECT_EQ(flow.GetCurrentStateId(), UIFlow::ConnectionErrorStateId);
        EXPECT_EQ(flow.GetCurrentPage()->GetId(), uint32_t(UIState::ConnectionErrorPageId));
    }
    binding.GetPlayerContext()->LogoutAndWait();
    {
        ScopedCS hold(Core::GetCoreLock());
        flow.ChangeState(Hub);
    }
    EXPECT_TRUE(Frames(flow, [&] { return flow.GetCurrentStateId() == UIFlow::PlayOnlineStateId; }));
    {
        ScopedCS hold(Core::GetCoreLock());
        flow.Stop();
    }
}
}  // namespace kitUIFlowTest
