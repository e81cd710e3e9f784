/*
 * Checks how the particle module job controller lays out its job lists, shares an emitter's
 * particles among the jobs and refuses emitters it cannot take. Creating an emitter instance
 * registers it and takes slots, destroying it gives them back, and Kick and Wait bracket the time
 * in which the jobs run. The controller's state is global, so slTestJobController starts it and
 * shuts it down around a test. It is declared before the emitters and instances, which therefore
 * go away while the controller is still up.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Job/JOB_Batch.h"
#include "Job/JOB_Manager.h"
#include "Particles/Jobs/SL_ParticleBatch.h"
#include "Particles/System/SL_ParticleModuleJobController.h"
#include "SL_EmitterTestSupport.h"

namespace
{
// The controller as the renderer starts it, for one test.
class slTestJobController
{
public:
    slTestJobController() { slParticleModuleJobController::Startup(756, 756); }
    ~slTestJobController()
    {
        // The overflow flag is cleared as well, because TheBoundingBoxListLimitsTheEmitters sets
        // it on purpose and the state is shared between tests.
        slParticleModuleJobController::ClearOverflow();
        slParticleModuleJobController::Shutdown();
    }
    // A copy would shut the controller down a second time.
    slTestJobController(const slTestJobController&) = delete;
    slTestJobController& operator=(const slTestJobController&) = delete;
};
}  // namespace

TEST(SlParticleModuleJobController, LaysOutTheSlotsOfEachModuleClass)
{
    slTestJobController controller;
    namespace jc = slParticleModuleJobController;
    EXPECT_TRUE(jc::IsActive());
    EXPECT_EQ(jc::GetControllerCount(), 3);
    // Apart from the classes with 8, the slot counts agree with 756 divided by a power of two and
    // rounded to the nearest whole: 756 / 8 = 94.5 gives 95, and 756 / 16 = 47.25 gives 47.
    // Classes without slots belong to no controller and answer -1.
    const struct
    {
        int32_t classId, slots, controller;
    } cases[] = {
        {1, 378, 0},  {3, 378, 1},  {13, 378, 1}, {23, 378, 1}, {7, 378, 2},  {15, 189, 1}, {27, 189, 1},
        {20, 189, 1}, {17, 95, 1},  {25, 95, 1},  {8, 95, 1},   {9, 95, 1},   {11, 95, 1},  {6, 47, 1},
        {10, 47, 1},  {18, 24, 1},  {4, 12, 1},   {14, 12, 1},  {21, 8, 0},   {22, 8, 0},   {28, 8, 0},
        {19, 6, 1},   {5, 0, -1},   {12, 0, -1},  {16, 0, -1},  {24, 0, -1},  {26, 0, -1},  {0, 0, -1},
        {2, 0, -1},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(jc::GetSlotCount(c.classId), c.slots) << c.classId;
        EXPECT_EQ(jc::GetControllerOfClass(c.classId), c.controller) << c.classId;
        if (c.controller >= 0)
        {
            EXPECT_EQ(jc::GetUpdateStage(c.classId), c.controller) << c.classId;
        }
    }
    // The lists run in order, Velocity's last, then the bounding boxes. The classes of a controller
    // that share the position or velocity channel run in sub-lists of their own, in a fixed order.
    const JobBatch* batch = jc::GetBatch();
    ASSERT_EQ(batch->GetListCount(), 15u);
    const struct
    {
        int32_t controller;
        std::vector<const char*> sequence;  // the classes after the first sub-list's
    } controllers[] = {
        {0, {"ParticleCollisionPlaneUpdate", "ParticleTileableVolumeUpdate"}},
        {1,
         {"ParticleAccelerationUpdate", "ParticleAccelerationOverTimeUpdate", "ParticleGravityUpdate",
          "ParticlePointAttractionUpdate", "ParticlePointAttractionOverTimeUpdate", "ParticleLineAttractionUpdate",
          "ParticleDriftUpdate", "ParticleSizeOverVelocityUpdate"}},
    };
    // Counting starts at list 1. Controller 0 takes lists 1 to 3 and controller 1 lists 4 to 12,
    // which leaves 13 for Velocity and 14 for the bounding boxes, 15 in all with list 0.
    uint32_t list = 1;
    for (const auto& c : controllers)
    {
        uint32_t jobs = batch->GetList(list++)->GetCount();
        for (const char* name : c.sequence)
        {
            const JobList* sub = batch->GetList(list++);
            EXPECT_STREQ(sub->GetJob(0)->GetName(), name);
            // The first and last job carrying the same name shows that the sub-list begins and
            // ends with its own class.
            EXPECT_STREQ(sub->GetJob(sub->GetCount() - 1)->GetName(), name);
            jobs += sub->GetCount();
        }
        EXPECT_EQ(jobs, uint32_t(jc::GetTotalSlotCount(c.controller))) << c.controller;
    }
    EXPECT_STREQ(batch->GetList(13)->GetJob(0)->GetName(), "ParticleVelocityUpdate");
    EXPECT_EQ(batch->GetList(14)->GetCount(), 756u);
    EXPECT_STREQ(batch->GetList(14)->GetJob(0)->GetName(), "SL_ParticleEmitterGenerateBoundingBoxesJob");
    // The main thread's order follows the lists'.
    EXPECT_LT(jc::GetUpdateOrder(1), jc::GetUpdateOrder(8));
    EXPECT_LT(jc::GetUpdateOrder(8), jc::GetUpdateOrder(9));
    EXPECT_LT(jc::GetUpdateOrder(27), jc::GetUpdateOrder(11));
    EXPECT_LT(jc::GetUpdateOrder(11), jc::GetUpdateOrder(4));
    EXPECT_LT(jc::GetUpdateOrder(4), jc::GetUpdateOrder(7));
    // Job-local memory: 51200 bytes over the widest class's channels (16 bytes each).
    EXPECT_EQ(jc::GetParticlesPerJob(0), 1600u);
    // 51200 / (4 x 16) = 800, while two channels give 51200 / (2 x 16) = 1600.
    EXPECT_EQ(jc::GetParticlesPerJob(1), 800u);
    EXPECT_EQ(jc::GetParticlesPerJob(2), 1600u);
}

TEST(SlParticleModuleJobController, SplitsAnEmitterIntoHalvesOfOneJobEach)
{
    slTestEmitterFactories factories;
    slTestJobController controller;
    namespace jc = slParticleModuleJobController;
    // 2 x 800 + 1 particles: three ColorOverTime halves, the last of one particle; two Lifetime.
    auto emitter = slTest_MakeEmitter(slParticleDataType_Sprite, 1601, {1, 6}, 10.0f, -1.0f);
    {
        auto instance = slTest_Instance(*emitter);
        ASSERT_EQ(instance->GetState(), slEffectComponentState_Created);
        // Class 6 belongs to controller 1 with 800 particles a job, so 1601 split into 800, 800
        // and 1. Class 1 belongs to controller 0 with 1600, so they split into 1600 and 1.
        EXPECT_EQ(jc::GetUsedHalfCount(6), 3);
        EXPECT_EQ(jc::GetUsedHalfCount(1), 2);
        // List 4 is the first sub-list of controller 1. Its slot positions can be computed here
        // because this emitter is the first to register with a fresh controller.
        const JobList* list = jc::GetBatch()->GetList(4);
        // ColorOverTime's slots follow those of the classes listed before it in its list.
        const uint32_t first = 378 + 378 + 95 + 189 + 12 + 95;
        const Job* job = list->GetJob(first);
        EXPECT_STREQ(job->GetName(), "ParticleColorOverTimeUpdate");
        EXPECT_STREQ(list->GetJob(first - 1)->GetName(), "ParticleTextureFrameOverTimeUpdate");
        const Job* next = list->GetJob(first + 1);
        // Words 24 and 25 hold the particle counts of a job's two halves. The three halves
        // therefore fill the first job and the front of the next, whose unused half reads -1 and
        // not 0.
        EXPECT_EQ(Job_GetInt(job->parameterArea, 24), 800);
        EXPECT_EQ(Job_GetInt(job->parameterArea, 25), 800);
        EXPECT_EQ(Job_GetInt(next->parameterArea, 24), 1);
        EXPECT_EQ(Job_GetInt(next->parameterArea, 25), -1);
        EXPECT_EQ(Job_GetWord(job->parameterArea, 26), 0x144u);
    }
    // The instance died with the block above, and its halves must be free again while the
    // controller is still running.
    EXPECT_EQ(jc::GetUsedHalfCount(6), 0);
    EXPECT_EQ(jc::GetUsedHalfCount(1), 0);
}

TEST(SlParticleModuleJobController, TheBoundingBoxListLimitsTheEmitters)
{
    // 800 is more than the controller's 756, and the emitter has no modules that would use up
    // slots, so the bounding box list is the limit that is met.
    slTestEmitterFactories factories(800);
    slTestJobController controller;
    auto emitter = slTest_MakeEmitter(slParticleDataType_Sprite, 0, {}, 1.0f, -1.0f);
    std::vector<slTestInstance> live;
    for (int i = 0; i < 756; ++i)
    {
        live.push_back(slTest_Instance(*emitter));
        ASSERT_NE(live.back()->GetState(), slEffectComponentState_Failed) << i;
    }
    EXPECT_FALSE(slParticleModuleJobController::GetOverflow());
    twLogCapture log;
    live.push_back(slTest_Instance(*emitter));
    EXPECT_EQ(live.back()->GetState(), slEffectComponentState_Failed);
    EXPECT_TRUE(slParticleModuleJobController::GetOverflow());
    EXPECT_NE(log.Text().find("RegisterBoundingBoxJobForEmitter failed for emitter, as Emitter Bounding Box Joblist "
                              "reached capacity!"),
              std::string::npos);
    // A freed record is taken again.
    live[10].reset();
    live.push_back(slTest_Instance(*emitter));
    EXPECT_NE(live.back()->GetState(), slEffectComponentState_Failed);
}

TEST(SlParticleModuleJobController, RegisteringWhileTheBatchRunsIsFatal)
{
    // Declared first so that it is destroyed last, after the instances and the controller. The
    // deleter ignores its pointer and destroys the single instance; it does not run while the
    // pointer is still null.
    std::unique_ptr<jobManager, void (*)(jobManager*)> manager(nullptr, [](jobManager*) { jobManager::DestroyInstance(); });
    jobManagerSettings settings;
    settings.workerThreadCount = 1;
    manager.reset(jobManager::CreateInstance(settings));
    manager->Start();
    slTestEmitterFactories factories;
    slTestJobController controller;
    auto emitter = slTest_MakeEmitter(slParticleDataType_Sprite, 10, {1}, 1.0f, -1.0f);
    auto first = slTest_Instance(*emitter);
    slParticleModuleJobController::Kick();
    ASSERT_TRUE(slParticleModuleJobController::IsInFlight());
    // Set up only now, so the log holds what the second registration writes and nothing from the
    // first.
    slTestFatalScope fatal;
    twLogCapture log;
    auto second = slTest_Instance(*emitter);
    EXPECT_NE(log.Text().find("RegisterEmitterInstance failed for emitter, Can't register EmitterInstances between "
                              "Update1 and Update2!"),
              std::string::npos);
    EXPECT_EQ(second->GetState(), slEffectComponentState_Failed);
    // Ends the flight before the instances and the controller are torn down.
    slParticleModuleJobController::Wait();
    EXPECT_FALSE(slParticleModuleJobController::IsInFlight());
}

// An emitter larger than one job: each half's jitter is keyed by its own particles' indices (the
// half's first index travels in the job words), so the jobs give every particle the kick that
// the module's update would.
TEST(SlParticleModuleJobController, HalvesKnowTheIndexOfTheirFirstParticle)
{
    slTestEmitterFactories factories;
    slTestJobController controller;
    auto emitter = slTest_MakeEmitter(slParticleDataType_Sprite, 1700, {7, 11});
    auto instance = slTest_Instance(*emitter);
    // 1700 particles at 800 a job make halves of 800, 800 and 100.
    ASSERT_EQ(slParticleModuleJobController::GetUsedHalfCount(11), 3);
    instance->Advance(0.1f);
    instance->SpawnAndKill(true, 0.1f);
    const slParticleGroup& group = instance->GetGroup();
    ASSERT_EQ(group.GetCount(), 1700u);
    const auto* v = static_cast<const float*>(group.GetElement(1, 0));
    // A copy, because v points into the group's own velocities, which the jobs change in place. It
    // has to be taken after the spawn and before Kick.
    const std::vector<float> before(v, v + 3 * 1700);
    slParticleModuleJobController::Kick();
    slParticleModuleJobController::Wait();
    const uint32_t seed = instance->jobView.frameSeed;
    // The first and last particle of each half. A half that counted from zero would give particle
    // 800 the kick of particle 0, and the comparison would fail there.
    for (uint32_t i : {0u, 799u, 800u, 1599u, 1600u, 1699u})
        for (uint32_t axis = 0; axis < 3; ++axis)
            EXPECT_EQ(v[3 * i + axis], before[3 * i + axis] + slParticleBatch_Kick(slParticleBatch_Hash(seed, i, axis), -1.0f, 1.0f))
                << i << " " << axis;
}
