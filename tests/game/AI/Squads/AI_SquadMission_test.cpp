// The demo data's squads and vehicle squad as the test mission's build packs them.

#include <gtest/gtest.h>

#include <vector>

#include "AI/Mission/AI_MissionSpec.h"
#include "AI/Mission/AI_PlacementRecords.h"
#include "AI/Squads/AI_VehicleSquad.h"
#include "AI_MissionTestSupport.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectType.h"

namespace
{
using aiSquadMissionTest = twMissionFixture;
}

// The mission spec hands out squads by index, while the vehicle squad sits in the object folder
// among objects of other types and is found by its type.
TEST_F(aiSquadMissionTest, TheTestMissionHasSquadsAndAVehicleSquad)
{
    // Without built data there is nothing to check, so the test is skipped rather than failed.
    if (!LoadBuiltMission("test_mission"))
        GTEST_SKIP() << "the data tree has not been built";
    ASSERT_NE(spec, nullptr);
    ASSERT_EQ(spec->GetSquadCount(), 2u);
    const aiSquadPlacement* escort = spec->GetSquad(0);
    EXPECT_EQ(escort->GetPlacementID(), 300);
    EXPECT_EQ(escort->FormationType, aiFormationType_FingerFour);
    // Members is read as a range of MemberCount ids, so a wrong count fails here as well as a
    // wrong id.
    EXPECT_EQ(std::vector<int32_t>(escort->Members, escort->Members + escort->MemberCount),
              (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(spec->GetSquad(1)->FormationType, aiFormationType_V);

    std::vector<const aiVehicleSquad*> vehicleSquads;
    dbFolder* folder = spec->GetObjectFolder();
    ASSERT_NE(folder, nullptr);
    // The null check must come before IsA, and IsA before the cast, because static_cast itself
    // checks nothing.
    for (dbFolder::ObjectIterator it = folder->ObjectsBegin(); it != folder->ObjectsEnd(); ++it)
        if ((*it)->GetObjectType() != nullptr && (*it)->GetObjectType()->IsA(aiVehicleSquad::GetStaticObjectType()))
            vehicleSquads.push_back(static_cast<const aiVehicleSquad*>(*it));
    // This must stop the test on failure: the next line reads element 0.
    ASSERT_EQ(vehicleSquads.size(), 1u);
    const aiVehicleSquad& convoy = *vehicleSquads[0];
    EXPECT_EQ(convoy.GetPlacementID(), 530);
    EXPECT_TRUE(convoy.IsActive());
    ASSERT_EQ(convoy.Members.size(), 1u);
    EXPECT_EQ(convoy.Members[0], 5u);
    ASSERT_EQ(convoy.Offsets.size(), 1u);
    EXPECT_EQ(convoy.m_leaderIndex, -1);
}
