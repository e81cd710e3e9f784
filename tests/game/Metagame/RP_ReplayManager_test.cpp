// The replay framework: which behaviour each phase makes, the illegal phase, the manager's start
// and its phase switches.
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

#include "Metagame/RP_ReplayManager.h"
#include "Tracing/CR_Log.h"

namespace
{
// Answers false for every level, so a fatal line logged for an illegal phase leaves the test
// running to inspect it.
bool ReplayTest_NeverFatal(int32_t)
{
    return false;
}

std::vector<std::pair<int32_t, std::string>> s_replayLog;
void ReplayTest_Collect(int32_t level, const char* message, const char*, int32_t)
{
    // The pair copies the text into a std::string, so an entry does not depend on the caller's
    // buffer.
    s_replayLog.emplace_back(level, message);
}

class rpReplayTest : public ::testing::Test
{
protected:
    // Installing the test returns the one it replaces; the destructor puts that back so that later
    // tests find the log as it was.
    rpReplayTest() : m_previousFatal(crLog_SetFatalTest(crLog_GetInstance(), ReplayTest_NeverFatal))
    {
        s_replayLog.clear();
        crLog_SetForwardHook(&ReplayTest_Collect);
    }
    ~rpReplayTest() override
    {
        crLog_SetForwardHook(nullptr);
        crLog_SetFatalTest(crLog_GetInstance(), m_previousFatal);
    }
    crLogFatalTest m_previousFatal;
};
} // namespace

TEST_F(rpReplayTest, EachPhaseMakesItsOwnBehaviourAndOthersAreRefused)
{
    struct Case
    {
        int32_t phase;
        bool made;
    };
    const Case cases[] = {{0, true}, {1, true}, {2, true}, {3, false}, {-1, false}};
    // Only the cases that are made index this array, so phases 3 and -1 never reach it.
    const std::type_info* kinds[3] = {};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.phase);
        s_replayLog.clear();
        rpPhaseBehaviour* behaviour = rpPhaseBehaviour::CreateByEnumeration(c.phase);
        EXPECT_EQ(behaviour != nullptr, c.made);
        if (c.made)
        {
            EXPECT_TRUE(s_replayLog.empty());
            // typeid of the dereferenced pointer reads the dynamic type. A type_info lives until
            // the program ends, so the pointer outlasts the delete below.
            kinds[c.phase] = &typeid(*behaviour);
            delete behaviour;
            continue;
        }
        // Asserted, since the checks below index the first entry.
        ASSERT_EQ(s_replayLog.size(), 1u);
        EXPECT_EQ(s_replayLog[0].first, crLog_LevelFatal);
        const std::string expected =
            "rpPhaseBehaviour::CreateByEnumeration(): Illegal value for rpPhase = " + std::to_string(c.phase) + "\n";
        EXPECT_NE(s_replayLog[0].second.find(expected), std::string::npos) << s_replayLog[0].second;
    }
    // Three distinct kinds, one per phase.
    EXPECT_NE(*kinds[0], *kinds[1]);
    EXPECT_NE(*kinds[1], *kinds[2]);
    EXPECT_NE(*kinds[0], *kinds[2]);
}

TEST_F(rpReplayTest, NewManagerIsInactiveWithoutUserDataAndSwitchesPhases)
{
    rpReplayManager* manager = rpReplayManager::CreateInstance();
    EXPECT_EQ(manager->GetPhase(), rpPhase_Inactive);
    EXPECT_EQ(manager->GetUserData(), nullptr);
    for (int32_t phase = 0; phase < rpPhase_Count; ++phase)
        EXPECT_NE(manager->GetBehaviour(rpPhase(phase)), nullptr) << phase;
    // Playback is entered both from Record and from Inactive, and Update and Render run in each
    // phase before the phase is read again.
    const rpPhase steps[] = {rpPhase_Record, rpPhase_Playback, rpPhase_Inactive, rpPhase_Playback};
    for (rpPhase phase : steps)
    {
        manager->SetPhase(phase);
        manager->Update();
        manager->Render();
        EXPECT_EQ(manager->GetPhase(), phase);
    }
    EXPECT_EQ(manager->GetUserData(), nullptr);
    EXPECT_TRUE(s_replayLog.empty());
    rpReplayManager::DestroyInstance();
    EXPECT_EQ(rpReplayManager::GetInstance(), nullptr);
}
