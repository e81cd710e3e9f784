// The network system: options, peer limits, the singletons' two orders, secure mode and the
// update's gating by start-up, rate and connectivity.

#include "Memory/MEM_PoolTable.h"
#include "Network/Lobby/NG_Lobby.h"
#include "Network/NG_MarshallingRegistrar.h"
#include "Network/NG_Profiler.h"
#include "Network/Peers/NG_PeerList.h"
#include "Network/Voice/NG_VoiceController.h"
#include "Network/NG_System.h"
#include "Network/NG_TimeManager.h"
#include "NG_LobbyTestSupport.h"
#include "TW_TestSupport.h"
#include "Tracing/CR_Log.h"
#include "Utility/EN_Environment.h"
#include "kit/Core/Diagnostics/EventLog.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// Seconds, moved by hand, so that the tests of the update rate, session time and profiler
// hand-over don't depend on real time. SetUp puts it back to 10 for each test.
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
// Refuses to treat a message as fatal whatever value it is given, so a test can provoke one and
// still read it from the captured log.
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
        // The count and the argument pointer are kept, not a copy of the strings, so the caller's
        // argument array has to outlive the test.
        enEnvironment* saved = enEnvironment_GetInstance();
        m_savedArgc = saved ? saved->GetArgumentCount() : 0;
        m_savedArgv = saved ? saved->GetArguments() : nullptr;
        // The ngSystem constructor logs an error if the registrar isn't initialised yet, so this
        // comes before a test body can make one.
        ngMarshallingRegistrar::Initialise();
        ngTrafficStatistics::SetClock(SystemClock);
        ngSystem::SetConnectivityHook(Connected);
        s_systemNow = 10.0f;
        s_connected = true;
        // The lifecycle list is static and shared by the tests. Entries left by an earlier system
        // would break the exact comparisons.
        ngSystem::Lifecycle().clear();
    }
    void TearDown() override
    {
        ngSystem::SetConnectivityHook(nullptr);
        ngTrafficStatistics::SetClock(nullptr);
        // An environment made by CommandLine was given pointers into this fixture's strings, so it
        // goes here, while those members are still alive.
        enEnvironment_Delete();
        // A null pointer means there was no environment before the test, and then none is made.
        if (m_savedArgv)
            enEnvironment_Create(m_savedArgc, m_savedArgv)->SetLoggingForced(true);
    }
    // Replaces the current environment with one for these arguments. The fixture owns the strings
    // and the pointer array, so they last until the test ends or the next call.
    void CommandLine(std::vector<std::string> arguments)
    {
        m_arguments = std::move(arguments);
        // The program's path takes the place of argv[0], so the cases list just their options.
        m_arguments.insert(m_arguments.begin(), "/opt/tw/tarnwing");
        m_pointers.clear();
        // The pointers are taken after the insertion, because inserting at the front moves the
        // strings and would leave earlier pointers stale.
        for (std::string& a : m_arguments)
            m_pointers.push_back(a.data());
        // Ends the array with a null as argv does, without counting it: {"-serve",
        // "-netopspersecond", "30"} gives a count of 4 and five pointers.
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

// Without the option there is no interval to wait for. A rate of 0 and one that isn't a number
// both end as 0.001 s, and 30 gives 1/30 s.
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
            // A step slightly over 1 ms clears the 0.001 s interval at each call despite float
            // rounding. Five steps come to 5.5 ms, well short of the 33.3 ms that 30 a second asks
            // for, so that case expects no update, not even a first one.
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
        // Asking for 64 peers is capped to 16 with one warning, while 16 passes silently. The
        // direct limit is passed on as given in both cases.
        int32_t capWarnings;
    } cases[] = {{16, 15, "create peer list 16 15", 0}, {64, 16, "create peer list 16 16", 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.peers);
        // Cleared before the system is constructed, since the constructor makes the property
        // manager and that is the first entry expected.
        ngSystem::Lifecycle().clear();
        twLogCapture capture;
        ngSystem system;
        ngSystemStartParams params;
        params.maxPeers = c.peers;
        params.maxDirectPeers = c.direct;
        params.voiceEnabled = true;
        // Start returns 1 while start-up is pending. PollStartup then returns 0 once it has
        // finished, and IsStarted is true from there until Shutdown.
        EXPECT_EQ(system.Start(params), 1);
        EXPECT_EQ(system.GetMaxPeers(), 16);
        EXPECT_EQ(system.GetMaxDirectPeers(), c.direct);
        EXPECT_EQ(ngErrorManager::GetSystemManager(), system.GetErrorManager());
        EXPECT_EQ(system.PollStartup(), 0);
        EXPECT_TRUE(system.IsStarted());
        EXPECT_EQ(system.Shutdown(), 0);
        EXPECT_FALSE(system.IsStarted());
        EXPECT_EQ(ngErrorManager::GetSystemManager(), nullptr);
        // Deletion isn't creation reversed: the voice controller goes first and the lobbies last.
        // There is no "delete property manager" here because the system is still in scope, and its
        // destructor adds that entry.
        const std::vector<std::string> expected = {
            "create property manager", "create lan lobby",      "create online lobby",     "create object manager", c.peerList,
            "create time manager",   "create user accounts",    "create player manager", "create route graph",
            "create transport interface", "create secure worker", "create voice controller",
            "delete voice controller", "delete route graph",    "delete player manager", "delete time manager",
            "delete user accounts",  "delete transport interface", "delete secure worker", "delete peer list",
            "delete object manager", "delete lan lobby",        "delete online lobby"};
        EXPECT_EQ(ngSystem::Lifecycle(), expected);
        // Each matching line adds 1. A substring is searched for, so whatever else the log puts on
        // the line doesn't matter.
        size_t warnings = 0;
        for (const std::string& line : capture.Take())
            warnings += line.find("Capping maximum number of peers to 16") != std::string::npos;
        EXPECT_EQ(int32_t(warnings), c.capWarnings);
    }
}

// Without -serve the system is secure whatever the lobby. With it, either -securelan or the online
// lobby is needed to make it secure.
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
    // The clock stands still throughout this test, so the updates counted below rely on there
    // being no interval between them.
    ngSystem system;
    system.Update();  // not started: nothing
    system.Start(16, 15);
    system.Update();
    EXPECT_EQ(system.GetUpdatesDone(), 0);
    system.PollStartup();
    system.Update();
    EXPECT_EQ(system.GetUpdatesDone(), 1);

    // Connectivity goes: peers are dropped and the lobby told once (the LAN lobby raises error 34),
    // and no work is done.
    ngtest::ErrorRecorder errors;
    system.GetErrorManager()->AddListener(&errors);
    s_connected = false;
    // Three updates while disconnected must give one disconnect and one error: the system reacts
    // to the change, not to the state.
    for (int i = 0; i < 3; ++i)
        system.Update();
    EXPECT_EQ(system.GetDisconnectCount(), 1);
    EXPECT_EQ(errors.m_ids, std::vector<ngErrorID>{ngErrorID_NetworkInterfaceDisconnected});
    // The recorder is declared after the system and so is destroyed before it. It has to be off
    // the listener list by then.
    system.GetErrorManager()->RemoveListener(&errors);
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
    // The missing registrar is reported as a fatal message, so the test for fatality is swapped
    // while the system is constructed and put back afterwards.
    const crLogFatalTest previous = crLog_SetFatalTest(crLog_GetInstance(), NeverFatal);
    {
        // The capture starts before the system, as the message comes from the constructor. No
        // Start is needed to provoke it.
        twLogCapture capture;
        ngSystem system;
        EXPECT_NE(capture.Text().find("ngMarshallingRegistrar::Initialise() must be called before creating ngSystem"),
                  std::string::npos);
    }
    crLog_SetFatalTest(crLog_GetInstance(), previous);
    ngMarshallingRegistrar::Initialise();
}

TEST_F(ngSystemTest, HostResetAndPeerNodeDelegates)
{
    ngSystem system;
    system.Start(16, 15);
    system.PollStartup();
    // Becoming host sets stratum 0 and takes node 0 for the local peer. Reset has to undo both,
    // back to ngInvalidId.
    system.SetHost(true);
    ASSERT_NE(system.GetPeerList(), nullptr);
    EXPECT_TRUE(system.IsHost());
    EXPECT_EQ(system.GetTimeManager()->GetStratum(), 0);
    EXPECT_EQ(system.GetPeerList()->GetLocalNodeId(), 0);
    EXPECT_TRUE(system.GetPeerList()->GetNode(0)->m_inUse);
    EXPECT_EQ(system.GetPeerList()->GetNode(0)->m_id, 0);

    // Reset: the session ends in the set order, the layer stays.
    s_systemNow += 5.0f;
    // Drops the start-up entries so that the list holds just what Reset does. No create or delete
    // entry may appear, as the services are kept.
    ngSystem::Lifecycle().clear();
    system.Reset();
    const std::vector<std::string> expected = {"disconnect transport interface", "reset transport interface",
                                               "clear player manager", "reset time manager", "reset peer list"};
    EXPECT_EQ(ngSystem::Lifecycle(), expected);
    EXPECT_FLOAT_EQ(system.GetSessionStartTime(), s_systemNow);  // was host
    EXPECT_FALSE(system.IsHost());
    EXPECT_EQ(system.GetTimeManager()->GetStratum(), ngInvalidId);
    EXPECT_EQ(system.GetPeerList()->GetLocalNodeId(), ngInvalidId);
    EXPECT_FALSE(system.GetPeerList()->GetNode(0)->m_inUse);
    EXPECT_EQ(system.GetJoinCounter(), 0);
    EXPECT_TRUE(system.IsStarted());
    // A client's reset keeps the session's start time.
    s_systemNow += 5.0f;
    // The first reset ended the host role, so this one is a client's. The start time moved from 10
    // to 15 at the first, and stays 15 now that the clock reads 20.
    system.Reset();
    EXPECT_FLOAT_EQ(system.GetSessionStartTime(), s_systemNow - 5.0f);

    std::vector<std::string> calls;
    system.NotifyPeerNodeConnected(3);  // no delegates: nothing
    // The delegates hold a reference to calls, which is destroyed before the system, so they are
    // cleared before the test ends. Node 8 comes after that and must leave no entry.
    system.SetPeerNodeDelegates([&](ngPeerNodeId n) { calls.push_back("in " + std::to_string(n)); },
                                [&](ngPeerNodeId n) { calls.push_back("out " + std::to_string(n)); });
    system.NotifyPeerNodeConnected(3);
    system.NotifyPeerNodeDisconnected(7);
    system.ClearPeerNodeDelegates();
    system.NotifyPeerNodeDisconnected(8);
    EXPECT_EQ(calls, (std::vector<std::string>{"in 3", "out 7"}));
    system.Shutdown();
}

// The constructor adds bits to the trace flags and keeps those already set: 0x1 | 0x104004 is
// 0x104005, and 0x104004 stays as it is. The special option sets all 32 bits.
TEST_F(ngSystemTest, KitLogDevicesAndTraceFlags)
{
    const struct
    {
        std::vector<std::string> arguments;
        uint32_t flagsBefore;
        uint32_t flagsAfter;
    } cases[] = {
        {{"-serve"}, 0x1u, 0x104005u},
        {{"-serve"}, 0x104004u, 0x104004u},
        {{"-serve", "-superEmbrinSpecial"}, 0x1u, 0xFFFFFFFFu},
    };
    // Flags and level are global to the kit, not part of a system, so they are saved here and put
    // back after the last case.
    const uint32_t savedFlags = Ostrel::TraceLog::GetFlags();
    const int32_t savedLevel = Ostrel::EventLog::GetLevel();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.arguments.back());
        CommandLine(c.arguments);
        Ostrel::TraceLog::SetFlags(c.flagsBefore);
        // Starts from a level other than 1, so that the check below proves the constructor changed
        // it.
        Ostrel::EventLog::SetLevel(3);
        {
            ngSystem system;
            EXPECT_EQ(Ostrel::TraceLog::GetFlags(), c.flagsAfter);
            EXPECT_EQ(Ostrel::EventLog::GetLevel(), 1);
            EXPECT_NE(dynamic_cast<Ostrel::LogDeviceDebugOutput*>(Ostrel::TraceLog::GetInstance()->GetLogDevice()),
                      nullptr);
            EXPECT_NE(dynamic_cast<Ostrel::LogDeviceDebugOutput*>(Ostrel::EventLog::GetInstance()->GetLogDevice()),
                      nullptr);
            EXPECT_NE(Ostrel::TraceLog::GetInstance()->GetOutputFormat(), nullptr);
            EXPECT_NE(system.GetPropertyManager(), nullptr);
        }
        // The destructor takes both devices out (and deletes them) and the property manager.
        EXPECT_EQ(Ostrel::TraceLog::GetInstance()->GetLogDevice(), nullptr);
        EXPECT_EQ(Ostrel::EventLog::GetInstance()->GetLogDevice(), nullptr);
        EXPECT_EQ(ngSystem::Lifecycle().back(), "delete property manager");
    }
    Ostrel::TraceLog::SetFlags(savedFlags);
    Ostrel::EventLog::SetLevel(savedLevel);
}

TEST_F(ngSystemTest, ServicesAreMadeInTheirPools)
{
    alignas(16) static char networkMemory[1 << 20];
    alignas(16) static char voiceMemory[1 << 18];
    const int32_t networkPool = mem_CreateDlmallocPool("network test", networkMemory, sizeof(networkMemory), 0);
    const int32_t voicePool = mem_CreateDlmallocPool("voice test", voiceMemory, sizeof(voiceMemory), 0);
    ASSERT_GE(networkPool, 0);
    ASSERT_GE(voicePool, 0);
    // Making services in their own pools means switching the current pool. Each later comparison
    // with this value checks that the caller's pool was put back.
    const int32_t caller = mem_GetCurrentPool();
    {
        ngSystem system(networkPool, voicePool);
        // The property manager belongs to the constructor, so it is in the network pool before
        // Start is called.
        EXPECT_EQ(system.GetPropertyManager()->GetCreationPool(), networkPool);
        ngSystemStartParams params;
        params.voiceEnabled = true;
        system.Start(params);
        EXPECT_EQ(mem_GetCurrentPool(), caller);
        EXPECT_EQ(system.GetPeerList()->GetCreationPool(), networkPool);
        EXPECT_EQ(system.GetVoice()->GetCreationPool(), voicePool);
        system.PollStartup();
        system.SetHost(true);
        system.Update();
        system.Reset();
        EXPECT_EQ(mem_GetCurrentPool(), caller);
        system.Shutdown();
    }
    EXPECT_EQ(mem_GetCurrentPool(), caller);
    // The pools go after the system's scope has closed, because the property manager lives in the
    // network pool until the destructor runs.
    mem_DestroyPool(voicePool);
    mem_DestroyPool(networkPool);
}

namespace
{
// -1 stands for no hand-over yet, which a count of 0 could not be told from.
int32_t s_rolledSamples = -1;
void RollUp(const ngProfilerBuffer& buffer)
{
    // The count is copied during the call, because the system flushes the buffer straight after
    // it.
    s_rolledSamples = buffer.GetCount();
}
}  // namespace

TEST_F(ngSystemTest, ProfilerBufferIsHandedOverOnceASecond)
{
    ngSystem::SetProfilerRollUp(RollUp);
    s_rolledSamples = -1;
    {
        ngSystem system;
        EXPECT_EQ(ngProfiler_GetCurrent(), nullptr);
        system.Start(16, 15);
        system.PollStartup();
        // The buffer exists from start-up to Shutdown, so this pointer must not be used after
        // that.
        ngProfilerBuffer* buffer = ngProfiler_GetCurrent();
        ASSERT_NE(buffer, nullptr);
        ngProfiler_Sample("ngPeerConnected", 10, 14);
        ngProfiler_Sample("ngPeerConnected", 14, 20);
        // The first 0.6 s is too short for a hand-over. The second step brings it to 1.2 s, and
        // both samples arrive together.
        s_systemNow += 0.6f;
        system.Update();
        EXPECT_EQ(s_rolledSamples, -1);  // not a second yet
        s_systemNow += 0.6f;
        system.Update();
        EXPECT_EQ(s_rolledSamples, 2);
        EXPECT_EQ(buffer->GetCount(), 0);  // flushed after the hand-over
        system.Shutdown();
        EXPECT_EQ(ngProfiler_GetCurrent(), nullptr);
    }
    // The hook is static and outlasts the system, so it is taken off for the tests that follow.
    ngSystem::SetProfilerRollUp(nullptr);
}

TEST(ngProfilerBufferTest, FullBufferWarnsOnceUntilFlushed)
{
    auto buffer = std::make_unique<ngProfilerBuffer>();
    twLogCapture capture;
    for (int32_t i = 0; i < ngProfilerBuffer::Capacity; ++i)
        ASSERT_TRUE(buffer->Add("a", uint32_t(i), uint32_t(i + 3)));
    // Sample 5 runs from 5 to 8, and the stored difference is 3.
    EXPECT_EQ(buffer->Get(5).m_difference, 3u);
    // A full buffer refuses the sample and keeps its count. The second refusal adds no second
    // warning.
    EXPECT_FALSE(buffer->Add("b", 0, 1));
    EXPECT_FALSE(buffer->Add("b", 0, 1));
    EXPECT_EQ(buffer->GetCount(), ngProfilerBuffer::Capacity);
    // Take hands over the lines logged since the last call, so each count covers its own stretch
    // and both expect 1.
    auto countWarnings = [&] {
        int32_t n = 0;
        for (const std::string& line : capture.Take())
            n += line.find("Warning : Profiler either doesn't have enough working space or isn't being flushed!") !=
                 std::string::npos;
        return n;
    };
    EXPECT_EQ(countWarnings(), 1);
    buffer->Flush();
    EXPECT_TRUE(buffer->Add("c", 7, 5));
    // The subtraction is unsigned: an end of 5 before a start of 7 gives 4294967294, not -2.
    EXPECT_EQ(buffer->Get(0).m_difference, uint32_t(5 - 7));  // wraps as the totals do
    // One sample is already in after the flush, so Capacity more is one too many. The last is
    // refused, which brings the new warning.
    for (int32_t i = 1; i <= ngProfilerBuffer::Capacity; ++i)
        buffer->Add("c", 0, 0);
    EXPECT_EQ(countWarnings(), 1);  // warns again after a flush
}

TEST(ngProfilerBufferTest, QueueOfOneSlot)
{
    auto* queue = new ngProfilerQueue();
    EXPECT_EQ(queue->TryTake(), nullptr);
    auto* buffer = new ngProfilerBuffer();
    queue->Put(buffer);
    // Taking empties the slot and hands the buffer to the caller, who may put the same one back.
    // Whatever is in the slot when the queue is deleted belongs to the queue.
    EXPECT_EQ(queue->Take(), buffer);
    EXPECT_EQ(queue->TryTake(), nullptr);
    queue->Put(buffer);
    delete queue;  // frees the buffer left in it (ASan checks)
}
