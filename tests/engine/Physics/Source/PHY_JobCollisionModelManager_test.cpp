/*
 * Prototypes are registered with the manager, and Finalise flattens them into three contiguous
 * tables of models, nodes and hit boxes that the tests then read back. Chain builds the
 * prototypes, and the fixture makes a new manager for each of its tests. The capacity tests go up
 * to or past a limit and look for the message either in a captured log or, when it is fatal,
 * through a handler that records it and returns. The table pointers stored in a prototype's
 * jobModel are checked after Finalise.
 */
#include "PHY_JobCollisionModelManager.h"

#include "PHY_CollisionModelPrototype.h"
#include "TW_TestSupport.h"

#include "Debugging/CR_Debug.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace
{
// A prototype of a chain of nodes, node i carrying boxes[i] boxes; node i is moved by (i, 0, 0)
// from its parent.
std::unique_ptr<phyCollisionModelPrototype> Chain(const std::vector<int>& boxes, int idBase = 0)
{
    auto prototype = std::make_unique<phyCollisionModelPrototype>();
    phyCollisionModelNode* parent = nullptr;
    int id = idBase;
    for (size_t i = 0; i < boxes.size(); ++i)
    {
        auto* node = new phyCollisionModelNode;
        node->transform.m[3][0] = float(i);
        for (int b = 0; b < boxes[i]; ++b)
        {
            auto* box = new phyHitBox;
            box->m_id = id++;
            box->queryKey = 3;
            box->localMin = maVector3D(-1, -1, -1);
            box->localMax = maVector3D(1, 1, 1);
            // Lifts the box within its node, so a baked transform shows both parts: this 0.5 in y
            // and the chain's offset in x.
            box->transform.m[3][1] = 0.5f;
            node->boxes.push_back(box);
        }
        if (parent == nullptr)
            prototype->root = node;
        else
            parent->AddChild(node);
        parent = node;
    }
    prototype->Prepare();
    return prototype;
}

// The manager is a singleton, so each test creates and destroys its own. Prototypes held by a test
// body are gone before TearDown runs, so they are destroyed while the manager still exists.
class JobModelTest : public ::testing::Test
{
protected:
    void SetUp() override { manager = phyJobCollisionModelManager::CreateInstance(); }
    void TearDown() override { phyJobCollisionModelManager::DestroyInstance(); }
    phyJobCollisionModelManager* manager = nullptr;
};

struct FatalText
{
    std::string text;
};
// The handler returns instead of ending the program, so the code after a fatal call goes on and
// the test can check the state it leaves. A later message replaces the earlier one.
void RecordFatal(const char* format, va_list args, void* user)
{
    char text[512];
    std::vsnprintf(text, sizeof(text), format, args);
    static_cast<FatalText*>(user)->text = text;
}
} // namespace

TEST_F(JobModelTest, NoPrototypesFinaliseToNothing)
{
    manager->Finalise();
    EXPECT_EQ(manager->GetModelCount(), 0u);
    EXPECT_EQ(manager->GetNodeCount(), 0u);
    EXPECT_EQ(manager->GetHitBoxCount(), 0u);
}

TEST_F(JobModelTest, TwoModelsAreContiguousAndBoxesAreBakedToTheRoot)
{
    auto first = Chain({2, 0, 3});
    auto second = Chain({1, 1}, 100);
    auto empty = Chain({0, 0});
    EXPECT_EQ(manager->RegisterPrototype(first.get()), 0);
    EXPECT_EQ(manager->RegisterPrototype(second.get()), 1);
    EXPECT_EQ(manager->RegisterPrototype(empty.get()), 2);
    manager->Finalise();

    ASSERT_EQ(manager->GetModelCount(), 3u);
    ASSERT_EQ(manager->GetNodeCount(), 7u);
    ASSERT_EQ(manager->GetHitBoxCount(), 7u);
    const phyCollisionModelForJob* models = manager->GetModels();
    struct Expect
    {
        int32_t firstNode;
        uint32_t nodeCount;
        int32_t firstHitBox;
        uint32_t hitBoxCount;
    };
    // Ranges follow each other in registration order: the first model takes nodes 0 to 2 and boxes
    // 0 to 4, so the second starts at node 3 and box 5. The model without boxes still gets a
    // start, 7, one past the last box, with a count of 0.
    const Expect expected[] = {{0, 3, 0, 5}, {3, 2, 5, 2}, {5, 2, 7, 0}};
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(models[i].firstNode, expected[i].firstNode);
        EXPECT_EQ(models[i].nodeCount, expected[i].nodeCount);
        EXPECT_EQ(models[i].firstHitBox, expected[i].firstHitBox);
        EXPECT_EQ(models[i].hitBoxCount, expected[i].hitBoxCount);
    }
    EXPECT_EQ(first->jobModel, &models[0]);
    EXPECT_EQ(empty->jobModel, &models[2]);

    // Node records: slots, then -1.
    const phyCollisionNodeForJob& third = manager->GetNodes()[2];
    EXPECT_EQ(third.firstHitBox, 2);
    EXPECT_EQ(third.hitBoxCount, 3u);
    EXPECT_EQ(third.hitBoxSlots[0], 2);
    EXPECT_EQ(third.hitBoxSlots[2], 4);
    EXPECT_EQ(third.hitBoxSlots[3], -1);
    EXPECT_FLOAT_EQ(third.worldTransform.m[3][0], 0.0f + 1.0f + 2.0f);

    // Hit boxes: copies, with the node's world transform applied.
    const phyHitBoxForJob& box = manager->GetHitBoxes()[4];
    EXPECT_EQ(box.m_id, 4);
    EXPECT_EQ(box.queryKey, 3);
    EXPECT_EQ(box.min.x, -1.0f);
    EXPECT_FLOAT_EQ(box.transform.m[3][0], 3.0f);
    EXPECT_FLOAT_EQ(box.transform.m[3][1], 0.5f);
    EXPECT_EQ(manager->GetHitBoxes()[5].m_id, 100);
}

TEST_F(JobModelTest, A51NodeModelKeeps50WithOneError)
{
    auto big = Chain(std::vector<int>(51, 0));
    manager->RegisterPrototype(big.get());
    twLogCapture log;
    manager->Finalise();
    EXPECT_EQ(manager->GetModels()[0].nodeCount, 50u);
    EXPECT_EQ(manager->GetNodeCount(), 50u);
    EXPECT_EQ(twCountOf(log.Text(), "MAX_NODES_IN_MODEL in phyCollisionModelForJob has been reached."), 1);
}

TEST_F(JobModelTest, A56thBoxInOneModelIsAnErrorAndStaysNodeRelative)
{
    auto wide = Chain({30, 30});
    manager->RegisterPrototype(wide.get());
    twLogCapture log;
    manager->Finalise();
    EXPECT_EQ(manager->GetModels()[0].hitBoxCount, 55u);
    EXPECT_EQ(manager->GetHitBoxCount(), 60u);
    EXPECT_EQ(twCountOf(log.Text(), "MAX_HIT_BOXES_IN_MODEL in phyCollisionModelForJob has been reached."), 1);
    // The second node is moved by 1 in x. Box 54 is the 55th of the model and gets that offset;
    // box 55 is over the limit, so it is in the table but keeps its own x of 0.
    EXPECT_FLOAT_EQ(manager->GetHitBoxes()[54].transform.m[3][0], 1.0f); // baked
    EXPECT_FLOAT_EQ(manager->GetHitBoxes()[55].transform.m[3][0], 0.0f); // left as it was
}

TEST_F(JobModelTest, ANodeOf55BoxesIsAccepted)
{
    auto full = Chain({55});
    manager->RegisterPrototype(full.get());
    twLogCapture log;
    manager->Finalise();
    EXPECT_EQ(manager->GetNodes()[0].hitBoxCount, 55u);
    // 55 is the most a node can list, so slot 54 is in use here and no message may appear.
    EXPECT_EQ(manager->GetNodes()[0].hitBoxSlots[54], 54);
    EXPECT_EQ(log.Text().find("MAX_"), std::string::npos);
}

TEST_F(JobModelTest, A56thBoxInOneNodeIsFatal)
{
    auto over = Chain({56});
    manager->RegisterPrototype(over.get());
    FatalText fatal;
    crDebug_SetFatalErrorHandler(RecordFatal, &fatal);
    manager->Finalise();
    // The handler is taken out before fatal goes out of scope; a later fatal error would otherwise
    // write to a dead object.
    crDebug_SetFatalErrorHandler(nullptr, nullptr);
    EXPECT_NE(fatal.text.find("MAX_HIT_BOXES_IN_NODE in phyCollisionModelForJob has been reached."),
              std::string::npos);
    EXPECT_EQ(manager->GetNodes()[0].hitBoxCount, 55u);
}

TEST_F(JobModelTest, LoadedPrototypesRegisterThemselves)
{
    auto source = Chain({1});
    std::vector<uint8_t> bytes;
    source->SaveToMemory(&bytes);
    std::unique_ptr<phyCollisionModelPrototype> loaded(
        phyCollisionModelPrototype::LoadFromMemory(bytes.data(), bytes.size(), "registered"));
    ASSERT_NE(loaded, nullptr);
    manager->Finalise();
    // Nothing here calls RegisterPrototype. A count of 1 shows that loading registers the
    // prototype and that building one by hand, as for source, does not.
    ASSERT_EQ(manager->GetModelCount(), 1u);
    EXPECT_EQ(loaded->jobModel, &manager->GetModels()[0]);
}

// A prototype deleted before the tables are built is left out of them (never read once gone).
TEST_F(JobModelTest, APrototypeDeletedBeforeFinalisingIsLeftOut)
{
    auto kept = Chain({2});
    auto gone = Chain({1, 1});
    manager->RegisterPrototype(gone.get());
    manager->RegisterPrototype(kept.get());
    gone.reset();
    manager->Finalise();
    ASSERT_EQ(manager->GetModelCount(), 1u);
    // kept was registered second, but the deleted prototype leaves no gap: kept takes entry 0, and
    // the 2 boxes counted are its own.
    EXPECT_EQ(kept->jobModel, &manager->GetModels()[0]);
    EXPECT_EQ(manager->GetHitBoxCount(), 2u);
}

TEST(JobModelManager, ASecondManagerIsFatal)
{
    phyJobCollisionModelManager* first = phyJobCollisionModelManager::CreateInstance();
    FatalText fatal;
    crDebug_SetFatalErrorHandler(RecordFatal, &fatal);
    phyJobCollisionModelManager::CreateInstance(); // the handler returns: a second one exists
    crDebug_SetFatalErrorHandler(nullptr, nullptr);
    EXPECT_NE(fatal.text.find("Singleton initialised twice."), std::string::npos);
    // This destroys the second manager, which took the singleton's place. The first can no longer
    // be reached that way and is deleted through its own pointer.
    phyJobCollisionModelManager::DestroyInstance();
    delete first;
}
