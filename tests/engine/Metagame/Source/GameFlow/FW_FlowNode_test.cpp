/*
 * Checks how a tree of flow nodes switches its active child, passes signals up to parents, delays
 * deactivation and holds systems. Recording nodes, behaviours and a system append to one shared
 * event list, so a test can compare the exact order of their hooks. The fixture builds a small
 * running tree; a test then requests a switch or posts a signal and runs Frame, because both take
 * effect later than the call that asks for them. Clearing the event list just before the step
 * under test keeps earlier hooks out of the comparison.
 */
#include "GameFlow/FW_FlowNode.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameFlow/FW_FocusStack.h"
#include "GameFlow/FW_SystemManager.h"
#include "TW_TestSupport.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace
{
// Nodes write "A.stop", their behaviours "A.b.stop" and the system "system+" or "system-", so one
// list shows how the three interleave. It outlives each test, so SetUp has to empty it.
std::vector<std::string> g_flowNodeEvents;

class RecordingSystem : public fwSystem<RecordingSystem>
{
public:
    RecordingSystem() { g_flowNodeEvents.push_back("system+"); }
    ~RecordingSystem() override { g_flowNodeEvents.push_back("system-"); }
};

class RecordingBehaviour : public fwFlowNodeBehaviour
{
public:
    explicit RecordingBehaviour(std::string name) : m_name(std::move(name)) {}
    void OnActivate() override { g_flowNodeEvents.push_back(m_name + ".b.activate"); }
    void OnStart() override { g_flowNodeEvents.push_back(m_name + ".b.start"); }
    void OnStop() override { g_flowNodeEvents.push_back(m_name + ".b.stop"); }
    void OnDeactivate() override { g_flowNodeEvents.push_back(m_name + ".b.deactivate"); }
    void OnSystemsReleased() override { g_flowNodeEvents.push_back(m_name + ".b.released"); }

private:
    std::string m_name;
};

// Logs its own hooks and every signal it receives, then handles it as the base class does.
class RecordingNode : public fwFlowNode
{
public:
    explicit RecordingNode(std::string tag) : m_tag(std::move(tag)) {}
    void OnReceiveSignal(const crString& signal, const crString& parameter) override
    {
        // Recorded before the base class runs, since that may pass the signal on to the parent. A
        // "goto" with parameter "B" is stored as "goto(B)".
        received.push_back(std::string(signal.c_str()) + "(" + parameter.c_str() + ")");
        fwFlowNode::OnReceiveSignal(signal, parameter);
    }
    std::vector<std::string> received;

protected:
    void OnActivate() override { g_flowNodeEvents.push_back(m_tag + ".activate"); }
    void OnDeactivate() override { g_flowNodeEvents.push_back(m_tag + ".deactivate"); }
    void OnStart() override { g_flowNodeEvents.push_back(m_tag + ".start"); }
    void OnStop() override { g_flowNodeEvents.push_back(m_tag + ".stop"); }

private:
    std::string m_tag;
};

// A top node over a node "mid" with children A (which has a leaf L) and B; mid maps "Start" to
// "goto" B. The top node is activated and started as the game does with its root.
class FlowTreeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_flowNodeEvents.clear();
        // Comes before the nodes are used, because the focus stack owns the queue that PostSignal
        // fills.
        fwFocusStack::CreateInstance();
        fwSystemManager::CreateInstance()->RegisterSystem(fwSystemHandle_Create<RecordingSystem>, "Recording");
        top = new RecordingNode("top");
        mid = new RecordingNode("mid");
        a = new RecordingNode("A");
        b = new RecordingNode("B");
        leaf = new RecordingNode("L");
        // The last argument hands the child to its parent, so deleting the top node frees the
        // whole tree.
        top->AddChild(mid, "mid", true);
        mid->AddChild(a, "A", true);
        mid->AddChild(b, "B", true);
        a->AddChild(leaf, "L", true);
        a->AddBehaviour(new RecordingBehaviour("A"));
        b->AddBehaviour(new RecordingBehaviour("B"));
        mid->AddSignalMapping("Start", "goto", "B");
        top->Activate();
        top->Start();
        // Only requests the switch; the Frame call below activates and starts mid.
        top->ActivateChild("mid");
        Frame();
        g_flowNodeEvents.clear();
    }

    void TearDown() override
    {
        // Stopping a parent also stops and deactivates its active child, so whichever child a test
        // left running is wound down here.
        top->Stop();
        if (top->IsActive())
            top->Deactivate();
        delete top;
        // Drops switches a test requested but did not run; their nodes were deleted with the tree.
        fwFlowNode_FreePendingActivations();
        // Comes after the tree is gone, because active nodes hold handles to systems.
        fwSystemManager::DestroyInstance();
        fwFocusStack::DestroyInstance();
    }

    // The flow framework's part of one game frame.
    static void Frame()
    {
        // Runs before the signals are dispatched, so a switch requested by a signal of this frame
        // is carried out at the start of the next.
        fwFlowNode_ProcessPendingActivations();
        fwFocusStack::GetInstance()->Update();
        fwFlowNode_DispatchSignals();
    }

    std::vector<std::string> PushStack() const
    {
        std::vector<std::string> names;
        for (const crString& name : mid->GetPushStack())
            names.emplace_back(name.c_str());
        return names;
    }

    // TearDown deletes top and the parents own the rest, so a test may delete a child only after
    // RemoveChild has detached it.
    RecordingNode* top = nullptr;
    RecordingNode* mid = nullptr;
    RecordingNode* a = nullptr;
    RecordingNode* b = nullptr;
    RecordingNode* leaf = nullptr;
};
}  // namespace

TEST_F(FlowTreeTest, GotoSwitchesTheActiveChildAtTheStartOfTheNextFrame)
{
    mid->ActivateChild("A");
    Frame();
    EXPECT_EQ(mid->GetActiveChild(), a);
    EXPECT_TRUE(a->WasActivatedByParent());
    g_flowNodeEvents.clear();

    fwFlowNode::PostSignal(mid, "goto", "B");
    fwFlowNode_DispatchSignals();
    // Handled, but the switch waits for the next frame.
    EXPECT_EQ(mid->GetActiveChild(), a);
    EXPECT_TRUE(fwFlowNode_HasPendingActivations());
    EXPECT_THAT(g_flowNodeEvents, IsEmpty());
    Frame();
    // On stop and deactivate the node's hook runs before its behaviours'; on activate and start
    // the behaviours go first. The old child is finished completely before the new one begins.
    EXPECT_THAT(g_flowNodeEvents, ElementsAre("A.stop", "A.b.stop", "A.deactivate", "A.b.deactivate", "A.b.released",
                                      "B.b.activate", "B.activate", "B.b.start", "B.start"));
    EXPECT_EQ(mid->GetActiveChild(), b);
    EXPECT_STREQ(mid->GetActiveChildName().c_str(), "B");
    EXPECT_FALSE(a->IsActive());
    EXPECT_FALSE(a->IsStarted());
    EXPECT_TRUE(b->IsActive());
    EXPECT_TRUE(b->IsStarted());
    EXPECT_FALSE(fwFlowNode_HasPendingActivations());
}

// Each case starts with A active (or nothing), posts the signals of each frame in turn and runs
// the frame; then it checks mid's active child, its push stack and what reached the top node.
TEST_F(FlowTreeTest, SignalsSwitchPushPopAndClimb)
{
    struct Post
    {
        char target;  // 'm' mid, 'l' the leaf L
        const char* signal;
        const char* parameter;
    };
    struct Case
    {
        const char* name;
        bool startWithA;
        // The outer list holds frames, the inner one the posts of a frame. Push then pop is two
        // frames of one post; the two competing gotos are one frame of two posts.
        std::vector<std::vector<Post>> frames;
        const char* active;  // "" when none
        std::vector<std::string> pushStack;
        std::vector<std::string> atTop;
    };
    // A pop has to name the active child, not the one to return to. After "push" B over A the
    // stack holds "A"; "pop" B goes back to A, while "pop" A is not handled by mid and reaches the
    // top node, leaving the active child and the stack as they were.
    const Case cases[] = {
        {"goto a sibling", true, {{{'m', "goto", "B"}}}, "B", {}, {}},
        {"push remembers the active child", true, {{{'m', "push", "B"}}}, "B", {"A"}, {}},
        {"pop returns and empties the stack", true, {{{'m', "push", "B"}}, {{'m', "pop", "B"}}}, "A", {}, {}},
        {"pop of another name climbs", true, {{{'m', "push", "B"}}, {{'m', "pop", "A"}}}, "B", {"A"}, {"pop(A)"}},
        {"pop with an empty stack climbs", true, {{{'m', "pop", "A"}}}, "A", {}, {"pop(A)"}},
        {"push with nothing active", false, {{{'m', "push", "B"}}}, "B", {}, {}},
        {"push of an unknown child climbs", true, {{{'m', "push", "X"}}}, "A", {}, {"push(X)"}},
        {"goto of an unknown child climbs", true, {{{'m', "goto", "X"}}}, "A", {}, {"goto(X)"}},
        {"deactivateChild of the active child", true, {{{'m', "deactivateChild", "A"}}}, "", {}, {}},
        {"deactivateChild of an inactive child climbs", true, {{{'m', "deactivateChild", "B"}}}, "A", {},
         {"deactivateChild(B)"}},
        {"an unknown signal climbs from a leaf to the top", true, {{{'l', "hello", "x"}}}, "A", {}, {"hello(x)"}},
        {"a mapped signal", true, {{{'m', "Start", ""}}}, "B", {}, {}},
        {"a mapped signal from a leaf climbs, then maps", true, {{{'l', "Start", "ignored"}}}, "B", {}, {}},
        {"two switches in one frame: the second wins", false, {{{'m', "goto", "A"}, {'m', "goto", "B"}}}, "B", {},
         {}},
        {"names compare case-sensitively", true, {{{'m', "GOTO", "B"}, {'m', "goto", "b"}}}, "A", {},
         {"GOTO(B)", "goto(b)"}},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        // Each case needs a fresh tree. The first pass takes down what the fixture's own SetUp
        // built, and the last case's tree is left to the fixture's TearDown.
        TearDown();
        SetUp();
        if (test.startWithA)
        {
            mid->ActivateChild("A");
            Frame();
        }
        top->received.clear();
        for (const std::vector<Post>& frame : test.frames)
        {
            for (const Post& post : frame)
                fwFlowNode::PostSignal(post.target == 'm' ? static_cast<fwFlowNode*>(mid) : leaf, post.signal,
                                       post.parameter);
            // Delivers the posts, which request their switches; Frame then carries them out. In
            // the pop case B is therefore already active when "pop" arrives.
            fwFlowNode_DispatchSignals();
            Frame();
        }
        EXPECT_STREQ(mid->GetActiveChildName().c_str(), test.active);
        EXPECT_EQ(mid->GetActiveChild() != nullptr, test.active[0] != '\0');
        EXPECT_EQ(PushStack(), test.pushStack);
        EXPECT_EQ(top->received, test.atTop);
        // Only the active child is active.
        EXPECT_EQ(a->IsActive(), std::string(test.active) == "A");
        EXPECT_EQ(b->IsActive(), std::string(test.active) == "B");
    }
}

// A request for the child that is already active is not dropped: A goes through a full stop,
// deactivate, activate and start.
TEST_F(FlowTreeTest, SwitchingToTheActiveChildRestartsIt)
{
    mid->ActivateChild("A");
    Frame();
    g_flowNodeEvents.clear();
    mid->ActivateChild("A");
    Frame();
    EXPECT_THAT(g_flowNodeEvents, ElementsAre("A.stop", "A.b.stop", "A.deactivate", "A.b.deactivate", "A.b.released",
                                      "A.b.activate", "A.activate", "A.b.start", "A.start"));
    EXPECT_EQ(mid->GetActiveChild(), a);
}

TEST_F(FlowTreeTest, SignalsArriveInPostingOrderWithTheirTexts)
{
    // Twenty signals posted in one frame, an empty parameter and a long one among them.
    const std::string longText(3000, 'p');
    // The temporary strings die at the end of each post, so the texts arrive intact only if the
    // queue keeps its own copies. Apart from signals 3 and 7, each carries its own number: the
    // sixth arrives as "s5(5)".
    for (int i = 0; i < 20; ++i)
        fwFlowNode::PostSignal(top, ("s" + std::to_string(i)).c_str(),
                               i == 3 ? "" : i == 7 ? longText.c_str() : std::to_string(i).c_str());
    EXPECT_EQ(fwFlowNode_GetWaitingSignalCount(), 20);
    fwFlowNode_DispatchSignals();
    ASSERT_EQ(top->received.size(), 20u);
    for (int i = 0; i < 20; ++i)
    {
        const std::string parameter = i == 3 ? "" : i == 7 ? longText : std::to_string(i);
        EXPECT_EQ(top->received[size_t(i)], "s" + std::to_string(i) + "(" + parameter + ")");
    }
    EXPECT_EQ(fwFlowNode_GetWaitingSignalCount(), 0);
}

TEST_F(FlowTreeTest, AFullSignalQueueOrTextPoolIsFatalNotAHang)
{
    // The queue starts empty and the message counts 255 signals waiting, so the 256th post is the
    // one that fails. A death test runs its statement in a separate process, so this flood does
    // not reach the check below.
    EXPECT_DEATH(
        {
            for (int i = 0; i < fwFlowNode_SignalQueueDepth; ++i)
                fwFlowNode::PostSignal(top, "flood", "");
        },
        "the queue \"Flow Node Signals\" is full \\(255 signals waiting\\); signal 'flood' \\(\\) dropped");
    // Four such texts make 80000 characters but only four signals, so the text pool runs out long
    // before the queue does.
    const std::string big(20000, 'x');
    EXPECT_DEATH(
        {
            for (int i = 0; i < 4; ++i)
                fwFlowNode::PostSignal(top, "big", big.c_str());
        },
        "no room for signal 'big' in the flow signal text pool");
}

TEST_F(FlowTreeTest, DeactivationWaitsForTheLastReference)
{
    mid->ActivateChild("A");
    Frame();
    // A reference to the leaf pins A, mid and the top as well.
    leaf->AddReference();
    EXPECT_EQ(a->GetReferenceCount(), 1);
    EXPECT_EQ(top->GetReferenceCount(), 1);
    g_flowNodeEvents.clear();
    mid->ActivateChild("B");
    Frame();
    // The switch does not wait for A: B is activated and started while A, already stopped, stays
    // active until the reference is gone.
    EXPECT_TRUE(a->IsDeactivationPending());
    EXPECT_TRUE(a->IsActive());
    EXPECT_THAT(g_flowNodeEvents, ElementsAre("A.stop", "A.b.stop", "B.b.activate", "B.activate", "B.b.start", "B.start"));
    g_flowNodeEvents.clear();
    // The delayed deactivation is completed inside this call, with no Frame needed.
    leaf->Release();
    EXPECT_THAT(g_flowNodeEvents, ElementsAre("A.deactivate", "A.b.deactivate", "A.b.released"));
    EXPECT_FALSE(a->IsActive());
    EXPECT_FALSE(a->IsDeactivationPending());
}

TEST_F(FlowTreeTest, DeactivatingAnInactiveNodeWarns)
{
    twLogCapture capture;
    b->Deactivate();
    EXPECT_THAT(capture.Text(), HasSubstr("Destructing a flow node ('B') twice."));
}

TEST_F(FlowTreeTest, StoppingAParentStopsAndDeactivatesItsActiveChild)
{
    mid->ActivateChild("A");
    Frame();
    g_flowNodeEvents.clear();
    mid->Stop();
    EXPECT_THAT(g_flowNodeEvents, ElementsAre("A.stop", "A.b.stop", "A.deactivate", "A.b.deactivate", "A.b.released",
                                      "mid.stop"));
    EXPECT_EQ(mid->GetActiveChild(), nullptr);
    // The name is kept although the pointer is null, whereas "deactivateChild" clears both. Test
    // the pointer, not the name, to learn whether a child is active.
    EXPECT_STREQ(mid->GetActiveChildName().c_str(), "A");
    EXPECT_TRUE(mid->IsActive());
}

TEST_F(FlowTreeTest, QuittingStopsTheSwitchAfterTheOldChild)
{
    mid->ActivateChild("A");
    Frame();
    g_flowNodeEvents.clear();
    twScopedEnvironment environment({"tarnwing"});
    // Requested before quitting begins, so the shutdown is noticed while the pending switch is
    // being processed, not when it is asked for.
    mid->ActivateChild("B");
    environment.Get()->SetShuttingDown();
    fwFlowNode_ProcessPendingActivations();
    EXPECT_THAT(g_flowNodeEvents, ElementsAre("A.stop", "A.b.stop", "A.deactivate", "A.b.deactivate", "A.b.released"));
    EXPECT_EQ(mid->GetActiveChild(), nullptr);
    EXPECT_FALSE(b->IsActive());
    // The list is left as it was.
    EXPECT_TRUE(fwFlowNode_HasPendingActivations());
    fwFlowNode_FreePendingActivations();
}

TEST_F(FlowTreeTest, NodesHoldTheirSystemsWhileActive)
{
    fwSystemEntry recording("Recording");
    // Requests are placed before activation, because that is when a node acquires its systems.
    a->AddSystemRequest(recording);
    a->AddSystemRequest(fwSystemEntry("NoSuchSystem"));
    b->AddSystemRequest(recording);

    mid->ActivateChild("A");
    Frame();
    // The system exists before the behaviours activate; the unknown name gives no handle.
    EXPECT_THAT(g_flowNodeEvents, ElementsAre("system+", "A.b.activate", "A.activate", "A.b.start", "A.start"));
    EXPECT_EQ(a->GetAcquiredSystemCount(), 1u);
    ASSERT_NE(RecordingSystem::GetInstance(), nullptr);
    EXPECT_EQ(RecordingSystem::GetInstance()->GetHandleCount(), 1);

    // B activated from outside shares the system; deactivating A keeps it.
    b->Activate();
    EXPECT_EQ(RecordingSystem::GetInstance()->GetHandleCount(), 2);
    g_flowNodeEvents.clear();
    // Takes effect at once, unlike ActivateChild, so no Frame call is needed before the checks.
    mid->DeactivateChild("A");
    EXPECT_THAT(g_flowNodeEvents, ElementsAre("A.stop", "A.b.stop", "A.deactivate", "A.b.deactivate", "A.b.released"));
    EXPECT_EQ(RecordingSystem::GetInstance()->GetHandleCount(), 1);
    g_flowNodeEvents.clear();
    // The last handle deletes it, after the behaviours' deactivation and before their release.
    b->Deactivate();
    // No stop events appear, because B was activated directly and never started.
    EXPECT_THAT(g_flowNodeEvents, ElementsAre("B.deactivate", "B.b.deactivate", "system-", "B.b.released"));
    EXPECT_EQ(RecordingSystem::GetInstance(), nullptr);
}

// No focus stack or system manager is needed here, as no node is activated. The parent's scope
// ends first: it has to delete the owned child and leave the other, a local object, alone.
TEST(FlowNode, ChildrenAddedWithoutOwnershipOutliveTheirParent)
{
    fwFlowNode* owned = new fwFlowNode();
    fwFlowNode notOwned;
    {
        fwFlowNode parent;
        parent.AddChild(owned, "owned", true);
        parent.AddChild(&notOwned, "tree", false);
        EXPECT_EQ(parent.FindChild("tree"), &notOwned);
        EXPECT_EQ(notOwned.GetParent(), &parent);
        EXPECT_STREQ(notOwned.GetName().c_str(), "tree");
        EXPECT_TRUE(fwFlowNode::IsFlowNode(&parent));
        fwFlowNodeBehaviour behaviour;
        EXPECT_FALSE(fwFlowNode::IsFlowNode(&behaviour));
        EXPECT_FALSE(fwFlowNode::IsFlowNode(nullptr));
    }
    // Under AddressSanitizer a second deletion or a leak of the owned child would show here.
    EXPECT_FALSE(notOwned.IsActive());
}

// Removing a child detaches it (owned or not, never deleted) unless it is active; a removed
// child is no longer a switch target.
TEST_F(FlowTreeTest, RemovingAChildDetachesItOnlyWhenInactive)
{
    mid->ActivateChild("A");
    Frame();
    EXPECT_FALSE(mid->RemoveChild("A"));
    EXPECT_FALSE(mid->RemoveChild("nosuch"));
    EXPECT_TRUE(mid->RemoveChild("B"));
    EXPECT_EQ(mid->FindChild("B"), nullptr);
    EXPECT_EQ(b->GetParent(), nullptr);
    EXPECT_FALSE(mid->ActivateChild("B"));
    EXPECT_EQ(mid->GetChildren().size(), 1u);
    // A node of its own again: the test deletes it.
    delete b;
    b = nullptr;
}
