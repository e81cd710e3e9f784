// The network system: options, peer limits, the singletons' two orders, secure mode and the
// update's gating by start-up, rate and connectivity.

#include "Network/NG_MarshallingRegistrar.h"
#include "Network/NG_System.h"
#include "TW_TestSupport.h"
#include "Tracing/CR_Log.h"
#include "Utility/EN_Environment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
float s_systemNow = 10.0f;
bool s_connected = true;

float SystemClock()
{
    return s_systemNow;
}
bool Connected()
{
    return s_connected;
}
bool NeverFatal(int32_t)
{
    return false;
}

// Runs with the given command line, then puts the test program's own back.
class ngSystemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        enEnvironment* saved = enEnvironment_GetInstance();
        m_savedArgc = saved ? saved->GetArgumentCount() : 0;
        m_savedArgv = saved ? saved->GetArguments() : nullptr;
        ngMarshallingRegistrar::Initialise();
        ngTrafficStatistics::SetClock(SystemClock);
        ngSystem::SetConnectivityHook(Connected);
        s_systemNow = 10.0f;
        s_connected = true;
        ngSystem::Lifecycle().clear();
    }
    void TearDown() override
    {
        ngSystem::SetConnectivityHook(nullptr);
        ngTrafficStatistics::SetClock(nullptr);
        enEnvironment_Delete();
        if (m_savedArgv)
            enEnvironment_Create(m_savedArgc, m_savedArgv)->SetLoggingForced(true);
    }
    void CommandLine(std::vector<std::string> arguments)
    {
        m_arguments = std::move(arguments);
        m_arguments.insert(m_arguments.begin(), "/opt/tw/tarnwing");
        m_pointers.clear();
        for (std::string& a : m_arguments)
            m_pointers.push_back(a.data());
        m_pointers.push_back(nullptr);
        enEnvironment_Delete();
        enEnvironment_Create(int32_t(m_arguments.size()), m_pointers.data())->SetLoggingForced(true);
    }

    int32_t m_savedArgc = 0;
    char** m_savedArgv = nullptr;
    std::vector<std::string> m_arguments;
    std::vector<char*> m_pointers;
};
}  // namespace

TEST_F(ngSystemTest, NetworkOperationsPerSecond)
{
    const struct
    {
        std::vector<std::string> arguments;
        float interval;
        int32_t updates;  // of five calls 1 ms apart
    } cases[] = {
        {{"-serve"}, 0.0f, 5},
        {{"-serve", "-netopspersecond", "0"}, 0.001f, 5},
        {{"-serve", "-netopspersecond", "lots"}, 0.001f, 5},
        {{"-serve", "-netopspersecond", "30"}, 1.0f / 30.0f, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.arguments.back());
        CommandLine(c.arguments);
        ngSystem system;
        EXPECT_FLOAT_EQ(system.GetUpdateInterval(), c.interval);
        system.Start(16, 15);
        system.PollStartup();
        for (int i = 0; i < 5; ++i)
        {
            s_systemNow += 0.0011f;
            system.Update();
        }
        EXPECT_EQ(system.GetUpdatesDone(), c.updates);
        system.Shutdown();
    }
}

TEST_F(ngSystemTest, StartAndShutdownMakeAndDeleteInTheirOrders)
{
    const struct
    {
        int32_t peers, direct;
        const char* peerList;
        int32_t capWarnings;
    } cases[] = {{16, 15, "create peer list 16 15", 0}, {64, 16, "create peer list 16 16", 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.peers);
        ngSystem::Lifecycle().clear();
        twLogCapture capture;
        ngSystem system;
        ngSystemStartParams params;
        params.maxPeers = c.peers;
        params.maxDirectPeers = c.direct;
        params.voiceEnabled = true;
        EXPECT_EQ(system.Start(params), 1);
        EXPECT_EQ(system.GetMaxPeers(), 16);
        EXPECT_EQ(system.GetMaxDirectPeers(), c.direct);
        EXPECT_EQ(ngErrorManager::GetSystemManager(), system.GetErrorManager());
        EXPECT_EQ(system.PollStartup(), 0);
        EXPECT_TRUE(system.IsStarted());
        EXPECT_EQ(system.Shutdown(), 0);
        EXPECT_FALSE(system.IsStarted());
        EXPECT_EQ(ngErrorManager::GetSystemManager(), nullptr);
        const std::vector<std::string> expected = {
            "create lan lobby",      "create online lobby",     "create object manager", c.peerList,
            "create time manager",   "create user accounts",    "create player manager", "create route graph",
            "create transport interface", "create secure worker", "create voice controller",
            "delete voice controller", "delete route graph",    "delete player manager", "delete time manager",
            "delete user accounts",  "delete transport interface", "delete secure worker", "delete peer list",
            "delete object manager", "delete lan lobby",        "delete online lobby"};
        EXPECT_EQ(ngSystem::Lifecycle(), expected);
        size_t warnings = 0;
        for (const std::string& line : capture.Take())
            warnings += line.find("Capping maximum number of peers to 16") != std::string::npos;
        EXPECT_EQ(int32_t(warnings), c.capWarnings);
    }
}

TEST_F(ngSystemTest, SecureMode)
{
    const struct
    {
        std::vector<std::string> arguments;
        bool online;
        bool secure;
    } cases[] = {
        {{}, false, true},                          // retail, even on the local network
        {{"-serve"}, false, false},                 // development, local network
        {{"-serve", "-securelan"}, false, true},
        {{"-serve"}, true, true},                   // online lobby once started
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.arguments.size());
        CommandLine(c.arguments);
        ngSystem system;
        ngSystemStartParams params;
        params.useOnlineLobby = c.online;
        system.Start(params);
        system.PollStartup();
        EXPECT_EQ(system.IsSecure(), c.secure);
        system.Shutdown();
    }
}

TEST_F(ngSystemTest, UpdatesWaitForStartUpAndConnectivity)
{
    ngSystem system;
    system.Update();  // not started: nothing
    system.Start(16, 15);
    system.Update();
    EXPECT_EQ(system.GetUpdatesDone(), 0);
    system.PollStartup();
    system.Update();
    EXPECT_EQ(system.GetUpdatesDone(), 1);

    // Connectivity goes: peers are dropped and the lobby told once, and no work is done.
    s_connected = false;
    for (int i = 0; i < 3; ++i)
        system.Update();
    EXPECT_EQ(system.GetDisconnectCount(), 1);
    EXPECT_EQ(system.GetActiveLobby()->GetNetworkLostCount(), 1);
    EXPECT_EQ(system.GetUpdatesDone(), 1);
    // It comes back: updates resume.
    s_connected = true;
    system.Update();
    EXPECT_EQ(system.GetUpdatesDone(), 2);
    system.Shutdown();
}

TEST_F(ngSystemTest, TheRegistryMustComeFirst)
{
    ngMarshallingRegistrar::Shutdown();
    const crLogFatalTest previous = crLog_SetFatalTest(crLog_GetInstance(), NeverFatal);
    {
        twLogCapture capture;
        ngSystem system;
        EXPECT_NE(capture.Text().find("ngMarshallingRegistrar::Initialise() must be called before creating ngSystem"),
                  std::string::npos);
    }
    crLog_SetFatalTest(crLog_GetInstance(), previous);
    ngMarshallingRegistrar::Initialise();
}
