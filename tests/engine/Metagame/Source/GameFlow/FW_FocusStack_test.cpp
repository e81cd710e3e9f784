/*
 * Checks the list of focus objects that is updated once a frame, and the signal queue that lives
 * and dies with it. Pushes and removals either change the list inside the call or wait in a
 * command queue; Update applies the waiting commands, walks the list and finally dispatches the
 * flow signals. The recording objects append their names to a shared log, so the order of the walk
 * can be compared with the list itself.
 */
#include "GameFlow/FW_FocusStack.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "GameFlow/FW_FlowNode.h"

using ::testing::ElementsAre;

namespace
{
// Records the order of updates.
class RecordingFocusObject : public fwFocusObject
{
public:
    RecordingFocusObject(const char* name, std::string* log) : m_name(name), m_log(log) {}
    void Update() override { *m_log += m_name; }

private:
    // Only the pointer is kept, so the name has to outlive the object; the tests pass string
    // literals.
    const char* m_name;
    std::string* m_log;
};

class FocusStackTest : public ::testing::Test
{
protected:
    void SetUp() override { m_stack = fwFocusStack::CreateInstance(); }
    void TearDown() override { fwFocusStack::DestroyInstance(); }

    std::string Names() const
    {
        // Read from the back of the stack to its front. An object other than the fixture's three
        // shows as "?".
        std::string names;
        for (const fwFocusObject* object : m_stack->GetObjects())
            names += object == &a ? "a" : object == &b ? "b" : object == &c ? "c" : "?";
        return names;
    }

    // The objects keep the address of this log, so it has to live as long as they are updated.
    std::string log;
    RecordingFocusObject a{"a", &log}, b{"b", &log}, c{"c", &log};
    fwFocusStack* m_stack = nullptr;
};
}  // namespace

// Each case is a list of operations in one frame: the list after the next update and the order
// in which that update called the objects (back of the stack first).
TEST_F(FocusStackTest, PushesAndRemovalsAreAppliedInOrder)
{
    enum Op
    {
        // The "Queued" operations wait for the next Update, the "Now" ones change the list inside
        // the call.
        BackQueued,
        FrontQueued,
        RemoveQueued,
        BackNow,
        FrontNow,
        RemoveNow
    };
    struct Step
    {
        Op op;
        char object;
    };
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
        const char* list;
    };
    // PushFront adds at the end of the list and PushBack at its beginning. In "mixed sides" the
    // immediate push gives "a"; Update then applies the queued push-back of b, giving "ba", and
    // the push-front of c, giving "bac".
    const Case cases[] = {
        {"queued push-back a, b", {{BackQueued, 'a'}, {BackQueued, 'b'}}, "ba"},
        {"immediate push-front a, b", {{FrontNow, 'a'}, {FrontNow, 'b'}}, "ab"},
        {"queued push-front a, b", {{FrontQueued, 'a'}, {FrontQueued, 'b'}}, "ab"},
        {"immediate push-back a, b", {{BackNow, 'a'}, {BackNow, 'b'}}, "ba"},
        {"mixed sides", {{FrontNow, 'a'}, {BackQueued, 'b'}, {FrontQueued, 'c'}}, "bac"},
        {"queued remove then push", {{RemoveQueued, 'a'}, {FrontQueued, 'a'}}, "a"},
        {"queued push then remove", {{FrontQueued, 'a'}, {RemoveQueued, 'a'}}, ""},
        {"remove of an absent object", {{FrontNow, 'a'}, {RemoveNow, 'b'}, {RemoveQueued, 'c'}}, "a"},
        {"immediate remove closes the gap", {{FrontNow, 'a'}, {FrontNow, 'b'}, {FrontNow, 'c'}, {RemoveNow, 'b'}},
         "ac"},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        // Every case starts with an empty stack. The objects are fixture members that the stack
        // does not own, so they can be used again.
        fwFocusStack::DestroyInstance();
        m_stack = fwFocusStack::CreateInstance();
        for (const Step& step : test.steps)
        {
            fwFocusObject* object = step.object == 'a' ? &a : step.object == 'b' ? &b : &c;
            switch (step.op)
            {
            case BackQueued: m_stack->PushBack(object, false); break;
            case FrontQueued: m_stack->PushFront(object, false); break;
            case RemoveQueued: m_stack->Remove(object, false); break;
            case BackNow: m_stack->PushBack(object, true); break;
            case FrontNow: m_stack->PushFront(object, true); break;
            case RemoveNow: m_stack->Remove(object, true); break;
            }
        }
        log.clear();
        m_stack->Update();
        EXPECT_EQ(Names(), test.list);
        // Each object logs its own name once, so the same string describes both the list and the
        // walk.
        EXPECT_EQ(log, test.list);
    }
}

TEST_F(FocusStackTest, CommandsBeyondTheFirstBatchAreAllCarriedOutInOneUpdate)
{
    // 20 commands: more than one batch of 8, fewer than the queue's 31 places.
    std::vector<RecordingFocusObject*> objects;
    for (int i = 0; i < 10; ++i)
        objects.push_back(new RecordingFocusObject("x", &log));
    // The ten pushes alone cross the first batch. Removing the even places and then the odd ones
    // takes objects out of the middle of the list, and works only if the order is kept across
    // batches.
    for (RecordingFocusObject* object : objects)
        m_stack->PushFront(object, false);
    for (int i = 0; i < 10; i += 2)
        m_stack->Remove(objects[size_t(i)], false);
    for (int i = 1; i < 10; i += 2)
        m_stack->Remove(objects[size_t(i)], false);
    m_stack->PushBack(&a, false);
    m_stack->Update();
    EXPECT_EQ(Names(), "a");
    // The queue and the list refer to these objects until Update has carried out the removals, so
    // they cannot be deleted earlier.
    for (RecordingFocusObject* object : objects)
        delete object;
}

// Objects change the list during the walk only through queued commands, which take effect at the
// next update.
TEST_F(FocusStackTest, QueuedChangesDuringTheWalkWaitForTheNextUpdate)
{
    class Pusher : public fwFocusObject
    {
    public:
        Pusher(fwFocusObject* other, std::string* log) : m_other(other), m_log(log) {}
        void Update() override
        {
            *m_log += "p";
            fwFocusStack::GetInstance()->PushFront(m_other, false);
            // Without the removal the next walk would call this object again, and it would push
            // m_other while that is already on the list.
            fwFocusStack::GetInstance()->Remove(this, false);
        }
        fwFocusObject* m_other;
        std::string* m_log;
    } pusher(&a, &log);
    // Pushed immediately so that the list holds just this object when the first walk starts. That
    // walk logs "p"; the second Update applies both commands first and logs "a".
    m_stack->PushFront(&pusher, true);
    m_stack->Update();
    EXPECT_EQ(log, "p");
    log.clear();
    m_stack->Update();
    EXPECT_EQ(log, "a");
    EXPECT_EQ(Names(), "a");
}

TEST_F(FocusStackTest, UpdateEndsByDispatchingTheQueuedFlowSignals)
{
    class Node : public fwFlowNode
    {
    public:
        void OnReceiveSignal(const crString& signal, const crString&) override { received += signal.c_str(); }
        std::string received;
    } node;
    m_stack->PushFront(&a, true);
    fwFlowNode::PostSignal(&node, "hello", "");
    EXPECT_TRUE(fwFlowNode_HasSignalQueue());
    m_stack->Update();
    EXPECT_EQ(node.received, "hello");
    EXPECT_EQ(fwFlowNode_GetWaitingSignalCount(), 0);
}

TEST_F(FocusStackTest, TheStackOwnsTheFlowSignalQueue)
{
    EXPECT_TRUE(fwFlowNode_HasSignalQueue());
    // The queue goes away with its stack, so signals can be posted only while a stack exists. The
    // new stack has to be stored in m_stack, which the other helpers use.
    fwFocusStack::DestroyInstance();
    EXPECT_FALSE(fwFlowNode_HasSignalQueue());
    m_stack = fwFocusStack::CreateInstance();
    EXPECT_TRUE(fwFlowNode_HasSignalQueue());
}

TEST_F(FocusStackTest, PushingAnObjectThatIsOnTheStackIsFatal)
{
    m_stack->PushFront(&a, true);
    // The push is a queued one, yet it fails inside the call and not at the next update. Each
    // death test runs in a separate process, so the stack here still holds just a.
    EXPECT_DEATH(m_stack->PushBack(&a, false), "Adding the same focus object to the back of the stack multiple times - ");
    EXPECT_DEATH(m_stack->PushFront(&a, true), "Adding the same focus object to the front of the stack multiple times - ");
    // The check looks at the list only: a push still waiting in the queue is not seen.
    m_stack->PushFront(&b, false);
    m_stack->PushFront(&b, false);
    m_stack->Update();
    // Both waiting pushes were accepted, so b is on the list twice.
    EXPECT_EQ(Names(), "abb");
}

TEST(FocusStackObjects, AMainThreadFocusObjectRefreshesAtMostThirtyTimesASecond)
{
    class Counter : public fwMainThreadFocusObject
    {
    public:
        void OnActivate() override { ++activations; }
        void Refresh() override { ++refreshes; }
        void OnDeactivate() override { ++deactivations; }
        int activations = 0, refreshes = 0, deactivations = 0;
    } counter;
    counter.Activate();
    counter.Deactivate();
    EXPECT_EQ(counter.activations, 1);
    EXPECT_EQ(counter.deactivations, 1);

    // 50 frames a second for one second: every second frame refreshes (the first at 0.04 s).
    for (int frame = 1; frame <= 50; ++frame)
        counter.UpdateAt(float(frame) * 0.02f);
    // Thirty refreshes a second means an interval of about 0.033 s. At 0.02 s too little time has
    // passed, at 0.04 s enough, and the count starts again from there, which gives 50 / 2 = 25.
    // Refreshing does not depend on activation: the counter was deactivated before the loop.
    EXPECT_EQ(counter.refreshes, 25);
    // Updated once, a second after the last refresh, it refreshes at once; half an interval
    // later it does not.
    counter.UpdateAt(counter.GetRefreshTime() + 1.0f);
    EXPECT_EQ(counter.refreshes, 26);
    counter.UpdateAt(counter.GetRefreshTime() + fwMainThreadFocusObject::kRefreshInterval * 0.5f);
    EXPECT_EQ(counter.refreshes, 26);
}

// Queued pushes and removals may come from other threads; they take effect on the main thread
// at the next update.
TEST_F(FocusStackTest, QueuedCommandsMayComeFromOtherThreads)
{
    std::vector<RecordingFocusObject*> objects;
    for (int i = 0; i < 4; ++i)
        objects.push_back(new RecordingFocusObject("x", &log));
    std::vector<std::thread> posters;
    for (RecordingFocusObject* object : objects)
        posters.emplace_back([this, object] {
            // The threads may interleave, but each one's three commands keep their order, so every
            // object ends up on the list exactly once. The second push is accepted because nothing
            // has reached the list yet.
            m_stack->PushFront(object, false);
            m_stack->Remove(object, false);
            m_stack->PushBack(object, false);
        });
    for (std::thread& poster : posters)
        poster.join();
    // Runs after the joins, so all twelve commands are in the queue and one update carries them
    // out.
    m_stack->Update();
    EXPECT_EQ(m_stack->GetObjects().size(), objects.size());
    for (RecordingFocusObject* object : objects)
    {
        EXPECT_TRUE(m_stack->Contains(object));
        delete object;
    }
}
