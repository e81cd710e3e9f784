/*
 * A scene is filled with actors, sealed by InsertActors and given a place in a job batch by
 * AddJobs; after that each frame sets the time step, runs the batch, waits for the jobs and calls
 * Simulate. The jobs predict the bodies, bring the tree up to date and write the list of
 * overlapping pairs, and Simulate turns those pairs into contacts, impulses and motion. Step does
 * one such frame with the jobs run inline, and the last two tests do it on worker threads. Some
 * tests stop halfway through a frame to look at the tree, flags and pairs the jobs leave.
 */
#include "PHY_Scene.h"

#include "JOB_TestSupport.h"
#include "PHY_SceneTestSupport.h"
#include "TW_TestSupport.h"

#include "Debugging/CR_Debug.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <cmath>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace
{
class SceneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        phyRegisterShapeTests();
        phyDrops_ResetForRun();
    }
};

struct SceneFatalText
{
    std::string text;
    int count = 0;
};
// The handler returns, so execution goes on after the fatal call and the test can look at what it
// gave back. A later message replaces the text, while count tells how many came.
void SceneRecordFatal(const char* format, va_list args, void* user)
{
    auto* f = static_cast<SceneFatalText*>(user);
    char text[512];
    std::vsnprintf(text, sizeof(text), format, args);
    f->text = text;
    ++f->count;
}

// With the default of no gravity, a body at rest is set moving by contacts alone, which lets the
// tests work out velocities by hand.
phySceneDesc Desc(uint32_t maxActors, const maVector3D& gravity = maVector3D(0, 0, 0))
{
    phySceneDesc desc;
    desc.maxActors = maxActors;
    desc.gravity = gravity;
    return desc;
}

// One frame of the stage and the main-thread step, jobs run inline.
void Step(phyScene& scene, JobBatch& batch, float dt)
{
    // The jobs use the time step, so it is set before they run. WaitForJobs has to come before
    // Simulate, which works on the bodies and the pair list the jobs write. Both get the same dt,
    // so the predicted step and the real one cover the same time.
    scene.SetTimeStep(dt);
    phyTest_RunBatchInline(batch);
    scene.WaitForJobs();
    scene.Simulate(dt);
}

// Each pair is put smaller index first, so (5, 2) and (2, 5) become one entry. The set also drops
// repeats: a result smaller than pairs.count means that a pair was listed twice.
std::set<std::pair<uint16_t, uint16_t>> ListedPairs(const phyCollisionPairList& pairs)
{
    std::set<std::pair<uint16_t, uint16_t>> out;
    for (uint32_t i = 0; i < pairs.count; ++i)
        out.insert(std::minmax(pairs.first[i], pairs.second[i]));
    return out;
}
} // namespace

// ---------------------------------------------------------------------------
// Stage 3: slices sized so that one job's data stays under 204800 bytes.

TEST_F(SceneTest, StageIsSizedFromTheTreeWithItsLogLines)
{
    struct Case
    {
        uint32_t actors;
        int updatePerJob, updateJobs, insertPerJob, insertLists;
    };
    // Slices shrink as the scene grows, to keep a job's data under the limit. 1000 actors at 64
    // per update job make 15 full jobs and one of 40, so 16; at 32 per insert job they make 31
    // full lists and one of 8, so 32. With 0 actors neither kind is created.
    const Case cases[] = {
        {0, 96, 0, 192, 0},
        {1, 96, 1, 192, 1},
        {97, 96, 2, 176, 1},
        {1000, 64, 16, 32, 32},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.actors);
        phyScene scene(Desc(c.actors));
        JobBatch batch("GodBatch", 0, 0, 128, 1);
        twLogCapture log;
        scene.AddJobs(batch);
        const std::string text = log.Text();
        EXPECT_NE(text.find("Choosing " + std::to_string(c.updatePerJob) + " actors for PHY_UpdateActorsJob.  " +
                            std::to_string(c.updateJobs) + " lists will be created.\n"),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find("Choosing " + std::to_string(c.insertPerJob) + " actors for PHY_InsertActorsJob.  " +
                            std::to_string(c.insertLists) + " lists will be created.\n"),
                  std::string::npos);
        EXPECT_NE(text.find("GodBatch, Stage 3: The Physics Scene set has been added\n"), std::string::npos);

        // The batch's own first list, then update, rebuild, inserts, detection, signal.
        const uint32_t updateLists = c.updateJobs > 0 ? 1 : 0;
        // For 97 actors this is one list of each kind, 6 in all. With no actors the update list
        // and the insert lists are absent and 4 remain.
        ASSERT_EQ(batch.GetListCount(), 1 + updateLists + 1 + uint32_t(c.insertLists) + 1 + 1);
        uint32_t l = 1;
        if (updateLists)
        {
            JobList* update = batch.GetList(l++);
            ASSERT_EQ(update->GetCount(), uint32_t(c.updateJobs));
            for (uint32_t j = 0; j < update->GetCount(); ++j)
            {
                EXPECT_EQ(update->GetJob(j)->jobType, &PHY_UpdateActorsJobType);
                // The last slice takes what is left: with 97 actors job 0 gets 96 and job 1 gets
                // 1.
                const uint32_t expected = std::min<uint32_t>(c.updatePerJob, c.actors - j * c.updatePerJob);
                EXPECT_EQ(update->GetJob(j)->GetWord(Job_ScalarWord), expected);
                EXPECT_EQ(update->GetJob(j)->GetPointer(6), scene.GetActors() + j * c.updatePerJob);
            }
        }
        EXPECT_EQ(batch.GetList(l++)->GetJob(0)->jobType, &UTL_AlignedBoxTreeRebuildJobType);
        for (int k = 0; k < c.insertLists; ++k)
        {
            JobList* insert = batch.GetList(l++);
            ASSERT_EQ(insert->GetCount(), 1u);
            EXPECT_EQ(insert->GetJob(0)->jobType, &PHY_InsertActorsJobType);
        }
        EXPECT_EQ(batch.GetList(l++)->GetJob(0)->jobType, &PHY_CollisionDetectionJobType);
        EXPECT_EQ(batch.GetList(l)->GetJob(0)->jobType, &SimpleSetEventJobType);
        EXPECT_FALSE(scene.AreJobsPending());
    }
}

TEST_F(SceneTest, SlicesStopAtSixteenWithAnError)
{
    twLogCapture log;
    // A job's data is the fixed part plus the bytes per actor times the actors. Here 200000 + 2020
    // * 16 = 232320 is still over 204800, so the search steps down from 96 to its floor of 16,
    // logs the error and returns 16 all the same.
    EXPECT_EQ(phyScene::ChooseActorsPerJob(96, 2020, 200000), 16);
    EXPECT_NE(log.Text().find("Can't step down to less actors (16) The job is being sent 232320 data in total.  This "
                              "may hang when we try and wait for this job.\n"),
              std::string::npos);
    // The total has to stay strictly under the limit: at 204799 bytes 96 actors are kept, and at
    // exactly 204800 the count drops by one step of 16 to 80.
    EXPECT_EQ(phyScene::ChooseActorsPerJob(96, 2020, 204800 - 2020 * 96 - 1), 96);
    EXPECT_EQ(phyScene::ChooseActorsPerJob(96, 2020, 204800 - 2020 * 96), 80);
    EXPECT_EQ(phyScene::JobDataLimit, 204800);
}

TEST_F(SceneTest, JobTableOrder)
{
    EXPECT_STREQ(phyScene_JobTable[0].name, "PHY_CollisionDetectionJob");
    EXPECT_STREQ(phyScene_JobTable[1].name, "PHY_UpdateActorsJob");
    EXPECT_STREQ(phyScene_JobTable[2].name, "UTL_AlignedBoxTreeRebuildJob");
    EXPECT_STREQ(phyScene_JobTable[3].name, "PHY_InsertActorsJob");
}

// ---------------------------------------------------------------------------
// Actors

TEST_F(SceneTest, AddingPastMaxActorsIsFatalAndRecordsAreReusedOnlyBeforeSealing)
{
    phyScene scene(Desc(3));
    phyActor* a = phyTest_AddBox(scene, maVector3D(0, 0, 0), maVector3D(1, 1, 1), 1);
    phyActor* b = phyTest_AddBox(scene, maVector3D(5, 0, 0), maVector3D(1, 1, 1), 1);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Nodes are handed out in the order actors are added, starting at 0. The brute-force test
    // further down relies on this when it treats a node index as an actor index.
    EXPECT_EQ(a->treeNode, 0);
    EXPECT_EQ(b->treeNode, 1);
    EXPECT_EQ(scene.GetLeaf(1)->actor, b);

    // Removed before sealing: the record comes back, with a new node; the old node is removed.
    scene.RemoveActor(a);
    scene.RemoveActor(nullptr);
    EXPECT_FALSE(a->inUse);
    phyActor* again = phyTest_AddBox(scene, maVector3D(0, 3, 0), maVector3D(1, 1, 1), 1);
    EXPECT_EQ(again, a);
    // The record is reused but the node is not: the actor gets node 2 and node 0 stays marked as
    // removed. Three additions have now used up the nodes of a scene made for 3 actors.
    EXPECT_EQ(again->treeNode, 2);
    EXPECT_EQ(scene.GetTree()->nodes[0].removed, 1);
    EXPECT_EQ(again->body.position.y, 3.0f);

    // The third record exists, but the tree's nodes are used up: an error, no node.
    {
        twLogCapture log;
        // One record is still free, so an actor comes back, but with 0xFFFF in place of a node
        // index.
        phyActor* noNode = phyTest_AddBox(scene, maVector3D(9, 0, 0), maVector3D(1, 1, 1), 1);
        ASSERT_NE(noNode, nullptr);
        EXPECT_EQ(noNode->treeNode, 0xFFFF);
        EXPECT_NE(log.Text().find("ERROR"), std::string::npos);
        EXPECT_NE(log.Text().find("Ran out of utlAlignedBoxTree nodes in phyScene::CreateActor()"), std::string::npos);
    }

    // maxActors + 1: fatal, null.
    SceneFatalText fatal;
    crDebug_SetFatalErrorHandler(SceneRecordFatal, &fatal);
    // The three records are all in use now. The recording handler returns, so AddActor goes on and
    // gives back null.
    phyActor* extra = phyTest_AddBox(scene, maVector3D(0, 0, 0), maVector3D(1, 1, 1), 1);
    crDebug_SetFatalErrorHandler(nullptr, nullptr);
    EXPECT_EQ(extra, nullptr);
    EXPECT_EQ(fatal.count, 1);
    EXPECT_NE(fatal.text.find("Couldn't find an inactive actor when adding a new one!\n"), std::string::npos);

    // Sealed: null without a message, even with a free record.
    scene.RemoveActor(b);
    // The scene is sealed with b's record free, so the refusal that follows comes from the seal
    // and not from a lack of records.
    scene.InsertActors();
    EXPECT_TRUE(scene.IsSealed());
    twLogCapture quiet;
    EXPECT_EQ(phyTest_AddBox(scene, maVector3D(0, 0, 0), maVector3D(1, 1, 1), 1), nullptr);
    EXPECT_EQ(quiet.Text(), "");
}

TEST_F(SceneTest, InsertActorsPreparesBodiesAndLinksNodes)
{
    phyScene scene(Desc(4));
    phyActor* box = phyTest_AddBox(scene, maVector3D(1, 2, 3), maVector3D(2, 4, 6), 12);
    phyActor* ghost = phyTest_AddBox(scene, maVector3D(0, 0, 0), maVector3D(1, 1, 1), 1);
    scene.RemoveActor(ghost);
    scene.InsertActors();
    // Inertia of a (2, 4, 6) box of mass 12 is (20, 20, 20)... on the diagonal as the shape gives it.
    const maVector3D d = box->shape->GetInertia(12);
    EXPECT_EQ(box->body.properties.inertiaDiagonal.x, d.x);
    EXPECT_EQ(box->body.inertia.m[1][1], d.y);
    // Half the box's diagonal: the half extents are (1, 2, 3) and 1 + 4 + 9 = 14.
    EXPECT_NEAR(box->radius, std::sqrt(14.0f), 1e-5f);
    EXPECT_EQ(box->body.backup.position.z, 3.0f);
    const auto linked = phyTest_LinkedNodes(scene.GetTree());
    // ghost was added too, but a removed actor's node is not linked, so just one node can be
    // reached.
    EXPECT_EQ(linked, std::vector<uint16_t>{box->treeNode});
}

// ---------------------------------------------------------------------------
// Broad phase

TEST_F(SceneTest, BroadPhaseListsEachOverlapOnceAndMatchesBruteForce)
{
    const uint32_t n = 70;
    phyScene scene(Desc(n));
    std::mt19937 random(29);
    std::uniform_real_distribution<float> place(0.0f, 40.0f);
    std::uniform_real_distribution<float> size(0.5f, 4.0f);
    std::vector<phyActor*> actors;
    for (uint32_t i = 0; i < n; ++i)
        actors.push_back(phyTest_AddBox(scene, maVector3D(place(random), place(random) * 0.25f, place(random)),
                                        maVector3D(size(random), size(random), size(random)), 1));
    // A few passive actors start no search of their own but are still found.
    for (uint32_t i = 0; i < n; i += 7)
        scene.GetLeaf(actors[i]->treeNode)->flags |= phyTreeLeafFlag_NoPairSearch;
    scene.InsertActors();

    phyCollisionPairList pairs;
    phyScene::DetectPairs(scene.GetTree(), &pairs);

    std::set<std::pair<uint16_t, uint16_t>> brute;
    const utlAlignedBoxTree* tree = scene.GetTree();
    // The actors were added in order to an empty scene, so node i belongs to actor i and the
    // search can run over the nodes directly. Starting b at a + 1 gives each pair once, smaller
    // index first, as ListedPairs does.
    for (uint16_t a = 0; a < n; ++a)
        for (uint16_t b = a + 1; b < n; ++b)
        {
            // box holds the three minimums and then the three maximums, so k + 3 is the upper
            // bound of axis k. The comparison below is strict: boxes that just touch count as
            // overlapping.
            const float* x = tree->nodes[a].box;
            const float* y = tree->nodes[b].box;
            bool overlap = true;
            for (int k = 0; k < 3; ++k)
                overlap = overlap && !(x[k] > y[k + 3] || y[k] > x[k + 3]);
            // One searching partner is enough to list a pair: 7 and 8 would be found from 8, while
            // 7 and 14 both start no search and are not listed.
            const bool passiveBoth = (a % 7 == 0) && (b % 7 == 0);
            if (overlap && !passiveBoth)
                brute.insert({a, b});
        }
    // Below the cap of 128 nothing is dropped, so the lists can be compared whole. The lower bound
    // guards against a layout with hardly an overlap to find.
    ASSERT_LT(brute.size(), 128u);
    ASSERT_GT(brute.size(), 10u);
    EXPECT_EQ(ListedPairs(pairs), brute);
    EXPECT_EQ(pairs.count, brute.size()); // no pair twice
    EXPECT_EQ(pairs.dropped, 0u);
    for (uint32_t i = pairs.count; i < phyCollisionPairList::Capacity; ++i)
        EXPECT_EQ(pairs.first[i], 0xFFFF);
}

TEST_F(SceneTest, PairListKeepsItsCapAndCountsWhatItDropped)
{
    // 20 boxes on one spot: 190 overlapping pairs.
    phyScene scene(Desc(20));
    // The first and last boxes are 0.19 apart and 1 wide, so each box overlaps every other: 20 *
    // 19 / 2 = 190.
    for (int i = 0; i < 20; ++i)
        phyTest_AddBox(scene, maVector3D(0.01f * float(i), 0, 0), maVector3D(1, 1, 1), 1);
    scene.InsertActors();
    phyCollisionPairList pairs;
    phyScene::DetectPairs(scene.GetTree(), &pairs);
    EXPECT_EQ(pairs.count, 128u);
    EXPECT_EQ(ListedPairs(pairs).size(), 128u);
    EXPECT_EQ(pairs.dropped, 190u - 128u);
}

TEST_F(SceneTest, DroppedPairsAreReportedWithTheStep)
{
    phyScene scene(Desc(20));
    for (int i = 0; i < 20; ++i)
        phyTest_AddBox(scene, maVector3D(0.01f * float(i), 0, 0), maVector3D(1, 1, 1), 1);
    scene.InsertActors();
    JobBatch batch("GodBatch", 0, 0, 128, 1);
    scene.AddJobs(batch);
    twLogCapture log;
    Step(scene, batch, 1.0f / 60.0f);
    EXPECT_NE(log.Text().find("scene pair list full: 62 entries dropped this step"), std::string::npos)
        << log.Text();
}

TEST_F(SceneTest, DisabledActorLeavesTheTreeAndReturnsTheRunAfterEnabling)
{
    phyScene scene(Desc(3));
    phyActor* a = phyTest_AddBox(scene, maVector3D(0, 0, 0), maVector3D(2, 2, 2), 1);
    phyActor* b = phyTest_AddBox(scene, maVector3D(1.5f, 0, 0), maVector3D(2, 2, 2), 1);
    phyActor* far = phyTest_AddBox(scene, maVector3D(50, 0, 0), maVector3D(2, 2, 2), 1);
    scene.InsertActors();
    JobBatch batch("GodBatch", 0, 0, 128, 1);
    scene.AddJobs(batch);
    auto linked = [&] {
        auto v = phyTest_LinkedNodes(scene.GetTree());
        return std::set<uint16_t>(v.begin(), v.end());
    };

    // A time step of 0 runs the whole stage without moving a body, so the changes below come from
    // the flags alone.
    scene.SetTimeStep(0.0f);
    phyTest_RunBatchInline(batch);
    scene.WaitForJobs();
    EXPECT_EQ(ListedPairs(scene.GetPairs()).size(), 1u);

    // The flag is changed after WaitForJobs, when the stage is done with the actors. The next run
    // takes the node out of the tree before detection, so the pair disappears in that same run.
    a->body.properties.flags |= phyActorFlags_Disabled;
    scene.SetTimeStep(0.0f);
    phyTest_RunBatchInline(batch);
    scene.WaitForJobs();
    EXPECT_EQ(scene.GetTree()->nodes[a->treeNode].removed, 1);
    EXPECT_EQ(linked(), (std::set<uint16_t>{b->treeNode, far->treeNode}));
    EXPECT_EQ(scene.GetPairs().count, 0u);
    EXPECT_EQ(scene.GetActiveFlags()[0], 0);

    a->body.properties.flags &= ~uint32_t(phyActorFlags_Disabled);
    scene.SetTimeStep(0.0f);
    phyTest_RunBatchInline(batch);
    scene.WaitForJobs();
    // The update job marks the actor, an insert job links its node and detection comes after both,
    // so the pair is back in this very run.
    EXPECT_EQ(scene.GetReinsertFlags()[0], 1);
    EXPECT_EQ(scene.GetTree()->nodes[a->treeNode].removed, 0);
    EXPECT_EQ(linked(), (std::set<uint16_t>{a->treeNode, b->treeNode, far->treeNode}));
    EXPECT_EQ(ListedPairs(scene.GetPairs()).size(), 1u);

    // The run after: nothing to link again.
    scene.SetTimeStep(0.0f);
    phyTest_RunBatchInline(batch);
    scene.WaitForJobs();
    EXPECT_EQ(scene.GetReinsertFlags()[0], 0);
    EXPECT_EQ(linked().size(), 3u);
}

TEST_F(SceneTest, UpdateJobSortsActorsAndPredictsDynamicOnes)
{
    phyScene scene(Desc(4, maVector3D(0, -10, 0)));
    phyActor* dynamic = phyTest_AddBox(scene, maVector3D(0, 10, 0), maVector3D(1, 1, 1), 2);
    phyActor* fixed = phyTest_AddBox(scene, maVector3D(0, 0, 0), maVector3D(1, 1, 1), 0, phyActorFlags_Static);
    phyActor* removed = phyTest_AddBox(scene, maVector3D(9, 0, 0), maVector3D(1, 1, 1), 1);
    scene.RemoveActor(removed);
    scene.InsertActors();
    JobBatch batch("GodBatch", 0, 0, 128, 1);
    scene.AddJobs(batch);
    scene.SetTimeStep(0.5f);
    phyTest_RunBatchInline(batch);
    scene.WaitForJobs();
    EXPECT_EQ(scene.GetActiveFlags()[0], 1);
    EXPECT_EQ(scene.GetDynamicFlags()[0], 1);
    EXPECT_EQ(scene.GetStaticFlags()[1], 1);
    EXPECT_EQ(scene.GetDynamicFlags()[1], 0);
    EXPECT_EQ(scene.GetActiveFlags()[2], 0);
    // Predicted: v = -5, y = 10 - 2.5; the backup keeps the state before.
    EXPECT_FLOAT_EQ(dynamic->body.linearVelocity.y, -5.0f);
    // The new velocity of -5 moves the body: 10 - 5 * 0.5 = 7.5. Moving by the old one, 0, would
    // leave it at 10.
    EXPECT_FLOAT_EQ(dynamic->body.position.y, 7.5f);
    EXPECT_FLOAT_EQ(dynamic->body.backup.position.y, 10.0f);
    // The tree already holds the predicted box: entry 1 is the lower y, 7.5 - 0.5 = 7.
    EXPECT_FLOAT_EQ(scene.GetTree()->nodes[dynamic->treeNode].box[1], 7.0f);
    EXPECT_EQ(fixed->body.position.y, 0.0f);
    // Simulate restores the prediction and integrates for real.
    scene.Simulate(0.5f);
    // Had Simulate gone on from the prediction, the velocity would be -10 and y 2.5. Unchanged
    // values show that it started again from the backup.
    EXPECT_FLOAT_EQ(dynamic->body.linearVelocity.y, -5.0f);
    EXPECT_FLOAT_EQ(dynamic->body.position.y, 7.5f);
}

// ---------------------------------------------------------------------------
// Simulate

TEST_F(SceneTest, RestingPenetrationSeparatesAtDepthOver0_13333334)
{
    phyScene scene(Desc(2));
    phyActor* left = phyTest_AddBox(scene, maVector3D(0, 0, 0), maVector3D(2, 2, 2), 1);
    phyActor* right = phyTest_AddBox(scene, maVector3D(1.9f, 0, 0), maVector3D(2, 2, 2), 1);
    scene.InsertActors();
    JobBatch batch("GodBatch", 0, 0, 128, 1);
    scene.AddJobs(batch);
    Step(scene, batch, 1.0f / 60.0f);
    ASSERT_GT(scene.GetContacts().count, 0u);
    const float separating = right->body.linearVelocity.x - left->body.linearVelocity.x;
    // The cubes overlap by 2 - 1.9 = 0.1, and 0.1 / 0.13333334 = 0.75 is the speed at which they
    // part. Equal masses share it, about 0.375 each way.
    EXPECT_NEAR(separating, 0.1f / 0.13333334f, 2e-3f);
    EXPECT_LT(left->body.linearVelocity.x, 0.0f);
    EXPECT_NEAR(left->body.linearVelocity.x, -right->body.linearVelocity.x, 1e-5f);
}

TEST_F(SceneTest, FrictionIsAtMostSixTenthsOfTheNormalImpulse)
{
    phyScene scene(Desc(2));
    phyShapeSphere::Descriptor sphere;
    sphere.radius = 1.0f;
    phyActorDesc desc;
    desc.transform.m[3][1] = 0.95f;
    desc.shape = &sphere;
    phyActor* ball = scene.AddActor(desc);
    ball->body.SetMass(1.0f);
    phyTest_AddBox(scene, maVector3D(0, -5, 0), maVector3D(20, 10, 20), 0, phyActorFlags_Static);
    scene.InsertActors();
    ball->body.linearVelocity = maVector3D(10, -1, 0);
    // Simulate goes back to the backup, so the backup is brought in line with the velocity set by
    // hand.
    ball->body.SaveBackup();
    JobBatch batch("GodBatch", 0, 0, 128, 1);
    scene.AddJobs(batch);
    Step(scene, batch, 1.0f / 60.0f);
    ASSERT_GT(scene.GetContacts().count, 0u);
    // With a mass of 1 the change in velocity equals the impulse, so the two differences can be
    // compared with the 0.6 limit directly.
    const float normal = ball->body.linearVelocity.y - -1.0f;
    const float tangential = ball->body.linearVelocity.x - 10.0f;
    EXPECT_GT(normal, 0.5f);
    // Sliding fast: friction takes most of what it may, and never more.
    EXPECT_LE(-tangential, 0.6f * normal + 1e-4f);
    EXPECT_GT(-tangential, 0.5f * normal);
}

TEST_F(SceneTest, KinematicActorsTakeImpulsesButAreNotIntegrated)
{
    phyScene scene(Desc(2));
    phyActor* kinematic = phyTest_AddBox(scene, maVector3D(0, 0, 0), maVector3D(2, 2, 2), 1, phyActorFlags_Kinematic);
    phyActor* other = phyTest_AddBox(scene, maVector3D(1.9f, 0, 0), maVector3D(2, 2, 2), 1);
    scene.InsertActors();
    kinematic->body.linearVelocity = maVector3D(0, 3, 0);
    kinematic->body.SaveBackup();
    JobBatch batch("GodBatch", 0, 0, 128, 1);
    scene.AddJobs(batch);
    Step(scene, batch, 0.1f);
    EXPECT_LT(kinematic->body.linearVelocity.x, 0.0f);
    // At 3 units per second for 0.1 s an integrated body would be at y = 0.3, so a position of 0
    // shows that the velocity is not applied to it.
    EXPECT_EQ(kinematic->body.position.x, 0.0f);
    EXPECT_EQ(kinematic->body.position.y, 0.0f);
    EXPECT_GT(other->body.position.x, 1.9f);
}

TEST_F(SceneTest, PairsThatMustNotTouchGiveNoContacts)
{
    struct Case
    {
        const char* name;
        uint32_t flagsA, flagsB;
        int32_t groupA, groupB;
        bool asleep;
        bool contacts;
    };
    // Group -1 means no group: two actors with -1 still collide, while two in group 3 do not.
    // asleep applies to both actors of a case.
    const Case cases[] = {
        {"plain", 0, 0, -1, -1, false, true},
        {"groups -1", 0, 0, -1, -1, false, true},
        {"other groups", 0, 0, 1, 2, false, true},
        {"same group", 0, 0, 3, 3, false, false},
        {"both asleep", 0, 0, -1, -1, true, false},
        {"both static", phyActorFlags_Static, phyActorFlags_Static, -1, -1, false, false},
        {"one static", phyActorFlags_Static, 0, -1, -1, false, true},
        {"no collision", 0, phyActorFlags_NoCollision, -1, -1, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        phyScene scene(Desc(2));
        phyActor* a = phyTest_AddBox(scene, maVector3D(0, 0, 0), maVector3D(2, 2, 2), 1, c.flagsA);
        phyActor* b = phyTest_AddBox(scene, maVector3D(1.9f, 0, 0), maVector3D(2, 2, 2), 1, c.flagsB);
        a->group = c.groupA;
        b->group = c.groupB;
        a->body.awake = b->body.awake = !c.asleep;
        scene.InsertActors();
        JobBatch batch("GodBatch", 0, 0, 128, 1);
        scene.AddJobs(batch);
        Step(scene, batch, 1.0f / 60.0f);
        // The pair is listed in each of these cases, even for two static actors; the exclusions
        // take effect later, when contacts are made.
        EXPECT_EQ(scene.GetPairs().count, 1u);
        EXPECT_EQ(scene.GetContacts().count > 0, c.contacts);
    }
}

TEST_F(SceneTest, SubShapesReplaceThePrimaryShapeOnceItOverlaps)
{
    phyScene scene(Desc(2));
    phyActor* a = phyTest_AddBox(scene, maVector3D(0, 0, 0), maVector3D(4, 4, 4), 1);
    phyActor* b = phyTest_AddBox(scene, maVector3D(3.9f, 0, 0), maVector3D(4, 4, 4), 1);
    // Two small parts of a, one far inside a's box (no contact), one at its +x face.
    phyShapeBox::Descriptor part;
    part.extents = maVector3D(0.5f, 0.5f, 0.5f);
    // Measured from a's centre, this part ends at x = -1.25, far from b, whose near face is at 3.9
    // - 2 = 1.9. The next part spans 1.55 to 2.05 and reaches 0.15 into b.
    part.transform.m[3][0] = -1.5f;
    // true passes ownership to the actor, so the shapes are made with new and not deleted here. A
    // shape takes its values from part when it is built, so the descriptor can be changed and used
    // again.
    a->AddShape(new phyShapeBoxSimple(part), true);
    part.transform.m[3][0] = 1.8f;
    phyShape* face = new phyShapeBoxSimple(part);
    a->AddShape(face, true);
    EXPECT_EQ(face->owner, a);
    EXPECT_EQ(a->ownedShapes.size(), 2u);
    scene.InsertActors();
    JobBatch batch("GodBatch", 0, 0, 128, 1);
    scene.AddJobs(batch);
    Step(scene, batch, 1.0f / 60.0f);
    ASSERT_GT(scene.GetContacts().count, 0u);
    for (uint32_t i = 0; i < scene.GetContacts().count; ++i)
    {
        // a's own cube overlaps b by 0.1 as well, yet it may appear in no contact: its overlap
        // only lets the parts be tested.
        const phyContact& c = scene.GetContacts().contacts[i];
        EXPECT_TRUE(c.shapeA == face || c.shapeB == face);
        EXPECT_TRUE(c.shapeA == b->shape || c.shapeB == b->shape);
    }
}

namespace
{
struct SignalLog
{
    std::vector<std::pair<phyActor*, bool>> sleeps;
    std::vector<const phyContact*> contacts;
    std::vector<int> order;
};
void OnSleep(void* object, void* argument)
{
    const auto* note = static_cast<const phySleepNotification*>(argument);
    static_cast<SignalLog*>(object)->sleeps.push_back({note->actor, note->awake});
}
void OnContact(void* object, void* argument)
{
    const auto* note = static_cast<const phyContactNotification*>(argument);
    EXPECT_EQ(note->reserved, 0u);
    static_cast<SignalLog*>(object)->contacts.push_back(note->contact);
}
// A plain function is called without an object, so it reaches the log through this pointer. It
// must be set before the step and is cleared at the end of the test, as the log is a local there.
SignalLog* g_plainLog = nullptr;
void OnContactPlain(void*) { g_plainLog->order.push_back(1); }
void OnContactFirst(void* object, void*) { static_cast<SignalLog*>(object)->order.push_back(0); }
} // namespace

TEST_F(SceneTest, BodiesFallAsleepAndWakeWithOneSignalEach)
{
    phyScene scene(Desc(2));
    phyActor* still = phyTest_AddBox(scene, maVector3D(0, 0, 0), maVector3D(1, 1, 1), 1);
    phyActor* moving = phyTest_AddBox(scene, maVector3D(-10, 0, 0), maVector3D(1, 1, 1), 1);
    moving->body.timeToSleep = 1000.0f;
    scene.InsertActors();
    SignalLog log;
    utlConnection connection;
    connection.object = &log;
    connection.function = OnSleep;
    scene.GetSleepSignal().Connect(&connection);
    JobBatch batch("GodBatch", 0, 0, 128, 1);
    scene.AddJobs(batch);
    // Twelve steps of 0.1 s make 1.2 s of rest, past the 1.0 s limit. The five steps after that
    // show that the signal is not repeated while the body sleeps.
    const float dt = 0.1f;
    // More than 1.0 s still: asleep, once.
    for (int i = 0; i < 12; ++i)
        Step(scene, batch, dt);
    ASSERT_EQ(log.sleeps.size(), 1u);
    EXPECT_EQ(log.sleeps[0], std::make_pair(still, false));
    EXPECT_FALSE(still->body.awake);
    for (int i = 0; i < 5; ++i)
        Step(scene, batch, dt);
    EXPECT_EQ(log.sleeps.size(), 1u);

    // An impact wakes it in the collision phase.
    moving->body.position = maVector3D(-0.95f, 0, 0);
    moving->body.linearVelocity = maVector3D(4, 0, 0);
    moving->body.UpdateWorldMatrix();
    Step(scene, batch, dt);
    ASSERT_EQ(log.sleeps.size(), 2u);
    EXPECT_EQ(log.sleeps[1], std::make_pair(still, true));
    EXPECT_TRUE(still->body.awake);
    EXPECT_GT(still->body.linearVelocity.x, 0.0f);
    scene.GetSleepSignal().Disconnect(&connection);
    EXPECT_FALSE(connection.IsConnected());
}

TEST_F(SceneTest, OneContactSignalPerContactInOrderThroughConnectionsByPriority)
{
    phyScene scene(Desc(3));
    phyTest_AddBox(scene, maVector3D(0, 0, 0), maVector3D(2, 2, 2), 1);
    // This box and the next each overlap the first by 0.1 in x but are 3.8 apart from each other,
    // so the contacts come from two pairs.
    phyTest_AddBox(scene, maVector3D(1.9f, 0.3f, 0.2f), maVector3D(2, 2, 2), 1);
    phyTest_AddBox(scene, maVector3D(-1.9f, 0, 0), maVector3D(2, 2, 2), 1);
    scene.InsertActors();
    SignalLog log;
    g_plainLog = &log;
    utlConnection records, plain, first;
    records.object = &log;
    records.function = OnContact;
    plain.plainFunction = OnContactPlain;
    first.object = &log;
    first.function = OnContactFirst;
    scene.GetContactSignal().Connect(&records, 5);
    scene.GetContactSignal().Connect(&plain, 5);
    scene.GetContactSignal().Connect(&first, 1);
    JobBatch batch("GodBatch", 0, 0, 128, 1);
    scene.AddJobs(batch);
    Step(scene, batch, 1.0f / 60.0f);
    const phyContactBuffer& contacts = scene.GetContacts();
    ASSERT_GT(contacts.count, 1u);
    ASSERT_EQ(log.contacts.size(), contacts.count);
    for (uint32_t i = 0; i < contacts.count; ++i)
        EXPECT_EQ(log.contacts[i], &contacts.contacts[i]);
    // Per contact: priority 1 first, then the two of priority 5 in connection order.
    ASSERT_EQ(log.order.size(), 2 * contacts.count);
    // OnContact does not write to order, so there are two entries per contact: 0 from the
    // connection of priority 1, then 1 from the plain function.
    for (uint32_t i = 0; i < contacts.count; ++i)
    {
        EXPECT_EQ(log.order[2 * i], 0);
        EXPECT_EQ(log.order[2 * i + 1], 1);
    }

    // A connection is attached to one signal at a time.
    SceneFatalText fatal;
    utlSignal other;
    crDebug_SetFatalErrorHandler(SceneRecordFatal, &fatal);
    // first is still attached to the scene's signal. The refused Connect must leave it there,
    // which the check of first.signal shows.
    other.Connect(&first);
    crDebug_SetFatalErrorHandler(nullptr, nullptr);
    EXPECT_NE(fatal.text.find("Connections can't be shared"), std::string::npos);
    EXPECT_EQ(first.signal, &scene.GetContactSignal());
    other.Disconnect(&first); // not attached there: nothing
    EXPECT_EQ(first.signal, &scene.GetContactSignal());
    g_plainLog = nullptr;
}

// ---------------------------------------------------------------------------
// The stage on the worker threads, many frames (also run under ThreadSanitizer): the main
// thread touches actors only after WaitForJobs.

TEST_F(SceneTest, SceneSteppedOnWorkersManyFrames)
{
    // Declared first and so destroyed last: the workers outlive the batch and the scene that use
    // them.
    jobTestSystem system(3);
    const int columns = 12;
    phyScene scene(Desc(columns * columns + 1, maVector3D(0, -9.8f, 0)));
    phyTest_AddBox(scene, maVector3D(0, -1, 0), maVector3D(200, 2, 200), 0, phyActorFlags_Static);
    std::vector<phyActor*> boxes;
    // A 12 by 12 grid with gaps of 0.5 between neighbours; the lower faces start at 0.1, 0.6 and
    // 1.1 in turn, above a floor whose top is at 0.
    for (int i = 0; i < columns * columns; ++i)
        boxes.push_back(phyTest_AddBox(scene, maVector3D(float(i % columns) * 1.5f - 9.0f, 0.6f + float(i % 3) * 0.5f,
                                                         float(i / columns) * 1.5f - 9.0f),
                                       maVector3D(1, 1, 1), 1));
    scene.InsertActors();
    JobBatch batch("SimulationGodBatch", 0, 0, 128, 1);
    scene.AddJobs(batch);
    uint64_t contactsSeen = 0;
    for (int frame = 0; frame < 120; ++frame)
    {
        scene.SetTimeStep(1.0f / 60.0f);
        batch.Kick();
        // This waits for the scene's own stage, which is what Simulate needs. The batch as a whole
        // is waited for at the end of the frame, before it is kicked again.
        scene.WaitForJobs();
        scene.Simulate(1.0f / 60.0f);
        contactsSeen += scene.GetContacts().count;
        batch.WaitForAllJobsToFinish(false);
    }
    EXPECT_GT(contactsSeen, 0u);
    for (phyActor* box : boxes)
    {
        EXPECT_TRUE(std::isfinite(box->body.position.y));
        EXPECT_GT(box->body.position.y, -0.5f); // resting on the ground, not through it
        EXPECT_LT(box->body.position.y, 2.0f);
    }
}

// A scene of more bodies than one block of the per-body steps: the steps are shared among the
// workers, and the bodies end the same on one worker and on four (also run under
// ThreadSanitizer).
TEST_F(SceneTest, LargeScenesEndTheSameOnOneWorkerAndOnFour)
{
    // Builds the same scene from scratch for the given number of workers and returns ten floats
    // per box: position, velocity and orientation. Both runs must start from the same state, or
    // the comparison below would say nothing about the workers.
    const auto run = [this](int32_t workers)
    {
        jobTestSystem system(workers);
        const int columns = 36;
        phyScene scene(Desc(columns * columns + 1, maVector3D(0, -9.8f, 0)));
        phyTest_AddBox(scene, maVector3D(0, -1, 0), maVector3D(200, 2, 200), 0, phyActorFlags_Static);
        std::vector<phyActor*> boxes;
        for (int i = 0; i < columns * columns; ++i)
            boxes.push_back(phyTest_AddBox(scene,
                                           maVector3D(float(i % columns) * 1.5f - 27.0f, 0.6f + float(i % 3) * 0.5f,
                                                      float(i / columns) * 1.5f - 27.0f),
                                           maVector3D(1, 1, 1), 1));
        scene.InsertActors();
        JobBatch batch("SimulationGodBatch", 0, 0, 128, 1);
        scene.AddJobs(batch);
        for (int frame = 0; frame < 30; ++frame)
        {
            scene.SetTimeStep(1.0f / 60.0f);
            batch.Kick();
            scene.WaitForJobs();
            scene.Simulate(1.0f / 60.0f);
            batch.WaitForAllJobsToFinish(false);
        }
        std::vector<float> state;
        for (const phyActor* box : boxes)
        {
            const phyBody& body = box->body;
            state.insert(state.end(), {body.position.x, body.position.y, body.position.z, body.linearVelocity.x,
                                       body.linearVelocity.y, body.linearVelocity.z, body.orientation.x,
                                       body.orientation.y, body.orientation.z, body.orientation.w});
        }
        return state;
    };
    const std::vector<float> one = run(1);
    const std::vector<float> four = run(4);
    ASSERT_EQ(one.size(), four.size());
    // Bits are compared, not values, so a difference in the last place fails. ASSERT stops at the
    // first one instead of reporting thousands.
    for (size_t i = 0; i < one.size(); ++i)
        ASSERT_EQ(std::memcmp(&one[i], &four[i], sizeof(float)), 0) << "value " << i;
    // Two runs that ended in the same NaN would pass the comparison of bits, so one value is
    // checked by itself: entry 1 is the y of the first box.
    EXPECT_TRUE(std::isfinite(one[1]));
}
