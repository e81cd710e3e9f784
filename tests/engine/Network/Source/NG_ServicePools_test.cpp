// The network services' containers that game code grows while a mission's pool is current (the
// error manager's queues and errors, the time manager's peers, a lobby's listener lists, a peer
// connection's coded streams) grow in the pool the service was made in: the mission's pool goes
// long before the network does.

#include "NG_PoolTestSupport.h"
#include "Network/Lobby/NG_Lobby.h"
#include "Network/NG_Buffer.h"
#include "Network/NG_ErrorManager.h"
#include "Network/NG_TimeManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{
// Services made under the network's pool; each case grows one of their containers.
struct Services
{
    ngErrorManager errors;
    ngTimeManager time;
    ngLobbyStandIn lobby{"test lobby"};
    ngRangeCoderOutput sent;
    ngRangeCoderInput received;
};

struct Listener : ngErrorListener
{
};

// Keeps every error raised (an error nobody claims is resolved at once).
struct Claimer : ngErrorListener
{
    void OnErrorRaised(ngError& error) override { error.Claim(); }
};

void OnPlayer(uint8_t*) {}
void OnState(ngLobbyStateChange*) {}
} // namespace

TEST(ngServicePoolTest, ContainersGrowInTheServicesPoolWhicheverPoolIsCurrent)
{
    Listener listeners[40];
    Claimer claimer;
    const struct
    {
        const char* what;
        std::function<void(Services&)> grow;
    } cases[] = {
        {"errors posted",
         [&claimer](Services& s) {
             s.errors.AddListener(&claimer);
             for (int i = 0; i < 40; ++i)
                 s.errors.PostError(ngErrorID(1 + i % 30), ngErrorFlag_Dismiss | ngErrorFlag_Retry);
         }},
        {"errors made by the manager and queued",
         [](Services& s) {
             for (int i = 0; i < 40; ++i)
             {
                 ngError* error = s.errors.NewError(ngErrorID(1 + i % 30), "a longer text than fits in place");
                 error->AddOption(ngErrorOption_Dismiss);
                 error->AddOption(ngErrorOption_Retry);
                 error->Claim();
                 s.errors.QueueError(error);
             }
         }},
        {"error listeners",
         [&listeners](Services& s) {
             for (Listener& listener : listeners)
                 s.errors.AddListener(&listener);
         }},
        {"time peers",
         [](Services& s) {
             for (ngPeerNodeId node = 0; node < 64; ++node)
                 s.time.AddPeer(ngTimePeer::For(node));
         }},
        {"lobby player listeners",
         [](Services& s) {
             ngLobbyPlayerManagement& players = s.lobby.GetPlayerManagement();
             for (int i = 0; i < 20; ++i)
             {
                 players.AddPlayerJoinedListener(ngLobbyPlayerManagement::Listener(&OnPlayer));
                 players.AddPlayerLeftListener(ngLobbyPlayerManagement::Listener(&OnPlayer));
                 players.AddPlayerUpdatedListener(ngLobbyPlayerManagement::Listener(&OnPlayer));
             }
         }},
        {"a connection's coded streams, sent and received",
         [](Services& s) {
             for (uint32_t i = 0; i < 4000; ++i)
                 s.sent.WriteValue(i * 2654435761u, UINT32_MAX);
             s.sent.Finish();
             s.received.Append(s.sent.GetData(), s.sent.GetSize());
         }},
        {"lobby state listeners",
         [](Services& s) {
             for (int i = 0; i < 20; ++i)
                 s.lobby.AddStateChangeListener(crDelegate<ngLobbyStateChange>(&OnState));
         }},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.what);
        ngTestPools pools;
        auto services = pools.MakeInNetwork<Services>();
        pools.Mark();
        pools.mission.Push();
        test.grow(*services);
        pools.mission.Pop();
        EXPECT_TRUE(pools.MissionAsMarked()) << "grown in the mission's pool";
        EXPECT_TRUE(pools.NetworkGrew());

        for (Listener& listener : listeners)
            services->errors.RemoveListener(&listener);
        services->errors.RemoveListener(&claimer);
        services->errors.ResolveAllErrors(ngErrorResolution_Automatic, ngErrorResolution_Automatic);
        services.reset();
        EXPECT_TRUE(pools.MissionAsMarked());
    }
}
