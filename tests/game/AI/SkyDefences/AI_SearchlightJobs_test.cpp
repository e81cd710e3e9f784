// The searchlights' job list in the simulation batch: a mission with searchlights runs real
// frames on several workers; the lights leave their start, their light records follow them
// and the result is the same for any worker count.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "AI_EntityManagerTestSupport.h"
#include "AI/SkyDefences/AI_SearchlightJobs.h"
#include "AI/SkyDefences/AI_SpotlightEntity.h"
#include "Core/CO_TimeManager.h"
#include "Graphics/Scene/Effects/GFX_SpotLightManager.h"
#include "Job/JOB_TestSupport.h"
#include "Metagame/InGame/ME_InGameFocusObject.h"
#include "systemsproxy/DataFlow/DF_Constants.h"

namespace
{
// What one run leaves behind, copied out before the managers are destroyed. A light without a
// spotlight state adds to states only, so angles and directions can be indexed by light only once
// their sizes have been checked.
struct LightRun
{
    std::vector<int32_t> states;
    std::vector<float> angles; // pitch, yaw per light
    std::vector<float> directions; // the light records' directions
    uint32_t jobs = 0;
};

struct LightSpec
{
    bool active;
    float pitchRate;
    float yawRate;
};

// Run builds a whole mission and tears it down again, so one test can call it several times and
// compare the results.
class SearchlightJobsTest : public EntityManagerTest
{
protected:
    aiSpotlightEntity* AddLight(const LightSpec& spec, const maVector3D& position)
    {
        auto entity = std::make_unique<aiSpotlightEntity>();
        entity->type = aiEntityType_Spotlight;
        // The id is the entity's index in m_entities, so the entity has to be appended before the
        // next one is made.
        entity->entityID = uint32_t(m_entities.size());
        entity->m_placementID = int32_t(m_entities.size());
        entity->currentHealth = 100.0f;
        entity->maxHealth = 100.0f;
        entity->position = position;
        entity->range = 3600.0f;
        entity->floorHeight = 1200.0f;
        entity->topBound = 155.0f;
        entity->bottomBound = 25.0f;
        entity->leftBound = 720.0f;
        entity->rightBound = -720.0f;
        entity->maxPitchRate = spec.pitchRate;
        entity->maxYawRate = spec.yawRate;
        entity->SetStatus(spec.active ? aiPlacementStatus_Active : aiPlacementStatus_Inactive);
        // m_entities takes over ownership. The plain pointer stays valid until the list is
        // cleared, which happens at the start of the next Run.
        aiSpotlightEntity* raw = entity.get();
        m_entities.push_back(std::move(entity));
        return raw;
    }

    LightRun Run(int32_t workers, const std::vector<LightSpec>& specs, int32_t frames)
    {
        LightRun run;
        jobTestSystem jobs(workers);
        // The constants may already be set up by someone else. Run shuts them down only if it
        // initialised them itself.
        const bool ownsConstants = !dfConstants_IsInitialised();
        if (ownsConstants)
            dfConstants_Initialise(dfConstants_GameMaxID, dfConstants_GameSmallLimit);
        // Publishes the frame step the jobs read.
        coTimeManager::CreateInstance();
        gfxSpotLightManager::CreateInstance();
        m_entities.clear();
        std::vector<aiSpotlightEntity*> lights;
        for (size_t i = 0; i < specs.size(); ++i)
            lights.push_back(AddLight(specs[i], maVector3D(float(i) * 100.0f, 0.0f, 0.0f)));
        // A building joins the lights, so the mission has an entity even when specs is empty.
        Add({aiEntityType_Building});
        aiEntityManager& manager = Build();
        manager.ActivateInitialEntities();
        {
            // The inner block ends the game object's life before the results are read and the
            // managers go.
            meInGameFocusObject game;
            game.FinaliseGodBatch();
            // The job count is read once the batch is final and before any frame has run, so it is
            // known even for a run of 0 frames.
            run.jobs = aiSearchlightJobs_GetJobCount();
            for (int32_t frame = 0; frame < frames; ++frame)
                game.SimulationStep(1.0f / 30.0f);
        }
        const gfxSpotLightManager* records = gfxSpotLightManager::GetInstance();
        for (aiSpotlightEntity* entity : lights)
        {
            const aiSpotlight* light = entity->GetSpotlightState();
            if (light == nullptr)
            {
                run.states.push_back(-1);
                continue;
            }
            run.states.push_back(light->state);
            run.angles.push_back(light->currentPitch);
            run.angles.push_back(light->currentYaw);
            const gfxSpotLight* record = records->GetSpotLight(light->light);
            if (record != nullptr)
            {
                EXPECT_EQ(record->state, light->state);
                run.directions.push_back(record->direction.x);
                run.directions.push_back(record->direction.y);
                run.directions.push_back(record->direction.z);
            }
        }
        // The entity manager goes first, while the spot-light manager that holds the lights'
        // records still exists.
        m_manager.reset();
        gfxSpotLightManager::DestroyInstance();
        coTimeManager::DestroyInstance();
        if (ownsConstants)
            dfConstants_Shutdown();
        return run;
    }
};

TEST_F(SearchlightJobsTest, LightsMoveThroughRealFramesOnSeveralWorkers)
{
    // Six lights: two jobs of at most four; an inactive light and one without turn rates stay put.
    const std::vector<LightSpec> specs = {
        {true, 30.0f, 45.0f}, {true, 60.0f, 90.0f}, {false, 30.0f, 45.0f},
        {true, 0.0f, 0.0f},   {true, 30.0f, 45.0f}, {true, 10.0f, 20.0f},
    };
    // A run of 0 frames gives the starting angles. Both runs build the same entities with the same
    // ids, so the second starts from these angles too and then runs 45 frames, or 1.5 s.
    const LightRun start = Run(4, specs, 0);
    const LightRun run = Run(4, specs, 45);
    EXPECT_EQ(run.jobs, 2u);
    // These sizes prove that each light had a state and a record, which the indices 2 * i and 3 *
    // i below depend on.
    ASSERT_EQ(run.states.size(), specs.size());
    ASSERT_EQ(run.angles.size(), 2 * specs.size());
    ASSERT_EQ(run.directions.size(), 3 * specs.size());
    for (size_t i = 0; i < specs.size(); ++i)
    {
        SCOPED_TRACE(i);
        const float pitch = run.angles[2 * i];
        const float yaw = run.angles[2 * i + 1];
        if (!specs[i].active)
        {
            EXPECT_EQ(run.states[i], aiSpotlightState_Off);
            EXPECT_EQ(pitch, start.angles[2 * i]);
            EXPECT_EQ(yaw, start.angles[2 * i + 1]);
            continue;
        }
        EXPECT_NE(run.states[i], aiSpotlightState_Off);
        const bool turns = specs[i].pitchRate > 0.0f;
        // The comparison is exact on purpose: a light that may not turn has to keep the very same
        // value, without even a rounding error.
        const bool moved = pitch != start.angles[2 * i] || yaw != start.angles[2 * i + 1];
        EXPECT_EQ(moved, turns);
        if (!turns)
            continue;
        // The job aimed the light's record along the beam.
        const maVector3D beam = aiSpotlight_Direction(pitch, yaw);
        EXPECT_NEAR(run.directions[3 * i + 0], beam.x, 1e-4f);
        EXPECT_NEAR(run.directions[3 * i + 1], beam.y, 1e-4f);
        EXPECT_NEAR(run.directions[3 * i + 2], beam.z, 1e-4f);
    }
}

TEST_F(SearchlightJobsTest, WorkerCountChangesNothing)
{
    // Five lights fill one job of four and start a second, so with more than one worker the jobs
    // can overlap.
    const std::vector<LightSpec> specs = {
        {true, 30.0f, 45.0f}, {true, 60.0f, 90.0f}, {true, 45.0f, 45.0f},
        {true, 30.0f, 45.0f}, {true, 10.0f, 20.0f},
    };
    const LightRun one = Run(1, specs, 30);
    for (int32_t workers : {2, 4})
    {
        SCOPED_TRACE(workers);
        const LightRun other = Run(workers, specs, 30);
        // States and angles must be equal to the last bit. A result that depended on the order of
        // the jobs, such as draws from a shared generator, could differ here.
        EXPECT_EQ(other.states, one.states);
        EXPECT_EQ(other.angles, one.angles);
    }
}

TEST_F(SearchlightJobsTest, AMissionWithoutLightsAddsNoJobs)
{
    // Three frames still run, with only the building in the mission, so the batch must also work
    // without searchlight jobs.
    const LightRun run = Run(2, {}, 3);
    EXPECT_EQ(run.jobs, 0u);
    EXPECT_TRUE(run.states.empty());
}
} // namespace
