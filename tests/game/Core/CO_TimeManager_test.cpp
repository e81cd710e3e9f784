/*
 * Drives the time manager through whole frames and checks what it hands to the rest of the game. A
 * test sets scales or events on the singleton, calls Update to make them current, then
 * PublishConstants to copy the results into the constants table, and reads them back there. The
 * free functions for local time read that same table, so they see a change only after both calls.
 * The fixture builds the table and the manager afresh for each test, since both are global state.
 */
#include "Core/CO_TimeManager.h"

#include "systemsproxy/DataFlow/DF_Constants.h"
#include "systemsproxy/DataFlow/DF_Store.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "TW_TestSupport.h"

using ::testing::HasSubstr;

namespace
{
class CoTimeManager : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The table has to exist before the manager, because creating the instance already
        // publishes its default values into it.
        dfConstants_Initialise(dfConstants_GameMaxID, dfConstants_GameSmallLimit);
        // With -1 here no entity in these tests counts as the player until a test names one.
        dfConstants_SetInt(coTimeConstant_PlayerEntity, -1);
        m_manager = coTimeManager::CreateInstance();
    }
    // The order is the reverse of SetUp. The two hooks are set through free functions rather than
    // on the instance, so they are cleared here to keep one test's stub from reaching the next.
    void TearDown() override
    {
        coTimeManager::DestroyInstance();
        coTimeManager_SetNetworkTimeSource(nullptr);
        coTimeManager_SetLocalFactorFunction(nullptr);
        dfConstants_Shutdown();
    }

    // Not owned: it points at the singleton and is dead once TearDown has called DestroyInstance.
    coTimeManager* m_manager = nullptr;
};

// Ignores entity, position and flags, so a 0.5 in a result can only come from this factor.
float HalfEverywhere(int32_t, const maVector3D&, uint32_t)
{
    return 0.5f;
}
float NetworkTime()
{
    // Differs from the default of 0.0, which shows that the published value came from the hook.
    return 12.5f;
}
}  // namespace

TEST_F(CoTimeManager, DefaultsArePublishedAtCreation)
{
    EXPECT_FLOAT_EQ(dfConstants_GetFloat(coTimeConstant_TimeStep), 0.033333335f);
    EXPECT_FLOAT_EQ(dfConstants_GetFloat(coTimeConstant_WorldScale), 1.0f);
    EXPECT_FLOAT_EQ(dfConstants_GetFloat(coTimeConstant_ScaledTimeStep), 0.033333335f);
    EXPECT_FLOAT_EQ(dfConstants_GetFloat(coTimeConstant_PlayerScale), 1.0f);
    EXPECT_FLOAT_EQ(dfConstants_GetFloat(coTimeConstant_NetworkTime), 0.0f);
    EXPECT_EQ(dfConstants_GetInt(coTimeConstant_ActiveEventCount), 0);
    EXPECT_FLOAT_EQ(m_manager->GetScaleRatio(coTimeScale_Player, coTimeScale_World), 1.0f);
    EXPECT_EQ(m_manager->GetEventCount(), 0u);
    // There is no active list until CreateEventStorage has been called.
    EXPECT_EQ(m_manager->GetActiveEvents(), nullptr);
    // The death test runs its statement in a child process, so the instance made by SetUp stays
    // intact here.
    EXPECT_DEATH(coTimeManager::CreateInstance(), "Singleton initialised twice");
}

TEST_F(CoTimeManager, ScalesApplyAtTheNextUpdateAndArePublished)
{
    coTimeManager_SetNetworkTimeSource(NetworkTime);
    m_manager->SetRequestedScale(coTimeScale_Player, 0.5f);
    m_manager->SetRequestedScale(coTimeScale_World, 0.25f);
    m_manager->SetRequestedScale(coTimeScale_Simulation, 2.0f);
    // A requested scale is only pending: the current one keeps its old value until Update.
    EXPECT_FLOAT_EQ(m_manager->GetCurrentScale(coTimeScale_World), 1.0f);
    m_manager->Update();
    m_manager->PublishConstants(0.1f);
    EXPECT_FLOAT_EQ(dfConstants_GetFloat(coTimeConstant_TimeStep), 0.1f);
    EXPECT_FLOAT_EQ(dfConstants_GetFloat(coTimeConstant_WorldScale), 0.25f);
    // The step is scaled by the simulation scale, not the world's: 0.1 * 2.0 = 0.2.
    EXPECT_FLOAT_EQ(dfConstants_GetFloat(coTimeConstant_ScaledTimeStep), 0.2f);
    EXPECT_FLOAT_EQ(dfConstants_GetFloat(coTimeConstant_PlayerScale), 0.5f);
    EXPECT_FLOAT_EQ(dfConstants_GetFloat(coTimeConstant_NetworkTime), 12.5f);
    // First scale over second: 0.5 / 0.25 = 2.0.
    EXPECT_FLOAT_EQ(m_manager->GetScaleRatio(coTimeScale_Player, coTimeScale_World), 2.0f);

    // Entity scales: the player's when constant 10 names it, else the world's.
    const maVector3D at(0, 0, 0);
    EXPECT_FLOAT_EQ(coTimeManager_GetLocalTimeScaleAt(7, at, 0), 0.25f);
    dfConstants_SetInt(coTimeConstant_PlayerEntity, 7);
    EXPECT_FLOAT_EQ(coTimeManager_GetLocalTimeScaleAt(7, at, 0), 0.5f);
    // The local step builds on the scaled step, so the simulation scale counts too: 0.5 * 0.2 =
    // 0.1.
    EXPECT_FLOAT_EQ(coTimeManager_GetLocalTimeStepAt(7, at, 0), 0.5f * 0.2f);
    EXPECT_FLOAT_EQ(coTimeManager_GetLocalTimeScaleAt(8, at, 0), 0.25f);
}

TEST_F(CoTimeManager, EventsMoveTowardsTheirTargetsAndStop)
{
    m_manager->CreateEventStorage(3);
    // A step of 1/8 keeps the sums below exact in binary, which is why they can be compared with
    // EXPECT_EQ.
    m_manager->SetTimeStep(0.125f);
    // The arguments after the index are scale, rate per second and target. Each Update adds rate *
    // step, here 0.125, so 0.5 reaches 1.0 on the fourth frame.
    m_manager->SetEventScale(0, 0.5f, 1.0f, 1.0f);  // rises to its target
    // Moves by -2.0 * 0.125 = -0.25 a frame: 0.75, then 0.5, where it is held.
    m_manager->SetEventScale(1, 1.0f, -2.0f, 0.5f); // falls to its target
    // A rate of zero never moves the scale, even though the target differs from it.
    m_manager->SetEventScale(2, 0.2f, 0.0f, 1.0f);  // stays
    const float rising[] = {0.625f, 0.75f, 0.875f, 1.0f, 1.0f, 1.0f};
    const float falling[] = {0.75f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
    for (size_t frame = 0; frame < std::size(rising); ++frame)
    {
        m_manager->Update();
        EXPECT_EQ(m_manager->GetEvent(0).scale, rising[frame]) << frame;
        EXPECT_EQ(m_manager->GetEvent(1).scale, falling[frame]) << frame;
        EXPECT_EQ(m_manager->GetEvent(2).scale, 0.2f);
    }
    // The active list holds the three, slowest first; the rest stay default.
    const coTemporalEvent* active = m_manager->GetActiveEvents();
    EXPECT_EQ(active[0].scale, 0.2f);
    EXPECT_EQ(active[1].scale, 0.5f);
    EXPECT_EQ(active[2].scale, 1.0f);
    EXPECT_EQ(active[3].scale, 1.0f);
    m_manager->PublishConstants(0.125f);
    // Only events below 1.0 are counted: 0.2 and 0.5, but not the one that has risen to 1.0.
    EXPECT_EQ(dfConstants_GetInt(coTimeConstant_ActiveEventCount), 2);

    // Events take effect through the local factor only while some are below 1.0.
    coTimeManager_SetLocalFactorFunction(HalfEverywhere);
    const maVector3D at(1, 2, 3);
    // World scale 1.0 times the factor 0.5.
    EXPECT_FLOAT_EQ(coTimeManager_GetLocalTimeScaleAt(4, at, 0), 0.5f);
    m_manager->ResetAllEvents();
    m_manager->Update();
    m_manager->PublishConstants(0.125f);
    EXPECT_EQ(dfConstants_GetInt(coTimeConstant_ActiveEventCount), 0);
    // The hook is still installed, but with a published count of 0 it no longer affects the
    // result.
    EXPECT_FLOAT_EQ(coTimeManager_GetLocalTimeScaleAt(4, at, 0), 1.0f);
}

TEST_F(CoTimeManager, FortyEventsKeepTheThirtyTwoSlowestInOrder)
{
    m_manager->CreateEventStorage(40);
    // Scales 0.05 apart in a shuffled order; the eight largest are at or above 1.0.
    for (uint32_t i = 0; i < 40; ++i)
    {
        // 17 and 40 share no factor, so each rank from 0 to 39 comes up exactly once.
        const uint32_t rank = (i * 17) % 40;
        // Rank 31 gives 0.7875 and rank 32 gives 1.3125, so the top eight are well clear of the
        // rest.
        m_manager->SetEventScale(i, 0.0125f + 0.025f * float(rank) + (rank >= 32 ? 0.5f : 0.0f), 0.0f, 1.0f);
    }
    // Index 5 has rank 5, as 85 % 40 = 5. Its 0.1375 becomes 1.0, the 32nd smallest scale, so it
    // takes the last place in the list.
    m_manager->SetEventScale(5, 1.0f, 0.0f, 1.0f); // rank 5 now sits at 1.0 among them
    m_manager->Update();
    const coTemporalEvent* active = m_manager->GetActiveEvents();
    std::vector<float> all;
    for (uint32_t i = 0; i < 40; ++i)
        all.push_back(m_manager->GetEvent(i).scale);
    std::sort(all.begin(), all.end());
    for (uint32_t i = 0; i < 32; ++i)
        EXPECT_EQ(active[i].scale, all[i]) << i;
    EXPECT_TRUE(std::is_sorted(active, active + 32, [](const coTemporalEvent& a, const coTemporalEvent& b) {
        return a.scale < b.scale;
    }));
    m_manager->PublishConstants(0.1f);
    // This comes to 31: the list is full, but its last entry is exactly 1.0 and does not count.
    const int32_t below = int32_t(std::count_if(all.begin(), all.begin() + 32, [](float s) { return s < 1.0f; }));
    EXPECT_EQ(dfConstants_GetInt(coTimeConstant_ActiveEventCount), below);
    EXPECT_LE(below, 32);

    // The active list is a store for the jobs.
    dfConstants_RegisterLarge(coTimeConstant_ActiveEvents, m_manager->GetActiveEventStore());
    // The constant gives out the manager's own list, not a copy, so the pointers match.
    EXPECT_EQ(dfConstants_Get(coTimeConstant_ActiveEvents), active);
    // The size is in bytes: 32 entries of 36 each, whatever the number of events in storage.
    EXPECT_EQ(dfConstants_GetSize(coTimeConstant_ActiveEvents), 32u * 36u);
    m_manager->DestroyEventStorage();
    EXPECT_EQ(m_manager->GetEventCount(), 0u);
}

TEST_F(CoTimeManager, EventsAreSetWholeAndResetPartly)
{
    m_manager->CreateEventStorage(2);
    const coTemporalEvent event = {0.3f, 0.1f, 0.9f, 1, {4, 5}, {6, 7, 8}};
    m_manager->SetEvent(0, event);
    EXPECT_EQ(m_manager->GetEvent(0).values[2], 8u);
    // The capture has to be in place before the call that logs.
    twLogCapture log;
    coTemporalEvent bad = event;
    bad.type = 3;
    m_manager->SetEvent(1, bad);
    EXPECT_THAT(log.Text(), HasSubstr("Invalid temporal event type 3!"));
    EXPECT_EQ(m_manager->GetEvent(1).type, 3) << "kept all the same";
    m_manager->ResetEvent(0);
    // Taken after the reset. Scale, rate, target, type and ids return to their defaults, while
    // values keeps what SetEvent stored.
    const coTemporalEvent reset = m_manager->GetEvent(0);
    EXPECT_EQ(reset.scale, 1.0f);
    EXPECT_EQ(reset.rate, 0.0f);
    EXPECT_EQ(reset.target, 1.0f);
    EXPECT_EQ(reset.type, 0);
    EXPECT_EQ(reset.ids[0], -1);
    EXPECT_EQ(reset.ids[1], -1);
    EXPECT_EQ(reset.values[0], 6u) << "the further values stay";
}
