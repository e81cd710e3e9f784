// Timers: once-off, continuous and set-number timers with and without warnings, pausing,
// switching, the time scales, the unknown type and the timer's checkpoint fields.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AI/Mission/AI_PlacementRecords.h"
#include "AI/Mission/AI_Timer.h"
#include "AI_ScriptedObjectTestSupport.h"
#include "Core/CO_TimeManager.h"
#include "Metagame/State/ME_GameState.h"

namespace
{
const char* const kTriggerScript = "function On_Trigger_Bridge(count) Record('trigger ' .. count) end";
const char* const kWarnScript = "function On_Warn_Bridge(count) Record('warn ' .. count) end";
constexpr float kStep = 1.0f / 30.0f;

struct TimerSpec
{
    int32_t type;
    float triggerTime;
    int32_t timesToTrigger = 0;
    float warnTime = 0.0f;
    const char* trigger = kTriggerScript;
    const char* warn = "";
};

aiTimerPlacement Placement(const TimerSpec& spec)
{
    aiTimerPlacement placement;
    placement.m_placementID = 360;
    placement.m_status = aiPlacementStatus_Active;
    placement.TimerType = spec.type;
    placement.TriggerTime = spec.triggerTime;
    placement.TimesToTrigger = spec.timesToTrigger;
    placement.WarnTime = spec.warnTime;
    placement.On_Trigger = crString(spec.trigger);
    placement.On_Warn = crString(spec.warn);
    return placement;
}
} // namespace

class aiTimerTest : public ::testing::Test
{
protected:
    aiTimer Make(const TimerSpec& spec)
    {
        aiTimer timer;
        timer.InitFromPlacement(Placement(spec), m_lua.Scripts());
        m_lua.Bind();
        return timer;
    }

    // Advances up to frames updates of kStep while the timer is active; the calls, each with
    // the update (1-based) it came in.
    std::vector<std::string> Run(aiTimer& timer, int32_t frames)
    {
        std::vector<std::string> calls;
        for (int32_t frame = 1; frame <= frames && timer.GetActive(); ++frame)
        {
            timer.Advance(m_lua.Scripts(), kStep);
            for (const std::string& call : m_lua.Take())
                calls.push_back(call + " @" + std::to_string(frame));
        }
        return calls;
    }

    twObjectScripts m_lua;
};

TEST_F(aiTimerTest, InitialisationTakesThePlacementAndNamesTheScripts)
{
    aiTimer timer = Make({aiTimerType_SetNumber, 4.0f, 3, 1.5f, kTriggerScript, kWarnScript});
    EXPECT_EQ(timer.state, 1);
    EXPECT_FALSE(timer.paused);
    EXPECT_EQ(timer.placementId, 360);
    EXPECT_EQ(timer.type, aiTimerType_SetNumber);
    EXPECT_EQ(timer.triggerTime, 4.0f);
    EXPECT_EQ(timer.timesToTrigger, 3);
    EXPECT_EQ(timer.warnTime, 1.5f);
    EXPECT_STREQ(m_lua.Scripts().GetScript(timer.triggerScript)->name, "Timer(360)OnTrigger");
    EXPECT_STREQ(m_lua.Scripts().GetScript(timer.warnScript)->name, "Timer(360)OnWarn");
    // A record not built from a placement has the unknown type and no scripts.
    const aiTimer blank;
    EXPECT_EQ(blank.type, aiTimerType_Unknown);
    EXPECT_EQ(blank.placementId, -1);
    EXPECT_EQ(blank.triggerScript, -1);
}

TEST_F(aiTimerTest, EachTypeFiresAndStopsAsItShould)
{
    // The update at which the float sum of 1/30 steps first reaches 2.0.
    int32_t reach2 = 0;
    for (float sum = 0.0f; sum < 2.0f; sum += kStep)
        ++reach2;
    const std::string at2 = " @" + std::to_string(reach2);
    struct Case
    {
        const char* what;
        TimerSpec spec;
        int32_t frames;
        std::vector<std::string> calls;
        bool activeAfter;
    };
    const Case cases[] = {
        {"once-off 2 s", {aiTimerType_OnceOff, 2.0f}, 200, {"trigger 1" + at2}, false},
        {"continuous 1 s", {aiTimerType_Continuous, 1.0f}, 91, {"trigger 1 @30", "trigger 2 @60", "trigger 3 @90"}, true},
        {"set number 3", {aiTimerType_SetNumber, 1.0f, 3}, 400, {"trigger 1 @30", "trigger 2 @60", "trigger 3 @90"},
         false},
        // The warning counts: warn 1, trigger 2, warn 3, trigger 4, and 4 >= 3 ends it.
        {"set number 3 with a warning",
         {aiTimerType_SetNumber, 1.0f, 3, 0.5f, kTriggerScript, kWarnScript},
         400,
         {"warn 1 @15", "trigger 2 @30", "warn 3 @45", "trigger 4 @60"},
         false},
        {"warn time 0", {aiTimerType_OnceOff, 1.0f, 0, 0.0f, kTriggerScript, kWarnScript}, 400,
         {"warn 1 @1", "trigger 2 @30"}, false},
        // A warning at the trigger time comes first in the same update.
        {"warn at the trigger", {aiTimerType_OnceOff, 1.0f, 0, 1.0f, kTriggerScript, kWarnScript}, 400,
         {"warn 1 @30", "trigger 2 @30"}, false},
        {"no trigger script", {aiTimerType_OnceOff, 1.0f, 0, 0.5f, "", kWarnScript}, 120, {"warn 1 @15"}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        aiTimer timer = Make(c.spec);
        EXPECT_EQ(Run(timer, c.frames), c.calls);
        EXPECT_EQ(timer.GetActive(), c.activeAfter);
        if (!c.activeAfter)
        {
            // Stopping resets the timer.
            EXPECT_EQ(timer.fireCount, 0);
            EXPECT_EQ(timer.elapsed, 0.0f);
            EXPECT_FALSE(timer.warned);
        }
    }
}

TEST_F(aiTimerTest, WithoutATriggerScriptTheTimeKeepsGrowing)
{
    aiTimer timer = Make({aiTimerType_OnceOff, 1.0f, 0, 0.0f, ""});
    Run(timer, 90);
    EXPECT_TRUE(timer.GetActive());
    EXPECT_EQ(timer.fireCount, 0);
    EXPECT_GT(timer.elapsed, 2.9f);
}

TEST_F(aiTimerTest, PausingFreezesAndSwitchingResets)
{
    aiTimer timer = Make({aiTimerType_OnceOff, 1.0f});
    Run(timer, 10);
    const float elapsed = timer.elapsed;
    timer.SetPaused(true);
    EXPECT_TRUE(Run(timer, 100).empty());
    EXPECT_EQ(timer.elapsed, elapsed);
    // Unpausing resumes from the same time: 20 more updates to the trigger.
    timer.SetPaused(false);
    EXPECT_EQ(Run(timer, 100), std::vector<std::string>{"trigger 1 @20"});

    // Switching on again (a change) resets, also a paused flag; switching on while on does not.
    timer.SetActive(true);
    Run(timer, 10);
    timer.SetPaused(true);
    timer.SetActive(true);
    EXPECT_TRUE(timer.GetPaused());
    EXPECT_GT(timer.elapsed, 0.0f);
    timer.SetActive(false);
    EXPECT_FALSE(timer.GetPaused());
    EXPECT_EQ(timer.elapsed, 0.0f);
    timer.SetActive(true);
    EXPECT_EQ(Run(timer, 100), std::vector<std::string>{"trigger 1 @30"});
}

TEST_F(aiTimerTest, TheFrameStepFollowsTheGlobalScaleAloneAndTheFrameScaleInNetworkGames)
{
    meGameState::CreateInstance();
    coTimeManager::CreateInstance();
    coTimeManager& time = *coTimeManager::GetInstance();
    time.SetTimeStep(kStep);
    time.SetRequestedScale(coTimeScale_World, 0.5f);
    time.SetRequestedScale(coTimeScale_Simulation, 0.25f);
    time.Update();
    EXPECT_FLOAT_EQ(aiTimer::GetFrameStep(), kStep * 0.5f);
    // A 10-second timer needs 20 seconds of frames at half the global scale.
    aiTimer timer = Make({aiTimerType_OnceOff, 10.0f});
    int32_t frames = 0;
    while (timer.GetActive() && frames < 1000)
    {
        timer.Update(m_lua.Scripts());
        ++frames;
    }
    EXPECT_NEAR(frames, 600, 1);
    meGameState::GetInstance()->SetNetworkGame(true);
    EXPECT_FLOAT_EQ(aiTimer::GetFrameStep(), kStep * 0.25f);
    coTimeManager::DestroyInstance();
    meGameState::DestroyInstance();
    // Without a time manager a frame is the default step.
    EXPECT_FLOAT_EQ(aiTimer::GetFrameStep(), coTimeManager::DefaultTimeStep);
}

TEST_F(aiTimerTest, CheckpointFieldsAreStatePausedElapsedAndFireCount)
{
    aiTimer timer = Make({aiTimerType_Continuous, 1.0f, 0, 0.5f, kTriggerScript, kWarnScript});
    Run(timer, 45);
    m_lua.Take();
    ASSERT_TRUE(timer.warned);
    timer.SetPaused(true);
    std::vector<uint8_t> bytes;
    aiCheckpointWriter out(bytes);
    timer.SaveCheckpoint(out);
    ASSERT_EQ(bytes.size(), 13u);
    EXPECT_EQ(bytes[4], 1);

    aiTimer restored = Make({aiTimerType_Continuous, 1.0f, 0, 0.5f, kTriggerScript, kWarnScript});
    const aiCheckpointReader in(bytes.data(), uint32_t(bytes.size()));
    EXPECT_EQ(restored.CheckCheckpoint(in), nullptr);
    restored.LoadCheckpoint(in);
    EXPECT_EQ(restored.state, 1);
    EXPECT_TRUE(restored.paused);
    EXPECT_EQ(restored.elapsed, timer.elapsed);
    EXPECT_EQ(restored.fireCount, timer.fireCount);
    // The warned flag is not saved: the restored timer warns again in this cycle, and counts it.
    EXPECT_FALSE(restored.warned);
    restored.SetPaused(false);
    restored.Advance(m_lua.Scripts(), kStep);
    EXPECT_EQ(m_lua.Take(), std::vector<std::string>{"warn 4"});

    struct Bad
    {
        const char* what;
        size_t offset;
        uint8_t value;
    };
    for (const Bad& bad : {Bad{"state 2", 0, 2}, Bad{"paused 2", 4, 2}, Bad{"elapsed NaN", 8, 0xff}})
    {
        std::vector<uint8_t> copy = bytes;
        copy[bad.offset] = bad.value;
        if (bad.offset == 8)
            copy[7] = 0xff, copy[6] = 0xff, copy[5] = 0xff;
        EXPECT_NE(restored.CheckCheckpoint(aiCheckpointReader(copy.data(), uint32_t(copy.size()))), nullptr)
            << bad.what;
    }
    EXPECT_NE(restored.CheckCheckpoint(aiCheckpointReader(bytes.data(), 12)), nullptr);
}

// An unknown type triggers with the fatal report; when the program goes on the timer starts a
// new cycle.
TEST(aiTimerDeathTest, AnUnknownTypeIsFatalWhenItFirstTriggers)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            twObjectScripts lua;
            crDebug_SetFatalErrorHandler(&twPrintFatalAndGoOn, nullptr);
            aiTimerPlacement placement = Placement({aiTimerType_Unknown, 1.0f});
            aiTimer timer;
            timer.InitFromPlacement(placement, lua.Scripts());
            lua.Bind();
            for (int32_t frame = 0; frame < 29; ++frame)
                timer.Advance(lua.Scripts(), kStep);
            std::fputs("no report before the trigger\n", stderr);
            timer.Advance(lua.Scripts(), kStep);
            const bool goesOn = timer.GetActive() && timer.elapsed == 0.0f && lua.Take().size() == 1;
            std::_Exit(goesOn ? 3 : 4);
        },
        ::testing::ExitedWithCode(3), "no report before the trigger\nWhat the hell, aiTimer 360 bad type\\?");
}
