// The squads page: the header only without a squad manager, a line, a label and the member
// markers of each living squad, nothing for a squad whose members are all inactive.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AI/Squads/AI_Squad.h"
#include "AI/Squads/AI_SquadManager.h"
#include "DS_TestPages.h"
#include "DevSupport/DebugPages/Entities/DP_Squads.h"

namespace
{
class SquadsPageTest : public dsPageTest
{
};
}  // namespace

TEST_F(SquadsPageTest, LivingSquadsGetALineALabelAndTheirMembersMarkers)
{
    dpSquads& page = Start<dpSquads>("t . a .");
    Run();
    EXPECT_TRUE(page.IsOpen());
    aiSquadManager::DestroyInstance();
    EXPECT_TRUE(dpSquads::Build().lines.empty()) << "no squad manager: the header only";

    // Squad 0: aircraft 0 and 1 active; squad 1: aircraft 2 and 3, never activated.
    Add({aiEntityType_ComplexAIAircraft, 100.0f, true, maVector3D(100.0f, 50.0f, 100.0f)});
    Add({aiEntityType_ComplexAIAircraft, 100.0f, true, maVector3D(120.0f, 50.0f, 100.0f)});
    Add({aiEntityType_ComplexAIAircraft, 100.0f, false, maVector3D(300.0f, 50.0f, 100.0f)});
    Add({aiEntityType_ComplexAIAircraft, 100.0f, false, maVector3D(320.0f, 50.0f, 100.0f)});
    Build().ActivateInitialEntities();
    aiSquadManager::DestroyInstance();
    aiSquadManager::CreateInstance(2u);
    const int32_t first[] = {0, 1};
    const int32_t second[] = {2, 3};
    aiSquadManager::GetInstance()->GetSquadByIndex(0)->SetMembers(first, 2);
    aiSquadManager::GetInstance()->GetSquadByIndex(1)->SetMembers(second, 2);
    for (uint32_t i = 0; i < 2; ++i)
        aiSquadManager::GetInstance()->GetSquadByIndex(i)->SetLogicEnabled(true);

    const dpSquads::Frame frame = dpSquads::Build();
    ASSERT_EQ(frame.lines.size(), 1u) << "the inactive squad prints nothing";
    EXPECT_EQ(frame.lines[0].y, 148.0f);
    EXPECT_EQ(frame.lines[0].colour, 0xFF8000FFu);
    EXPECT_EQ(frame.lines[0].text.rfind("Squad [0] has [2] active members. DoingSamePriorities[", 0), 0u);
    ASSERT_EQ(frame.labels.size(), 1u);
    EXPECT_EQ(frame.labels[0].text, "[Squad 0]");
    EXPECT_FLOAT_EQ(frame.labels[0].point.y, 60.0f);
    // Per member: the arrow's shaft and two head lines, then the line down to the place.
    ASSERT_EQ(frame.batch.lines.size(), 8u);
    const aiSquad* squad = aiSquadManager::GetInstance()->GetSquadByIndex(0);
    const maVector3D place = squad->GetFormationPositionWorldSpace(0);
    EXPECT_FLOAT_EQ(frame.batch.lines[0].from.y, place.y + 15.0f);
    EXPECT_FLOAT_EQ(frame.batch.lines[0].to.y, place.y + 10.0f);
    EXPECT_FLOAT_EQ(frame.batch.lines[3].to.y, place.y);
    EXPECT_EQ(frame.batch.lines[3].fromColour, 0xFF0000FFu);
}
