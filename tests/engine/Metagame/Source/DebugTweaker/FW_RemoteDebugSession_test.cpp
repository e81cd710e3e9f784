/*
 * Drives a remote debug session over real loop-back TCP and checks the frames that tools receive
 * and the effect of the frames they send. The fixture makes a session and sets it as current
 * before a test builds its elements, because elements join the current session as they are
 * constructed. Control stays on the test's thread: the pump calls Update, then the tool polls its
 * socket, until a frame or a condition turns up. Frames sent to the session come from the engine's
 * builder, while received ones are decoded by the tool's own reader.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "DebugTweaker/FW_DebugElement.h"
#include "DebugTweaker/FW_RemoteDebugSession.h"
#include "FW_TestTool.h"
#include "Network/NET_Startup.h"
#include "TW_TestSupport.h"

namespace
{
using RemoteDebugSessionBytes = std::vector<uint8_t>;

// On the wire a frame is the id in seven-bit groups (lowest first), a type byte, the length in the
// same groups and then the payload, so (0, 9, {0x02}) becomes 00 09 01 02.
RemoteDebugSessionBytes RemoteDebugSessionFrame(uint32_t id, uint8_t type, const RemoteDebugSessionBytes& payload)
{
    return fwDebugMessage::Build(id, type, uint32_t(payload.size()), payload.data()).GetBytes();
}

// Records what the tool sent it and on which thread.
class RecordingElement : public fwDebugElement
{
public:
    // The kind shows up as byte 2 in the element's announcement, and the true makes the element
    // start disabled until a tool enables it.
    explicit RecordingElement(const char* name) : fwDebugElement(crString(name), fwDebugKind_Content2, true, 0) {}
    void HandleMessage(uint8_t type, uint32_t length, const uint8_t* payload) override
    {
        types.push_back(type);
        // Copies the bytes, so a recorded payload does not depend on how long the caller keeps its
        // buffer.
        payloads.emplace_back(payload, payload + length);
        // Lets a test prove that the handler ran inside its own Update call and not on the
        // session's client thread.
        threads.push_back(std::this_thread::get_id());
    }
    std::vector<uint8_t> types;
    std::vector<RemoteDebugSessionBytes> payloads;
    std::vector<std::thread::id> threads;
};

class FwRemoteDebugSession : public ::testing::Test
{
protected:
    void SetUp() override
    {
        net_Startup(false);
        Make(true);
    }
    // Runs after the test body's locals are gone, so elements built there leave the registry while
    // the session still exists. Tools close first, then the session stops, and the network layer
    // goes last because both depend on it.
    void TearDown() override
    {
        tools.clear();
        Finish();
        net_Shutdown();
    }
    // Has to run before a test builds elements: those made without a current session get id 0 and
    // send nothing. Tools ask GetPort() where to connect, so no test relies on a fixed port.
    void Make(bool synchronous)
    {
        session = std::make_unique<fwRemoteDebugSession>(synchronous, 0);
        ASSERT_TRUE(session->IsListening());
        fwRemoteDebugSession_SetCurrent(session.get());
    }
    // May be called twice. A test that ends the session early leaves the pointer empty, and the
    // call from TearDown then returns at once.
    void Finish()
    {
        if (!session)
            return;
        session->Stop();
        session.reset();
        fwRemoteDebugSession_SetCurrent(nullptr);
    }
    // Start is called on every connect, so a test with several tools repeats it on a running
    // session. The tools are held by pointer, which keeps the returned reference valid when a
    // later connect makes the vector grow.
    fwTestTool& Connect()
    {
        session->Start();
        tools.push_back(std::make_unique<fwTestTool>(session->GetPort()));
        EXPECT_TRUE(tools.back()->IsConnected());
        return *tools.back();
    }
    std::function<void()> Pump()
    {
        // Reads the session pointer at call time, so it follows a session replaced through Finish
        // and Make. The second argument asks for a tick, which is what flushes buffered streams.
        return [this] { session->Update(session->IsSynchronous(), true); };
    }
    std::vector<fwTestFrame> ConnectAndReadState()
    {
        fwTestTool& tool = Connect();
        // Pumps while reading, since a synchronous session needs Update calls to make progress.
        // Reading stops at the end-of-state frame (id 0, type 7), so later frames stay queued for
        // the test; the tool itself remains in tools.back().
        return tool.ReadInitialState(Pump());
    }
    bool PumpUntil(const std::function<bool()>& done) { return fwTest_PumpUntil(done, Pump()); }

    std::unique_ptr<fwRemoteDebugSession> session;
    std::vector<std::unique_ptr<fwTestTool>> tools;
};

void RemoteDebugSessionExpectFrame(const fwTestFrame& frame, uint32_t id, uint8_t type, const RemoteDebugSessionBytes& payload)
{
    EXPECT_EQ(id, frame.id);
    EXPECT_EQ(type, frame.type);
    EXPECT_EQ(payload, frame.payload);
}

// The greeting's payload is the first eight bytes of the engine's constant; it travels in a type 5
// frame with id 0.
RemoteDebugSessionBytes Greeting()
{
    return RemoteDebugSessionBytes(fwDebugMessage_GreetingBytes, fwDebugMessage_GreetingBytes + 8);
}
} // namespace

TEST_F(FwRemoteDebugSession, AnEmptySessionSendsOnlyTheGreetingAndTheEndOfState)
{
    const std::vector<fwTestFrame> frames = ConnectAndReadState();
    ASSERT_EQ(2u, frames.size());
    RemoteDebugSessionExpectFrame(frames[0], 0, 5, Greeting());
    RemoteDebugSessionExpectFrame(frames[1], 0, 7, {});
    // Nothing follows: the root has no state.
    for (int i = 0; i < 5; ++i)
    {
        session->Update(true, true);
        tools[0]->Poll(2);
    }
    EXPECT_EQ(0u, tools[0]->Pending());
    EXPECT_EQ(1u, session->GetClientCount());
}

// Fixes the order of the initial state: greeting, one type 4 announcement per element in registry
// order, the tree links, the plugins, the end. Here that is 1 + 4 + 3 + 2 + 1 = 11 frames. Ids
// start at 1 because the root holds position 0.
TEST_F(FwRemoteDebugSession, TheInitialStateFollowsTheRegistryTreePagesAndPlugins)
{
    fwDebugNode node(crString("Flight"));
    fwDebugPage page(crString("Engine"));
    fwDebugTextStream log(crString("log"), false, 0);
    // Registered but linked nowhere, so it gets an announcement (frame 4) and no tree frame.
    fwDebugNode lonely(crString("x"));
    EXPECT_EQ(1u, node.GetId());
    EXPECT_EQ(3u, log.GetId());
    session->AddChildNode(&node);
    node.AddPage(&page);
    // "graph" is not registered yet at this point. The name is turned into a plugin position when
    // the state is written, which gives 1 because "other" takes position 0.
    page.AddLink(&log, 6, crString("graph"));
    session->RegisterPlugin(crString("other"));
    session->RegisterPlugin(crString("graph"));
    session->RegisterPlugin(crString("graph")); // already there: nothing changes

    const std::vector<fwTestFrame> frames = ConnectAndReadState();
    ASSERT_EQ(11u, frames.size());
    RemoteDebugSessionExpectFrame(frames[0], 0, 5, Greeting());
    RemoteDebugSessionExpectFrame(frames[1], 0, 4, {0x01, 0x00, 'F', 'l', 'i', 'g', 'h', 't'});
    RemoteDebugSessionExpectFrame(frames[2], 0, 4, {0x02, 0x01, 'E', 'n', 'g', 'i', 'n', 'e'});
    RemoteDebugSessionExpectFrame(frames[3], 0, 4, {0x03, 0x04, 'l', 'o', 'g'});
    RemoteDebugSessionExpectFrame(frames[4], 0, 4, {0x04, 0x00, 'x'});
    RemoteDebugSessionExpectFrame(frames[5], 0, 0, {0x01});             // node 1 under the root
    RemoteDebugSessionExpectFrame(frames[6], 1, 2, {0x02});             // page 2 belongs to node 1
    RemoteDebugSessionExpectFrame(frames[7], 2, 0, {0x03, 0x06, 0x01}); // the stream, with plugin 1
    RemoteDebugSessionExpectFrame(frames[8], 0, 8, {0x00, 'o', 't', 'h', 'e', 'r'});
    RemoteDebugSessionExpectFrame(frames[9], 0, 8, {0x01, 'g', 'r', 'a', 'p', 'h'});
    RemoteDebugSessionExpectFrame(frames[10], 0, 7, {});

    // The link attached the stream to the tool: writes go straight out.
    log.Write(3, "abc");
    fwTestFrame frame;
    ASSERT_TRUE(tools[0]->WaitFrame(frame, Pump()));
    RemoteDebugSessionExpectFrame(frame, 3, 0, {'a', 'b', 'c'});

    // Later registrations and tree changes are broadcast.
    fwDebugPage second(crString("More"));
    // Constructing the page was enough to broadcast its announcement; it takes id 5, the
    // registry's length at that moment.
    ASSERT_TRUE(tools[0]->WaitFrame(frame, Pump()));
    RemoteDebugSessionExpectFrame(frame, 0, 4, {0x05, 0x01, 'M', 'o', 'r', 'e'});
    node.AddPage(&second);
    ASSERT_TRUE(tools[0]->WaitFrame(frame, Pump()));
    RemoteDebugSessionExpectFrame(frame, 1, 2, {0x05});
    node.RemovePage(&second);
    ASSERT_TRUE(tools[0]->WaitFrame(frame, Pump()));
    RemoteDebugSessionExpectFrame(frame, 1, 3, {0x05});
    EXPECT_EQ(nullptr, second.GetOwner());
    session->RegisterPlugin(crString("third"));
    ASSERT_TRUE(tools[0]->WaitFrame(frame, Pump()));
    RemoteDebugSessionExpectFrame(frame, 0, 8, {0x02, 't', 'h', 'i', 'r', 'd'});
}

// A link whose plugin cannot be found vanishes as a whole, while its stream is still announced.
// The count is greeting, four announcements, node, page, one link and end: 9 frames.
TEST_F(FwRemoteDebugSession, AStreamLinkWithAnUnregisteredPluginIsLeftOut)
{
    fwDebugNode node(crString("n"));
    fwDebugPage page(crString("p"));
    fwDebugTextStream log(crString("log"), false, 0);
    RecordingElement other("e");
    session->AddChildNode(&node);
    node.AddPage(&page);
    page.AddLinkQuiet(&log, 6);     // no plugin of that name: skipped
    page.AddLinkQuiet(&other, 1);   // a game-defined content element
    const std::vector<fwTestFrame> frames = ConnectAndReadState();
    ASSERT_EQ(9u, frames.size());
    RemoteDebugSessionExpectFrame(frames[6], 1, 2, {0x02});
    // Two bytes, the element's id 4 and the link value 1. The third byte, a plugin position,
    // appears for a stream link but not for this kind of element.
    RemoteDebugSessionExpectFrame(frames[7], 2, 0, {0x04, 0x01});
    RemoteDebugSessionExpectFrame(frames[8], 0, 7, {});
    // Not attached either: a write is dropped (no buffer).
    log.Write(2, "zz");
    EXPECT_EQ(0u, log.GetBufferedSize());
}

// Type 9 finds its target by id and type 10 by registry position. With nothing removed the two
// agree, so both reach b with the value 2.
TEST_F(FwRemoteDebugSession, EnableAndDisableMessagesChangeTheNamedElementOnly)
{
    RecordingElement a("a");
    RecordingElement b("b");
    ConnectAndReadState();
    fwTestTool& tool = *tools[0];
    tool.Send(RemoteDebugSessionFrame(0, 9, {0x02})); // enable element id 2
    ASSERT_TRUE(PumpUntil([&] { return b.IsEnabled(); }));
    EXPECT_FALSE(a.IsEnabled());

    // The next four frames must change nothing. They go ahead of a valid one on the same
    // connection, so once b turns disabled they have been read too, and the checks on a cover
    // them.
    tool.Send(RemoteDebugSessionFrame(0, 9, {0x09}));       // no such id
    tool.Send(RemoteDebugSessionFrame(0, 9, {}));           // no id at all
    tool.Send(RemoteDebugSessionFrame(0, 10, {0x05}));      // beyond the registry
    tool.Send(RemoteDebugSessionFrame(0, 12, {0x02}));      // unknown type on the root
    tool.Send(RemoteDebugSessionFrame(0, 10, {0x02}));      // disable position 2
    ASSERT_TRUE(PumpUntil([&] { return !b.IsEnabled(); }));
    EXPECT_FALSE(a.IsEnabled());
    EXPECT_TRUE(a.types.empty());
}

// An incoming frame's id is a position in the registry, not the id an element was given. The two
// drift apart as soon as an earlier element is destroyed, which this test forces by removing
// "gone".
TEST_F(FwRemoteDebugSession, MessagesReachElementsByRegistryPositionOnTheOwnersThread)
{
    auto gone = std::make_unique<RecordingElement>("gone");
    RecordingElement kept("kept");
    EXPECT_EQ(2u, kept.GetId());
    gone.reset(); // kept moves to position 1 but keeps id 2
    ConnectAndReadState();
    fwTestTool& tool = *tools[0];

    tool.Send(RemoteDebugSessionFrame(7, 0, {0x01}));        // beyond the registry: ignored
    tool.Send(RemoteDebugSessionFrame(1, 3, {0xAA, 0xBB}));  // position 1: the kept element
    ASSERT_TRUE(PumpUntil([&] { return !kept.types.empty(); }));
    ASSERT_EQ(1u, kept.types.size());
    EXPECT_EQ(3, kept.types[0]);
    EXPECT_EQ(RemoteDebugSessionBytes({0xAA, 0xBB}), kept.payloads[0]);
    // The pump runs on this thread, so delivery has to happen inside Update.
    EXPECT_EQ(std::this_thread::get_id(), kept.threads[0]);

    // Type 9 looks the id up: id 2 is the kept element.
    tool.Send(RemoteDebugSessionFrame(0, 9, {0x02}));
    ASSERT_TRUE(PumpUntil([&] { return kept.IsEnabled(); }));

    // A new element takes the registry's length as its id: 2 again.
    RecordingElement twin("twin");
    // The registry held the root and the kept element, a length of 2, so ids can repeat once an
    // element has been removed.
    EXPECT_EQ(2u, twin.GetId());
}

TEST_F(FwRemoteDebugSession, ACutShortFrameOrADisconnectEndsOnlyThatTool)
{
    RecordingElement target("t");
    ConnectAndReadState();
    ConnectAndReadState();
    ConnectAndReadState();
    ASSERT_EQ(3u, session->GetClientCount());

    // Tool 0 leaves halfway through a frame; tool 1 simply leaves.
    tools[0]->Send({0x01, 0x00, 0x05, 0x11, 0x22});
    // The frame announced 5 payload bytes for position 1 and carried 2 of them, so closing here
    // must discard the partial message instead of delivering it to the target.
    tools[0]->Close();
    tools[1]->Close();
    ASSERT_TRUE(PumpUntil([&] { return session->GetClientCount() == 1; }));
    EXPECT_TRUE(target.types.empty());

    // The remaining tool is still served, in both directions.
    tools[2]->Send(RemoteDebugSessionFrame(1, 2, {0x07}));
    ASSERT_TRUE(PumpUntil([&] { return !target.types.empty(); }));
    fwDebugPage page(crString("after"));
    fwTestFrame frame;
    ASSERT_TRUE(tools[2]->WaitFrame(frame, Pump()));
    RemoteDebugSessionExpectFrame(frame, 0, 4, {0x02, 0x01, 'a', 'f', 't', 'e', 'r'});
}

TEST_F(FwRemoteDebugSession, AFrameArrivingInPiecesIsDeliveredOnceComplete)
{
    RecordingElement target("t");
    ConnectAndReadState();
    // A length of 300 needs two bytes, AC 02 (44 with the continuation bit, then 2 x 128). Cutting
    // after three bytes therefore splits the length itself, the hardest place to resume from.
    const RemoteDebugSessionBytes frame = RemoteDebugSessionFrame(1, 4, RemoteDebugSessionBytes(300, 0x61));
    tools[0]->Send(RemoteDebugSessionBytes(frame.begin(), frame.begin() + 3)); // id, type and half the length
    for (int i = 0; i < 20; ++i)
        session->Update(true, true); // the client keeps serving while it waits for the rest
    EXPECT_TRUE(target.types.empty());
    EXPECT_EQ(1u, session->GetClientCount());
    tools[0]->Send(RemoteDebugSessionBytes(frame.begin() + 3, frame.end()));
    ASSERT_TRUE(PumpUntil([&] { return !target.types.empty(); }));
    EXPECT_EQ(RemoteDebugSessionBytes(300, 0x61), target.payloads[0]);
}

// The seventeenth tool goes past the reserved space. Each one must get its full initial state, and
// the element made afterwards must be broadcast to all 17.
TEST_F(FwRemoteDebugSession, ToolsBeyondTheReservedSixteenAreServedAlike)
{
    for (int i = 0; i < 17; ++i)
    {
        SCOPED_TRACE(i);
        const std::vector<fwTestFrame> frames = ConnectAndReadState();
        ASSERT_EQ(2u, frames.size());
        RemoteDebugSessionExpectFrame(frames[1], 0, 7, {});
    }
    EXPECT_EQ(17u, session->GetClientCount());
    RecordingElement late("late");
    for (auto& tool : tools)
    {
        fwTestFrame frame;
        ASSERT_TRUE(tool->WaitFrame(frame, Pump()));
        RemoteDebugSessionExpectFrame(frame, 0, 4, {0x01, 0x02, 'l', 'a', 't', 'e'});
    }
}

// The stream is linked to no page and is filled before a tool connects, yet its buffer holds the
// text until ticks send it. The 40000 bytes leave as 16000 + 16000 + 8000; a piece of 16000 still
// fits a two-byte length, which ends at 16383.
TEST_F(FwRemoteDebugSession, UpdateTicksFlushBufferedStreamsInFrameSizedPieces)
{
    fwDebugTextStream stream(crString("big"), 100, false, fwDebugUpdate_Always);
    const RemoteDebugSessionBytes text(40000, 'q');
    stream.Write(uint32_t(text.size()), text.data()); // grows past its capacity
    EXPECT_EQ(40000u, stream.GetBufferedSize());
    ConnectAndReadState();
    const size_t sizes[] = {16000, 16000, 8000};
    for (size_t size : sizes)
    {
        fwTestFrame frame;
        ASSERT_TRUE(tools[0]->WaitFrame(frame, Pump()));
        EXPECT_EQ(1u, frame.id);
        EXPECT_EQ(size, frame.payload.size());
    }
    EXPECT_EQ(0u, stream.GetBufferedSize());
}

// Text written while the stream is disabled is discarded, not kept for later, so the first frame
// after enabling holds "kept" alone.
TEST_F(FwRemoteDebugSession, StreamsThatNeedEnablingStayQuietUntilEnabled)
{
    fwDebugTextStream stream(crString("s"), 64, true, fwDebugUpdate_Always);
    stream.Write(4, "lost");
    EXPECT_EQ(0u, stream.GetBufferedSize());
    ConnectAndReadState();
    tools[0]->Send(RemoteDebugSessionFrame(0, 9, {0x01}));
    ASSERT_TRUE(PumpUntil([&] { return stream.IsEnabled(); }));
    stream.Write(4, "kept");
    fwTestFrame frame;
    ASSERT_TRUE(tools[0]->WaitFrame(frame, Pump()));
    RemoteDebugSessionExpectFrame(frame, 1, 0, {'k', 'e', 'p', 't'});
}

TEST_F(FwRemoteDebugSession, AnAsynchronousSessionTicksByTimeAndNeverWaitsInUpdate)
{
    // The replacement must come before the elements below, or they would register with the
    // synchronous session.
    Finish();
    Make(false);
    fwDebugTextStream stream(crString("s"), 64, false, fwDebugUpdate_Always);
    RecordingElement target("t");
    const std::vector<fwTestFrame> frames = ConnectAndReadState();
    // Greeting, the two announcements and the end.
    ASSERT_EQ(4u, frames.size());
    stream.Write(2, "hi");
    // No tick is asked for: the client thread's clock sends it.
    fwTestFrame frame;
    ASSERT_TRUE(tools[0]->WaitFrame(frame, [this] { session->Update(true, false); }));
    RemoteDebugSessionExpectFrame(frame, 1, 0, {'h', 'i'});
    tools[0]->Send(RemoteDebugSessionFrame(2, 1, {}));
    ASSERT_TRUE(PumpUntil([&] { return !target.types.empty(); }));
    // Even in this mode the client thread does not call the handler itself; the message waits for
    // the owner's Update.
    EXPECT_EQ(std::this_thread::get_id(), target.threads[0]);
}

// Tree edits and buffering need no session: links and pages change locally, a stream without a
// buffer drops its text, and one with a capacity of 100 grows to hold 150 bytes.
TEST_F(FwRemoteDebugSession, ElementsOutsideASessionWorkLocallyAndSendNothing)
{
    Finish();
    fwDebugNode node(crString("n"));
    fwDebugPage page(crString("p"));
    fwDebugTextStream quiet(crString("q"), false, 0);
    fwDebugTextStream buffered(crString("b"), 100, false, 0);
    EXPECT_EQ(0u, node.GetId());
    EXPECT_EQ(nullptr, node.GetSession());
    node.AddPage(&page);
    page.AddLink(&quiet, 1, crString());
    EXPECT_EQ(1u, page.GetLinks().size());
    node.RemovePage(&page);
    EXPECT_TRUE(node.GetPages().empty());
    quiet.Write(5, "12345");
    EXPECT_EQ(0u, quiet.GetBufferedSize());
    const RemoteDebugSessionBytes text(150, 'x');
    buffered.Write(150, text.data());
    EXPECT_EQ(150u, buffered.GetBufferedSize());
}

// Does without the fixture because fwRemoteDebug_Create makes and installs the session itself. The
// two scopes differ in the "-serve" argument and its address; without them creation returns null.
TEST(FwRemoteDebug, TheGamesHandleIsRefusedInRetailRunsAndMadeOnceOtherwise)
{
    net_Startup(false);
    {
        twScopedEnvironment retail({"tarnwing"});
        EXPECT_EQ(nullptr, fwRemoteDebug_Create(true, 0));
        EXPECT_EQ(nullptr, fwRemoteDebugSession_GetCurrent());
    }
    {
        twScopedEnvironment development({"tarnwing", "-serve", "127.0.0.1"});
        fwRemoteDebugSession* session = fwRemoteDebug_Create(true, 0);
        ASSERT_NE(nullptr, session);
        EXPECT_EQ(session, fwRemoteDebugSession_GetCurrent());
        // A second call while a session exists returns null, not the existing session.
        EXPECT_EQ(nullptr, fwRemoteDebug_Create(true, 0));
        fwDebugNode node(crString("n"));
        EXPECT_EQ(1u, node.GetId());
        {
            fwTestTool tool(session->GetPort());
            ASSERT_TRUE(tool.IsConnected());
            const std::vector<fwTestFrame> frames = tool.ReadInitialState([] { fwRemoteDebug_Update(); });
            ASSERT_EQ(3u, frames.size());
        }
        // The tool has already closed, but node is still alive, so an element may outlast the
        // session it joined.
        fwRemoteDebug_Destroy();
        EXPECT_EQ(nullptr, fwRemoteDebugSession_GetCurrent());
    }
    net_Shutdown();
}
